// The compression formats: the two abstract stream classes, the registry
// that maps a format ID to them, and format 1, zlib.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "container/hhfs.h"

namespace hhfs {

// Write-only: bytes written come out compressed on the target. Finish
// completes the compressed data and raises on failure; the destructor
// finishes too but swallows errors.
class THHFSCompressor : public TStream {
public:
    virtual void Finish() = 0;
};

// Read-only over compressed bytes at position 0 of its source, which it owns.
class THHFSDecompressor : public TStream {};

using THHFSCompressorClass = std::unique_ptr<THHFSCompressor> (*)(TStream* target, std::uint8_t compressionLevel,
                                                                   std::uint8_t compressionStrategy);
using THHFSDecompressorClass = std::unique_ptr<THHFSDecompressor> (*)(std::unique_ptr<TStream> source,
                                                                       std::int64_t size);

struct HHFS_CompressionFormatItem {
    std::string Name;
    std::uint8_t ID = 0;
    THHFSCompressorClass CompressorClass = nullptr;
    THHFSDecompressorClass DecompressorClass = nullptr;
};

class THHFSCompressionFormatsList {
public:
    std::int32_t AddFormat(const HHFS_CompressionFormatItem& item);
    const HHFS_CompressionFormatItem* FindByID(std::uint8_t id) const;
    std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }

private:
    std::deque<HHFS_CompressionFormatItem> items_;  // items never move: lookups hand out pointers
};

extern THHFSCompressionFormatsList* HHFS_CompressionFormats;

void HHFS_CreateFormatsList();
std::int32_t HHFS_RegisterCompressionFormat(const std::string& name, std::uint8_t id,
                                            THHFSCompressorClass compressorClass,
                                            THHFSDecompressorClass decompressorClass);
// Nil for an unregistered ID, and always for 0.
const HHFS_CompressionFormatItem* HHFS_FindCompressionFormat(std::uint8_t id);

// Level index -> zlib level, strategy index -> zlib strategy.
extern const int HHFS_ZLibLevels[hhfsLevelNone + 1];
extern const int HHFS_ZLibStrategies[hhfsStrategyFixed + 1];

class TZCompressionStream;
class TZHHFSDecompressionStream;

class THHFSZLibCompressor : public THHFSCompressor {
public:
    // Nil target: EHHFSNilSourceStream. A level or strategy index outside the
    // tables: EZCompressionError, as for any parameter zlib refuses.
    THHFSZLibCompressor(TStream* target, std::uint8_t compressionLevel, std::uint8_t compressionStrategy);
    ~THHFSZLibCompressor() override;
    static std::unique_ptr<THHFSCompressor> Create(TStream* target, std::uint8_t level, std::uint8_t strategy);

    std::int32_t Read(void* buffer, std::int32_t count) override;
    std::int32_t Write(const void* buffer, std::int32_t count) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    void SetSize(std::int64_t) override {}
    void Finish() override;

private:
    std::unique_ptr<TZCompressionStream> inner_;
};

class THHFSZLibDecompressor : public THHFSDecompressor {
public:
    THHFSZLibDecompressor(std::unique_ptr<TStream> source, std::int64_t size);
    ~THHFSZLibDecompressor() override;
    static std::unique_ptr<THHFSDecompressor> Create(std::unique_ptr<TStream> source, std::int64_t size);

    std::int32_t Read(void* buffer, std::int32_t count) override;
    std::int32_t Write(const void* buffer, std::int32_t count) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    void SetSize(std::int64_t) override {}

private:
    std::unique_ptr<TZHHFSDecompressionStream> inner_;
};

}  // namespace hhfs
