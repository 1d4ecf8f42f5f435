// Tagged values: one type byte, then a payload the tag decides.
#include <algorithm>
#include <cstring>

#include "container/hhfs.h"
#include "layout.h"
#include "platform/bytes.h"
#include "platform/taggedvalue.h"
#include "platform/text.h"
#include "streams.h"
#include "values.h"

namespace hhfs {

namespace {

using plat::PutLE;

// Reads exactly sizeof(T) bytes through ReadBuffer and decodes them as little-endian.
template <typename T>
T ReadLE(TStream& s) {
    std::uint8_t b[sizeof(T)];
    s.ReadBuffer(b, sizeof(T));
    return plat::GetLE<T>(b);
}

// Tag and payload go out in one WriteBuffer call; the 16-byte buffer limits n to 15, and the only
// caller passes 8.
void WriteTagged(TStream& s, THHFSValueTag tag, const void* payload, std::size_t n) {
    std::uint8_t buf[16];
    buf[0] = tag;
    std::memcpy(buf + 1, payload, n);
    s.WriteBuffer(buf, static_cast<std::int64_t>(n + 1));
}

}  // namespace

void HHFS_RaiseReadError(const std::string& message) { throw plat::EReadError(message); }

void HHFS_RaiseInvalidValue() { HHFS_RaiseReadError(plat::SInvalidProperty); }

void HHFS_WriteValueType(TStream& stream, THHFSValueTag tag) {
    std::uint8_t b = tag;
    stream.WriteBuffer(&b, 1);
}

// Widened so EncodeInteger chooses the tag and payload width for the value.
void HHFS_WriteInteger(TStream& stream, std::int32_t value) { HHFS_WriteInt64(stream, value); }

void HHFS_WriteInt64(TStream& stream, std::int64_t value) {
    // EncodeInteger returns tag and payload together, Size bytes in all.
    const plat::TTaggedInteger v = plat::EncodeInteger(value);
    stream.WriteBuffer(v.Bytes, static_cast<std::int64_t>(v.Size));
}

void HHFS_WriteString(TStream& stream, const std::string& text) {
    // Tag 20 promises UTF-8: text that is not valid UTF-8 is taken as
    // Windows-1252 and converted, as the reader takes the 8-bit forms, so
    // what is written reads back as the same name.
    if (plat::IsValidUtf8(text)) {
        HHFS_WriteStringValue(stream, text, text);
    } else {
        HHFS_WriteStringValue(stream, text, plat::Cp1252ToUtf8(text));
    }
}

// The whole value is built in buf and written once. Example: "abc" is ASCII and unchanged, so it
// becomes a short string of 5 bytes (tag, 3, a, b, c); 300 ASCII bytes take the long form with a
// 4-byte length, 305 bytes; any non-ASCII or converted text takes the UTF-8 tag with utf8Text's
// length.
void HHFS_WriteStringValue(TStream& stream, const std::string& text, const std::string& utf8Text) {
    // The cast keeps bytes of 0x80 and above from comparing as negative.
    bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    std::vector<std::uint8_t> buf;
    if (!ascii || utf8Text != text) {
        buf.resize(5 + utf8Text.size());
        buf[0] = vtUtf8String;
        PutLE<std::int32_t>(buf.data() + 1, static_cast<std::int32_t>(utf8Text.size()));
        std::memcpy(buf.data() + 5, utf8Text.data(), utf8Text.size());
    } else if (text.size() <= 255) {
        buf.resize(2 + text.size());
        buf[0] = vtShortString;
        buf[1] = static_cast<std::uint8_t>(text.size());
        std::memcpy(buf.data() + 2, text.data(), text.size());
    } else {
        buf.resize(5 + text.size());
        buf[0] = vtLongString;
        PutLE<std::int32_t>(buf.data() + 1, static_cast<std::int32_t>(text.size()));
        std::memcpy(buf.data() + 5, text.data(), text.size());
    }
    stream.WriteBuffer(buf.data(), static_cast<std::int64_t>(buf.size()));
}

void HHFS_WriteBinary(TStream& stream, const void* buffer, std::int32_t count) {
    HHFS_WriteValueType(stream, vtBinary);
    HHFS_WriteInteger(stream, count);
    // A count of zero or below writes the tag and length but no payload.
    if (count > 0) stream.WriteBuffer(buffer, count);
}

void HHFS_WriteDate(TStream& stream, double value) {
    std::uint8_t p[8];
    std::memcpy(p, &value, 8);  // IEEE 754 double, little-endian on every target we build for
    WriteTagged(stream, vtDate, p, 8);
}

THHFSValueTag HHFS_ReadValueType(TStream& stream) {
    std::uint8_t b;
    stream.ReadBuffer(&b, 1);
    return static_cast<THHFSValueTag>(b);
}

std::int64_t HHFS_ReadInt64(TStream& stream) {
    const std::uint8_t tag = HHFS_ReadValueType(stream);
    // A size of 0 means the tag is not an integer form.
    const std::size_t n = plat::IntegerPayloadSize(tag);
    if (n == 0) HHFS_RaiseInvalidValue();
    std::uint8_t p[8];
    stream.ReadBuffer(p, static_cast<std::int64_t>(n));
    return plat::DecodeInteger(tag, p);
}

std::int32_t HHFS_ReadInteger(TStream& stream) {
    const std::uint8_t tag = HHFS_ReadValueType(stream);
    const std::size_t n = plat::IntegerPayloadSize(tag);
    // vtInt64 is refused as well, so a 64-bit value is never narrowed to 32 bits.
    if (n == 0 || tag == vtInt64) HHFS_RaiseInvalidValue();
    std::uint8_t p[4];
    stream.ReadBuffer(p, static_cast<std::int64_t>(n));
    return static_cast<std::int32_t>(plat::DecodeInteger(tag, p));
}

namespace {

// Grows out only as bytes arrive, so a huge declared length costs no more
// memory than the stream really holds.
void ReadBytesInto(TStream& stream, std::int64_t count, std::string& out) {
    // Read in steps of 1 MiB; e.g. a count of 3,000,000 reads 1,048,576 twice and then 902,848.
    if (count < 0) HHFS_RaiseInvalidValue();
    constexpr std::int64_t kStep = 1 << 20;
    out.clear();
    while (static_cast<std::int64_t>(out.size()) < count) {
        std::int64_t n = std::min(count - static_cast<std::int64_t>(out.size()), kStep);
        std::size_t old = out.size();
        out.resize(old + static_cast<std::size_t>(n));
        stream.ReadBuffer(out.data() + old, n);
    }
}

void AsUtf8(std::string& text) {
    // Valid UTF-8, which includes plain ASCII, is kept; anything else is taken as Windows-1252.
    if (!plat::IsValidUtf8(text)) text = plat::Cp1252ToUtf8(text);
}

}  // namespace

std::string HHFS_ReadBytes(TStream& stream, std::int64_t count) {
    std::string out;
    // The reservation is capped at 1 MiB so a large declared count allocates nothing in advance.
    if (count >= 0) out.reserve(static_cast<std::size_t>(std::min<std::int64_t>(count, 1 << 20)));
    ReadBytesInto(stream, count, out);
    return out;
}

void HHFS_ReadStringInto(TStream& stream, std::string& text) {
    switch (HHFS_ReadValueType(stream)) {
        case vtShortString: {
            std::uint8_t len;
            // The short form's length is one byte, so 0 to 255.
            stream.ReadBuffer(&len, 1);
            ReadBytesInto(stream, len, text);
            AsUtf8(text);
            return;
        }
        case vtLongString:
        case vtUtf8String:
            // Long and UTF-8 strings share a 4-byte little-endian length; a negative one raises in
            // ReadBytesInto.
            ReadBytesInto(stream, ReadLE<std::int32_t>(stream), text);
            AsUtf8(text);
            return;
        case vtWideString: {
            std::int32_t units = ReadLE<std::int32_t>(stream);
            if (units < 0) HHFS_RaiseInvalidValue();
            // The byte count is figured in 64 bits so doubling a large unit count cannot overflow;
            // e.g. 5 units read 10 bytes.
            text = plat::Utf16LeToUtf8(HHFS_ReadBytes(stream, 2 * static_cast<std::int64_t>(units)));
            return;
        }
        // Any other tag, including integer forms, raises.
        default: HHFS_RaiseInvalidValue();
    }
}

std::string HHFS_ReadString(TStream& stream) {
    std::string text;
    HHFS_ReadStringInto(stream, text);
    return text;
}

std::int32_t HHFS_ReadBinaryLength(TStream& stream) {
    if (HHFS_ReadValueType(stream) != vtBinary) HHFS_RaiseInvalidValue();
    // The length is itself a tagged integer, which is refused if it is 64-bit or negative.
    std::int32_t n = HHFS_ReadInteger(stream);
    if (n < 0) HHFS_RaiseInvalidValue();
    return n;
}

double HHFS_ReadDate(TStream& stream) {
    if (HHFS_ReadValueType(stream) != vtDate) HHFS_RaiseInvalidValue();
    std::uint8_t p[8];
    stream.ReadBuffer(p, 8);
    double d;
    std::memcpy(&d, p, 8);
    return d;
}

// The marker comes first and the fields follow in a fixed order that a reader must match; DataMD5
// is 16 raw bytes with no tag.
void HHFS_WriteEntryRecord(TStream& stream, const HHFS_FileEntryRecord& e) {
    stream.WriteBuffer(kRecordMarker, kRecordMarkerSize);
    HHFS_WriteString(stream, e.FileName);
    HHFS_WriteInt64(stream, e.Size);
    HHFS_WriteInteger(stream, e.UserNumber1);
    HHFS_WriteInt64(stream, e.DataStart);
    HHFS_WriteInt64(stream, e.DataEnd);
    // Both enum fields are written as tagged 32-bit integers.
    HHFS_WriteInteger(stream, static_cast<std::int32_t>(e.CompressionFormat));
    HHFS_WriteInteger(stream, static_cast<std::int32_t>(e.CompressionLevel));
    stream.WriteBuffer(e.DataMD5.data(), 16);
    HHFS_WriteString(stream, e.UserText);
    HHFS_WriteInteger(stream, e.UserNumber2);
}

}  // namespace hhfs
