// The search's pages read from the book file through the container reader.
#include <memory>

#include "container/hhfs.h"
#include "viewer/core/search.h"

namespace viewer {

namespace {

// Reads whole page entries through an hhfs reader opened on the book file at construction.
class THHFSPageSource : public TSearchPageSource {
public:
    explicit THHFSPageSource(const std::string& fileName) : reader_(fileName, 0) {}

    bool ReadEntry(const std::string& entryName, std::string& bytes) override {
        const std::int32_t index = reader_.Entries.IndexOfEntry(entryName);
        // A name not in the entry table answers false and leaves bytes untouched.
        if (index < 0) return false;
        const hhfs::HHFS_FileEntryRecord entry = reader_.Entries.GetEntry(index);
        // The entry's size is checked against the page limit before any byte is read.
        hhfs::HHFS_CheckEntrySize(reader_, entry, hhfs::HHFS_PageEntryLimit);
        std::int64_t size = 0;
        std::unique_ptr<hhfs::TStream> stream = reader_.OpenEntryStream(&entry, size);
        // Grows only as bytes arrive: a damaged size cannot allocate ahead.
        bytes = hhfs::HHFS_ReadBytes(*stream, size);
        return true;
    }

private:
    hhfs::THHFSFileReader reader_;
};

class THHFSSearchBook : public TSearchBook {
public:
    bool CheckFile(const std::string& fileName) override {
        // offset is filled by the check; only the yes or no is used.
        std::int64_t offset = -1;
        return hhfs::HHFS_CheckFile(fileName, offset);
    }
    std::unique_ptr<TSearchPageSource> Open(const std::string& fileName) override {
        return std::make_unique<THHFSPageSource>(fileName);
    }
};

}  // namespace

// Each call makes a new, stateless book opener.
std::unique_ptr<TSearchBook> CreateHHFSSearchBook() { return std::make_unique<THHFSSearchBook>(); }

}  // namespace viewer
