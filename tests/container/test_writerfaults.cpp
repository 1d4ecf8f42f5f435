// Writer faults (issue 15, items 3, 4, 5 and 8): each test fails when the
// behaviour it names is removed.
#include <gtest/gtest.h>

#include "container/src/formats.h"
#include "container/src/values.h"
#include "tests/support/rawcontainer.h"
#include "readertest.h"

using namespace hhfs;
using namespace testutil;

namespace {

// Every write with the position it went to.
struct Recorder : plat::TMemoryStream {
    std::vector<std::pair<std::int64_t, std::int32_t>> writes;
    std::int32_t Write(const void* p, std::int32_t n) override {
        writes.emplace_back(Position(), n);
        return plat::TMemoryStream::Write(p, n);
    }
};

// A compressor that stores what it is given and whose Finish fails.
struct FailingFinish : THHFSCompressor {
    TStream* target;
    explicit FailingFinish(TStream* t) : target(t) {}
    std::int32_t Read(void*, std::int32_t) override { return 0; }
    std::int32_t Write(const void* b, std::int32_t n) override {
        target->WriteBuffer(b, n);
        return n;
    }
    std::int64_t Seek(std::int64_t, SeekOrigin) override { return 0; }
    void Finish() override { throw EZCompressionError("finish failed"); }
    static std::unique_ptr<THHFSCompressor> Create(TStream* t, std::uint8_t, std::uint8_t) {
        return std::make_unique<FailingFinish>(t);
    }
};

constexpr std::uint8_t kNoCompressor = 201;  // registered for reading only
constexpr std::uint8_t kFailingFinish = 202;

void RegisterTestFormats() {
    if (!HHFS_FindCompressionFormat(kNoCompressor))
        HHFS_RegisterCompressionFormat("read only", kNoCompressor, nullptr, THHFSZLibDecompressor::Create);
    if (!HHFS_FindCompressionFormat(kFailingFinish))
        HHFS_RegisterCompressionFormat("failing finish", kFailingFinish, FailingFinish::Create,
                                       THHFSZLibDecompressor::Create);
}

std::vector<std::string> Names(THHFSCustomReader& r) {
    std::vector<std::string> out;
    for (std::int32_t i = 0; i < r.GetStreamCount(); ++i) out.push_back(r.Entries()[i].FileName);
    return out;
}

Bytes Str(const std::string& s) { return Bytes(s.begin(), s.end()); }

struct TableWriter : THHFSCustomWriter {
    using THHFSCustomWriter::THHFSCustomWriter;
    using THHFSCustomSource::SetTableFormat;
};

}  // namespace

// Item 3: a direct Write that the target takes only in part drops its entry;
// the entries before and after it stay readable.
TEST(WriterFaults, FailedDirectWriteDropsTheEntryAndTheContainerStaysReadable) {
    for (std::uint8_t fmt : {0, 1}) {
        SCOPED_TRACE(int(fmt));
        auto t = std::make_shared<Budget>();
        {
            THHFSCustomWriter w(t.get());
            w.BeginStream("before", 0, fmt, 2);
            w.WriteBuffer("good bytes", 10);
            w.BeginStream("broken", 0, fmt, 0);
            // Stored: 5 of 10 bytes go in. Compressed: the deflate output
            // (at level 1, over incompressible bytes) runs into the budget.
            Bytes big = Pattern(1 << 20, 9);
            t->left = 5;
            if (fmt == 0) {
                EXPECT_THROW(w.Write("0123456789", 10), plat::EWriteError);
            } else {
                EXPECT_THROW(
                    {
                        for (int i = 0; i < 64; ++i) w.Write(big.data() + (i % 16) * 65536, 65536);
                    },
                    plat::EWriteError);
            }
            t->left = std::int64_t{1} << 40;
            // No entry is open any more: the writer says so, and goes on.
            EXPECT_THROW(w.Write("x", 1), EHHFSException);
            EXPECT_EQ(w.Entries().Count(), 1);
            w.BeginStream("after", 0, fmt, 2);
            w.WriteBuffer("more good bytes", 15);
            w.Close();
        }
        auto m = std::make_shared<plat::TMemoryStream>(t->Data());
        MemReader r(m);
        EXPECT_EQ(Names(r), (std::vector<std::string>{"before", "after"}));
        std::int64_t size;
        auto s = r.OpenStream("before", size);
        EXPECT_EQ(ReadAll(*s), Str("good bytes"));
        s = r.OpenStream("after", size);
        EXPECT_EQ(ReadAll(*s), Str("more good bytes"));
        EXPECT_EQ(r.ExtractEntry(0, "", nullptr, true, true), 0);
        EXPECT_EQ(r.ExtractEntry(1, "", nullptr, true, true), 0);
        // The table follows every byte written, dead space included.
        auto c = ParseRaw(t->Data());
        EXPECT_EQ(c.tableStart, c.entries[1].end);
        EXPECT_GT(c.entries[1].start, c.entries[0].end);
    }
}

// Item 4: text that is not UTF-8 goes in converted from Windows-1252, and the
// writer's own name (as given, and as listed) finds its entry.
TEST(WriterFaults, NameThatIsNotUtf8IsWrittenAsUtf8AndFindsItsEntry) {
    const std::string latin1 = "caf\xE9.htm";
    const std::string utf8 = "caf\xC3\xA9.htm";
    auto m = std::make_shared<plat::TMemoryStream>();
    {
        THHFSCustomWriter w(m.get(), false, 0, THHFSFileHeader().SetHeaderText1("Titel \xE4"));
        w.BeginStream(latin1, 0, 0, 0, 0, "user \xFC");
        w.WriteBuffer("page", 4);
        w.EndStream();
        EXPECT_EQ(w.Entries()[0].FileName, utf8);
        EXPECT_EQ(w.Entries()[0].StoredFileName, latin1);
        w.Close();
    }
    auto c = ParseRaw(m->Data());
    EXPECT_EQ(c.entries.at(0).name, utf8);  // the raw tag-20 bytes
    EXPECT_EQ(c.entries.at(0).userText, "user \xC3\xBC");
    EXPECT_EQ(c.texts.at(0), "Titel \xC3\xA4");
    MemReader r(m);
    EXPECT_EQ(r.Entries()[0].FileName, utf8);
    EXPECT_TRUE(r.Entries().EntryExists(utf8));
    EXPECT_TRUE(r.Entries().EntryExists(latin1));
    EXPECT_EQ(r.Entries().IndexOfEntry("CAF\xE9.HTM"), 0);
    EXPECT_EQ(r.ExtractByName(latin1, "", nullptr, true, true), 0);

    // The string writer alone: valid UTF-8 stays as it is, Latin-1 is converted.
    plat::TMemoryStream s;
    HHFS_WriteString(s, "\xE9");
    HHFS_WriteString(s, "\xC3\xA9");
    EXPECT_EQ(ToHex(s.Data()), "14 02 00 00 00 c3 a9 14 02 00 00 00 c3 a9");
}

// Item 5: a registered format without a compressor is refused for writing.
TEST(WriterFaults, FormatWithoutCompressorIsRefused) {
    RegisterTestFormats();
    const std::string refused = "Decompression: Read error: Unknown compression format (ID : 0C9)";
    auto m = std::make_shared<plat::TMemoryStream>();
    {
        THHFSCustomWriter w(m.get());
        w.BeginStream("kept");
        w.WriteBuffer("abc", 3);
        EXPECT_EQ(Outcome([&] { w.BeginStream("refused", 0, kNoCompressor); }), refused);
        EXPECT_EQ(w.Entries().Count(), 1);  // the earlier entry was ended and listed
        EXPECT_THROW(w.Write("x", 1), EHHFSException);  // nothing is open
        w.Close();
    }
    MemReader r(m);
    EXPECT_EQ(Names(r), (std::vector<std::string>{"kept"}));

    plat::TMemoryStream t;
    TableWriter w(&t);
    w.BeginStream("a");
    w.SetTableFormat(kNoCompressor);
    EXPECT_EQ(Outcome([&] { w.Close(); }), refused);
    EXPECT_TRUE(w.Closed());
    EXPECT_EQ(t.Data()[25], 0);
}

// Item 8: EndStream lists an entry only once its compressor has finished,
// and lets Finish's error through.
TEST(WriterFaults, EntryIsListedOnlyAfterItsCompressorFinished) {
    RegisterTestFormats();
    auto m = std::make_shared<plat::TMemoryStream>();
    {
        THHFSCustomWriter w(m.get());
        w.BeginStream("first");
        w.WriteBuffer("1", 1);
        w.BeginStream("unfinished", 0, kFailingFinish);
        w.WriteBuffer("22", 2);
        EXPECT_EQ(Outcome([&] { w.EndStream(); }), "Other: finish failed");
        EXPECT_EQ(w.Entries().Count(), 1);
        w.EndStream();  // nothing open any more
        EXPECT_EQ(w.Entries().Count(), 1);
        w.BeginStream("third");
        w.WriteBuffer("333", 3);
        w.Close();
    }
    MemReader r(m);
    EXPECT_EQ(Names(r), (std::vector<std::string>{"first", "third"}));
}

// Item 8: Close marks the writer closed before it ends the last entry, so a
// Close whose last entry fails is not completed by a second Close.
TEST(WriterFaults, CloseIsClosedBeforeItEndsTheLastEntry) {
    RegisterTestFormats();
    plat::TMemoryStream m;
    {
        THHFSCustomWriter w(&m);
        w.BeginStream("first");
        w.BeginStream("unfinished", 0, kFailingFinish);
        w.WriteBuffer("22", 2);
        EXPECT_EQ(Outcome([&] { w.Close(); }), "Other: finish failed");
        EXPECT_TRUE(w.Closed());
        EXPECT_EQ(Outcome([&] { w.BeginStream("late"); }),
                  "HHFS: Can't write data to HHFS file, because the stream was closed.");
        w.Close();
    }  // nor does the destructor complete it
    EXPECT_EQ(m.Data()[25], 0);
    EXPECT_EQ(ToHex(Bytes(m.Data().begin() + 34, m.Data().begin() + 42)), "ff ff ff ff ff ff ff ff");
}

// Item 8: the header fields 26..66 are patched first, the complete flag at
// 25 after them, the locator last.
TEST(WriterFaults, HeaderPatchComesBeforeTheCompleteFlag) {
    Recorder t;
    t.WriteBuffer(Bytes(1000, 7).data(), 1000);
    {
        THHFSCustomWriter w(&t, true, 2);
        w.BeginStream("a");
        w.WriteBuffer("abc", 3);
        t.writes.clear();
        w.Close();
    }
    std::vector<std::pair<std::int64_t, std::int32_t>> header;
    std::size_t flagAt = 0, lastPatch = 0, firstPatch = t.writes.size();
    for (std::size_t i = 0; i < t.writes.size(); ++i) {
        std::int64_t at = t.writes[i].first - 1000;
        if (at == 25) flagAt = i;
        if (at >= 26 && at < 67) {
            lastPatch = i;
            firstPatch = std::min(firstPatch, i);
            header.push_back({at, t.writes[i].second});
        }
    }
    // Count, reserved, TableStart, TableEnd, TableFormat, TableMD5: separate writes, in order.
    EXPECT_EQ(header, (std::vector<std::pair<std::int64_t, std::int32_t>>{
                          {26, 4}, {30, 4}, {34, 8}, {42, 8}, {50, 1}, {51, 16}}));
    ASSERT_GT(flagAt, 0u);
    EXPECT_GT(flagAt, lastPatch);
    EXPECT_EQ(t.writes[flagAt].second, 1);
    // The locator is the very last write, after the flag.
    EXPECT_EQ(t.writes.back().first, static_cast<std::int64_t>(t.Data().size()) - 12);
    EXPECT_EQ(flagAt + 1, t.writes.size() - 1);

    // A target that fails on the flag leaves every patched field but no flag.
    struct FailOnFlag : plat::TMemoryStream {
        std::int32_t Write(const void* p, std::int32_t n) override {
            if (Position() == 25 && n == 1) return 0;
            return plat::TMemoryStream::Write(p, n);
        }
    } f;
    {
        THHFSCustomWriter w(&f);
        w.BeginStream("a");
        EXPECT_THROW(w.Close(), plat::EWriteError);
    }
    EXPECT_EQ(f.Data()[25], 0);
    EXPECT_EQ(f.Data()[26], 1);  // EntryCount was already written
}
