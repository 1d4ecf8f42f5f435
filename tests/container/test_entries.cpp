// The entry list on its own: records of every text shape read back whole,
// across many text blocks, and copies that share until one is changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "container/hhfs.h"

using namespace hhfs;

namespace {

// Builds a record entirely from i, so the expected value can be rebuilt at any time. Every fifth
// record gets a stored name unlike its name, every eleventh a user text of i % 3000 characters,
// record 4000 a text of 1 MiB plus 17, and record 4001 empty names.
HHFS_FileEntryRecord Record(int i) {
    HHFS_FileEntryRecord e;
    e.StoredFileName = "dir" + std::to_string(i % 7) + "\\page" + std::to_string(i) + ".htm";
    e.FileName = e.StoredFileName;
    if (i % 5 == 0) e.StoredFileName = "dir/stored" + std::to_string(i);  // differs from the name
    if (i % 11 == 0) e.UserText = std::string(static_cast<std::size_t>(i % 3000), static_cast<char>('a' + i % 26));
    if (i == 4000) e.UserText = std::string((std::size_t{1} << 20) + 17, 'u');  // longer than any block
    if (i == 4001) e.FileName = e.StoredFileName = "";
    e.Size = i * 3;
    e.DataStart = 1000 + i;
    e.DataEnd = 1000 + 2 * i;
    e.UserNumber1 = -i;
    e.UserNumber2 = i * 7;
    e.CompressionFormat = static_cast<std::uint8_t>(i % 2);
    e.CompressionLevel = static_cast<std::uint8_t>(i % 10);
    // i + k is cut to uint8_t, so records 256 apart share the same digest bytes.
    for (std::size_t k = 0; k < 16; ++k) e.DataMD5[k] = static_cast<std::uint8_t>(i + k);
    return e;
}

void ExpectRecord(const HHFS_FileEntryRecord& got, const HHFS_FileEntryRecord& want) {
    EXPECT_EQ(got.FileName, want.FileName);
    EXPECT_EQ(got.StoredFileName, want.StoredFileName);
    EXPECT_EQ(got.UserText, want.UserText);
    EXPECT_EQ(got.Size, want.Size);
    EXPECT_EQ(got.DataStart, want.DataStart);
    EXPECT_EQ(got.DataEnd, want.DataEnd);
    EXPECT_EQ(got.UserNumber1, want.UserNumber1);
    EXPECT_EQ(got.UserNumber2, want.UserNumber2);
    EXPECT_EQ(got.CompressionFormat, want.CompressionFormat);
    EXPECT_EQ(got.CompressionLevel, want.CompressionLevel);
    EXPECT_EQ(got.DataMD5, want.DataMD5);
}

}  // namespace

TEST(EntryList, EveryRecordReadsBackWholeAcrossManyTextBlocks) {
    constexpr int kCount = 6000;
    THHFS_FileEntrys list;
    // AddEntry must return the new record's index, which equals the count before the call.
    for (int i = 0; i < kCount; ++i) ASSERT_EQ(list.AddEntry(Record(i)), i);
    ASSERT_EQ(list.Count(), kCount);
    for (int i = 0; i < kCount; ++i) {
        SCOPED_TRACE(i);
        const HHFS_FileEntryRecord want = Record(i);
        ExpectRecord(list[i], want);
        EXPECT_EQ(list.FileNameOf(i), want.FileName);
    }
    // Lookup ignores case. 5999 % 7 is 0 and 5999 % 5 is 4, so record 5999 keeps the name
    // dir0\page5999.htm.
    EXPECT_EQ(list.IndexOfEntry("DIR0\\PAGE5999.HTM"), 5999);
    EXPECT_EQ(list.IndexOfEntry(""), 4001);
    EXPECT_EQ(list.IndexOfEntry("dir/stored5"), -1);  // stored names are not looked up
    // Added after the first lookup built the index.
    HHFS_FileEntryRecord late = Record(kCount);
    late.FileName = "late.htm";
    EXPECT_EQ(list.AddEntry(late), kCount);
    // Found despite the different case of its spelling.
    EXPECT_EQ(list.IndexOfEntry("LATE.htm"), kCount);
    ExpectRecord(list.GetEntry(4000), Record(4000));
}

TEST(EntryList, ACopySharesUntilOneOfThemChanges) {
    THHFS_FileEntrys list;
    for (int i = 0; i < 3000; ++i) list.AddEntry(Record(i));
    // The copy starts from the same 3000 records. After each list adds one record, the two must
    // differ at index 3000, and neither may find the other's name.
    THHFS_FileEntrys copy(list);
    HHFS_FileEntryRecord extra = Record(3000);
    extra.FileName = "extra.htm";
    copy.AddEntry(extra);
    list.AddEntry(Record(3001));
    ASSERT_EQ(list.Count(), 3001);
    ASSERT_EQ(copy.Count(), 3001);
    EXPECT_EQ(copy.FileNameOf(3000), "extra.htm");
    EXPECT_EQ(list.FileNameOf(3000), Record(3001).FileName);
    EXPECT_EQ(list.IndexOfEntry("extra.htm"), -1);
    EXPECT_EQ(copy.IndexOfEntry("EXTRA.HTM"), 3000);
    for (int i = 0; i < 3000; i += 7) {
        SCOPED_TRACE(i);
        ExpectRecord(copy[i], Record(i));
        ExpectRecord(list[i], Record(i));
    }
    // Each copy goes on adding to blocks of its own.
    for (int i = 3002; i < 4500; ++i) copy.AddEntry(Record(i));
    // copy holds records 0 to 2999, extra at 3000, then records from 3002 on starting at index
    // 3001. Index k past 3000 therefore holds Record(k + 1), so 4498 holds 4499.
    ExpectRecord(copy[4498], Record(4499));  // after the one extra
    ExpectRecord(copy[2999], Record(2999));
    EXPECT_EQ(list.Count(), 3001);
}
