/*
 * Checks what THHFSCustomWriter and THHFSFileWriter put on the target, byte for byte against the
 * hex fixtures or decoded with ParseRaw. A writer writes its header when constructed, each
 * BeginStream ends the previous entry and starts a new one, entries lie back to back after the
 * metadata, and Close or the destructor writes the table and marks the container complete.
 * Abandon, an exception unwinding the writer, or a failing target leave it incomplete instead.
 * Append mode places the container after existing bytes with a choice of locator modes, and a file
 * writer refuses to replace a book open for reading.
 */
#include <gtest/gtest.h>

#include "container/hhfs.h"
#include "tests/support/rawcontainer.h"
#include "testutil.h"

using namespace hhfs;
using testutil::Bytes;
using testutil::FixedClock;
using testutil::ParseRaw;
using testutil::RawEntryData;
using testutil::TempDir;
using testutil::ToHex;

namespace {

// A fixed creation time: with FixedClock installed the header's time field is the same on every
// run, which lets whole files match the fixtures.
constexpr double kClock = 46000.25;

// Returns the message of any std::exception f throws, or "no error".
std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

// The last n bytes of b; n must not exceed b's size.
Bytes Tail(const Bytes& b, std::size_t n) { return Bytes(b.end() - static_cast<std::ptrdiff_t>(n), b.end()); }

}  // namespace

TEST(Writer, EmptyContainerIsTheFixture) {
    FixedClock clock(kClock);
    TempDir dir;
    std::string path = dir.Path("empty.hhf");
    { THHFSFileWriter w(path); }  // destroying completes it
    EXPECT_EQ(ToHex(testutil::ReadFile(path)), ToHex(testutil::LoadHexFixture("empty.hex")));

    plat::TMemoryStream m;
    {
        THHFSCustomWriter w(&m);
        w.Close();
        w.Close();  // runs once
    }
    EXPECT_EQ(ToHex(m.Data()), ToHex(testutil::LoadHexFixture("empty.hex")));
}

TEST(Writer, OneStoredEmptyEntryIsTheFixture) {
    FixedClock clock(kClock);
    plat::TMemoryStream m;
    {
        THHFSCustomWriter w(&m);
        w.BeginStream("a");
        w.Close();
    }
    EXPECT_EQ(ToHex(m.Data()), ToHex(testutil::LoadHexFixture("one-stored-empty-a.hex")));
}

TEST(Writer, HeaderWhileOpenSaysIncomplete) {
    plat::TMemoryStream m;
    THHFSCustomWriter w(&m, false, 0,
                        THHFSFileHeader()
                            .SetHeaderText1("T1")
                            .SetHeaderText2("T2")
                            .SetHeaderText3("T3")
                            .SetHeaderNumber1(7)
                            .SetHeaderText4("T4")
                            .SetHeaderNumber2(-300)
                            .SetHeaderText5("T5")
                            .SetHeaderText6("T6"));
    w.BeginStream("x");
    w.Write("abc", 3);
    auto c = ParseRaw(m.Data());  // the table is empty while open, which parses
    // Construction already wrote the header with its texts and numbers, but the flag stays 0 and
    // both table bounds -1 while an entry is open.
    EXPECT_EQ(c.complete, 0);
    EXPECT_EQ(c.tableStart, -1);
    EXPECT_EQ(c.tableEnd, -1);
    EXPECT_EQ(c.texts, (std::vector<std::string>{"T1", "T2", "T3", "T4", "T5", "T6"}));
    EXPECT_EQ(c.number1, 7);
    EXPECT_EQ(c.number2, -300);
}

TEST(Writer, RoundTripOfEntrySizesStoredAndCompressed) {
    // Empty, one byte, both sides of 32768, and 1 MiB, each stored and compressed.
    const std::size_t sizes[] = {0, 1, 32768, 32769, 1 << 20};
    TempDir dir;
    for (std::uint8_t fmt : {0, 1}) {
        std::string path = dir.Path("sizes" + std::to_string(fmt) + ".hhf");
        std::vector<Bytes> data;
        {
            THHFSFileWriter w(path);
            std::uint32_t seed = 1;
            for (auto n : sizes) {
                data.push_back(testutil::Pattern(n, seed++));
                w.BeginStream("dir\\e" + std::to_string(n), 5, fmt, 2, 0, "user text", -7);
                // Uneven write sizes, to cross chunk and buffer boundaries.
                std::size_t off = 0, step = 1000;
                while (off < n) {
                    std::size_t k = std::min(step, n - off);
                    ASSERT_EQ(w.Write(data.back().data() + off, static_cast<std::int32_t>(k)), static_cast<std::int32_t>(k));
                    off += k;
                    // Step sizes run 1000, 3001, 9004, 27013, then 11039 (81039 mod 70001, plus
                    // 1), so writes land at uneven offsets.
                    step = step * 3 % 70001 + 1;
                }
            }
            w.Close();
        }
        Bytes file = testutil::ReadFile(path);
        auto c = ParseRaw(file);
        EXPECT_EQ(c.complete, 1);
        ASSERT_EQ(c.entries.size(), std::size(sizes));
        // The first entry starts where the metadata ends.
        std::int64_t expectStart = c.metaEnd;
        for (std::size_t i = 0; i < std::size(sizes); ++i) {
            const auto& e = c.entries[i];
            EXPECT_EQ(e.name, "dir\\e" + std::to_string(sizes[i]));
            EXPECT_EQ(e.format, fmt);
            EXPECT_EQ(e.level, 2);
            EXPECT_EQ(e.user1, 5);
            EXPECT_EQ(e.userText, "user text");
            EXPECT_EQ(e.user2, -7);
            EXPECT_EQ(e.start, expectStart);  // back to back, no gaps
            expectStart = e.end;
            EXPECT_EQ(RawEntryData(file, c, e), data[i]);
        }
        // The table follows the last entry directly and runs to the end of the file.
        EXPECT_EQ(c.tableStart, expectStart);
        EXPECT_EQ(c.tableEnd, static_cast<std::int64_t>(file.size()));
    }
}

TEST(Writer, CompressedTable) {
    // Makes the protected SetTableFormat callable; it is set before Close writes the table.
    struct TableWriter : THHFSCustomWriter {
        using THHFSCustomWriter::THHFSCustomWriter;
        using THHFSCustomSource::SetTableFormat;
    };
    plat::TMemoryStream m;
    {
        TableWriter w(&m);
        for (int i = 0; i < 50; ++i) {
            w.BeginStream("page" + std::to_string(i) + ".htm");
            w.Write("x", 1);
        }
        w.SetTableFormat(1);
        w.Close();
    }
    auto c = ParseRaw(m.Data());
    EXPECT_EQ(c.tableFormat, 1);
    ASSERT_EQ(c.entries.size(), 50u);
    EXPECT_EQ(c.entries[49].name, "page49.htm");

    // A table format that names no registered format falls back to stored.
    plat::TMemoryStream m2;
    {
        TableWriter w(&m2);
        w.SetTableFormat(9);
        w.Close();
    }
    EXPECT_EQ(ParseRaw(m2.Data()).tableFormat, 0);
}

TEST(Writer, ThousandEntries) {
    plat::TMemoryStream m;
    {
        THHFSCustomWriter w(&m);
        // No Close: the writer's destructor completes the container at the end of the block.
        for (int i = 0; i < 1000; ++i) {
            std::string s = std::to_string(i);
            w.BeginStream("user-data\\f" + s, 0, static_cast<std::uint8_t>(i % 2), 2);
            w.Write(s.data(), static_cast<std::int32_t>(s.size()));
        }
    }
    Bytes file = m.Data();
    auto c = ParseRaw(file);
    ASSERT_EQ(c.count, 1000);
    // Every 37th entry from 0 to 999, across both stored and compressed ones.
    for (int i = 0; i < 1000; i += 37) {
        Bytes d = RawEntryData(file, c, c.entries[static_cast<std::size_t>(i)]);
        EXPECT_EQ(std::string(d.begin(), d.end()), std::to_string(i));
    }
}

TEST(Writer, UnregisteredFormatIsStoredAndEmptyEntries) {
    plat::TMemoryStream m;
    {
        THHFSCustomWriter w(&m);
        // Format 7 is not registered, so the three bytes are written and listed as stored.
        w.BeginStream("seven", 0, 7, 2);
        w.Write("abc", 3);
        // Opening a new stream ends the previous one; this one gets no data.
        w.BeginStream("empty-stored");
        w.BeginStream("empty-zlib", 0, 1, 2);
        // EndStream closes the last entry without opening another.
        w.EndStream();
    }
    Bytes file = m.Data();
    auto c = ParseRaw(file);
    ASSERT_EQ(c.entries.size(), 3u);
    EXPECT_EQ(c.entries[0].format, 0);
    EXPECT_EQ(c.entries[0].end - c.entries[0].start, 3);
    EXPECT_EQ(c.entries[1].start, c.entries[1].end);
    // An empty stored entry still gets a 16-byte digest.
    EXPECT_EQ(ToHex(c.entries[1].md5), "d4 1d 8c d9 8f 00 b2 04 e9 80 09 98 ec f8 42 7e");
    Bytes z(file.begin() + c.entries[2].start, file.begin() + c.entries[2].end);
    // A compressed empty entry is not empty on disk: the compressor's framing takes eight bytes
    // while the recorded size stays 0.
    EXPECT_EQ(ToHex(z), "78 da 03 00 00 00 00 01");
    EXPECT_EQ(c.entries[2].size, 0);
}

TEST(Writer, LocatorModesAfterAThousandBytePrefix) {
    TempDir dir;
    Bytes prefix = testutil::Pattern(1000, 9);
    // Modes 0 and 3 leave the 1000-byte prefix as it was and add nothing after the table; mode 1
    // writes the 12-byte locator into the prefix at offset 46; mode 2 appends it after the table.
    for (std::uint8_t mode : {0, 1, 2, 3}) {
        std::string path = dir.Path("loc" + std::to_string(mode));
        testutil::WriteFile(path, prefix);
        {
            THHFSFileWriter w(path, true, mode);
            w.BeginStream("x");
            w.Write("hello", 5);
        }
        Bytes file = testutil::ReadFile(path);
        // ParseRaw is told the container begins after the prefix.
        auto c = ParseRaw(file, 1000);
        EXPECT_EQ(c.complete, 1);
        EXPECT_EQ(c.entries.at(0).start, c.metaEnd);  // relative to the container start
        EXPECT_EQ(RawEntryData(file, c, c.entries[0]), (Bytes{'h', 'e', 'l', 'l', 'o'}));
        const std::string loc = "03 09 b1 06 e8 03 00 00 00 00 00 00";
        Bytes expectPrefix = prefix;
        if (mode == 1) {
            auto l = testutil::FromHex(loc);
            std::copy(l.begin(), l.end(), expectPrefix.begin() + 46);
        }
        EXPECT_EQ(Bytes(file.begin(), file.begin() + 1000), expectPrefix) << int(mode);
        if (mode == 2) {
            EXPECT_EQ(ToHex(Tail(file, 12)), loc);
            EXPECT_EQ(c.tableEnd + 1000 + 12, static_cast<std::int64_t>(file.size()));
        } else {
            EXPECT_EQ(c.tableEnd + 1000, static_cast<std::int64_t>(file.size())) << int(mode);
        }
    }
}

TEST(Writer, LocatorModeOneWithAShortPrefixGoesToTheEnd) {
    TempDir dir;
    std::string path = dir.Path("short");
    testutil::WriteFile(path, Bytes(40, 'p'));
    { THHFSFileWriter w(path, true, 1); }
    Bytes file = testutil::ReadFile(path);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 40), Bytes(40, 'p'));
    // Offset 46 plus 12 bytes would end at 58, beyond a 40-byte prefix, so the locator is appended
    // after the table instead.
    EXPECT_EQ(ToHex(Tail(file, 12)), "03 09 b1 06 28 00 00 00 00 00 00 00");
    EXPECT_EQ(ParseRaw(file, 40).complete, 1);
}

TEST(Writer, AppendOnNothingHasNoLocator) {
    TempDir dir;
    std::string missing = dir.Path("missing.hhf");
    {
        THHFSFileWriter w(missing, true, 2);
        // With nothing to append to, the base offset is 0.
        EXPECT_EQ(w.BaseOffset(), 0);
    }
    // 101 bytes is the empty container alone, with no locator added.
    EXPECT_EQ(testutil::ReadFile(missing).size(), 101u);
    std::string empty = dir.Path("empty.hhf");
    testutil::WriteFile(empty, {});
    { THHFSFileWriter w(empty, true, 1); }
    EXPECT_EQ(testutil::ReadFile(empty).size(), 101u);
}

TEST(Writer, WriteStatesAndRefusedOperations) {
    plat::TMemoryStream m;
    THHFSCustomWriter w(&m);
    char b[4];
    // Before any BeginStream there is nowhere to write.
    EXPECT_EQ(ErrorOf([&] { w.Write("x", 1); }), "Can't write data to HHFS file, because no stream is open.");
    EXPECT_EQ(ErrorOf([&] { w.Read(b, 1); }), "Invalid stream operation. Cannot read from a write-only stream.");
    EXPECT_EQ(ErrorOf([&] { w.Position(); }), "Invalid stream operation. Cannot seek in a write-only stream.");
    // The writer is write-only, so reading, asking its position and asking its size all throw.
    EXPECT_THROW(w.Size(), EHHFSInvalidStreamOperation);
    w.Close();
    auto size = m.Data().size();
    EXPECT_EQ(ErrorOf([&] { w.Write("x", 1); }), "Can't write data to HHFS file, because the stream was closed.");
    EXPECT_EQ(ErrorOf([&] { w.BeginStream("late"); }),
              "Can't write data to HHFS file, because the stream was closed.");
    // The refused calls after Close wrote nothing.
    EXPECT_EQ(m.Data().size(), size);
    EXPECT_EQ(ParseRaw(m.Data()).count, 0);
    // A null target is refused at construction.
    EXPECT_THROW(THHFSCustomWriter(nullptr), EHHFSNilSourceStream);
}

TEST(Writer, AbandonedOrUnwoundWriterLeavesTheContainerIncomplete) {
    plat::TMemoryStream a;
    {
        THHFSCustomWriter w(&a);
        w.BeginStream("x");
        w.Write("abc", 3);
        w.Abandon();
        w.Close();  // does nothing now
    }
    // The byte at offset 25 stays 0 after Abandon, as it does for the container the unwound writer
    // below leaves incomplete.
    EXPECT_EQ(a.Data()[25], 0);

    plat::TMemoryStream b;
    try {
        THHFSCustomWriter w(&b);
        w.BeginStream("x", 0, 1, 2);
        w.Write("abc", 3);
        // The writer's destructor runs during unwinding and must not complete the container.
        throw std::runtime_error("build failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(b.Data()[25], 0);
    EXPECT_EQ(ToHex(Bytes(b.Data().begin() + 34, b.Data().begin() + 42)), "ff ff ff ff ff ff ff ff");
}

TEST(Writer, FailingTargetDuringCloseLeavesItIncompleteAndClosed) {
    // Accepts writes until a budget is used up, then takes nothing.
    struct Budget : plat::TMemoryStream {
        // A budget of 1 << 30 bytes is far more than this test writes.
        std::int64_t left = 1 << 30;
        std::int32_t Write(const void* p, std::int32_t n) override {
            std::int32_t k = static_cast<std::int32_t>(std::min<std::int64_t>(n, left));
            left -= k;
            return plat::TMemoryStream::Write(p, k);
        }
    } t;
    THHFSCustomWriter w(&t);
    w.BeginStream("a");
    w.Write("0123456789", 10);
    t.left = 5;  // the table record does not fit
    EXPECT_THROW(w.Close(), plat::EWriteError);
    EXPECT_TRUE(w.Closed());
    t.left = 1 << 30;
    // A second Close does not retry the table even though the target now accepts writes: byte 25
    // stays 0.
    w.Close();
    EXPECT_EQ(t.Data()[25], 0);
}

TEST(Writer, StoredShortWriteIsAnError) {
    struct Stingy : plat::TMemoryStream {
        bool stingy = false;
        std::int32_t Write(const void* p, std::int32_t n) override {
            // When stingy, each write of more than one byte loses its last byte.
            return plat::TMemoryStream::Write(p, stingy && n > 1 ? n - 1 : n);
        }
    } t;
    {
        THHFSCustomWriter w(&t);
        w.BeginStream("kept");
        w.Write("abc", 3);
        w.BeginStream("a");
        t.stingy = true;
        // Ten stored bytes meet a target that takes nine; the short write throws.
        EXPECT_THROW(w.Write("0123456789", 10), plat::EWriteError);
        t.stingy = false;
        // The broken entry is gone, the writer goes on.
        EXPECT_EQ(w.Entries().Count(), 1);
        w.BeginStream("next");
        w.Write("defg", 4);
    }
    // The container is complete and every entry in it intact: the nine
    // bytes the target took stay as dead space between "kept" and "next".
    auto c = ParseRaw(t.Data());
    EXPECT_EQ(c.complete, 1);
    ASSERT_EQ(c.entries.size(), 2u);
    EXPECT_EQ(c.entries[0].name, "kept");
    EXPECT_EQ(c.entries[1].name, "next");
    EXPECT_EQ(c.entries[1].start, c.entries[0].end + 9);
    EXPECT_EQ(RawEntryData(t.Data(), c, c.entries[0]), (Bytes{'a', 'b', 'c'}));
    EXPECT_EQ(RawEntryData(t.Data(), c, c.entries[1]), (Bytes{'d', 'e', 'f', 'g'}));
}

TEST(Writer, FormatIdAndCreationTime) {
    FixedClock clock(kClock);
    TGUID id;
    // Bytes 0, 17, 34 up to 255, so each position of the id differs.
    for (int i = 0; i < 16; ++i) id[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 17);
    plat::TMemoryStream m;
    { THHFSCustomWriter w(&m, false, 0, THHFSFileHeader().SetFormatID(id)); }
    auto c = ParseRaw(m.Data());
    EXPECT_EQ(c.formatID, Bytes(id.begin(), id.end()));
    EXPECT_EQ(c.created, kClock);
}

TEST(Writer, WithoutAppendAtANonZeroPositionOffsetsCountFromTheHeader) {
    plat::TMemoryStream m;
    m.WriteBuffer("junk", 4);
    {
        THHFSCustomWriter w(&m);
        // Without append, the base is wherever the target's position was, here after the four junk
        // bytes.
        EXPECT_EQ(w.BaseOffset(), 4);
        w.BeginStream("e");
        w.Write("data", 4);
    }
    auto c = ParseRaw(m.Data(), 4);
    EXPECT_EQ(RawEntryData(m.Data(), c, c.entries.at(0)), (Bytes{'d', 'a', 't', 'a'}));
}

TEST(Writer, AnOpenBookIsNeverReplaced) {
    TempDir dir;
    std::string path = dir.Path("book.hhf");
    { THHFSFileWriter w(path); }
    Bytes before = testutil::ReadFile(path);
    {
        plat::TFileStream reader(path, plat::FileMode::OpenRead);
        try {
            // Creating the file anew while a reader has it open fails with EFCreateError.
            THHFSFileWriter w(path);
            FAIL() << "a writer replaced a book that is open";
        } catch (const plat::EFCreateError& e) {
            EXPECT_EQ(e.Message(), "Unable to create file \"" + path + "\"");
        }
        // Append mode is refused too, with EFOpenError.
        EXPECT_THROW(THHFSFileWriter(path, true), plat::EFOpenError);
        plat::TFileStream second(path, plat::FileMode::OpenRead);  // readers share
    }
    // Neither refused writer changed the book.
    EXPECT_EQ(testutil::ReadFile(path), before);
}
