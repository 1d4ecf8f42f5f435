// How the viewer reads its book: a check that the file is a complete
// container, and a reader made for one action and freed at its end.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "viewer/core/links.h"

namespace viewer {

// One reader on the book. Entry names are looked up ASCII case-insensitively.
// Failures raise the container's or the platform's exceptions.
class BookReader {
public:
    virtual ~BookReader() = default;
    virtual bool EntryExists(const std::string& entryName) = 0;
    // The entry's uncompressed bytes, checked against its MD5.
    virtual std::string ReadEntry(const std::string& entryName) = 0;
    // Writes the entry to path through a temporary file in the same folder,
    // renamed over path only once its MD5 check passed; a failure leaves an
    // existing file as it was.
    virtual void ExtractTo(const std::string& entryName, const std::string& path) = 0;
};

class BookAccess {
public:
    virtual ~BookAccess() = default;
    // True for a complete container; offset is where it starts.
    virtual bool CheckFile(const std::string& fileName, std::int64_t& offset) = 0;
    virtual std::unique_ptr<BookReader> Open(const std::string& fileName, std::int64_t offset) = 0;
};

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
