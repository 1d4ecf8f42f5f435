/*
 * Tests container detection on files and streams. It covers where a container starts when other
 * data sits before it, how a locator pointing at the container is checked, the smallest size
 * accepted, and how a file held open for writing is handled. RawBuilder produces container bytes
 * with chosen defects, and each case checks both the found flag and the offset and format id
 * written back. Where detection succeeds, the test also opens a reader to confirm the parse
 * agrees.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "rawbuild.h"
#include "readertest.h"
#include "tests/support/lockwait.h"

using namespace hhfs;
using namespace testutil;

TEST(Detect, FileCases) {
    TempDir dir;
    RawBuilder plain;
    plain.Add("a", StrBytes("abc"));
    // Every found container must report this id, so a wrong id shows up as a mismatch with the
    // 0x5A fill.
    plain.formatID = Bytes(16, 0x5A);
    Bytes prefix = Pattern(1000, 7);
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        bool found;
        std::int64_t offset;
    };
    // The builder is captured by value, so each returned maker writes its own copy later, whatever
    // happens to the local afterwards.
    auto write = [](RawBuilder b) { return [b](const std::string& p) { WriteFile(p, b.Build()); }; };
    // Copies plain and puts the first `before` bytes of a fixed pattern ahead of it, with the
    // locator kind and optional value the case names. By default 1000 bytes precede the container,
    // so a found container starts at 1000.
    auto appended = [&](int locator, std::optional<std::int64_t> value, std::size_t before = 1000) {
        RawBuilder b = plain;
        b.prefix = Bytes(prefix.begin(), prefix.begin() + static_cast<std::ptrdiff_t>(before));
        b.locator = locator;
        b.locatorValue = value;
        return write(b);
    };
    // The 25- and 26-byte cases fix the smallest file the check accepts. A missing path, a
    // directory and a fifo all give false rather than an error.
    const Case cases[] = {
        {"missing", [](const std::string&) {}, false, -1},
        {"empty", [](const std::string& p) { WriteFile(p, Bytes{}); }, false, -1},
        {"25 bytes", [&](const std::string& p) { Bytes f = plain.Build(); f.resize(25); WriteFile(p, f); }, false, -1},
        {"26 bytes", [&](const std::string& p) { Bytes f = plain.Build(); f.resize(26); WriteFile(p, f); }, true, 0},
        {"incomplete", [&] { RawBuilder b = plain; b.complete = 0; return write(b); }(), false, -1},
        {"at 0", write(plain), true, 0},
        {"lower-case signature", [&] { RawBuilder b = plain; b.signature = ".hHfs"; return write(b); }(), true, 0},
        {"bad marker", [&] { RawBuilder b = plain; b.marker = 1; return write(b); }(), false, -1},
        {"locator at 46", appended(1, std::nullopt), true, 1000},
        {"locator at the end", appended(2, std::nullopt), true, 1000},
        {"appended without locator", appended(0, std::nullopt), false, -1},
        {"locator 0", appended(2, 0), false, -1},
        {"locator -5", appended(2, -5), false, -1},
        {"locator past the end", appended(2, 1 << 30), false, -1},
        {"locator to a wrong place", appended(1, 999), false, -1},
        {"locator INT64_MAX", appended(2, INT64_MAX), false, -1},
        // The container's own marker then stands at 46 and reads like a locator.
        {"after 41 bytes, locator at the end", appended(2, std::nullopt, 41), true, 41},
        {"after 41 bytes, no locator", appended(0, std::nullopt, 41), false, -1},
        {"directory", [](const std::string& p) { mkdir(p.c_str(), 0700); }, false, -1},
        {"fifo", [](const std::string& p) { mkfifo(p.c_str(), 0600); }, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.Path(c.name);
        c.make(path);
        // Sentinels: offset 12345 and an id of all 1s must both be overwritten, with -1 and a zero
        // id when nothing is found.
        std::int64_t offset = 12345;
        TGUID id;
        id.fill(1);
        EXPECT_EQ(HHFS_CheckFileEx(path, offset, id), c.found);
        EXPECT_EQ(offset, c.offset);
        TGUID expectedId{};
        if (c.found) expectedId.fill(0x5A);
        EXPECT_EQ(id, expectedId);
        // Reset so the check without an id must write the offset itself rather than leave the
        // earlier result in place.
        offset = 12345;
        EXPECT_EQ(HHFS_CheckFile(path, offset), c.found);
        EXPECT_EQ(offset, c.offset);
        if (c.found && std::string(c.name) == "26 bytes") {
            // Detection looks at the header only; the parse then finds it cut short.
            EXPECT_THROW(THHFSFileReader(path, offset), plat::EReadError);
        } else if (c.found) {
            THHFSFileReader r(path, offset);
            EXPECT_EQ(r.GetStreamCount(), 1);
        }
    }
}

TEST(Detect, WriterFallbackAfterFewBytesIsFound) {
    // Fewer than 58 bytes before the container: the writer puts the locator
    // at the end; at 41 bytes the header's own marker lies at offset 46.
    for (std::size_t before : {1, 40, 41, 42, 57}) {
        SCOPED_TRACE(before);
        // The stream begins with `before` bytes of 'x', and the test expects the container right
        // after them, at offset before.
        plat::TMemoryStream m(Bytes(before, 'x'));
        {
            THHFSCustomWriter w(&m, true, 1);
            w.BeginStream("a");
            w.Write("abc", 3);
        }
        m.Seek(0, SeekOrigin::Beginning);  // as a file freshly opened
        std::int64_t offset = -1;
        TGUID id;
        ASSERT_TRUE(HHFS_CheckStream(&m, offset, id));
        EXPECT_EQ(offset, static_cast<std::int64_t>(before));
    }
}

TEST(Detect, LockedFileIsNotAContainer) {
    TempDir dir;
    RawBuilder b;
    std::string path = dir.Path("locked.hhf");
    WriteFile(path, b.Build());
    // The stream opened for writing and the ShortLockWait object both stay alive through the
    // check, which must give false and set offset to -1 instead of throwing.
    plat::TFileStream writer(path, plat::FileMode::OpenWrite);
    testfiles::ShortLockWait shortWait;
    std::int64_t offset = 0;
    EXPECT_FALSE(HHFS_CheckFile(path, offset));
    EXPECT_EQ(offset, -1);
}

// Each run opens a fresh writer three times, once for each call under test: the plain check, the
// check that reports a lock, and a reader. With a 300 ms hold every call waits and succeeds; with
// no release they give false or the locked message.
TEST(Detect, AFileItsWriterHoldsIsWaitedForAndNeverCalledInvalid) {
    TempDir dir;
    RawBuilder b;
    b.Add("one", StrBytes("1"));
    std::string path = dir.Path("held.hhf");
    WriteFile(path, b.Build());
    const std::string locked = "Open: Unable to open file \"" + path +
                               "\": another program is writing it. Please try again in a moment.";
    struct Case {
        int holdMs;  // the writer lets go after this long; -1: not within the wait
        bool check;
        std::string orLocked, reader;
    };
    const Case cases[] = {
        {300, true, "OK", "OK"},
        {-1, false, locked, locked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.holdMs);
        // A hold past the wait need not sit out the whole of it.
        std::optional<testfiles::ShortLockWait> shortWait;
        if (c.holdMs < 0) shortWait.emplace();
        auto outcomes = [&] {
            std::vector<std::string> got;
            for (int step = 0; step < 3; ++step) {
                auto writer = std::make_unique<plat::TFileStream>(path, plat::FileMode::OpenWrite);
                std::thread releaser;
                if (c.holdMs >= 0)
                    releaser = std::thread([&] {
                        std::this_thread::sleep_for(std::chrono::milliseconds(c.holdMs));
                        writer.reset();
                    });
                std::int64_t offset = -1;
                if (step == 0) got.push_back(HHFS_CheckFile(path, offset) ? "true" : "false");
                if (step == 1) got.push_back(Outcome([&] { HHFS_CheckFileOrLocked(path, offset); }));
                if (step == 2) got.push_back(Outcome([&] { THHFSFileReader r(path); }));
                // A joinable std::thread destroyed at the end of the step would call
                // std::terminate, so it is joined first. With holdMs -1 no thread starts, and the
                // writer closes only when the step ends.
                if (releaser.joinable()) releaser.join();
            }
            return got;
        };
        EXPECT_EQ(outcomes(), (std::vector<std::string>{c.check ? "true" : "false", c.orLocked, c.reader}));
    }
}

// Two containers stand back to back. Starting at the second one's first byte, the check finds it
// there and reads its format id, whose first byte is 2.
TEST(Detect, StreamPositionedAtASecondContainer) {
    RawBuilder first;
    first.Add("one", StrBytes("1"));
    RawBuilder second;
    second.Add("two", StrBytes("2"));
    second.formatID = Bytes(16, 2);
    Bytes a = first.Build();
    Bytes f = a;
    Bytes s = second.Build();
    f.insert(f.end(), s.begin(), s.end());
    plat::TMemoryStream m(f);
    m.Seek(static_cast<std::int64_t>(a.size()), SeekOrigin::Beginning);
    std::int64_t offset;
    TGUID id;
    ASSERT_TRUE(HHFS_CheckStream(&m, offset, id));
    EXPECT_EQ(offset, static_cast<std::int64_t>(a.size()));
    EXPECT_EQ(id[0], 2);
    // From a position that holds no header, position 0 is next.
    m.Seek(7, SeekOrigin::Beginning);
    ASSERT_TRUE(HHFS_CheckStream(&m, offset, id));
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(id[0], 0);
    // A null stream is not reported as not found; it throws EHHFSNilSourceStream.
    EXPECT_THROW(HHFS_CheckStream(nullptr, offset, id), EHHFSNilSourceStream);
}
