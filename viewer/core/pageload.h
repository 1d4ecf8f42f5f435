// Which entry a page or image reference names in the book.
#pragma once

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

}  // namespace viewer
