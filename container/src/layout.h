// Where each field of the container's fixed parts lies: the 83-byte header,
// the 12-byte locator and the marker that opens every entry-table record.
// Writer, parser and detection all take the layout from here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/text.h"

namespace hhfs {

inline constexpr std::uint32_t HHFS_Marker = 0x06B10903;

// A field of a fixed part: its offset from the part's start and its size.
struct THHFSField {
    std::size_t At;
    std::size_t Size;
    constexpr std::size_t End() const { return At + Size; }
};

// The fixed header at the container's start, little-endian, packed in this order.
namespace header {
inline constexpr char kSignatureText[] = ".HHFS";
inline constexpr THHFSField Signature{0, 5};
inline constexpr THHFSField Marker{Signature.End(), 4};
inline constexpr THHFSField FormatID{Marker.End(), 16};
inline constexpr THHFSField Complete{FormatID.End(), 1};
inline constexpr THHFSField EntryCount{Complete.End(), 4};
inline constexpr THHFSField Reserved{EntryCount.End(), 4};
inline constexpr THHFSField TableStart{Reserved.End(), 8};
inline constexpr THHFSField TableEnd{TableStart.End(), 8};
inline constexpr THHFSField TableFormat{TableEnd.End(), 1};
inline constexpr THHFSField TableMD5{TableFormat.End(), 16};
inline constexpr THHFSField CreationTime{TableMD5.End(), 8};
inline constexpr THHFSField MetadataOffset{CreationTime.End(), 8};
inline constexpr std::size_t kSize = MetadataOffset.End();
static_assert(Complete.At == 25 && TableFormat.At == 50 && MetadataOffset.At == 75 && kSize == 83);
}  // namespace header

inline constexpr std::int32_t HHFS_HeaderSize = static_cast<std::int32_t>(header::kSize);

// The locator that leads to a container appended to other data.
namespace locator {
inline constexpr THHFSField Marker{0, 4};
inline constexpr THHFSField BaseOffset{Marker.End(), 8};
inline constexpr std::size_t kSize = BaseOffset.End();
// Where LocatorMode 1 puts it, over the data that precedes the container;
// it must end before the container's own header starts.
inline constexpr std::int64_t kFixedAt = 46;
inline constexpr std::int64_t kMinBaseForFixed = kFixedAt + static_cast<std::int64_t>(kSize);
}  // namespace locator

// Four raw bytes before each entry-table record.
inline constexpr char kRecordMarker[] = "HHFS";
inline constexpr std::size_t kRecordMarkerSize = sizeof kRecordMarker - 1;

// Signature and record marker are matched ignoring ASCII case.
inline bool SameAsciiFolded(const std::uint8_t* bytes, const char* text, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (plat::AsciiLower(static_cast<char>(bytes[i])) != plat::AsciiLower(text[i])) return false;
    return true;
}

}  // namespace hhfs
