// How the viewer reads its book: a check that the file is a complete
// container, and a reader made for one action and freed at its end. Page
// loading, the full-text search, saving and extraction all go through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "viewer/core/messages.h"

namespace plat {
class TStream;
}

namespace viewer {

// One reader on the book. Entry names are looked up ASCII case-insensitively,
// the first in table order winning. Failures raise the container's or the
// platform's exceptions.
class BookReader {
public:
    virtual ~BookReader() = default;

    virtual std::int32_t Count() const = 0;
    // Entry name as stored, by index in table order.
    virtual std::string Name(std::int32_t index) const = 0;
    // Index of the first entry of that name; -1 if none.
    virtual std::int32_t Find(const std::string& entryName) const = 0;
    // The uncompressed size the entry declares, by index.
    virtual std::int64_t Size(std::int32_t index) const = 0;
    bool EntryExists(const std::string& entryName) const { return Find(entryName) >= 0; }

    // The entry's uncompressed bytes, whole and checked against its MD5. A
    // missing entry raises; one above the cap for what is read whole
    // (hhfs::HHFS_InternalEntryLimit for the book's internal entries,
    // hhfs::HHFS_PageEntryLimit for the rest) raises hhfs::EHHFSEntryTooLarge
    // before anything of it is read.
    virtual std::string ReadEntry(const std::string& entryName) = 0;
    // The entry's uncompressed bytes as the full-text search scans them:
    // handed to piece in order, a few KiB at a time, all of them before it
    // answers, not checked against the MD5, capped at hhfs::HHFS_PageEntryLimit
    // (hhfs::EHHFSEntryTooLarge, before anything is read). False when the book
    // has no entry of that name; a read or inflate error raises, and so does
    // data of more or fewer bytes than the entry declares, after the pieces
    // before it. piece may change the bytes it is given. Several threads may
    // call it at once.
    using TPiece = std::function<void(char* bytes, std::size_t size)>;
    virtual bool ScanUnchecked(const std::string& entryName, const TPiece& piece) = 0;

    // Writes entry index's bytes to out and checks them against the entry's
    // MD5 sum. Raises on every failure; out then holds bytes that must not
    // be used. Several threads may call it at once, each with its own out.
    virtual void ExtractTo(std::int32_t index, plat::TStream& out) = 0;
    // Writes entry index to path (a full path; missing folders are created)
    // through the save helper (plat::TSaveFile): renamed over path only
    // after its MD5 check passed. Raises on every failure and leaves an
    // existing file as it was.
    void Extract(std::int32_t index, const std::string& path);
};

class BookAccess {
public:
    virtual ~BookAccess() = default;
    // True for a complete container; offset is where it starts. A book that
    // another program holds for writing, past the wait for it, raises
    // plat::EFileLocked instead of answering false.
    virtual bool CheckFile(const std::string& fileName, std::int64_t& offset) = 0;
    bool IsBook(const std::string& fileName) {
        std::int64_t offset = 0;
        return CheckFile(fileName, offset);
    }
    // Raises when the file cannot be opened as a container at offset.
    virtual std::unique_ptr<BookReader> Open(const std::string& fileName, std::int64_t offset) = 0;
};

// The reader one command works on, at the start offset of its use: where the
// check found the container for page loading and a page's images, the
// file's start for the rest. Null, without opening anything, when fileName is
// empty or no complete container (NotValidBookText gives the command's
// words). Raises what CheckFile and Open raise.
std::unique_ptr<BookReader> OpenBookFor(BookAccess& access, const std::string& fileName, TBookUse use);

// The book files on disk through the container reader. An unchanged book's
// entry table is parsed once and shared by the readers opened on it.
class HhfsBookAccess : public BookAccess {
public:
    bool CheckFile(const std::string& fileName, std::int64_t& offset) override;
    std::unique_ptr<BookReader> Open(const std::string& fileName, std::int64_t offset) override;
};

}  // namespace viewer
