// A link inside a book: the "\"-separated path of one of its files below the
// book's top folder, as the tree, the index, the homepage, the history and the
// bookmarks name it. The maker makes these links and the viewer follows them;
// both turn one into the name of its entry here and nowhere else.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "book/entries.h"

namespace bookfile {

// Blanks and control characters (bytes up to 32) off both ends.
std::string TrimLink(std::string_view text);

// Every "/" of text made "\", the separator of links and entry names.
void UseBackslashes(std::string& text);

class BookLink {
public:
    BookLink() = default;
    // text taken as it is: already a link in the book's form.
    explicit BookLink(std::string_view text) : text_(text) {}
    // Every "/" made "\"; nothing else changes.
    static BookLink Backslashed(std::string_view text);
    // A link as a list or a page gives it: trimmed, "/" made "\", leading
    // separators (and the blanks after each) dropped, "." dropped, ".." up
    // one folder but never above the top, empty segments gone.
    static BookLink Normalised(std::string_view text);
    // path taken from folder (a link's folder part, "" for the top) by the
    // segment rules of Normalised; neither is trimmed.
    static BookLink Resolved(std::string_view folder, std::string_view path);
    // The link whose file an entry holds; none for the book's own entries.
    static std::optional<BookLink> FromEntryName(std::string_view entryName);

    const std::string& Text() const { return text_; }
    bool Empty() const { return text_.empty(); }
    // The entry that holds the file.
    std::string EntryName() const { return std::string(UserDataPrefix) + text_; }
    // With "/" separators, as the viewer lists its history.
    std::string SlashedText() const;
    // Whether both name one entry, as a book's entries are found.
    bool SameEntry(const BookLink& other) const { return SameEntryName(text_, other.text_); }

    // Entry names are found by their bytes with the ASCII letters folded.
    static bool SameEntryName(std::string_view a, std::string_view b);

    friend bool operator==(const BookLink&, const BookLink&) = default;

private:
    std::string text_;
};

}  // namespace bookfile
