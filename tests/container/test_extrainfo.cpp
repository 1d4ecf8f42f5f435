/*
 * Tests a named, typed list of extra fields. It checks that text, integer, date, boolean and
 * binary values survive both the container writer and the list's own stream format, that the byte
 * encodings of small lists stay fixed, how names replace each other, and how odd or broken input
 * is read. Text and Int each build a field of one kind; the other fields are set up inline.
 */
#include <gtest/gtest.h>

#include "container/hhfs.h"
#include "tests/support/rawcontainer.h"
#include "testutil.h"

using namespace hhfs;
using testutil::Bytes;
using testutil::FromHex;
using testutil::ToHex;

namespace {

THHFSFileExtraInfoField Text(const std::string& name, const std::string& value) {
    THHFSFileExtraInfoField f;
    f.Name = name;
    f.Kind = eikText;
    f.ValueBuffer.assign(value.begin(), value.end());
    return f;
}

THHFSFileExtraInfoField Int(const std::string& name, std::int64_t v) {
    THHFSFileExtraInfoField f;
    f.Name = name;
    f.Kind = eikInteger;
    f.IntValue = v;
    return f;
}

}  // namespace

TEST(ExtraInfo, EveryKindRoundTripsThroughTheContainer) {
    THHFSFileExtraInfoList list;
    list.SetField(Text("Title", "Caf\xc3\xa9"));
    list.SetField(Text("Empty", ""));
    list.SetField(Int("Big", 1LL << 40));
    list.SetField(Int("Neg", -5));
    THHFSFileExtraInfoField d;
    d.Name = "When";
    d.Kind = eikDate;
    d.DateValue = 46000.5;
    list.SetField(d);
    THHFSFileExtraInfoField b;
    b.Name = "Flag";
    b.Kind = eikBoolean;
    b.BoolValue = 1;
    list.SetField(b);
    THHFSFileExtraInfoField bin;
    bin.Name = "Blob";
    bin.Kind = eikBinary;
    bin.ValueBuffer = {0, 1, 2, 255};
    list.SetField(bin);

    plat::TMemoryStream m;
    { THHFSCustomWriter w(&m, false, 0, {}, &list); }
    auto raw = testutil::ParseRaw(m.Data());
    ASSERT_EQ(raw.extra.size(), 7u);
    EXPECT_EQ(raw.extra[0].name, "Title");
    EXPECT_EQ(std::string(raw.extra[0].bytes.begin(), raw.extra[0].bytes.end()), "Caf\xc3\xa9");
    EXPECT_EQ(raw.extra[2].value, 1LL << 40);
    EXPECT_EQ(raw.extra[4].date, 46000.5);
    EXPECT_EQ(raw.extra[5].value, 1);
    EXPECT_EQ(raw.extra[6].bytes, (Bytes{0, 1, 2, 255}));

    // And back through the list's own reader.
    plat::TMemoryStream s;
    list.WriteToStream(s);
    s.SetPosition(0);
    THHFSFileExtraInfoList back;
    back.ReadFromStream(s);
    ASSERT_EQ(back.Count(), 7);
    // Every member is compared for every field, so a kind must also leave the members it does not
    // use equal after a round trip.
    for (int i = 0; i < 7; ++i) {
        const auto& x = list.GetField(i);
        const auto& y = back.GetField(i);
        EXPECT_EQ(x.Name, y.Name);
        EXPECT_EQ(x.Kind, y.Kind);
        EXPECT_EQ(x.ValueBuffer, y.ValueBuffer);
        EXPECT_EQ(x.IntValue, y.IntValue);
        EXPECT_EQ(x.DateValue, y.DateValue);
        EXPECT_EQ(x.BoolValue, y.BoolValue);
    }
}

TEST(ExtraInfo, EncodingEdgeCases) {
    THHFSFileExtraInfoList empty;
    plat::TMemoryStream s;
    empty.WriteToStream(s);
    // These byte strings pin the exact encoding of an empty list and of one field with an empty
    // text value.
    EXPECT_EQ(ToHex(s.Data()), "02 00");

    THHFSFileExtraInfoList one;
    one.SetField(Text("t", ""));
    plat::TMemoryStream s2;
    one.WriteToStream(s2);
    EXPECT_EQ(ToHex(s2.Data()), "02 01 06 01 74 02 00 06 00");
}

TEST(ExtraInfo, ReplacingByNameIgnoresAsciiCase) {
    THHFSFileExtraInfoList list;
    std::string value = "first";
    auto f = Text("Title", value);
    EXPECT_EQ(list.SetField(f), 0);
    // SetField stores its own copy, so changing the caller's buffer afterwards leaves the stored
    // 'f'.
    f.ValueBuffer[0] = 'X';  // the caller's copy is the caller's
    EXPECT_EQ(list.GetField(0).ValueBuffer[0], 'f');
    // A name differing only in ASCII case replaces the field at the same index. The field takes
    // the new name and kind and is left with an empty ValueBuffer.
    EXPECT_EQ(list.SetField(Int("TITLE", 42)), 0);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetField(0).Name, "TITLE");
    EXPECT_EQ(list.GetField(0).Kind, eikInteger);
    EXPECT_EQ(list.GetField(0).IntValue, 42);
    EXPECT_TRUE(list.GetField(0).ValueBuffer.empty());
    EXPECT_EQ(list.IndexOfField("title"), 0);
    EXPECT_EQ(list.IndexOfField("other"), -1);
    EXPECT_THROW(list.GetField(1), plat::EListError);
    THHFSFileExtraInfoField bad;
    bad.Name = "bad";
    // A kind outside the known ones is refused with EHHFSException, and the list keeps its one
    // field.
    bad.Kind = 5;
    EXPECT_THROW(list.SetField(bad), EHHFSException);
    EXPECT_EQ(list.Count(), 1);
}

TEST(ExtraInfo, ReadingOddKindsCountsAndDuplicates) {
    struct Case {
        const char* hex;
        int count;
        int kind0;
    } cases[] = {
        {"02 00", 0, -1},
        {"02 fe", 0, -1},                                  // negative count: no fields
        {"02 01 06 01 6b 02 09 0a 02 02 aa bb", 1, 4},     // kind 9 reads as binary
        {"02 01 06 01 6b 02 ff 0a 02 00", 1, 4},           // kind -1 too
        {"02 01 06 01 6b 02 03 02 05", 1, 3},              // Boolean 5 is true
        // Two fields named k and K collapse, the later one winning.
        {"02 02 06 01 6b 02 01 02 01 06 01 4b 02 01 02 02", 1, 1},
    };
    for (const auto& c : cases) {
        plat::TMemoryStream s(FromHex(c.hex));
        THHFSFileExtraInfoList l;
        l.ReadFromStream(s);
        ASSERT_EQ(l.Count(), c.count) << c.hex;
        if (c.count) {
            EXPECT_EQ(l.GetField(0).Kind, c.kind0) << c.hex;
        }
    }
    plat::TMemoryStream s(FromHex("02 01 06 01 6b 02 03 02 05"));
    THHFSFileExtraInfoList l;
    l.ReadFromStream(s);
    // BoolValue reads back as 1 for this input.
    EXPECT_EQ(l.GetField(0).BoolValue, 1);
    plat::TMemoryStream d(FromHex("02 02 06 01 6b 02 01 02 01 06 01 4b 02 01 02 02"));
    l.ReadFromStream(d);
    // The later field wins with both its spelling and its value.
    EXPECT_EQ(l.GetField(0).Name, "K");
    EXPECT_EQ(l.GetField(0).IntValue, 2);
}

TEST(ExtraInfo, FailedReadKeepsEarlierFields) {
    // One good field, then a text kind whose value is an integer.
    plat::TMemoryStream s(FromHex("02 02 06 01 61 02 01 02 07 06 01 62 02 00 02 01"));
    THHFSFileExtraInfoList l;
    EXPECT_THROW(l.ReadFromStream(s), plat::EReadError);
    ASSERT_EQ(l.Count(), 1);
    // The read throws on the second field, yet the first stays in the list with IntValue 7.
    EXPECT_EQ(l.GetField(0).IntValue, 7);
}
