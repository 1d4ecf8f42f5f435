#include "viewer/core/bookaccess.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "book/entries.h"
#include "container/hhfs.h"
#include "platform/files.h"
#include "platform/savefile.h"
#include "platform/stream.h"
#include "platform/text.h"

namespace viewer {

void BookReader::Extract(std::int32_t index, const std::string& path) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty() && !plat::DirectoryExists(folder.string())) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
    }
    plat::TSaveFile file(path);
    ExtractTo(index, file.Stream());
    file.Commit();
}

namespace {

// Every action opens a fresh reader; the entry table of an unchanged book is
// parsed once and shared, so that an action costs the same in a big book.
hhfs::THHFSTableCache& Tables() {
    static hhfs::THHFSTableCache tables;
    return tables;
}

class HhfsBookReader : public BookReader {
public:
    HhfsBookReader(const std::string& fileName, std::int64_t offset) : reader_(fileName, offset, Tables()) {}

    std::int32_t Count() const override { return reader_.GetStreamCount(); }
    std::string Name(std::int32_t index) const override { return reader_.Entries().GetEntry(index).FileName; }
    std::int32_t Find(const std::string& entryName) const override { return reader_.Entries().IndexOfEntry(entryName); }
    std::int64_t Size(std::int32_t index) const override { return reader_.Entries().GetEntry(index).Size; }

    std::string ReadEntry(const std::string& entryName) override {
        // Internal entries are small in every real book; a page may be larger.
        const std::string_view prefix = bookfile::InternalPrefix;
        const bool isInternal = plat::AsciiUpperCase(entryName.substr(0, prefix.size())) == prefix;
        return hhfs::HHFS_ReadEntryBytes(reader_, entryName,
                                         isInternal ? hhfs::HHFS_InternalEntryLimit : hhfs::HHFS_PageEntryLimit);
    }

    bool ScanUnchecked(const std::string& entryName, const TPiece& piece) override {
        const std::int32_t index = reader_.Entries().IndexOfEntry(entryName);
        if (index < 0) return false;
        hhfs::HHFS_ScanEntryUnchecked(reader_, index, hhfs::HHFS_PageEntryLimit, piece);
        return true;
    }

    void ExtractTo(std::int32_t index, plat::TStream& out) override {
        // Each call opens its own window and inflater on the reader's
        // descriptor and changes nothing in the reader: safe on many threads.
        reader_.ExtractEntry(index, {}, &out, false, false, {}, true);
    }

private:
    hhfs::THHFSFileReader reader_;
};

}  // namespace

std::unique_ptr<BookReader> OpenBookFor(BookAccess& access, const std::string& fileName, TBookUse use) {
    std::int64_t offset = -1;
    if (fileName.empty() || !access.CheckFile(fileName, offset)) return nullptr;
    const bool whereFound = use == TBookUse::PageLoad || use == TBookUse::TextPage || use == TBookUse::PageResource;
    return access.Open(fileName, whereFound ? offset : 0);
}

bool HhfsBookAccess::CheckFile(const std::string& fileName, std::int64_t& offset) {
    // A book the maker is replacing is waited for, and never called invalid.
    return hhfs::HHFS_CheckFileOrLocked(fileName, offset);
}

std::unique_ptr<BookReader> HhfsBookAccess::Open(const std::string& fileName, std::int64_t offset) {
    return std::make_unique<HhfsBookReader>(fileName, offset);
}

}  // namespace viewer
