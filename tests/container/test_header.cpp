// The header value against the tests' own raw builder: what it decodes from
// a file, what it encodes, and where it stops on a header that is wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "container/hhfs.h"
#include "container/src/parser.h"
#include "platform/bytes.h"
#include "rawbuild.h"
#include "readertest.h"

using namespace hhfs;
using namespace testutil;

namespace {

using Fault = THHFSFileHeader::Fault;

// Sample builds a two-entry container with a zlib table and a distinct format ID of bytes 0xA0 to
// 0xAF. Its six texts cover an empty one, a 300-byte one and one ending in a two-byte UTF-8
// letter. Its two numbers are a negative one and one above 16 bits. Its second entry is added with
// Add's third argument set.
RawBuilder Sample() {
    RawBuilder b;
    b.formatID.assign(16, 0);
    for (std::uint8_t i = 0; i < 16; ++i) b.formatID[i] = static_cast<std::uint8_t>(0xA0 + i);
    b.texts = {"one", "", std::string(300, 't'), "four \xc3\xa4", "five", "six"};
    b.number1 = -7;
    b.number2 = 70000;
    b.Add("index.htm", StrBytes("<p>hello</p>"));
    b.Add("pic.png", Pattern(5000), true);
    b.zlibTable = true;
    return b;
}

// Copies every byte of b into the TGUID, so callers pass exactly 16 bytes: each call here passes a
// builder's 16-byte formatID.
TGUID IdOf(const Bytes& b) {
    TGUID id;
    std::copy(b.begin(), b.end(), id.begin());
    return id;
}

}  // namespace

// The empty check given to Decode means no format question is asked. The fixed header is 83 bytes,
// so a MetadataOffset of 83 puts the metadata right after it. A TableEnd equal to the file size
// means the table is the last thing the builder writes.
TEST(Header, DecodesEveryFieldTheRawBuilderWrites) {
    const RawBuilder b = Sample();
    const Bytes f = b.Build();
    THHFSFileHeader h;
    ASSERT_EQ(h.Decode(f.data(), f.size(), {}), Fault::None);
    EXPECT_EQ(h.FormatID(), IdOf(b.formatID));
    EXPECT_TRUE(h.Complete());
    EXPECT_EQ(h.EntryCount(), 2);
    EXPECT_EQ(h.TableFormat(), 1);
    EXPECT_DOUBLE_EQ(h.CreationTime(), 46000.5);
    EXPECT_EQ(h.MetadataOffset(), 83);
    EXPECT_LT(h.TableStart(), h.TableEnd());
    EXPECT_EQ(h.TableEnd(), static_cast<std::int64_t>(f.size()));

    // Decode covers only the fixed header; the texts and numbers are read by ReadMetadata from a
    // stream that must first be positioned at MetadataOffset.
    plat::TMemoryStream m(f);
    m.Seek(h.MetadataOffset(), SeekOrigin::Beginning);
    h.ReadMetadata(m);
    EXPECT_EQ(std::vector<std::string>({h.HeaderText1(), h.HeaderText2(), h.HeaderText3(), h.HeaderText4(),
                                        h.HeaderText5(), h.HeaderText6()}),
              b.texts);
    EXPECT_EQ(h.HeaderNumber1(), -7);
    EXPECT_EQ(h.HeaderNumber2(), 70000);
}

TEST(Header, OpenThenPatchedIsTheBuildersHeaderByteForByte) {
    const RawBuilder b = Sample();
    const Bytes f = b.Build();
    THHFSFileHeader built;
    ASSERT_EQ(built.Decode(f.data(), f.size(), {}), Fault::None);

    // Written where a container starts after other data, as an open one,
    // then closed: only the patched fields and the flag change.
    const Bytes before(10, 'p'), after(7, 'q');
    // The stream starts with the ten 'p' bytes and is moved to its end, so WriteFixed puts the
    // header at offsets 10 to 92 and the 'q' bytes follow at 93.
    plat::TMemoryStream m(before);
    m.Seek(0, SeekOrigin::End);
    THHFSFileHeader h;
    h.SetFormatID(built.FormatID());
    h.Open(46000.5);
    h.WriteFixed(m);
    m.WriteBuffer(after.data(), static_cast<std::int64_t>(after.size()));
    const Bytes open = m.Data();
    THHFSFileHeader reread;
    // Decoding the 83 header bytes at offset 10 gives Incomplete, because Open writes the
    // completeness flag as not complete; the int64 fields at 34 and 42 are -1 until Close.
    EXPECT_EQ(reread.Decode(open.data() + 10, 83, {}), Fault::Incomplete);
    EXPECT_EQ(plat::GetLE<std::int64_t>(open.data() + 10 + 34), -1);  // no table yet
    EXPECT_EQ(plat::GetLE<std::int64_t>(open.data() + 10 + 42), -1);

    // Close takes the count, table range, format and digest from the decoded builder header.
    // WritePatch with base 10 rewrites the header in place, so the size stays 10 + 83 + 7 = 100
    // and the header bytes equal the builder's first 83.
    h.Close(built.EntryCount(), built.TableStart(), built.TableEnd(), built.TableFormat(), built.TableMD5());
    h.WritePatch(m, 10);
    const Bytes& closed = m.Data();
    ASSERT_EQ(closed.size(), 10 + 83 + after.size());
    EXPECT_EQ(Bytes(closed.begin(), closed.begin() + 10), before);
    EXPECT_EQ(Bytes(closed.begin() + 10, closed.begin() + 93), Bytes(f.begin(), f.begin() + 83));
    EXPECT_EQ(Bytes(closed.begin() + 93, closed.end()), after);
}

// Covers an empty text, a 400-byte text, a negative number and INT32_MAX; each setter returns the
// header, so the calls chain.
TEST(Header, MetadataReadsBackWhatItWrote) {
    THHFSFileHeader h;
    h.SetHeaderText1("Titel \xc3\xa4")
        .SetHeaderText2("")
        .SetHeaderText3(std::string(400, 'q'))
        .SetHeaderNumber1(-129)
        .SetHeaderText4("t4")
        .SetHeaderNumber2(2147483647)
        .SetHeaderText5("t5")
        .SetHeaderText6("t6");
    plat::TMemoryStream m;
    h.WriteMetadata(m);
    m.Seek(0, SeekOrigin::Beginning);
    THHFSFileHeader r;
    r.ReadMetadata(m);
    // The position equals the size after reading, so ReadMetadata consumes exactly what
    // WriteMetadata wrote and no more.
    EXPECT_EQ(m.Position(), m.Size());
    EXPECT_EQ(r.HeaderText1(), "Titel \xc3\xa4");
    EXPECT_EQ(r.HeaderText2(), "");
    EXPECT_EQ(r.HeaderText3(), std::string(400, 'q'));
    EXPECT_EQ(r.HeaderNumber1(), -129);
    EXPECT_EQ(r.HeaderText4(), "t4");
    EXPECT_EQ(r.HeaderNumber2(), 2147483647);
    EXPECT_EQ(r.HeaderText5(), "t5");
    EXPECT_EQ(r.HeaderText6(), "t6");
}

// Each cut of a header that is wrong in one field: the fault is Short until
// that field is present, then the field's own, in the order detection and
// the parser rely on.
TEST(Header, FirstFaultByFieldAndByCut) {
    // spoil changes one field of the builder, and refuseFormat makes the accept callback answer
    // false. fault is what both decoders report once the cut reaches shownFrom.
    struct Case {
        const char* what;
        std::function<void(RawBuilder&)> spoil;
        bool refuseFormat;
        std::size_t shownFrom;  // the cut from which the field's fault shows
        Fault fault;
    };
    // The signature takes bytes 0 to 4, the marker 5 to 8, the format ID 9 to 24 and the
    // completeness flag byte 25, so each shownFrom is the end of its field. When two fields are
    // spoiled, the earlier one's fault wins.
    const Case cases[] = {
        {"intact", [](RawBuilder&) {}, false, 83, Fault::None},
        {"signature", [](RawBuilder& b) { b.signature = ".HHFT"; }, false, 5, Fault::NotValid},
        {"marker", [](RawBuilder& b) { b.marker = 0x06B10904; }, false, 9, Fault::NotValid},
        {"format refused", [](RawBuilder&) {}, true, 25, Fault::FormatRefused},
        {"incomplete", [](RawBuilder& b) { b.complete = 0; }, false, 26, Fault::Incomplete},
        {"signature before completeness", [](RawBuilder& b) { b.signature = "XHHFS"; b.complete = 0; }, false, 5,
         Fault::NotValid},
    };
    // A case whose fault shows at byte 25 or later reaches the format ID at every cut from 25 to
    // 83, which is 59 cuts. With two decoders per cut, asked ends at 118; an earlier fault stops
    // both decoders before the ID.
    for (const Case& c : cases) {
        RawBuilder b = Sample();
        c.spoil(b);
        const Bytes f = b.Build();
        int asked = 0;
        // accept counts its calls, checks that it is shown the builder's own ID, and refuses only
        // for the format case.
        auto accept = [&](const TGUID& id) {
            ++asked;
            EXPECT_EQ(id, IdOf(b.formatID));
            return !c.refuseFormat;
        };
        // DecodeOpening looks only at the first 26 bytes. For "intact" at cut 30, Decode still
        // says Short while DecodeOpening already says None; for "marker" at cut 9, both say
        // NotValid.
        for (std::size_t cut = 0; cut <= 83; ++cut) {
            SCOPED_TRACE(std::string(c.what) + " cut at " + std::to_string(cut));
            THHFSFileHeader h;
            EXPECT_EQ(h.Decode(f.data(), cut, accept), cut < c.shownFrom ? Fault::Short : c.fault);
            THHFSFileHeader opening;
            EXPECT_EQ(opening.DecodeOpening(f.data(), cut, accept),
                      cut < std::min<std::size_t>(c.shownFrom, 26) ? Fault::Short
                      : c.shownFrom <= 26                          ? c.fault
                                                                   : Fault::None);
        }
        // Asked once per decode that reached the format ID, never before.
        EXPECT_EQ(asked, c.shownFrom < 25 ? 0 : 2 * (84 - 25));
    }
}

// An empty optional keeps the builder's own place. base is added to each offset, and a sum past
// INT64_MAX is refused: INT64_MAX - 50 + 100 overflows. The last case shows an empty table at
// offset 0 is accepted.
TEST(Header, PlacesOfMetadataAndTable) {
    RawBuilder b = Sample();
    struct Case {
        std::optional<std::int64_t> meta, start, end;
        std::int64_t base;
        bool metaOk, tableOk;
    };
    const Case cases[] = {
        {{}, {}, {}, 0, true, true},
        {-1, {}, {}, 0, false, true},
        {INT64_MAX - 50, {}, {}, 100, false, true},
        {{}, -1, {}, 0, true, false},
        {{}, 200, 199, 0, true, false},
        {{}, 10, INT64_MAX - 50, 100, true, false},
        {{}, 0, 0, 0, true, true},
    };
    // b is reused, but each case sets all three optionals, so no place carries over from the case
    // before.
    for (const Case& c : cases) {
        b.metaOffset = c.meta;
        b.tableStart = c.start;
        b.tableEnd = c.end;
        const Bytes f = b.Build();
        THHFSFileHeader h;
        // Decode succeeds in every case, so these places are checked only by MetadataAt and
        // TableAt, which leave the result unchecked when they refuse.
        ASSERT_EQ(h.Decode(f.data(), f.size(), {}), Fault::None);
        std::int64_t at = -1, end = -1;
        EXPECT_EQ(h.MetadataAt(c.base, at), c.metaOk);
        if (c.metaOk) {
            EXPECT_EQ(at, c.base + h.MetadataOffset());
        }
        EXPECT_EQ(h.TableAt(c.base, at, end), c.tableOk);
        if (c.tableOk) {
            EXPECT_EQ(at, c.base + h.TableStart());
            EXPECT_EQ(end, c.base + h.TableEnd());
        }
    }
}

// The parser asks nothing of a reader: the name, the format check and the
// entry event come in its options.
TEST(Parser, WorksFromItsOptionsAlone) {
    // parse builds a parser with no reader, only the given options, over the sample file; Outcome
    // turns the run into "OK" or the message of the error that escapes.
    const Bytes f = Sample().Build();
    auto parse = [&](THHFSParseOptions options) {
        return Outcome([&] {
            plat::TMemoryStream m(f);
            THHFSCustomStreamParser p(&m, 0, false, std::move(options));
            THHFS_FileEntrys entries;
            p.Parse(nullptr, &entries, false, 0);
        });
    };
    // The container name appears in the message after CRLF in quotes. AcceptFormat records the ID
    // it is shown and refuses it.
    THHFSParseOptions refused;
    refused.ContainerName = "/books/a.hhf";
    TGUID asked{};
    refused.AcceptFormat = [&](const TGUID& id) {
        asked = id;
        return false;
    };
    EXPECT_EQ(parse(refused), "HHFS: The format of this HHFS file is not supported:\r\n\"/books/a.hhf\"");
    EXPECT_EQ(asked, IdOf(Sample().formatID));

    // OnEntry is handed each record with its 1-based index and the entry count, 2 for the sample.
    std::vector<std::pair<std::string, int>> seen;
    THHFSParseOptions listening;
    listening.OnEntry = [&](const HHFS_FileEntryRecord& e, std::int32_t i, std::int32_t n) {
        EXPECT_EQ(n, 2);
        seen.emplace_back(e.FileName, i);
    };
    EXPECT_EQ(parse(listening), "OK");
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{{"index.htm", 1}, {"pic.png", 2}}));

    // A zeroed table digest with an empty container name gives a message ending in empty quotes;
    // no entry list is passed to Parse here.
    RawBuilder corrupt = Sample();
    corrupt.tableMD5 = Bytes(16, 0);
    seen.clear();
    THHFSParseOptions named;
    named.ContainerName = "";
    named.OnEntry = listening.OnEntry;
    EXPECT_EQ(Outcome([&] {
                  plat::TMemoryStream m(corrupt.Build());
                  THHFSCustomStreamParser p(&m, 0, false, named);
                  p.Parse(nullptr, nullptr, false, 0);
              }),
              "HHFS: The entry table of this HHFS file is corrupted (MD5 Error):\r\n\"\"");
    EXPECT_TRUE(seen.empty());  // no record handed out of a table that is not intact
}
