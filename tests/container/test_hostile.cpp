// Hostile books cost memory and time bounded by their own size: an entry
// table that inflates without limit, long extra-info lists, huge entries.
// The heavy cases run in a child under a 1 GiB address-space limit.
#include <gtest/gtest.h>

#include "bench/hostile.h"
#include "container/src/values.h"
#include "rawbuild.h"
#include "readertest.h"
#include "tests/addresslimit.h"

using namespace hhfs;
using namespace testutil;

namespace {

const std::string kInvalidTable = "HHFS: The entry table of this HHFS file is invalid:\r\n\"\"";

struct TableWriter : THHFSCustomWriter {
    using THHFSCustomWriter::THHFSCustomWriter;
    using THHFSCustomSource::SetTableFormat;
};

std::string OpenOutcome(const Bytes& file) {
    return Outcome([&] { MemReader r(MemOf(file)); });
}

}  // namespace

TEST(HostileBooks, AmplifiedEntryTableIsRefused) {
    // Four million identical 39-byte records (156 MB) deflate to a few hundred KB.
    const Bytes amplified = bench::AmplifiedTableBook(4000000, 4000000);
    ASSERT_LT(amplified.size(), 1u << 20);
    // Announced in full, announced as one record (the rest is only digested),
    // and as many as 64 times the table could hold under the floor.
    for (std::int32_t declared : {4000000, 1, 400000}) {
        SCOPED_TRACE(declared);
        std::string got = RunUnderAddressLimit([&] {
            Bytes book = amplified;
            for (int i = 0; i < 4; ++i)
                book[26 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(declared) >> (8 * i));
            return OpenOutcome(book);
        });
        EXPECT_EQ(got, kInvalidTable);
    }
}

TEST(HostileBooks, SmallTablesAreNeverRefusedForTheirRatio) {
    // 400,000 identical records are 15.6 MB inflated: far above 64 times
    // their compressed bytes, but under the 16 MiB floor.
    std::string got = RunUnderAddressLimit([] {
        MemReader r(MemOf(bench::AmplifiedTableBook(400000, 400000)));
        return std::to_string(r.GetStreamCount()) + " " + std::string(r.Entries().FileNameOf(399999));
    });
    EXPECT_EQ(got, "400000 x");
}

TEST(HostileBooks, HundredThousandDistinctNamesInACompressedTableOpen) {
    auto m = std::make_shared<plat::TMemoryStream>();
    {
        TableWriter w(m.get());
        for (int i = 0; i < 100000; ++i)
            w.BeginStream("user-data\\chapter" + std::to_string(i / 1000) + "\\page" + std::to_string(i) + ".htm");
        w.SetTableFormat(1);
        w.Close();
    }
    MemReader r(m);
    ASSERT_EQ(r.GetStreamCount(), 100000);
    EXPECT_EQ(r.Entries().IndexOfEntry("USER-DATA\\CHAPTER99\\PAGE99999.HTM"), 99999);
    EXPECT_EQ(r.Entries()[54321].FileName, "user-data\\chapter54\\page54321.htm");
    // Packed: the records with their index take far less than the old 165
    // bytes a record, and not much more than the table's own bytes.
    const std::int64_t inflated = [&] {
        std::int64_t n = 0;
        for (std::int32_t i = 0; i < r.GetStreamCount(); ++i) n += 40 + static_cast<std::int64_t>(r.Entries().FileNameOf(i).size());
        return n;
    }();
    EXPECT_LT(static_cast<std::int64_t>(r.Entries().MemoryUsed()), 2 * inflated);
}

TEST(HostileBooks, DamagedAmplifiedTableStillReportsItsDigestFirst) {
    // A table within the limits whose digest is wrong and whose records are
    // fewer than announced: the digest is the first fault.
    Bytes book = bench::AmplifiedTableBook(1000, 2000);
    book[51] ^= 1;
    EXPECT_EQ(OpenOutcome(book), "HHFS: The entry table of this HHFS file is corrupted (MD5 Error):\r\n\"\"");
    book[51] ^= 1;
    EXPECT_EQ(OpenOutcome(book), "Read: Stream read error");
}

TEST(HostileBooks, EntryEventsComeOnlyForAnIntactTable) {
    Bytes book = bench::AmplifiedTableBook(3, 3);
    int events = 0;
    auto count = [&](THHFSCustomSource*, const HHFS_FileEntryRecord&, std::int32_t, std::int32_t) { ++events; };
    {
        MemReader r(MemOf(book), 0, nullptr, nullptr, count);
    }
    EXPECT_EQ(events, 3);
    book[60] ^= 1;  // the digest
    events = 0;
    EXPECT_NE(Outcome([&] { MemReader r(MemOf(book), 0, nullptr, nullptr, count); }), "OK");
    EXPECT_EQ(events, 0);
}

TEST(HostileBooks, LongExtraInfoListKeepsTheLastValueOfARepeatedName) {
    Bytes meta = bench::ExtraInfoMetadata(100000);
    // field7 again, in other letter case, with another value: it replaces the
    // first in place, and the count stays.
    plat::TMemoryStream tail;
    HHFS_WriteString(tail, "FIELD7");
    HHFS_WriteInteger(tail, eikInteger);
    HHFS_WriteInt64(tail, -5);
    Bytes extra = meta;
    // The count (after the eight fixed items and the tag byte) + 1: the last field is the repeat.
    const std::size_t countAt = 16 + 1;
    std::uint32_t n = 100001;
    for (int i = 0; i < 4; ++i) extra[countAt + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n >> (8 * i));
    extra.insert(extra.end(), tail.Data().begin(), tail.Data().end());
    plat::TMD5 empty;
    MemReader r(MemOf(bench::BookAround(extra, {}, {}, 0, 0, empty.Final())));
    ASSERT_EQ(r.ExtraInfo().Count(), 100000);
    EXPECT_EQ(r.ExtraInfo().IndexOfField("field99999"), 99999);
    const THHFSFileExtraInfoField& f = r.ExtraInfo().GetField(7);
    EXPECT_EQ(f.Name, "FIELD7");
    EXPECT_EQ(f.Kind, eikInteger);
    EXPECT_EQ(f.IntValue, -5);
    EXPECT_EQ(r.ExtraInfo().GetField(8).Name, "field8");
}

TEST(HostileBooks, TableEndPastTheFileSizesNothing) {
    // A header that puts the table's end far past the file, with millions of
    // records announced: memory is sized by the table bytes the file holds.
    // A stored table then fails as with a small count, where the file ends;
    // a compressed one is refused for more records than it may inflate to.
    for (bool zlib : {false, true}) {
        SCOPED_TRACE(zlib);
        RawBuilder b;
        b.Add("a", StrBytes("abc"));
        b.zlibTable = zlib;
        b.tableEnd = std::int64_t{1} << 50;
        auto outcome = [&](std::int32_t count) {
            RawBuilder c = b;
            c.count = count;
            Bytes file = c.Build();
            return RunUnderAddressLimit([file] { return OpenOutcome(file); });
        };
        EXPECT_EQ(outcome(2), "Read: Stream read error");
        const std::string many = zlib ? kInvalidTable : "Read: Stream read error";
        EXPECT_EQ(outcome(67108864), many);
        EXPECT_EQ(outcome(INT32_MAX), many);
    }
}
