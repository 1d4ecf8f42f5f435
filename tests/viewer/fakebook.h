// Books in memory behind the viewer's book interface, for every test that
// does not need a real book file.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "viewer/core/bookaccess.h"

namespace viewer::testing {

struct FakeFile {
    bool complete = true;  // CheckFile answers false when not
    // CheckFile answers true this many more times, then as if incomplete: a
    // book replaced between one check and the next. -1: no limit.
    int checksLeft = -1;
    bool damaged = false;  // opening a reader raises
    std::vector<std::pair<std::string, std::string>> entries;  // in table order
    // Entries whose reading raises; extracting one writes its bytes first.
    std::vector<std::string> corrupt;

    void Add(const std::string& name, const std::string& bytes) { entries.emplace_back(name, bytes); }
    void Remove(const std::string& name);
};

// The books by file name. Readers see the book as it is when they read.
class FakeBookAccess : public BookAccess {
public:
    bool CheckFile(const std::string& fileName, std::int64_t& offset) override;
    std::unique_ptr<BookReader> Open(const std::string& fileName, std::int64_t offset) override;

    std::map<std::string, FakeFile> files;
    int opens = 0;
    int live = 0;                    // readers not yet freed
    std::vector<std::string> reads;  // entry names as asked, by ReadEntry and ScanUnchecked
    std::mutex readsMutex;           // readers on several threads log to reads
    int ReadsOf(const std::string& entryName) const;
};

}  // namespace viewer::testing
