/*
 * Checks TSelectiveStream, which shows the bytes [start, end) of a source stream as a stream of
 * its own from position 0. Seeks clamp into the window and move the source with them, reads and
 * writes stop at the window end or where the source ends, the size is fixed, and the constructor's
 * flag decides whether the window deletes its source.
 */
#include <gtest/gtest.h>

#include "container/hhfs.h"
#include "container/src/streams.h"
#include "testutil.h"

using namespace hhfs;

namespace {

// A new, caller-owned memory stream of the bytes 0 to 19, so that each byte's value is its offset.
plat::TMemoryStream* Source20() {
    std::vector<std::uint8_t> d(20);
    for (int i = 0; i < 20; ++i) d[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    return new plat::TMemoryStream(d);
}

// Sets *gone when destroyed, to show whether the window deleted it.
struct Counted : plat::TMemoryStream {
    explicit Counted(bool* gone) : gone_(gone) {}
    ~Counted() override { *gone_ = true; }
    bool* gone_;
};

}  // namespace

TEST(Window, SeeksClampToTheWindowAndReadsStayInside) {
    struct Case {
        std::int64_t startPos;
        std::int64_t offset;
        SeekOrigin origin;
        std::int64_t pos;   // window position after the seek
        int firstByte;      // next byte read, -1 for none
    };
    // Window [5, 15) of bytes 0..19: position p shows byte 5 + p.
    const Case cases[] = {
        {0, 3, SeekOrigin::Beginning, 3, 8},
        {0, 10, SeekOrigin::Beginning, 10, -1},
        {0, 20, SeekOrigin::Beginning, 10, -1},      // 10 past the end
        {2, 13, SeekOrigin::Current, 10, -1},        // 5 past the end from 2... clamps
        {0, 10, SeekOrigin::End, 10, -1},            // +10 from the end
        {0, -3, SeekOrigin::End, 7, 12},
        {0, 0, SeekOrigin::End, 10, -1},
        {8, -5, SeekOrigin::Current, 3, 8},          // zlib's give-back of unused input
        {8, -8, SeekOrigin::Current, 0, 5},
        {4, -9, SeekOrigin::Current, 0, 5},          // never before the window start
        {0, -1, SeekOrigin::Beginning, 0, 5},
        {0, -11, SeekOrigin::End, 0, 5},
        {3, INT64_MAX, SeekOrigin::Current, 10, -1},
        {3, INT64_MIN, SeekOrigin::Current, 0, 5},
        {0, INT64_MIN, SeekOrigin::End, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.startPos << " " << c.offset << " " << static_cast<int>(c.origin));
        auto* src = Source20();
        TSelectiveStream w(src, 5, 15, true);
        w.Seek(c.startPos, SeekOrigin::Beginning);
        // From 3, INT64_MAX and INT64_MIN still clamp to 10 and 0, so the clamping does not
        // overflow into a wrong position.
        EXPECT_EQ(w.Seek(c.offset, c.origin), c.pos);
        EXPECT_EQ(w.Position(), c.pos);
        // The source is moved by the seek itself, not at the next read.
        EXPECT_EQ(src->Position(), 5 + c.pos);
        std::uint8_t b = 0xEE;
        std::int32_t n = w.Read(&b, 1);
        if (c.firstByte < 0) {
            EXPECT_EQ(n, 0);
        } else {
            ASSERT_EQ(n, 1);
            EXPECT_EQ(b, c.firstByte);
        }
        EXPECT_EQ(w.Size(), 10);
    }
}

TEST(Window, ReadsAreCutAtTheWindowEnd) {
    TSelectiveStream w(Source20(), 5, 15, true);
    std::uint8_t buf[32] = {};
    w.Seek(6, SeekOrigin::Beginning);
    // From 6 only positions 6 to 9 remain, source bytes 11 to 14.
    EXPECT_EQ(w.Read(buf, 32), 4);
    EXPECT_EQ(buf[0], 11);
    EXPECT_EQ(buf[3], 14);
    EXPECT_EQ(w.Read(buf, 32), 0);
    EXPECT_EQ(w.Write(buf, 5), 0);  // writes are cut the same way
    // ReadBuffer wants the full count, so zero bytes at the end raises EReadError.
    EXPECT_THROW(w.ReadBuffer(buf, 1), plat::EReadError);
}

TEST(Window, EmptyAndInvertedWindowsReadNothing) {
    for (auto [s, e] : {std::pair<std::int64_t, std::int64_t>{7, 7}, {9, 3}}) {
        TSelectiveStream w(Source20(), s, e, true);
        std::uint8_t b;
        EXPECT_EQ(w.Read(&b, 1), 0);
        // An inverted window reports size 0, not a negative one.
        EXPECT_EQ(w.Size(), 0);
    }
}

TEST(Window, ShortSourceGivesAShortRead) {
    // The window claims more than the source has: reads stop where the source does.
    TSelectiveStream w(Source20(), 15, 40, true);
    std::uint8_t buf[32];
    // Only source bytes 15 to 19 exist.
    EXPECT_EQ(w.Read(buf, 32), 5);
    EXPECT_EQ(w.Read(buf, 32), 0);
}

TEST(Window, SetSizeAndNilSource) {
    TSelectiveStream w(Source20(), 0, 4, true);
    try {
        w.SetSize(2);
        FAIL();
    } catch (const EHHFSInvalidStreamOperation& e) {
        EXPECT_STREQ(e.what(), "Stream.SetSize Error: This stream is fixed in size.");
    }
    // The refused SetSize leaves the size as it was.
    EXPECT_EQ(w.Size(), 4);
    try {
        TSelectiveStream bad(nullptr, 0, 4, true);
        FAIL();
    } catch (const EHHFSNilSourceStream& e) {
        EXPECT_STREQ(e.what(), "Error: SourceStream is NIL.");
    }
}

TEST(Window, OwnershipOfTheSource) {
    bool gone = false;
    auto* owned = new Counted(&gone);
    { TSelectiveStream w(owned, 0, 0, true); }
    EXPECT_TRUE(gone);

    bool kept = false;
    Counted source(&kept);
    source.WriteBuffer("abcdefgh", 8);
    {
        TSelectiveStream w(&source, 2, 6, false);
        std::uint8_t b[2];
        w.ReadBuffer(b, 2);
    }
    // With false, the source outlives the window.
    EXPECT_FALSE(kept);
    EXPECT_EQ(source.Position(), 4);  // where the window left it
}
