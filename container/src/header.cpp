// The container's header, encoded and decoded in one place: the fixed
// fields at the layout's offsets and the metadata values after them.
#include <cstring>

#include "container/hhfs.h"
#include "layout.h"
#include "platform/bytes.h"
#include "values.h"

namespace hhfs {

// Resets the header to an unfinished container: not complete, no entries, table ends of -1 that
// TableAt refuses, and a zero digest. Metadata is placed right after the 83 fixed bytes. The
// format ID and the metadata values are left as they are.
void THHFSFileHeader::Open(double CreationTime) {
    complete_ = 0;
    entryCount_ = 0;
    tableStart_ = -1;
    tableEnd_ = -1;
    tableFormat_ = 0;
    tableMD5_ = TMD5Digest{};
    creationTime_ = CreationTime;
    metadataOffset_ = HHFS_HeaderSize;
}

// Sets the complete flag last, but only in memory; WritePatch is what brings these fields to the
// stream.
void THHFSFileHeader::Close(std::int32_t EntryCount, std::int64_t TableStart, std::int64_t TableEnd,
                            std::uint8_t TableFormat, const TMD5Digest& TableMD5) {
    entryCount_ = EntryCount;
    tableStart_ = TableStart;
    tableEnd_ = TableEnd;
    tableFormat_ = TableFormat;
    tableMD5_ = TableMD5;
    complete_ = 1;
}

// Lays out all 83 bytes, so h must hold header::kSize. Zeroing first is what fills Reserved, which
// nothing below writes. The signature goes without its NUL, integers go little-endian, and the
// creation time is the double's raw bytes in host order, as Decode copies them back.
void THHFSFileHeader::Encode(std::uint8_t* h) const {
    std::memset(h, 0, header::kSize);
    std::memcpy(h + header::Signature.At, header::kSignatureText, header::Signature.Size);
    plat::PutLE<std::uint32_t>(h + header::Marker.At, HHFS_Marker);
    std::memcpy(h + header::FormatID.At, formatID_.data(), header::FormatID.Size);
    h[header::Complete.At] = complete_;
    plat::PutLE<std::int32_t>(h + header::EntryCount.At, entryCount_);
    plat::PutLE<std::int64_t>(h + header::TableStart.At, tableStart_);
    plat::PutLE<std::int64_t>(h + header::TableEnd.At, tableEnd_);
    h[header::TableFormat.At] = tableFormat_;
    std::memcpy(h + header::TableMD5.At, tableMD5_.data(), header::TableMD5.Size);
    std::memcpy(h + header::CreationTime.At, &creationTime_, header::CreationTime.Size);
    plat::PutLE<std::int64_t>(h + header::MetadataOffset.At, metadataOffset_);
}

void THHFSFileHeader::WriteFixed(TStream& Stream) const {
    std::uint8_t h[header::kSize];
    Encode(h);
    Stream.WriteBuffer(h, sizeof h);
}

// Rewrites only the fields Close sets; the signature, format ID, creation time and metadata offset
// keep what WriteFixed gave them. EntryCount through TableMD5 lie back to back, so one seek serves
// them all. With BaseOffset 1000 they fill 1026 to 1066, the flag goes to 1025, and the stream is
// left at 1026, not at its end.
void THHFSFileHeader::WritePatch(TStream& Stream, std::int64_t BaseOffset) const {
    std::uint8_t h[header::kSize];
    Encode(h);
    Stream.Seek(BaseOffset + static_cast<std::int64_t>(header::EntryCount.At), SeekOrigin::Beginning);
    for (const THHFSField& f : {header::EntryCount, header::Reserved, header::TableStart, header::TableEnd,
                                header::TableFormat, header::TableMD5})
        Stream.WriteBuffer(h + f.At, static_cast<std::int64_t>(f.Size));
    // Last, so that a container is never complete before its table is listed.
    Stream.Seek(BaseOffset + static_cast<std::int64_t>(header::Complete.At), SeekOrigin::Beginning);
    Stream.WriteBuffer(h + header::Complete.At, header::Complete.Size);
}

// Written at the stream's current position, which metadataOffset_ must name; ReadMetadata takes
// the same six texts and two integers in this exact order.
void THHFSFileHeader::WriteMetadata(TStream& Stream) const {
    HHFS_WriteString(Stream, texts_[0]);
    HHFS_WriteString(Stream, texts_[1]);
    HHFS_WriteString(Stream, texts_[2]);
    HHFS_WriteInteger(Stream, number1_);
    HHFS_WriteString(Stream, texts_[3]);
    HHFS_WriteInteger(Stream, number2_);
    HHFS_WriteString(Stream, texts_[4]);
    HHFS_WriteString(Stream, texts_[5]);
}

// Each field is checked only once the bytes up to its end are present, in layout order. A 5-byte
// input with a wrong signature is NotValid, while a 4-byte one is Short. formatID_ is filled
// before AcceptFormat is asked, so it holds even a refused ID. Any nonzero complete byte counts as
// complete.
THHFSFileHeader::Fault THHFSFileHeader::DecodeOpening(const std::uint8_t* Bytes, std::size_t Count,
                                                      const AcceptFormatID& AcceptFormat) {
    auto has = [Count](const THHFSField& f) { return Count >= f.End(); };
    if (!has(header::Signature)) return Fault::Short;
    if (!SameAsciiFolded(Bytes + header::Signature.At, header::kSignatureText, header::Signature.Size))
        return Fault::NotValid;
    if (!has(header::Marker)) return Fault::Short;
    if (plat::GetLE<std::uint32_t>(Bytes + header::Marker.At) != HHFS_Marker) return Fault::NotValid;
    if (!has(header::FormatID)) return Fault::Short;
    std::memcpy(formatID_.data(), Bytes + header::FormatID.At, header::FormatID.Size);
    if (AcceptFormat && !AcceptFormat(formatID_)) return Fault::FormatRefused;
    if (!has(header::Complete)) return Fault::Short;
    complete_ = Bytes[header::Complete.At];
    return complete_ == 0 ? Fault::Incomplete : Fault::None;
}

THHFSFileHeader::Fault THHFSFileHeader::Decode(const std::uint8_t* Bytes, std::size_t Count,
                                               const AcceptFormatID& AcceptFormat) {
    Fault f = DecodeOpening(Bytes, Count, AcceptFormat);
    if (f != Fault::None) return f;
    // The rest holds no check of its own; a header cut short anywhere in it
    // lacks the field it ends in.
    if (Count < header::kSize) return Fault::Short;
    // Taken as stored: offsets and table ends are judged later by MetadataAt and TableAt.
    entryCount_ = plat::GetLE<std::int32_t>(Bytes + header::EntryCount.At);
    tableStart_ = plat::GetLE<std::int64_t>(Bytes + header::TableStart.At);
    tableEnd_ = plat::GetLE<std::int64_t>(Bytes + header::TableEnd.At);
    tableFormat_ = Bytes[header::TableFormat.At];
    std::memcpy(tableMD5_.data(), Bytes + header::TableMD5.At, header::TableMD5.Size);
    std::memcpy(&creationTime_, Bytes + header::CreationTime.At, header::CreationTime.Size);
    metadataOffset_ = plat::GetLE<std::int64_t>(Bytes + header::MetadataOffset.At);
    return Fault::None;
}

void THHFSFileHeader::ReadMetadata(TStream& Stream) {
    texts_[0] = HHFS_ReadString(Stream);
    texts_[1] = HHFS_ReadString(Stream);
    texts_[2] = HHFS_ReadString(Stream);
    number1_ = HHFS_ReadInteger(Stream);
    texts_[3] = HHFS_ReadString(Stream);
    number2_ = HHFS_ReadInteger(Stream);
    texts_[4] = HHFS_ReadString(Stream);
    texts_[5] = HHFS_ReadString(Stream);
}

// False for a negative offset or a sum past the int64 range; otherwise At is absolute, as base 100
// plus offset 83 gives 183.
bool THHFSFileHeader::MetadataAt(std::int64_t BaseOffset, std::int64_t& At) const {
    return metadataOffset_ >= 0 && !__builtin_add_overflow(BaseOffset, metadataOffset_, &At);
}

// Accepts an empty table where start equals end. Refuses the -1 that Open sets and any overflowing
// sum. Neither end is compared with the file size here.
bool THHFSFileHeader::TableAt(std::int64_t BaseOffset, std::int64_t& At, std::int64_t& End) const {
    return tableStart_ >= 0 && tableEnd_ >= tableStart_ && !__builtin_add_overflow(BaseOffset, tableStart_, &At) &&
           !__builtin_add_overflow(BaseOffset, tableEnd_, &End);
}

}  // namespace hhfs
