// Which entry a page or image reference names in the book.
#pragma once

#include <cstdint>
#include <string>

#include "viewer/core/bookaccess.h"
#include "viewer/core/links.h"

namespace viewer {

// The first candidate whose entry the book holds; the missing link when none is.
struct FoundLink {
    std::string link;
    std::string anchor;
    bool exists = false;
};
FoundLink FindPageLink(BookReader& reader, const LinkCandidates& candidates);
// The same for images, through the GIF-to-PNG mapping; answers the entry name.
FoundLink FindImageEntry(BookReader& reader, const LinkCandidates& candidates);

// The largest page that goes into the view. The layout engine takes some
// 35 times a page of ordinary paragraphs in memory and over half a second
// a megabyte, holding the window all along: 16 MiB takes an ordinary 10 MB
// page, four times the largest page of real documentation. The full-text
// search reads pages up to hhfs::HHFS_PageEntryLimit.
inline constexpr std::int64_t ViewPageLimit = std::int64_t{16} << 20;
// How the entry is shown: by PageKindOf, except that a page the book holds
// above ViewPageLimit is offered for saving, as a file that is no page is.
PageKind ViewKindOf(const BookReader& reader, const std::string& entryName);

}  // namespace viewer
