#include "pageload_hhfs.h"

#include "container/hhfs.h"
#include "platform/stream.h"

namespace viewer {

namespace {

class HhfsBookReader : public BookReader {
public:
    HhfsBookReader(const std::string& fileName, std::int64_t offset) : reader_(fileName, offset) {}

    bool EntryExists(const std::string& entryName) override { return reader_.Entries.EntryExists(entryName); }

    std::string ReadEntry(const std::string& entryName) override {
        plat::TMemoryStream bytes;
        reader_.ExtractByName(entryName, std::string(), &bytes, false, false, {}, true);
        return bytes.ToString();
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
