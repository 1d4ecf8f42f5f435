// The names a book's entries carry and the tree's image indexes: what the
// maker writes and the viewer reads, in one place.
#pragma once

#include <string_view>

namespace bookfile {

// Pages, pictures and every other file of the source folder, below this
// prefix by their "\"-separated path.
inline constexpr std::string_view UserDataPrefix = "user-data\\";
// The book's own lists and texts.
inline constexpr std::string_view InternalPrefix = "###INTERNAL\\";

inline constexpr const char* MainLinkEntry = "###INTERNAL\\mainlink";      // one link per tree node, pre-order
inline constexpr const char* ImageListEntry = "###INTERNAL\\imagelist";    // the tree's icons
inline constexpr const char* TreeEntry = "###INTERNAL\\tree";              // the contents tree
inline constexpr const char* HomepageEntry = "###INTERNAL\\homepage";      // the start page's link
inline constexpr const char* IndexEntry = "###INTERNAL\\index";            // the keywords
inline constexpr const char* IndexLinksEntry = "###INTERNAL\\indexlinks";  // one link per keyword
inline constexpr const char* TitleEntry = "###INTERNAL\\title";
inline constexpr const char* AboutEntry = "###INTERNAL\\about";

// The most lines a text entry of the book holds: the maker's index takes at
// most this many keywords, and the viewer refuses a longer list or text.
inline constexpr int MaxListLines = 1000000;

// The maker stages each internal entry in a file of its work folder named
// as the entry without its prefix.
constexpr const char* StagedName(const char* internalEntry) { return internalEntry + InternalPrefix.size(); }

// Indexes into the image list the tree's nodes use.
inline constexpr int FolderImageIndex = 0;
inline constexpr int PageImageIndex = 1;
inline constexpr int MarkImageIndex = 2;  // nodes an item search found

namespace detail {
constexpr bool IsInternal(const char* entry) { return std::string_view(entry).starts_with(InternalPrefix); }
}  // namespace detail
static_assert(detail::IsInternal(MainLinkEntry) && detail::IsInternal(ImageListEntry) &&
              detail::IsInternal(TreeEntry) && detail::IsInternal(HomepageEntry) && detail::IsInternal(IndexEntry) &&
              detail::IsInternal(IndexLinksEntry) && detail::IsInternal(TitleEntry) &&
              detail::IsInternal(AboutEntry));

}  // namespace bookfile
