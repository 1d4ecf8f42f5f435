#include "pageload_hhfs.h"

#include "container/hhfs.h"
#include "platform/stream.h"
#include "platform/text.h"

namespace viewer {

namespace {

// Every action opens a fresh reader; the entry table of an unchanged book is
// parsed once and shared, so that a view costs the same in a big book.
hhfs::THHFSTableCache& Tables() {
    static hhfs::THHFSTableCache tables;
    return tables;
}

class HhfsBookReader : public BookReader {
public:
    HhfsBookReader(const std::string& fileName, std::int64_t offset) : reader_(fileName, offset, Tables()) {}

    bool EntryExists(const std::string& entryName) override { return reader_.Entries.EntryExists(entryName); }

    std::string ReadEntry(const std::string& entryName) override {
        // Internal entries are small in every real book; a page may be larger.
        static const std::string internal = "###internal\\";
        const bool isInternal = plat::AsciiLowerCase(entryName.substr(0, internal.size())) == internal;
        return hhfs::HHFS_ReadEntryBytes(reader_, entryName,
                                         isInternal ? hhfs::HHFS_InternalEntryLimit : hhfs::HHFS_PageEntryLimit);
    }

    void ExtractTo(const std::string& entryName, const std::string& path) override {
        reader_.ExtractFile(entryName, path, false, {}, true);
    }

private:
    hhfs::THHFSFileReader reader_;
};

}  // namespace

bool HhfsBookAccess::CheckFile(const std::string& fileName, std::int64_t& offset) {
    return hhfs::HHFS_CheckFile(fileName, offset);
}

std::unique_ptr<BookReader> HhfsBookAccess::Open(const std::string& fileName, std::int64_t offset) {
    return std::make_unique<HhfsBookReader>(fileName, offset);
}

}  // namespace viewer
