/*
 * Tests how a container writer adds entries from files and streams. It checks the progress reports
 * made per chunk, reading that starts at a stream's current position, the result code or exception
 * each failure gives, and a failed open on a locked source. Each test writes into an in-memory
 * stream inside a scope, so the writer is gone before ParseRaw reads the bytes back. Small stream
 * subclasses inject read failures, size failures and short writes at chosen points.
 */
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include "container/hhfs.h"
#include "tests/support/rawcontainer.h"
#include "testutil.h"

using namespace hhfs;
using testutil::Bytes;
using testutil::ParseRaw;
using testutil::TempDir;

namespace {

// One recorded progress report: bytes processed, total, size of the latest chunk, the source name
// cut to its last path part, and the stream name. The defaulted equality lets whole vectors of
// reports be compared with EXPECT_EQ.
struct Call {
    std::int64_t processed, total, chunk;
    std::string disk, stream;
    bool operator==(const Call&) const = default;
};

// A source that fails on its n-th read.
struct FailingSource : plat::TMemoryStream {
    int failAt;
    int reads = 0;
    FailingSource(Bytes d, int at) : plat::TMemoryStream(std::move(d)), failAt(at) {}
    // reads is bumped before the comparison, so failAt 1 throws on the very first Read and 2 lets
    // one read through and throws on the next. Every read after that succeeds again.
    std::int32_t Read(void* b, std::int32_t n) override {
        if (++reads == failAt) throw plat::EReadError("Stream read error");
        return plat::TMemoryStream::Read(b, n);
    }
};

// A source whose size cannot be had.
struct NoSizeSource : plat::TMemoryStream {
    // Only End-relative seeks throw; seeks from the beginning or the current position still work.
    // The ResultCodes test expects code 18 from this source.
    std::int64_t Seek(std::int64_t o, SeekOrigin origin) override {
        if (origin == SeekOrigin::End) throw plat::EReadError("Stream read error");
        return plat::TMemoryStream::Seek(o, origin);
    }
};

// A container target that accepts short writes after the header.
struct ShortTarget : plat::TMemoryStream {
    bool stingy = false;
    // While stingy, any write of more than one byte stores and reports only half, rounded down, so
    // 7 bytes give 3. Single-byte writes, and all writes while not stingy, go through whole.
    std::int32_t Write(const void* p, std::int32_t n) override {
        return plat::TMemoryStream::Write(p, stingy && n > 1 ? n / 2 : n);
    }
};

}  // namespace

// Chunks are 32768 bytes, so 100000 splits into three full chunks (98304 bytes) plus 1696, with
// one report per chunk carrying the running total. An empty file still gives one all-zero report,
// and exactly 32768 bytes gives a second report with chunk 0.
TEST(AddData, ProgressCallsForChunkBoundaries) {
    struct Case {
        std::size_t size;
        std::vector<Call> calls;
    } cases[] = {
        {0, {{0, 0, 0, "src.bin", "s"}}},
        {32768, {{32768, 32768, 32768, "src.bin", "s"}, {32768, 32768, 0, "src.bin", "s"}}},
        {32769, {{32768, 32769, 32768, "src.bin", "s"}, {32769, 32769, 1, "src.bin", "s"}}},
        {100000,
         {{32768, 100000, 32768, "src.bin", "s"},
          {65536, 100000, 32768, "src.bin", "s"},
          {98304, 100000, 32768, "src.bin", "s"},
          {100000, 100000, 1696, "src.bin", "s"}}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        std::string src = dir.Path("src.bin");
        Bytes data = testutil::Pattern(c.size);
        testutil::WriteFile(src, data);
        plat::TMemoryStream m;
        std::vector<Call> calls;
        {
            THHFSCustomWriter w(&m);
            auto rc = w.AddFile(src, "s",
                                {.OnProgress = [&](THHFSCustomSource* sender, bool&, std::int64_t p, std::int64_t t,
                                                   std::int64_t ch, const std::string& d, const std::string& s) {
                                    EXPECT_EQ(sender, &w);
                                    // rfind returns npos when there is no '/', and npos + 1 wraps
                                    // to 0, so the whole name is kept; otherwise only the part
                                    // after the last '/' is recorded, since the temp directory
                                    // differs per run.
                                    calls.push_back({p, t, ch, d.substr(d.rfind('/') + 1), s});
                                }});
            EXPECT_EQ(rc, hhfsOK);
        }
        EXPECT_EQ(calls, c.calls) << c.size;
        // Each case also checks that the stored bytes equal the written pattern, so progress and
        // content are tested together.
        auto raw = ParseRaw(m.Data());
        ASSERT_EQ(raw.entries.size(), 1u);
        EXPECT_EQ(testutil::RawEntryData(m.Data(), raw, raw.entries[0]), data);
    }
}

// The source starts at position 1000 of 5000 bytes. Only the last 4000 bytes are stored, yet the
// progress total the test expects is the stream's whole size, 5000.
TEST(AddData, StreamFromALaterPosition) {
    Bytes data = testutil::Pattern(5000);
    plat::TMemoryStream src(data);
    src.SetPosition(1000);
    plat::TMemoryStream m;
    std::int64_t total = -1;
    {
        THHFSCustomWriter w(&m);
        EXPECT_EQ(w.AddData("named", "e", &src, false,
                            {.OnProgress = [&](THHFSCustomSource*, bool&, std::int64_t, std::int64_t t, std::int64_t,
                                               const std::string&, const std::string&) { total = t; },
                             .Entry = {.CompressionFormat = 1, .CompressionLevel = 2}}),
                  hhfsOK);
    }
    EXPECT_EQ(total, 5000);
    auto raw = ParseRaw(m.Data());
    EXPECT_EQ(testutil::RawEntryData(m.Data(), raw, raw.entries.at(0)), Bytes(data.begin() + 1000, data.end()));
}

// Each failure kind runs once without and once with RaiseErrors. Without it, the call must return
// the listed code and throw nothing; with it, the call must throw, and the message must match when
// one is listed.
TEST(AddData, ResultCodesAndExceptions) {
    TempDir dir;
    std::string good = dir.Path("good.bin");
    testutil::WriteFile(good, testutil::Pattern(100000));
    std::string missing = dir.Path("missing.bin");

    enum Kind { MissingFile, NilStream, FolderAsFile, NoSize, ReadFailsFirst, ReadFailsSecond, ShortWrites,
                AbortFirst, AfterClose, BadStrategy };
    struct Case {
        Kind kind;
        std::int32_t code;
        std::string message;  // with RaiseErrors; empty: only the type matters
    } cases[] = {
        {MissingFile, 15, "Unable to open file \"" + missing + "\""},
        {NilStream, 15, "Unable to open file \"nil-name\""},
        {FolderAsFile, 15, "Unable to open file \"" + dir.Dir().string() + "\""},
        {NoSize, 18, "Stream read error"},
        {ReadFailsFirst, 18, "Stream read error"},
        {ReadFailsSecond, 18, "Stream read error"},
        {ShortWrites, 19, "Stream write error"},
        {AbortFirst, 21, "Operation aborted by user."},
        {AfterClose, 15, "Can't write data to HHFS file, because the stream was closed."},
        {BadStrategy, 15, ""},
    };
    for (bool raise : {false, true}) {
        for (const auto& c : cases) {
            ShortTarget m;
            std::string message = "no error";
            // rc stays -1 when run throws, because the assignment never happens, and the raise
            // branch relies on that. message keeps its sentinel when nothing is thrown.
            std::int32_t rc = -1;
            {
                THHFSCustomWriter w(&m);
                // An earlier good entry: it must survive every failure below.
                ASSERT_EQ(w.AddFile(good, "earlier", {.Entry = {.CompressionFormat = 1, .CompressionLevel = 2}}),
                          hhfsOK);
                // Both sources hold 70000 bytes, more than one 32768-byte chunk, so the second
                // source is read at least twice and its second read fails. Both are built for
                // every case but used only by their own kind.
                FailingSource first(testutil::Pattern(70000), 1), second(testutil::Pattern(70000), 2);
                NoSizeSource nosize;
                auto run = [&]() -> std::int32_t {
                    switch (c.kind) {
                        case MissingFile: return w.AddFile(missing, "x", {.RaiseErrors = raise});
                        case NilStream: return w.AddData("nil-name", "x", nullptr, false, {.RaiseErrors = raise});
                        case FolderAsFile: return w.AddFile(dir.Dir().string(), "x", {.RaiseErrors = raise});
                        case NoSize: return w.AddData("n", "x", &nosize, false, {.RaiseErrors = raise});
                        case ReadFailsFirst:
                            return w.AddData(
                                "n", "x", &first, false,
                                {.Entry = {.CompressionFormat = 1, .CompressionLevel = 2}, .RaiseErrors = raise});
                        case ReadFailsSecond: return w.AddData("n", "x", &second, false, {.RaiseErrors = raise});
                        case ShortWrites:
                            w.EndStream();  // the earlier entry is complete before writes go short
                            m.stingy = true;
                            return w.AddFile(good, "x", {.RaiseErrors = raise});
                        case AbortFirst:
                            return w.AddFile(good, "x",
                                             {.OnProgress = [](THHFSCustomSource*, bool& abort, std::int64_t,
                                                               std::int64_t, std::int64_t, const std::string&,
                                                               const std::string&) { abort = true; },
                                              .Entry = {.CompressionFormat = 1, .CompressionLevel = 2},
                                              .RaiseErrors = raise});
                        case AfterClose: w.Close(); return w.AddFile(good, "x", {.RaiseErrors = raise});
                        case BadStrategy:
                            return w.AddFile(
                                good, "x",
                                {.Entry = {.CompressionFormat = 1, .CompressionLevel = 2, .CompressionStrategy = 9},
                                 .RaiseErrors = raise});
                    }
                    // Reached only for a kind the switch does not list; returning -1 keeps the
                    // lambda returning on every path.
                    return -1;
                };
                try {
                    rc = run();
                } catch (const std::exception& e) {
                    message = e.what();
                }
                // Writes are made whole again before the scope ends, so whatever the writer writes
                // as it is destroyed is stored in full and the earlier entry can still be parsed.
                m.stingy = false;
            }
            if (raise) {
                EXPECT_EQ(rc, -1) << c.kind;
                if (!c.message.empty()) EXPECT_EQ(message, c.message) << c.kind;
                else EXPECT_NE(message, "no error") << c.kind;
            } else {
                EXPECT_EQ(rc, c.code) << c.kind;
                EXPECT_EQ(message, "no error") << c.kind;
            }
            // The failed entry is never listed; the earlier one always is.
            auto raw = ParseRaw(m.Data());
            ASSERT_EQ(raw.entries.size(), 1u) << c.kind << " raise " << raise;
            EXPECT_EQ(raw.entries[0].name, "earlier");
            EXPECT_EQ(testutil::RawEntryData(m.Data(), raw, raw.entries[0]), testutil::Pattern(100000));
        }
    }
}

// An exclusive flock held on a separate descriptor makes AddFile fail to open the source. The code
// form must return hhfsErrOpen and the RaiseErrors form must throw EFOpenError.
TEST(AddData, LockedSourceGivesOpenError) {
    TempDir dir;
    std::string src = dir.Path("locked.bin");
    testutil::WriteFile(src, Bytes(10, 'x'));
    int fd = ::open(src.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);  // another program writing it
    plat::TMemoryStream m;
    {
        THHFSCustomWriter w(&m);
        EXPECT_EQ(w.AddFile(src, "x"), hhfsErrOpen);
        EXPECT_THROW(w.AddFile(src, "x", {.RaiseErrors = true}), plat::EFOpenError);
    }
    ::close(fd);
    // Neither failed call may leave an entry behind, so the parsed count is 0.
    EXPECT_EQ(ParseRaw(m.Data()).count, 0);
}

// Names are not made unique: two entries with the same stream name are both stored in order, and
// the second holds the second source's byte.
TEST(AddData, SameNameTwiceStoresTwoEntries) {
    plat::TMemoryStream m, a(Bytes{'1'}), b(Bytes{'2'});
    {
        THHFSCustomWriter w(&m);
        w.AddData("", "same", &a, false);
        w.AddData("", "same", &b, false);
    }
    auto raw = ParseRaw(m.Data());
    ASSERT_EQ(raw.entries.size(), 2u);
    EXPECT_EQ(testutil::RawEntryData(m.Data(), raw, raw.entries[1]), Bytes{'2'});
}
