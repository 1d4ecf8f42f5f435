#include "container/hhfs.h"
#include "viewer/core/extract.h"

namespace viewer {

namespace {

// One reader on the book file at offset 0, as every save and extract action opens it.
class TReaderEntries : public TBookEntries {
public:
    explicit TReaderEntries(const std::string& bookFileName) : reader_(bookFileName, 0) {}
    std::int32_t Count() const override { return reader_.GetStreamCount(); }
    std::string Name(std::int32_t index) const override { return reader_.Entries.GetEntry(index).FileName; }
    std::int32_t Find(const std::string& name) const override { return reader_.Entries.IndexOfEntry(name); }
    void ExtractTo(std::int32_t index, plat::TStream& out) override {
        // Each call opens its own window and inflater on the reader's
        // descriptor and changes nothing in the reader: safe on many threads.
        reader_.ExtractEntry(index, {}, &out, false, false, {}, true);
    }

private:
    hhfs::THHFSFileReader reader_;
};

class TReaderAccess : public TBookAccess {
public:
    bool CheckFile(const std::string& bookFileName) override {
        std::int64_t offset = 0;
        return hhfs::HHFS_CheckFile(bookFileName, offset);
    }
    std::unique_ptr<TBookEntries> Open(const std::string& bookFileName) override {
        return std::make_unique<TReaderEntries>(bookFileName);
    }
};

}  // namespace

std::unique_ptr<TBookAccess> BookFileAccess() { return std::make_unique<TReaderAccess>(); }

}  // namespace viewer
