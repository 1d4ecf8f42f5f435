// What the real writer produces, the reader reads back.
#include <gtest/gtest.h>

#include "rawbuild.h"
#include "readertest.h"

using namespace hhfs;
using namespace testutil;

namespace {

// Inherits the writer's constructors and makes SetTableFormat callable from the tests.
struct TableWriter : THHFSCustomWriter {
    using THHFSCustomWriter::THHFSCustomWriter;
    using THHFSCustomSource::SetTableFormat;
};

// Checks each entry by index in table order: its name, the size OpenStreamByIndex reports, the
// full data, and that ExtractEntry with these arguments returns 0.
void CheckAll(THHFSCustomReader& r, const std::vector<std::pair<std::string, Bytes>>& expected) {
    ASSERT_EQ(r.GetStreamCount(), static_cast<std::int32_t>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(r.Entries()[static_cast<std::int32_t>(i)].FileName, expected[i].first);
        std::int64_t size;
        auto s = r.OpenStreamByIndex(static_cast<std::int32_t>(i), size);
        EXPECT_EQ(size, static_cast<std::int64_t>(expected[i].second.size()));
        EXPECT_EQ(ReadAll(*s), expected[i].second);
        EXPECT_EQ(r.ExtractEntry(static_cast<std::int32_t>(i), "", nullptr, true, true), 0);
    }
}

}  // namespace

TEST(RoundTrip, FixturesRead) {
    // The empty container is 101 bytes with its table (none) at 101; the one
    // with the stored empty entry "a" has its 39-byte record from 101 to 140.
    struct Case {
        const char* name;
        std::int32_t count;
        std::int64_t tableStart, tableEnd;
    } cases[] = {{"empty.hex", 0, 101, 101}, {"one-stored-empty-a.hex", 1, 101, 140}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = LoadHexFixture(c.name);
        MemReader r(MemOf(file));
        EXPECT_EQ(r.GetStreamCount(), c.count);
        EXPECT_EQ(r.TableStart(), c.tableStart);
        EXPECT_EQ(r.TableEnd(), c.tableEnd);
        // The table is the last thing in the file.
        EXPECT_EQ(r.TableEnd(), static_cast<std::int64_t>(file.size()));
        // The metadata offset is the same, 83, with and without an entry.
        EXPECT_EQ(r.MetadataOffset(), 83);
        if (c.count == 1) {
            EXPECT_EQ(r.Entries()[0].FileName, "a");
            EXPECT_EQ(r.Entries()[0].DataStart, 101);
            EXPECT_EQ(r.Entries()[0].DataEnd, 101);
            EXPECT_EQ(r.ExtractEntry(0, "", nullptr, true, true), 0);
        }
    }
}

TEST(RoundTrip, SizesLevelsStrategiesAndTexts) {
    std::vector<std::pair<std::string, Bytes>> expected;
    auto m = std::make_shared<plat::TMemoryStream>();
    THHFSFileExtraInfoList extra;
    THHFSFileExtraInfoField f;
    f.Name = "Kind";
    f.Kind = eikInteger;
    // A negative integer, so the extra-info field must keep its sign through writing and reading.
    f.IntValue = -99;
    extra.SetField(f);
    {
        // The header covers a title with a UTF-8 character, a 400-character text longer than a
        // short string's 255, a negative number and one above 65535.
        THHFSCustomWriter w(m.get(), false, 0,
                            THHFSFileHeader()
                                .SetHeaderText1("Titel \xc3\xa4")
                                .SetHeaderText2("t2")
                                .SetHeaderText3(std::string(400, 'q'))
                                .SetHeaderNumber1(-5)
                                .SetHeaderText4("t4")
                                .SetHeaderNumber2(70000)
                                .SetHeaderText5("t5")
                                .SetHeaderText6("t6"),
                            &extra);
        int k = 0;
        // Sizes sit on either side of the 32768-byte buffer size, and 100000 spans several
        // buffers.
        for (std::size_t size : {0, 1, 32767, 32768, 32769, 100000}) {
            for (std::uint8_t fmt : {0, 1}) {
                for (std::uint8_t level = 0; level < 4; ++level) {
                    // Stored data is only written with level 0, which gives five entries per size,
                    // 30 in all before the unregistered one.
                    if (fmt == 0 && level > 0) continue;
                    // k++ leaves the names starting at e0, while every later use of k, as seed and
                    // user numbers, starts at 1.
                    std::string name = "d\\e" + std::to_string(k++) + "-\xc3\xbc.bin";
                    Bytes data = Pattern(size, static_cast<std::uint32_t>(k));
                    w.BeginStream(name, k, fmt, level, static_cast<std::uint8_t>(k % 5), "ut", -k);
                    w.WriteBuffer(data.data(), static_cast<std::int64_t>(data.size()));
                    expected.emplace_back(name, data);
                }
            }
        }
        // Format 9 is not registered; the entry still reads back as the plain bytes written.
        w.BeginStream("unregistered", 0, 9);
        w.WriteBuffer("abc", 3);
        expected.emplace_back("unregistered", StrBytes("abc"));
    }
    // The writer was destroyed at the end of the block above, which completes the container before
    // it is read.
    MemReader r(m);
    EXPECT_EQ(r.HeaderText1(), "Titel \xc3\xa4");
    EXPECT_EQ(r.HeaderText3(), std::string(400, 'q'));
    EXPECT_EQ(r.HeaderNumber1(), -5);
    EXPECT_EQ(r.HeaderNumber2(), 70000);
    ASSERT_EQ(r.ExtraInfo().Count(), 1);
    EXPECT_EQ(r.ExtraInfo().GetField(0).IntValue, -99);
    // Entry 3 is the zero-size entry with format 1 and level 2, written when k had just become 4,
    // so its user numbers are 4 and -4.
    EXPECT_EQ(r.Entries()[3].UserNumber1, 4);
    EXPECT_EQ(r.Entries()[3].UserNumber2, -4);
    EXPECT_EQ(r.Entries()[3].UserText, "ut");
    CheckAll(r, expected);
}

TEST(RoundTrip, CompressedTableThousandEntriesAndAStreamOffset) {
    auto m = std::make_shared<plat::TMemoryStream>();
    // Four bytes before the writer starts, so every offset in the container is relative to
    // position 4.
    m->WriteBuffer("junk", 4);
    std::vector<std::pair<std::string, Bytes>> expected;
    {
        TableWriter w(m.get());
        for (int i = 0; i < 1000; ++i) {
            std::string name = "page" + std::to_string(i) + ".htm";
            w.BeginStream(name, 0, static_cast<std::uint8_t>(i % 2));
            Bytes d = Pattern(static_cast<std::size_t>(i), static_cast<std::uint32_t>(i));
            w.WriteBuffer(d.data(), static_cast<std::int64_t>(d.size()));
            expected.emplace_back(name, d);
        }
        // Set after the entries and before Close, which is when the table gets written.
        w.SetTableFormat(1);
        w.Close();
    }
    // The reader is told the container starts at 4.
    MemReader r(m, 4);
    CheckAll(r, expected);
    std::int64_t offset;
    TGUID id;
    m->Seek(4, SeekOrigin::Beginning);
    // Checked from position 4, the stream reports the container there.
    EXPECT_TRUE(HHFS_CheckStream(m.get(), offset, id));
    EXPECT_EQ(offset, 4);
}

TEST(RoundTrip, AppendedWithBothLocatorModes) {
    TempDir dir;
    TGUID id;
    // A format id of all 0x11 bytes, which CheckFileEx must report back and the reader is given to
    // check.
    id.fill(0x11);
    // The 10-byte prefix is shorter than the 40 bytes that already make mode 1 put its locator at
    // the end, while 1000 bytes hold it inside the prefix.
    for (std::size_t prefixSize : {std::size_t{10}, std::size_t{1000}}) {
        for (std::uint8_t mode : {1, 2}) {
            SCOPED_TRACE(std::to_string(prefixSize) + " mode " + std::to_string(mode));
            std::string path = dir.Path("app" + std::to_string(prefixSize) + "-" + std::to_string(mode));
            WriteFile(path, Pattern(prefixSize, 3));
            {
                THHFSFileWriter w(path, true, mode, THHFSFileHeader().SetFormatID(id));
                w.BeginStream("x", 0, 1);
                w.WriteBuffer("hello", 5);
            }
            std::int64_t offset;
            TGUID found;
            // The locator lets CheckFileEx find the container after the prefix, in either mode.
            ASSERT_TRUE(HHFS_CheckFileEx(path, offset, found));
            EXPECT_EQ(offset, static_cast<std::int64_t>(prefixSize));
            EXPECT_EQ(found, id);
            THHFSFileReader r(path, offset, &id);
            CheckAll(r, {{"x", StrBytes("hello")}});
            std::string out = dir.Path("x.out");
            EXPECT_EQ(r.ExtractFile("x", out, false, {}, true), 0);
            EXPECT_EQ(ReadFile(out), StrBytes("hello"));
        }
    }
}
