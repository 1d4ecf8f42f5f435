/*
 * Pins the tagged encoding of single values: a tag byte, then the payload. Integers are written in
 * the smallest signed width that holds them, whichever writer is used, and both readers accept the
 * narrower forms. Strings take a short, long or UTF-8 form, and 8-bit text that is not UTF-8 and
 * UTF-16LE wide strings also read back as UTF-8. A wrong tag or an early end of stream raises
 * EReadError; a short write raises EWriteError.
 */
#include <gtest/gtest.h>

#include "container/hhfs.h"
#include "container/src/values.h"
#include "testutil.h"

using namespace hhfs;
using testutil::Bytes;
using testutil::FromHex;
using testutil::ToHex;

namespace {

// Runs f on a fresh memory stream and returns every byte it wrote.
Bytes Written(const std::function<void(plat::TMemoryStream&)>& f) {
    plat::TMemoryStream s;
    f(s);
    return s.Data();
}

// Returns the EReadError message f raises on a stream holding b, or "no error"; other exceptions
// pass through.
std::string ReadMessage(const Bytes& b, const std::function<void(plat::TMemoryStream&)>& f) {
    plat::TMemoryStream s(b);
    try {
        f(s);
    } catch (const plat::EReadError& e) {
        return e.Message();
    }
    return "no error";
}

}  // namespace

TEST(TaggedValues, IntegersTakeTheSmallestForm) {
    struct Case {
        std::int64_t value;
        bool as64;
        const char* hex;
    } cases[] = {
        {0, false, "02 00"},
        {127, false, "02 7f"},
        {128, false, "03 80 00"},
        {-128, false, "02 80"},
        {-129, false, "03 7f ff"},
        {32767, false, "03 ff 7f"},
        {32768, false, "04 00 80 00 00"},
        {-32769, false, "04 ff 7f ff ff"},
        {-1, false, "02 ff"},
        {-1, true, "02 ff"},
        {2147483647, true, "04 ff ff ff 7f"},
        {2147483648LL, true, "13 00 00 00 80 00 00 00 00"},
        {-2147483649LL, true, "13 ff ff ff 7f ff ff ff ff"},
        {200, false, "03 c8 00"},
        {-200, false, "03 38 ff"},
    };
    // Tags 02, 03, 04 and 13 go with 1, 2, 4 and 8 little-endian payload bytes: 128 needs 03 80 00
    // because a signed byte stops at 127, and 200 likewise takes two bytes.
    for (const auto& c : cases) {
        Bytes b = Written([&](plat::TMemoryStream& s) {
            if (c.as64) HHFS_WriteInt64(s, c.value);
            else HHFS_WriteInteger(s, static_cast<std::int32_t>(c.value));
        });
        EXPECT_EQ(ToHex(b), c.hex) << c.value;
        plat::TMemoryStream r(b);
        EXPECT_EQ(HHFS_ReadInt64(r), c.value);
        // ReadInteger is only tried on values that fit in 32 bits; it refuses the 8-byte form, as
        // WrongTagsAndShortStreams shows.
        if (c.value >= INT32_MIN && c.value <= INT32_MAX) {
            plat::TMemoryStream r32(b);
            EXPECT_EQ(HHFS_ReadInteger(r32), c.value);
        }
    }
}

TEST(TaggedValues, StringForms) {
    EXPECT_EQ(ToHex(Written([](auto& s) { HHFS_WriteString(s, ""); })), "06 00");
    // 255 bytes is the longest short string: tag, one length byte, then the text, 257 bytes.
    Bytes b255 = Written([](auto& s) { HHFS_WriteString(s, std::string(255, 'x')); });
    EXPECT_EQ(b255.size(), 257u);
    EXPECT_EQ(b255[0], vtShortString);
    EXPECT_EQ(b255[1], 255);
    Bytes b256 = Written([](auto& s) { HHFS_WriteString(s, std::string(256, 'x')); });
    // At 256 the long form takes over with a four-byte little-endian length, 5 + 256 = 261 bytes.
    EXPECT_EQ(ToHex(Bytes(b256.begin(), b256.begin() + 5)), "0c 00 01 00 00");
    EXPECT_EQ(b256.size(), 261u);
    // One byte of 0x80 or more takes the UTF-8 form, whatever the length.
    Bytes u = Written([](auto& s) { HHFS_WriteString(s, "\xc3\xa9"); });
    EXPECT_EQ(ToHex(u), "14 02 00 00 00 c3 a9");
}

TEST(TaggedValues, StringsReadBack) {
    // Lengths across the 255 boundary, a UTF-8 text, and one over 65535 ending in a multi-byte
    // character.
    const std::string texts[] = {"", "a", std::string(255, 'q'), std::string(256, 'r'), "caf\xc3\xa9",
                                 std::string(70000, 'z') + "\xe2\x82\xac"};
    for (const auto& t : texts) {
        plat::TMemoryStream s;
        HHFS_WriteString(s, t);
        s.SetPosition(0);
        EXPECT_EQ(HHFS_ReadString(s), t);
        // Each read consumes exactly what the write produced.
        EXPECT_EQ(s.Position(), s.Size());
    }
}

TEST(TaggedValues, EightBitTextThatIsNotUtf8ReadsAsWindows1252) {
    // "caf" + 0xE9 as a short string, and 0x80 (euro sign) as a long one.
    plat::TMemoryStream a(FromHex("06 04 63 61 66 e9"));
    // 0xE9 alone is not valid UTF-8, so the byte is taken as Windows-1252 and converted.
    EXPECT_EQ(HHFS_ReadString(a), "caf\xc3\xa9");
    plat::TMemoryStream b(FromHex("0c 01 00 00 00 80"));
    EXPECT_EQ(HHFS_ReadString(b), "\xe2\x82\xac");
    // UTF-16LE wide string: "A" and U+00E9.
    plat::TMemoryStream w(FromHex("12 02 00 00 00 41 00 e9 00"));
    EXPECT_EQ(HHFS_ReadString(w), "A\xc3\xa9");
    // Wide strings count 16-bit units: 2 units read 4 bytes.
    EXPECT_EQ(w.Position(), w.Size());
}

TEST(TaggedValues, WrongTagsAndShortStreams) {
    const std::string invalid = "Invalid value for property";
    const std::string short_ = "Stream read error";
    struct Case {
        const char* hex;
        std::function<void(plat::TMemoryStream&)> read;
        std::string message;
    } cases[] = {
        {"13 00 00 00 80 00 00 00 00", [](auto& s) { HHFS_ReadInteger(s); }, invalid},
        {"06 00", [](auto& s) { HHFS_ReadInteger(s); }, invalid},
        {"02 05", [](auto& s) { HHFS_ReadString(s); }, invalid},
        {"11 00 00 00 00 00 00 00 00", [](auto& s) { HHFS_ReadBinaryLength(s); }, invalid},
        {"02 00", [](auto& s) { HHFS_ReadDate(s); }, invalid},
        {"0a 02 ff", [](auto& s) { HHFS_ReadBinaryLength(s); }, invalid},        // negative byte count
        {"0a 04 00 00 00 80", [](auto& s) { HHFS_ReadBinaryLength(s); }, invalid},  // the most negative
        {"0a ff", [](auto& s) { HHFS_ReadBinaryLength(s); }, invalid},           // 0xFF is no integer tag
        {"0c ff ff ff ff", [](auto& s) { HHFS_ReadString(s); }, invalid},        // negative length
        {"14 00 00 00 80", [](auto& s) { HHFS_ReadString(s); }, invalid},        // negative UTF-8 length
        {"12 00 00 00 c0", [](auto& s) { HHFS_ReadString(s); }, invalid},        // negative unit count
        {"03 01", [](auto& s) { HHFS_ReadInteger(s); }, short_},
        {"", [](auto& s) { HHFS_ReadValueType(s); }, short_},
        {"06 05 61 62", [](auto& s) { HHFS_ReadString(s); }, short_},
        // A length of almost 2 GiB over a 3-byte stream fails without allocating it.
        {"0c fe ff ff 7f 61 62 63", [](auto& s) { HHFS_ReadString(s); }, short_},
        {"11 00 00", [](auto& s) { HHFS_ReadDate(s); }, short_},
    };
    // Each case gives the bytes, the read to try and the message expected; a wrong tag or bad
    // length yields the invalid-value message, an early end the read-error one.
    for (const auto& c : cases) EXPECT_EQ(ReadMessage(FromHex(c.hex), c.read), c.message) << c.hex;
}

TEST(TaggedValues, BinaryAndDate) {
    Bytes b = Written([](auto& s) {
        HHFS_WriteBinary(s, "xyz", 3);
        HHFS_WriteDate(s, 46000.25);
    });
    // Binary data is tag 0a, its length as a tagged integer, then the bytes; a date is tag 11 and
    // eight bytes of a double.
    EXPECT_EQ(ToHex(b), "0a 02 03 78 79 7a 11 00 00 00 00 08 76 e6 40");
    plat::TMemoryStream r(b);
    // ReadBinaryLength consumes only the tag and length; the caller reads the bytes itself.
    EXPECT_EQ(HHFS_ReadBinaryLength(r), 3);
    char xyz[3];
    r.ReadBuffer(xyz, 3);
    EXPECT_EQ(std::string(xyz, 3), "xyz");
    EXPECT_EQ(HHFS_ReadDate(r), 46000.25);
}

TEST(TaggedValues, ShortWriteRaisesWriteError) {
    // A target that takes one byte less than offered.
    struct Stingy : plat::TMemoryStream {
        std::int32_t Write(const void* b, std::int32_t n) override {
            // Takes one byte fewer than asked, and nothing of a single byte.
            return plat::TMemoryStream::Write(b, n > 1 ? n - 1 : 0);
        }
    } s;
    EXPECT_THROW(HHFS_WriteString(s, "hello"), plat::EWriteError);
    // The integer writer checks the count the target returns as well.
    EXPECT_THROW(HHFS_WriteInteger(s, 5), plat::EWriteError);
}
