// Typed values: one tag byte, then a payload the tag decides. The component
// streams and the container share the tag numbers and the integer forms;
// each keeps the payloads that are its own (the container's strings and
// counted binaries, the component's identifiers and 32-bit byte blocks).
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

enum TValueTag : std::uint8_t {
    vtInt8 = 2,
    vtInt16 = 3,
    vtInt32 = 4,
    vtShortString = 6,
    vtIdent = 7,
    vtFalse = 8,
    vtTrue = 9,
    vtBinary = 10,
    vtLongString = 12,
    vtNil = 13,
    vtDate = 17,
    vtWideString = 18,
    vtInt64 = 19,
    vtUtf8String = 20,
};

// An integer as written: the smallest of the four integer forms that holds it.
struct TTaggedInteger {
    static constexpr std::size_t kMaxSize = 9;
    std::uint8_t Bytes[kMaxSize];
    std::size_t Size;  // tag and payload
};
TTaggedInteger EncodeInteger(std::int64_t value);

// The payload bytes of an integer tag (1, 2, 4 or 8); 0 for any other tag.
std::size_t IntegerPayloadSize(std::uint8_t tag);
// That payload, widened with sign; 0 for a tag that is no integer.
std::int64_t DecodeInteger(std::uint8_t tag, const std::uint8_t* payload);

}  // namespace plat
