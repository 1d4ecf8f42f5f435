/*
 * Checks the stream parser and the memory reader against containers from the raw builder, which
 * each case spoils in one or two fields. It covers the message of the first failure, base offsets
 * whose sums overflow, header values and totals, and compressed tables. It also covers how stored
 * names are normalized per mode and made unique, the entry events and the format ID check. Most
 * tests compare one outcome string, "OK" or the message of the error that escapes the parse.
 */
#include <gtest/gtest.h>

#include <functional>

#include "rawbuild.h"
#include "container/src/parser.h"
#include "readertest.h"

using namespace hhfs;
using namespace testutil;

namespace {

// The tail every HHFS message carries when the parser is given no container name: CRLF, then a
// placeholder in quotes.
const std::string kName = "\r\n\"<STREAM PARSER - UNNAMED SOURCE>\"";

// A 12-byte text entry and a 5000-byte pattern entry; the totals test relies on these sizes (12 +
// 5000) and on the second entry reading back with CompressionFormat 1.
RawBuilder TwoEntries() {
    RawBuilder b;
    b.Add("index.htm", StrBytes("<p>hello</p>"));
    b.Add("pic.png", Pattern(5000), true);
    return b;
}

}  // namespace

// The cases follow the parser's order of checks. Where two fields are spoiled, the expected
// message is the earlier check's: signature before completeness, completeness before the table
// digest, table format before the digest. A lower-case signature and a lower-case record marker
// are accepted.
TEST(Parser, FailuresWithTheirMessagesInFirstFailureOrder) {
    struct Case {
        const char* what;
        std::function<Bytes()> make;
        std::string expected;
    };
    const Case cases[] = {
        {"valid", [] { return TwoEntries().Build(); }, "OK"},
        {"lower-case signature", [] { auto b = TwoEntries(); b.signature = ".hhfs"; return b.Build(); }, "OK"},
        {"signature", [] { auto b = TwoEntries(); b.signature = ".HHFT"; return b.Build(); },
         "HHFS: This file is not a HHFS file:" + kName},
        {"marker", [] { auto b = TwoEntries(); b.marker = 0x06B10904; return b.Build(); },
         "HHFS: This file is not a HHFS file:" + kName},
        {"signature before completeness",
         [] { auto b = TwoEntries(); b.signature = "XHHFS"; b.complete = 0; return b.Build(); },
         "HHFS: This file is not a HHFS file:" + kName},
        {"incomplete before the table digest",
         [] { auto b = TwoEntries(); b.complete = 0; b.tableMD5 = Bytes(16, 1); return b.Build(); },
         "HHFS: This HHFS file is incomplete:" + kName},
        {"header cut short", [] { auto f = TwoEntries().Build(); f.resize(40); return f; },
         "Read: Stream read error"},
        {"metadata past the end", [] { auto b = TwoEntries(); b.metaOffset = 1 << 30; return b.Build(); },
         "Read: Stream read error"},
        {"negative metadata offset", [] { auto b = TwoEntries(); b.metaOffset = -5; return b.Build(); },
         "Read: Stream read error"},
        {"metadata wrong tag", [] { auto b = TwoEntries(); b.metadata = Bytes{2, 0}; return b.Build(); },
         "Read: Invalid value for property"},
        {"negative table start", [] { auto b = TwoEntries(); b.tableStart = -1; return b.Build(); },
         "HHFS: This HHFS file is incomplete:" + kName},
        {"table end before start", [] { auto b = TwoEntries(); b.tableEnd = 90; return b.Build(); },
         "HHFS: This HHFS file is incomplete:" + kName},
        {"unknown table format before the digest",
         [] { auto b = TwoEntries(); b.tableFormat = 255; b.tableMD5 = Bytes(16, 0); return b.Build(); },
         "Decompression: Read error: Unknown compression format (ID : 0FF)"},
        {"table digest", [] { auto b = TwoEntries(); b.tableMD5 = Bytes(16, 0); return b.Build(); },
         "HHFS: The entry table of this HHFS file is corrupted (MD5 Error):" + kName},
        {"cut inside the table", [] { auto f = TwoEntries().Build(); f.resize(f.size() - 10); return f; },
         "HHFS: The entry table of this HHFS file is corrupted (MD5 Error):" + kName},
        {"record marker", [] { auto b = TwoEntries(); b.records[1].marker = "HHFX"; return b.Build(); },
         "HHFS: The entry table of this HHFS file is invalid:" + kName},
        {"lower-case record marker", [] { auto b = TwoEntries(); b.records[0].marker = "hhfs"; return b.Build(); },
         "OK"},
        {"more records announced than present", [] { auto b = TwoEntries(); b.count = 3; return b.Build(); },
         "Read: Stream read error"},
        {"wrong tag in a record",
         [] { auto b = TwoEntries(); b.count = 3; b.tableTail = {'H', 'H', 'F', 'S', 2, 0}; return b.Build(); },
         "Read: Invalid value for property"},
        {"negative data start", [] { auto b = TwoEntries(); b.records[0].start = -1; return b.Build(); },
         "HHFS: The entry table of this HHFS file is invalid:" + kName},
        {"data end before start", [] { auto b = TwoEntries(); b.records[1].end = 100; b.records[1].start = 200;
                                        return b.Build(); },
         "HHFS: The entry table of this HHFS file is invalid:" + kName},
        {"data past the file", [] { auto b = TwoEntries(); b.records[1].end = 1 << 20; return b.Build(); },
         "HHFS: The entry table of this HHFS file is invalid:" + kName},
        {"data end overflows", [] { auto b = TwoEntries(); b.records[1].end = INT64_MAX; return b.Build(); },
         "HHFS: The entry table of this HHFS file is invalid:" + kName},
        {"negative size", [] { auto b = TwoEntries(); b.records[1].size = -1; return b.Build(); },
         "HHFS: The entry table of this HHFS file is invalid:" + kName},
        {"stored size is not the stored length", [] { auto b = TwoEntries(); b.records[0].size = 13;
                                                      return b.Build(); },
         "HHFS: The entry table of this HHFS file is invalid:" + kName},
        {"damaged compressed table",
         [] {
             auto b = TwoEntries();
             b.zlibTable = true;
             auto f = b.Build();
             // Flipping a byte 20 from the end damages the compressed table, and zlib's error is
             // expected. The case's "ZLib" is a marker that only the first four characters are
             // compared.
             f[f.size() - 20] ^= 0xFF;
             return f;
         },
         "ZLib"},
    };
    // ParseOutcome parses the bytes with a base of 0 unless one is given and returns "OK" or the
    // message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string got = ParseOutcome(c.make());
        if (c.expected == "ZLib")
            EXPECT_EQ(got.substr(0, 4), "ZLib") << got;
        else
            EXPECT_EQ(got, c.expected);
    }
}

// With 100 prefix bytes and base 100, a table start or end of INT64_MAX - 50 overflows when added
// to the base. It is then reported as incomplete, like a negative start. The same metadata offset
// gives a read error, and a base of -1 reads as not an HHFS file.
TEST(Parser, OverflowingSumsWithABaseOffset) {
    RawBuilder b = TwoEntries();
    b.prefix = Bytes(100, 'p');
    b.tableStart = INT64_MAX - 50;
    EXPECT_EQ(ParseOutcome(b.Build(), 100), "HHFS: This HHFS file is incomplete:" + kName);
    b.tableStart.reset();
    b.tableEnd = INT64_MAX - 50;
    EXPECT_EQ(ParseOutcome(b.Build(), 100), "HHFS: This HHFS file is incomplete:" + kName);
    RawBuilder c = TwoEntries();
    c.prefix = Bytes(100, 'p');
    c.metaOffset = INT64_MAX - 50;
    EXPECT_EQ(ParseOutcome(c.Build(), 100), "Read: Stream read error");
    EXPECT_EQ(ParseOutcome(TwoEntries().Build(), -1), "HHFS: This file is not a HHFS file:" + kName);
}

// After Parse, Header() exposes the texts, numbers and count, and TotalSize sums the entries'
// sizes: 12 + 5000.
TEST(Parser, HeaderValuesCountsAndTotals) {
    RawBuilder b = TwoEntries();
    b.texts = {"one", "two", std::string(300, 't'), "four", "five", "six"};
    b.number1 = -7;
    b.number2 = 123456;
    Bytes f = b.Build();
    plat::TMemoryStream m(f);
    THHFSCustomStreamParser p(&m, 0, false);
    THHFS_FileEntrys entries;
    p.Parse(nullptr, &entries, false, 0);
    EXPECT_EQ(p.Header().HeaderText1(), "one");
    EXPECT_EQ(p.Header().HeaderText3(), std::string(300, 't'));
    EXPECT_EQ(p.Header().HeaderText6(), "six");
    EXPECT_EQ(p.Header().HeaderNumber1(), -7);
    EXPECT_EQ(p.Header().HeaderNumber2(), 123456);
    EXPECT_EQ(p.Header().EntryCount(), 2);
    EXPECT_EQ(p.TotalSize(), 12 + 5000);
    EXPECT_EQ(p.Header().MetadataOffset(), 83);
    EXPECT_DOUBLE_EQ(p.Header().CreationTime(), 46000.5);
    ASSERT_EQ(entries.Count(), 2);
    EXPECT_EQ(entries[1].FileName, "pic.png");
    EXPECT_EQ(entries[1].CompressionFormat, 1);
    EXPECT_EQ(entries[1].Size, 5000);

    // A count of 0 or -3 yields no entries, while EntryCount still reports the stored value,
    // negative included.
    for (std::int32_t count : {0, -3}) {
        RawBuilder e;
        e.count = count;
        plat::TMemoryStream em(e.Build());
        THHFSCustomStreamParser ep(&em, 0, false);
        THHFS_FileEntrys none;
        ep.Parse(nullptr, &none, false, 0);
        EXPECT_EQ(none.Count(), 0);
        EXPECT_EQ(ep.Header().EntryCount(), count);
    }
}

// 200 entries in a compressed table. The upper-case name in OpenStream finds "dir\page7.htm", so
// lookups ignore letter case.
TEST(Parser, CompressedTableParses) {
    RawBuilder b;
    for (int i = 0; i < 200; ++i) b.Add("dir\\page" + std::to_string(i) + ".htm", Pattern(10, i));
    b.zlibTable = true;
    auto m = MemOf(b.Build());
    MemReader r(m);
    ASSERT_EQ(r.GetStreamCount(), 200);
    EXPECT_EQ(r.Entries()[199].FileName, "dir\\page199.htm");
    std::int64_t size;
    auto s = r.OpenStream("DIR\\PAGE7.HTM", size);
    EXPECT_EQ(ReadAll(*s), Pattern(10, 7));
}

// Mode 0 leaves names as stored. Modes 1 and 2 turn '/' into '\', collapse runs of separators and
// drop ':', '?', '<', '>', '|', '"', '*' and NUL. Mode 3 turns separators into '/' and drops NUL
// but keeps ':' and '?'. Modes 4 and 200 leave names unchanged.
TEST(Parser, NameModes) {
    struct Case {
        std::string name;
        int mode;
        std::string expected;
    };
    const Case cases[] = {
        {"a//b:c", 0, "a//b:c"},
        {"a//b:c", 1, "a\\bc"},
        {"a//b:c", 2, "a\\bc"},
        {"dir/x?.htm", 1, "dir\\x.htm"},
        {"a<b>c|d\"e*f", 1, "abcdef"},
        {std::string("a\0b", 3), 1, "ab"},
        {"\\\\lead\\trail\\\\", 1, "\\lead\\trail\\"},
        {"a\\:\\b", 1, "a\\b"},
        {"a\\\\b\\c", 3, "a/b/c"},
        {"a:b?c", 3, "a:b?c"},
        {std::string("x\0/", 3), 3, "x/"},
        {"A B/c", 4, "A B/c"},
        {"a//b", 200, "a//b"},
    };
    // Each name is checked through NormalizeName and through a reader opened with that mode, whose
    // StoredFileName keeps the raw name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " mode " + std::to_string(c.mode));
        EXPECT_EQ(THHFSCustomStreamParser::NormalizeName(c.name, static_cast<std::uint8_t>(c.mode)), c.expected);
        RawBuilder b;
        b.Add(c.name, {});
        MemReader r(MemOf(b.Build()), 0, nullptr, nullptr, {}, false, static_cast<std::uint8_t>(c.mode));
        EXPECT_EQ(r.Entries()[0].FileName, c.expected);
        EXPECT_EQ(r.Entries()[0].StoredFileName, c.name);
    }
}

// Each record's texts are its own, whatever the one before it held.
TEST(Parser, RecordsKeepTheirOwnTexts) {
    // Long names and texts sit next to short and empty ones, so a record with no user text after
    // one with a long text reads back empty. The byte 0xE9 comes back as UTF-8 C3 A9 in the name,
    // stored name and user text.
    RawBuilder b;
    b.Add("a name far longer than the sixteen bytes of a short string.htm", {}).userText =
        "a user text longer than sixteen bytes";
    b.Add("b", {});
    b.Add("caf\xe9/x", {}).userText = "\xe9t\xe9";
    b.Add("dir/y", {}).userText = "u";
    for (std::uint8_t mode : {0, 1}) {
        SCOPED_TRACE(static_cast<int>(mode));
        MemReader r(MemOf(b.Build()), 0, nullptr, nullptr, {}, false, mode);
        std::vector<std::string> got;
        for (const auto& e : r.Entries().Items()) got.push_back(e.FileName + "|" + e.StoredFileName + "|" + e.UserText);
        // Only FileName takes the mode's separator; StoredFileName keeps the '/' as stored.
        const std::string sep = mode == 1 ? "\\" : "/";
        EXPECT_EQ(got, (std::vector<std::string>{
                           "a name far longer than the sixteen bytes of a short string.htm|a name far longer than "
                           "the sixteen bytes of a short string.htm|a user text longer than sixteen bytes",
                           "b|b|", "caf\xc3\xa9" + sep + "x|caf\xc3\xa9/x|\xc3\xa9t\xc3\xa9",
                           "dir" + sep + "y|dir/y|u"}));
    }
}

// With unique names on, a name equal to an earlier one, ignoring case, gets a numeric suffix that
// skips names already taken: "x.1", "x", "x" gives "x.1", "x", "x.2". An empty name, and here "
// lead", becomes "Unnamed File"; with unique names off, both stay as stored.
TEST(Parser, UniqueNames) {
    struct Case {
        std::vector<std::string> stored;
        bool unique;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{"x", "X", "x"}, true, {"x", "X.1", "x.2"}},
        {{"x", "X", "x"}, false, {"x", "X", "x"}},
        {{"", "", " lead", "Unnamed File"}, true, {"Unnamed File", "Unnamed File.1", "Unnamed File.2",
                                                   "Unnamed File.3"}},
        {{"", " lead"}, false, {"", " lead"}},
        {{"x.1", "x", "x"}, true, {"x.1", "x", "x.2"}},
        {{"a", "a.1", "a"}, true, {"a", "a.1", "a.2"}},
    };
    for (const Case& c : cases) {
        RawBuilder b;
        for (const auto& n : c.stored) b.Add(n, {});
        MemReader r(MemOf(b.Build()), 0, nullptr, nullptr, {}, c.unique, 0);
        std::vector<std::string> got;
        for (const auto& e : r.Entries().Items()) got.push_back(e.FileName);
        EXPECT_EQ(got, c.expected);
    }
}

// The suffixes count up to x.99999. "X.5000" finds index 5000, so suffixed names are looked up
// ignoring case too; without unique names, "x" finds the first of the duplicates.
TEST(Parser, HundredThousandIdenticalNames) {
    RawBuilder b;
    for (int i = 0; i < 100000; ++i) b.Add("x", {});
    auto m = MemOf(b.Build());
    MemReader r(m, 0, nullptr, nullptr, {}, true, 0);
    ASSERT_EQ(r.GetStreamCount(), 100000);
    EXPECT_EQ(r.Entries()[0].FileName, "x");
    EXPECT_EQ(r.Entries()[1].FileName, "x.1");
    EXPECT_EQ(r.Entries()[99999].FileName, "x.99999");
    EXPECT_EQ(r.Entries().IndexOfEntry("X.5000"), 5000);
    MemReader plain(m);
    EXPECT_EQ(plain.Entries().IndexOfEntry("x"), 0);
}

TEST(Parser, OnEntryCountsFromOne) {
    RawBuilder b = TwoEntries();
    b.Add("third", StrBytes("3"));
    std::vector<std::tuple<std::string, int, int>> seen;
    THHFSCustomSource* sender = nullptr;
    // The sender handed to the event is the reader itself, and indices run from 1 to the count, 3
    // here.
    MemReader r(MemOf(b.Build()), 0, nullptr, nullptr,
                [&](THHFSCustomSource* s, const HHFS_FileEntryRecord& e, std::int32_t i, std::int32_t n) {
                    sender = s;
                    seen.emplace_back(e.FileName, i, n);
                });
    EXPECT_EQ(sender, &r);
    EXPECT_EQ(seen, (std::vector<std::tuple<std::string, int, int>>{
                        {"index.htm", 1, 3}, {"pic.png", 2, 3}, {"third", 3, 3}}));
}

TEST(Parser, FormatIdCheck) {
    RawBuilder b = TwoEntries();
    b.formatID = Bytes(16, 0xAB);
    Bytes f = b.Build();
    EXPECT_NO_THROW(MemReader(MemOf(f)));  // no check given: the default accepts
    // calls is static so that the captureless lambda can count its runs.
    static int calls;
    calls = 0;
    THHFSFormatIDCheck refuse = [](THHFSCustomSource*, const TGUID& id, bool& accept) {
        ++calls;
        accept = id[0] != 0xAB;
    };
    std::string got = Outcome([&] { MemReader r(MemOf(f), 0, nullptr, refuse); });
    EXPECT_EQ(got, "HHFS: The format of this HHFS file is not supported:\r\n\"\"");
    EXPECT_EQ(calls, 1);
    TGUID expected;
    expected.fill(0xAB);
    // Given an expected ID, the reader skips the check callback entirely, so calls stays at 1 even
    // though this ID would be refused.
    EXPECT_NO_THROW(MemReader(MemOf(f), 0, &expected, refuse));  // the expected ID is not checked
    EXPECT_EQ(calls, 1);
}
