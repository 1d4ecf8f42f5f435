// The table cache hands a parsed table to the next reader only for the very
// same file: same device, inode, size and modification time, same table in
// the header. Tests change a book's table bytes behind the cache's back to
// see whether it was parsed again.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/rawcontainer.h"
#include "readertest.h"

using namespace hhfs;
using namespace testutil;

namespace {

struct Book {
    std::string path;
    std::int64_t tableStart = 0;
};

Book WriteBook(const TempDir& dir, const std::string& name) {
    Book b{dir.Path(name)};
    THHFSFileWriter w(b.path);
    for (int i = 0; i < 50; ++i) {
        w.BeginStream("page" + std::to_string(i) + ".htm", 0, 1, 2);
        w.WriteBuffer("<p>x</p>", 8);
    }
    w.Close();
    b.tableStart = ParseRaw(ReadFile(b.path)).tableStart;
    return b;
}

timespec MTime(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0);
    return st.st_mtim;
}

void SetMTime(const std::string& path, timespec t) {
    timespec both[2] = {t, t};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), both, 0), 0);
}

// Damages the first record's marker, keeping size and modification time.
void DamageTableInPlace(const Book& b) {
    timespec before = MTime(b.path);
    Bytes file = ReadFile(b.path);
    file[static_cast<std::size_t>(b.tableStart)] = 'X';
    WriteFile(b.path, file);
    SetMTime(b.path, before);
}

std::string OpenWith(const std::string& path, THHFSTableCache* cache) {
    return Outcome([&] {
        std::unique_ptr<THHFSFileReader> r = cache ? std::make_unique<THHFSFileReader>(path, 0, *cache)
                                                   : std::make_unique<THHFSFileReader>(path);
        if (r->GetStreamCount() != 50 || r->Entries()[49].FileName != "page49.htm") throw std::runtime_error("entries");
        std::int64_t size;
        auto s = r->OpenStream("PAGE7.HTM", size);
        if (ReadAll(*s) != Bytes{'<', 'p', '>', 'x', '<', '/', 'p', '>'}) throw std::runtime_error("data");
    });
}

const std::string kDamaged = "HHFS: The entry table of this HHFS file is corrupted (MD5 Error):\r\n\"";

}  // namespace

TEST(TableCache, UnchangedFileTakesTheParsedTable) {
    TempDir dir;
    Book b = WriteBook(dir, "a.hhf");
    THHFSTableCache cache;
    ASSERT_EQ(OpenWith(b.path, &cache), "OK");
    DamageTableInPlace(b);
    // Same device, inode, size, time and header: the table is not read again.
    EXPECT_EQ(OpenWith(b.path, &cache), "OK");
    // Without the cache, and with another cache, it is.
    EXPECT_EQ(OpenWith(b.path, nullptr), kDamaged + b.path + "\"");
    THHFSTableCache other;
    EXPECT_EQ(OpenWith(b.path, &other), kDamaged + b.path + "\"");
    cache.Clear();
    EXPECT_EQ(OpenWith(b.path, &cache), kDamaged + b.path + "\"");
}

TEST(TableCache, AnyDifferenceInTheFileParsesAgain) {
    TempDir dir;
    struct Case {
        const char* what;
        std::function<void(const Book&)> change;
    } cases[] = {
        {"modification time", [](const Book& b) {
             DamageTableInPlace(b);
             timespec t = MTime(b.path);
             t.tv_nsec = (t.tv_nsec + 1) % 1000000000;
             SetMTime(b.path, t);
         }},
        {"another file of the same bytes and time", [](const Book& b) {
             timespec t = MTime(b.path);
             Bytes file = ReadFile(b.path);
             file[static_cast<std::size_t>(b.tableStart)] = 'X';
             // Kept aside, so that its inode number cannot be given to the new file.
             std::filesystem::rename(b.path, b.path + ".old");
             WriteFile(b.path, file);
             SetMTime(b.path, t);
         }},
        {"size", [](const Book& b) {
             timespec t = MTime(b.path);
             Bytes file = ReadFile(b.path);
             file[static_cast<std::size_t>(b.tableStart)] = 'X';
             file.push_back(0);
             WriteFile(b.path, file);
             SetMTime(b.path, t);
         }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Book b = WriteBook(dir, "b" + std::to_string(n++) + ".hhf");
        THHFSTableCache cache;
        ASSERT_EQ(OpenWith(b.path, &cache), "OK");
        c.change(b);
        EXPECT_EQ(OpenWith(b.path, &cache), kDamaged + b.path + "\"");
    }
}

TEST(TableCache, AnotherTableInTheHeaderParsesAgain) {
    // The same file identity, but a header naming another table MD5: the
    // cached table is not taken (and this one fails its digest).
    TempDir dir;
    Book b = WriteBook(dir, "c.hhf");
    THHFSTableCache cache;
    ASSERT_EQ(OpenWith(b.path, &cache), "OK");
    timespec t = MTime(b.path);
    Bytes file = ReadFile(b.path);
    file[51] ^= 1;
    WriteFile(b.path, file);
    SetMTime(b.path, t);
    EXPECT_EQ(OpenWith(b.path, &cache), kDamaged + b.path + "\"");
}
