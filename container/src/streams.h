// The container's own streams: the window the reader reads an entry or the
// table through, and the writer's pass-throughs that digest the table.
#pragma once

#include <memory>

#include "container/hhfs.h"
#include "formats.h"

namespace hhfs {

// HHFS_ReadString into text, whose buffer is reused: a table of many names
// reads them without an allocation each. On a raise text holds nothing of use.
void HHFS_ReadStringInto(TStream& stream, std::string& text);

// A read-only window [Start, End) of another stream, seen as a stream from 0.
// No seek leaves the window: targets are clamped to 0 .. WindowSize. It moves
// the source only by its own reads and seeks, so it must be the source's one
// user while it is in use.
class TSelectiveStream : public TStream {
public:
    // Nil source: EHHFSNilSourceStream. An End below Start gives an empty window.
    TSelectiveStream(TStream* SourceStream, std::int64_t Start, std::int64_t End, bool OwnsSource);
    ~TSelectiveStream() override;

    std::int32_t Read(void* buffer, std::int32_t count) override;
    std::int32_t Write(const void* buffer, std::int32_t count) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    // Always EHHFSInvalidStreamOperation: the window is fixed in size.
    void SetSize(std::int64_t newSize) override;

    std::int64_t WindowStart = 0;
    std::int64_t WindowEnd = 0;
    std::int64_t WindowPosition = 0;
    std::int64_t WindowSize = 0;
    TStream* SourceStream = nullptr;
    bool OwnsSource = false;
};

// A write-only pass-through that digests the bytes written to it before
// they go on to its target, which it does not own.
class THHFSDigestStream : public TStream {
public:
    // Nil target: EHHFSNilSourceStream.
    explicit THHFSDigestStream(TStream* target);
    void InitMD5() { md5_.Init(); }
    TMD5Digest FinalMD5() { return md5_.Final(); }
    std::int32_t Read(void* buffer, std::int32_t count) override;
    std::int32_t Write(const void* buffer, std::int32_t count) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;

private:
    TStream* target_;
    plat::TMD5 md5_;
};

// Onto a stream as it is.
class THHFSCopyStream : public THHFSDigestStream {
public:
    using THHFSDigestStream::THHFSDigestStream;
};

// Into a compressor it owns; the digest is of the uncompressed bytes.
class THHFSGenericCompressionStream : public THHFSDigestStream {
public:
    explicit THHFSGenericCompressionStream(std::unique_ptr<THHFSCompressor> compressor)
        : THHFSDigestStream(compressor.get()), compressor_(std::move(compressor)) {}
    void Finish() { compressor_->Finish(); }

private:
    std::unique_ptr<THHFSCompressor> compressor_;
};

}  // namespace hhfs
