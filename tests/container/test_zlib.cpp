/*
 * Tests for the ZLib codec and the compression-format registry. Helpers compress a buffer through
 * THHFSZLibCompressor into a memory stream and reopen the result through the decompressor
 * registered as format 1. The tests pin down the exact bytes of an empty stream for each level
 * index, the parameter checks and a round trip for each strategy. They also cover how the
 * decompressor reports positions, seeks, rejects corrupt input and leaves its source once the
 * stream has ended.
 */
#include <gtest/gtest.h>

#include "container/hhfs.h"
#include "container/src/formats.h"
#include "tests/support/rawcontainer.h"
#include "testutil.h"

using namespace hhfs;
using testutil::Bytes;
using testutil::ToHex;

namespace {

Bytes Compress(const Bytes& data, std::uint8_t level = 2, std::uint8_t strategy = 0) {
    plat::TMemoryStream target;
    {
        // The compressor is destroyed in the inner scope before target.Data() is read. Empty input
        // skips WriteBuffer, so the empty-stream test exercises Finish alone.
        THHFSZLibCompressor c(&target, level, strategy);
        if (!data.empty()) c.WriteBuffer(data.data(), static_cast<std::int64_t>(data.size()));
        c.Finish();
    }
    return target.Data();
}

// Goes through the registry entry rather than constructing the decompressor directly, so the tests
// also cover format 1's DecompressorClass, which takes ownership of the source together with the
// uncompressed size.
std::unique_ptr<THHFSDecompressor> Decompressor(const Bytes& z, std::int64_t size) {
    return HHFS_FindCompressionFormat(1)->DecompressorClass(std::make_unique<plat::TMemoryStream>(z), size);
}

// Turns a call into its exception message, or "no error" when it returns normally, so tests can
// compare message text. Only throws derived from std::exception are caught.
std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

}  // namespace

// IDs 0 and 2 are both absent, so format 0 has no registry entry of its own.
TEST(ZLib, RegistryHoldsFormatOneOnly) {
    EXPECT_EQ(HHFS_FindCompressionFormat(0), nullptr);
    const auto* z = HHFS_FindCompressionFormat(1);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->Name, "ZLib (Deflate)");
    EXPECT_EQ(HHFS_FindCompressionFormat(2), nullptr);
}

TEST(ZLib, EmptyStreamForEachLevelIndex) {
    // Each empty stream is a two-byte zlib header, an empty final block and the Adler-32 of no
    // data (00 00 00 01). The stored-block form carries length 0 and its complement ff ff.
    const char* expected[4] = {
        "78 01 03 00 00 00 00 01",              // level 1
        "78 9c 03 00 00 00 00 01",              // default (6)
        "78 da 03 00 00 00 00 01",              // level 9
        "78 01 01 00 00 ff ff 00 00 00 01",     // level 0: a stored block
    };
    // Both paths must give identical bytes, so destroying the compressor without calling Finish
    // still ends the stream.
    for (std::uint8_t i = 0; i < 4; ++i) {
        EXPECT_EQ(ToHex(Compress({}, i)), expected[i]) << int(i);
        // Freeing without Finish completes the stream just the same.
        plat::TMemoryStream t;
        { THHFSZLibCompressor c(&t, i, 0); }
        EXPECT_EQ(ToHex(t.Data()), expected[i]) << int(i);
    }
}

TEST(ZLib, CompressorRefusesReadsSeeksAndOutOfTableParameters) {
    plat::TMemoryStream t;
    THHFSZLibCompressor c(&t, 2, 0);
    char b[4] = "abc";
    c.WriteBuffer(b, 3);
    // Position counts the bytes accepted (3), not the compressed output.
    EXPECT_EQ(c.Position(), 3);
    EXPECT_EQ(ErrorOf([&] { c.Read(b, 1); }), "Invalid ZStream operation!");
    EXPECT_EQ(ErrorOf([&] { c.Seek(0, SeekOrigin::Beginning); }), "Invalid ZStream operation!");
    // Level index 4 and strategy 5 lie past their tables, which run 0..3 and 0..4, so construction
    // throws. A null stream on either side throws EHHFSNilSourceStream.
    EXPECT_THROW(THHFSZLibCompressor(&t, 4, 0), EZCompressionError);
    EXPECT_THROW(THHFSZLibCompressor(&t, 0, 5), EZCompressionError);
    EXPECT_THROW(THHFSZLibCompressor(nullptr, 0, 0), EHHFSNilSourceStream);
    EXPECT_THROW(THHFSZLibDecompressor(nullptr, 0), EHHFSNilSourceStream);
}

TEST(ZLib, EveryStrategyRoundTrips) {
    Bytes data = testutil::Pattern(200000);
    for (std::uint8_t st = 0; st < 5; ++st) EXPECT_EQ(testutil::Inflate(Compress(data, 2, st)), data) << int(st);
}

TEST(ZLib, CompressorWritesAfterItsStartAndFollowsAMovedTarget) {
    plat::TMemoryStream t;
    t.WriteBuffer("PREFIX", 6);
    Bytes data = testutil::Pattern(300000);
    {
        THHFSZLibCompressor c(&t, 0, 0);
        c.WriteBuffer(data.data(), 150000);
        // The second half must still land after the first half's output rather than at offset 0.
        // The PREFIX check and inflating everything after byte 6 prove both.
        t.SetPosition(0);  // someone moves the target in between
        c.WriteBuffer(data.data() + 150000, 150000);
        c.Finish();
    }
    ASSERT_EQ(t.ToString().substr(0, 6), "PREFIX");
    Bytes z(t.Data().begin() + 6, t.Data().end());
    EXPECT_EQ(testutil::Inflate(z), data);
}

TEST(ZLib, DecompressorPositionsAndSeeks) {
    Bytes data = testutil::Pattern(100000);
    auto d = Decompressor(Compress(data), 100000);
    EXPECT_EQ(d->Position(), 0);
    Bytes buf(70000);
    d->ReadBuffer(buf.data(), 70000);
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 70000), buf);
    EXPECT_EQ(d->Position(), 70000);
    // Seeking backwards restarts decompression from the start and moves forward to 10000. Size
    // reports the 100000 given at construction.
    EXPECT_EQ(d->Seek(10000, SeekOrigin::Beginning), 10000);  // backwards: restart
    Bytes b2(100);
    d->ReadBuffer(b2.data(), 100);
    EXPECT_EQ(Bytes(data.begin() + 10000, data.begin() + 10100), b2);
    EXPECT_EQ(d->Size(), 100000);
    EXPECT_EQ(d->Position(), 10100);
    d->ReadBuffer(b2.data(), 100);
    EXPECT_EQ(Bytes(data.begin() + 10100, data.begin() + 10200), b2);
    // From 10200 a relative seek of 5000 gives 15200, and an absolute seek to that same spot
    // returns it unchanged.
    EXPECT_EQ(d->Seek(5000, SeekOrigin::Current), 15200);
    EXPECT_EQ(d->Seek(15200, SeekOrigin::Beginning), 15200);
}

TEST(ZLib, DecompressorErrors) {
    Bytes data = testutil::Pattern(1000);
    Bytes z = Compress(data);
    {
        auto d = Decompressor(z, 1000);
        // Seeking past the declared size of 1000 reports a read error rather than clamping.
        EXPECT_EQ(ErrorOf([&] { d->Seek(1001, SeekOrigin::Beginning); }), "Stream read error");
    }
    {
        auto d = Decompressor(z, 1000);
        d->Seek(100, SeekOrigin::Beginning);
        // A relative seek backwards is refused, although the absolute backward seek above was
        // allowed.
        EXPECT_EQ(ErrorOf([&] { d->Seek(-5, SeekOrigin::Current); }), "Invalid ZStream operation!");
        EXPECT_EQ(ErrorOf([&] { d->Write("x", 1); }), "Invalid ZStream operation!");
    }
    {
        // Cut short: an error, never a clean short read.
        Bytes cut(z.begin(), z.begin() + static_cast<std::ptrdiff_t>(z.size() / 2));
        auto d = Decompressor(cut, 1000);
        Bytes buf(1000);
        // A request for the full 1000 bytes from a stream cut in half must throw, not return fewer
        // bytes.
        EXPECT_THROW(d->Read(buf.data(), 1000), EZDecompressionError);
    }
    {
        Bytes bad = z;
        bad[0] = 0x12;  // not a zlib header
        auto d = Decompressor(bad, 1000);
        Bytes buf(10);
        EXPECT_THROW(d->Read(buf.data(), 10), EZDecompressionError);
    }
    {
        Bytes bad = z;
        // The last byte belongs to the Adler-32 trailer, so the data inflates but the checksum
        // check fails. The 2000-byte buffer makes the read reach the trailer.
        bad[bad.size() - 1] ^= 0xFF;  // Adler-32 mismatch
        auto d = Decompressor(bad, 1000);
        Bytes buf(2000);
        EXPECT_THROW(d->Read(buf.data(), 2000), EZDecompressionError);
    }
}

TEST(ZLib, ReadingPastTheEndLeavesTheSourceAfterTheStream) {
    Bytes data = testutil::Pattern(5000);
    Bytes z = Compress(data);
    Bytes withTail = z;
    withTail.insert(withTail.end(), {'T', 'A', 'I', 'L'});
    auto* src = new plat::TMemoryStream(withTail);
    THHFSZLibDecompressor d(std::unique_ptr<TStream>(src), 5000);
    Bytes buf(8000);
    // The read is capped at the declared 5000 bytes. The following check shows the source stops
    // exactly at the compressed length, so TAIL is left unread.
    EXPECT_EQ(d.Read(buf.data(), 8000), 5000);
    EXPECT_EQ(d.Read(buf.data(), 8000), 0);
    EXPECT_EQ(src->Position(), static_cast<std::int64_t>(z.size()));
}

TEST(ZLib, SmallReadsDeliverPendingOutputAtTheEnd) {
    // Highly compressible: the last input byte comes long before the last output byte.
    Bytes data(300000, 'a');
    auto d = Decompressor(Compress(data), 300000);
    Bytes out;
    std::uint8_t b[7];
    std::int32_t n;
    while ((n = d->Read(b, sizeof b)) > 0) out.insert(out.end(), b, b + n);
    EXPECT_EQ(out, data);
}
