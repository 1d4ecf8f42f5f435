/*
 * Checks the tagged integer encoding: a tag byte followed by the value in the fewest little-endian
 * two's-complement bytes, 1, 2, 4 or 8, that hold it. IntegerPayloadSize must give the payload
 * length from the tag alone. Only the four integer tags may report a nonzero size.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/taggedvalue.h"

using namespace plat;

namespace {

// Prints each byte as two lowercase hex digits separated by spaces, so {2, 255} becomes "02 ff".
std::string Hex(const std::uint8_t* p, std::size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        if (i) s += ' ';
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

}  // namespace

// 128 does not fit in a signed byte, so it takes two bytes, "80 00". -129 is 0xff7f, which is
// stored low byte first as "7f ff". 2147483648 exceeds int32, so it takes eight bytes.
TEST(TaggedInteger, SmallestFormAndBackWithSign) {
    struct Case {
        std::int64_t value;
        const char* hex;
    } cases[] = {
        {0, "02 00"},
        {-1, "02 ff"},
        {127, "02 7f"},
        {-128, "02 80"},
        {128, "03 80 00"},
        {-129, "03 7f ff"},
        {-32768, "03 00 80"},
        {32768, "04 00 80 00 00"},
        {-32769, "04 ff 7f ff ff"},
        {INT32_MIN, "04 00 00 00 80"},
        {INT64_C(2147483648), "13 00 00 00 80 00 00 00 00"},
        {INT64_C(-2147483649), "13 ff ff ff 7f ff ff ff ff"},
        {INT64_MAX, "13 ff ff ff ff ff ff ff 7f"},
    };
    for (const auto& c : cases) {
        const TTaggedInteger t = EncodeInteger(c.value);
        EXPECT_EQ(Hex(t.Bytes, t.Size), c.hex) << c.value;
        ASSERT_EQ(IntegerPayloadSize(t.Bytes[0]), t.Size - 1) << c.value;
        EXPECT_EQ(DecodeInteger(t.Bytes[0], t.Bytes + 1), c.value) << c.value;
    }
}

TEST(TaggedInteger, OnlyTheFourIntegerTagsHaveAnIntegerPayload) {
    for (int tag = 0; tag < 256; ++tag) {
        const bool integer = tag == vtInt8 || tag == vtInt16 || tag == vtInt32 || tag == vtInt64;
        EXPECT_EQ(IntegerPayloadSize(static_cast<std::uint8_t>(tag)) != 0, integer) << tag;
    }
}
