/*
 * Picks the smallest of the four integer tags whose range holds the value, writes the tag byte and
 * then the value through PutLE. DecodeInteger reverses this for a known tag.
 */
#include "platform/taggedvalue.h"

#include "platform/bytes.h"

namespace plat {

TTaggedInteger EncodeInteger(std::int64_t value) {
    TTaggedInteger out{};
    std::uint8_t* p = out.Bytes + 1;
    if (value >= INT8_MIN && value <= INT8_MAX) {
        out.Bytes[0] = vtInt8;
        PutLE(p, static_cast<std::int8_t>(value));
    } else if (value >= INT16_MIN && value <= INT16_MAX) {
        out.Bytes[0] = vtInt16;
        PutLE(p, static_cast<std::int16_t>(value));
    } else if (value >= INT32_MIN && value <= INT32_MAX) {
        out.Bytes[0] = vtInt32;
        PutLE(p, static_cast<std::int32_t>(value));
    } else {
        out.Bytes[0] = vtInt64;
        PutLE(p, value);
    }
    // Size comes from IntegerPayloadSize, so encoder and decoder agree on lengths. For example,
    // -129 falls outside the int8 range, takes vtInt16 and gives Size 3.
    out.Size = 1 + IntegerPayloadSize(out.Bytes[0]);
    return out;
}

std::size_t IntegerPayloadSize(std::uint8_t tag) {
    switch (tag) {
        case vtInt8: return 1;
        case vtInt16: return 2;
        case vtInt32: return 4;
        case vtInt64: return 8;
        default: return 0;
    }
}

// An unknown tag answers 0, the same as a stored zero, so only a nonzero IntegerPayloadSize shows
// that a tag is an integer.
std::int64_t DecodeInteger(std::uint8_t tag, const std::uint8_t* payload) {
    switch (tag) {
        case vtInt8: return GetLE<std::int8_t>(payload);
        case vtInt16: return GetLE<std::int16_t>(payload);
        case vtInt32: return GetLE<std::int32_t>(payload);
        case vtInt64: return GetLE<std::int64_t>(payload);
        default: return 0;
    }
}

}  // namespace plat
