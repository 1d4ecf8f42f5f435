/*
 * Serves in-memory books to the viewer through its book interface and records what was asked of
 * them. FakeBookAccess looks a book up by exact file name and applies its completeness flag and
 * check budget. It then hands out a FakeReader that refers to the FakeFile in place, so entries
 * added or removed later are seen by readers already open. Each reader raises the access object's
 * live count while it exists and logs entry reads under the shared mutex. Entry names are matched
 * ignoring ASCII case.
 */
#include "fakebook.h"

#include <algorithm>
#include <mutex>

#include "container/hhfs.h"
#include "platform/exceptions.h"
#include "platform/stream.h"
#include "platform/text.h"

namespace viewer::testing {

namespace {

class FakeReader : public BookReader {
public:
    // Both are held by reference, so the access object and its map entry must outlive the reader.
    // The destructor takes live back down.
    FakeReader(FakeBookAccess& access, const FakeFile& file) : access_(access), file_(file) { ++access_.live; }
    ~FakeReader() override { --access_.live; }

    std::int32_t Count() const override { return static_cast<std::int32_t>(file_.entries.size()); }
    std::string Name(std::int32_t index) const override { return Entry(index).first; }
    std::int32_t Find(const std::string& entryName) const override {
        // A linear scan returns the first match, so of two names differing only in case the
        // earlier entry wins.
        for (std::size_t i = 0; i < file_.entries.size(); ++i)
            if (plat::SameTextAscii(file_.entries[i].first, entryName)) return static_cast<std::int32_t>(i);
        return -1;
    }

    std::int64_t Size(std::int32_t index) const override { return static_cast<std::int64_t>(Bytes(index).size()); }

    std::string ReadEntry(const std::string& entryName) override {
        Log(entryName);
        const std::int32_t index = Find(entryName);
        if (index < 0) throw hhfs::EHHFSException("Requested stream can't be opened because it does not exist.");
        CheckIntact(index);
        return Bytes(index);
    }

    // The search calls it from many threads. The bytes come a few at a time,
    // so that a text across two pieces is met in every test.
    bool ScanUnchecked(const std::string& entryName, const TPiece& piece) override {
        Log(entryName);
        const std::int32_t index = Find(entryName);
        if (index < 0) return false;
        CheckIntact(index);
        // The loop walks this copy in five-byte pieces. For example, 12 bytes arrive as 5, 5 and
        // 2, and an empty entry calls piece zero times.
        std::string bytes = Bytes(index);
        constexpr std::size_t kPiece = 5;
        for (std::size_t at = 0; at < bytes.size(); at += kPiece)
            piece(bytes.data() + at, std::min(kPiece, bytes.size() - at));
        return true;
    }

    // Touches nothing shared: extraction calls it from many threads.
    void ExtractTo(std::int32_t index, plat::TStream& out) override {
        const std::string& bytes = Bytes(index);
        out.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        CheckIntact(index);
    }

private:
    void Log(const std::string& entryName) {
        std::lock_guard<std::mutex> lock(access_.readsMutex);
        access_.reads.push_back(entryName);
    }
    const std::pair<std::string, std::string>& Entry(std::int32_t index) const {
        // at() raises std::out_of_range for an index outside the table instead of reading past it.
        return file_.entries.at(static_cast<std::size_t>(index));
    }
    const std::string& Bytes(std::int32_t index) const { return Entry(index).second; }
    void CheckIntact(std::int32_t index) const {
        const std::string& name = Name(index);
        for (const auto& c : file_.corrupt)
            if (plat::SameTextAscii(c, name)) throw hhfs::EHHFSException("MD5 check failed for " + name);
    }

    FakeBookAccess& access_;
    const FakeFile& file_;
};

}  // namespace

void FakeFile::Remove(const std::string& name) {
    // Removes every entry whose name matches, ignoring ASCII case, not only the first.
    std::erase_if(entries, [&](const auto& e) { return plat::SameTextAscii(e.first, name); });
}

bool FakeBookAccess::CheckFile(const std::string& fileName, std::int64_t& offset) {
    // Set first so that every false return leaves -1.
    offset = -1;
    auto it = files.find(fileName);
    if (it == files.end() || !it->second.complete) return false;
    // Zero means the budget is spent. A negative count is never decremented, so -1 stays
    // unlimited, while 1 gives one true answer and then false.
    if (it->second.checksLeft == 0) return false;
    if (it->second.checksLeft > 0) --it->second.checksLeft;
    offset = 0;
    return true;
}

std::unique_ptr<BookReader> FakeBookAccess::Open(const std::string& fileName, std::int64_t) {
    // Counted before the lookup, so opens that raise count too.
    ++opens;
    auto it = files.find(fileName);
    // A missing book raises an open error and a damaged one a container error. The offset argument
    // is not used.
    if (it == files.end()) throw plat::EFOpenError("Unable to open file \"" + fileName + "\"");
    if (it->second.damaged) throw hhfs::EHHFSException("Entry table is corrupted.");
    return std::make_unique<FakeReader>(*this, it->second);
}

// Counts every logged read matching entryName, ignoring ASCII case, so a name asked twice counts
// twice.
int FakeBookAccess::ReadsOf(const std::string& entryName) const {
    int n = 0;
    for (const auto& name : reads)
        if (plat::SameTextAscii(name, entryName)) ++n;
    return n;
}

}  // namespace viewer::testing
