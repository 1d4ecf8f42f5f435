// Format 1, "ZLib (Deflate)": one zlib stream per entry.
#include <algorithm>

#include "formats.h"
#include "zstream.h"

namespace hhfs {

// Indexed by the container's level constants up to hhfsLevelNone, which maps to zlib level 0,
// stored blocks; the other entries give zlib level 1, the library default and 9.
const int HHFS_ZLibLevels[hhfsLevelNone + 1] = {1, Z_DEFAULT_COMPRESSION, 9, 0};
// Indexed by the container's strategy constants up to hhfsStrategyFixed, one zlib strategy each.
const int HHFS_ZLibStrategies[hhfsStrategyFixed + 1] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE,
                                                        Z_FIXED};

namespace {

// Raises for a null stream and hands it back otherwise.
TStream* NonNil(TStream* s) {
    if (!s) throw EHHFSNilSourceStream(hhfs_consts::Text(hhfs_consts::hhfsnilstream));
    return s;
}

}  // namespace

// Checks the target and both numbers before they index the tables, then builds a zlib stream with
// memory level 8 that writes from target's current position.
THHFSZLibCompressor::THHFSZLibCompressor(TStream* target, std::uint8_t compressionLevel,
                                         std::uint8_t compressionStrategy) {
    NonNil(target);
    if (compressionLevel > hhfsLevelNone || compressionStrategy > hhfsStrategyFixed) throw EZCompressionError(zError(Z_STREAM_ERROR));
    inner_ = std::make_unique<TZCompressionStream>(target, HHFS_ZLibLevels[compressionLevel], 8,
                                                   HHFS_ZLibStrategies[compressionStrategy]);
}

THHFSZLibCompressor::~THHFSZLibCompressor() = default;

std::unique_ptr<THHFSCompressor> THHFSZLibCompressor::Create(TStream* target, std::uint8_t level,
                                                             std::uint8_t strategy) {
    return std::make_unique<THHFSZLibCompressor>(target, level, strategy);
}

std::int32_t THHFSZLibCompressor::Read(void* buffer, std::int32_t count) { return inner_->Read(buffer, count); }

// The inner stream takes every byte or raises, so count is the answer.
std::int32_t THHFSZLibCompressor::Write(const void* buffer, std::int32_t count) {
    inner_->Write(buffer, count);
    return count;
}

// Seeks reach the zlib stream, which answers only a query of the current position.
std::int64_t THHFSZLibCompressor::Seek(std::int64_t offset, SeekOrigin origin) { return inner_->Seek(offset, origin); }

void THHFSZLibCompressor::Finish() { inner_->Finish(); }

// The decompressor owns source from here; size is kept by the inner stream as the uncompressed
// size.
THHFSZLibDecompressor::THHFSZLibDecompressor(std::unique_ptr<TStream> source, std::int64_t size) {
    NonNil(source.get());
    inner_ = std::make_unique<TZHHFSDecompressionStream>(std::move(source), size);
}

THHFSZLibDecompressor::~THHFSZLibDecompressor() = default;

std::unique_ptr<THHFSDecompressor> THHFSZLibDecompressor::Create(std::unique_ptr<TStream> source, std::int64_t size) {
    return std::make_unique<THHFSZLibDecompressor>(std::move(source), size);
}

std::int32_t THHFSZLibDecompressor::Read(void* buffer, std::int32_t count) { return inner_->Read(buffer, count); }

std::int32_t THHFSZLibDecompressor::Write(const void* buffer, std::int32_t count) {
    return inner_->Write(buffer, count);
}

std::int64_t THHFSZLibDecompressor::Seek(std::int64_t offset, SeekOrigin origin) {
    return inner_->Seek(offset, origin);
}

// Prepares a piece apart from the writer: up to 32 KiB before Offset are read as primer, then only
// the piece's own bytes are deflated with that primer as dictionary. Example: Offset 100000 and
// Length 65536 read 98304 bytes from 67232; Offset 10000 gets a primer of 10000.
void HHFS_PreparePiece(const plat::TFileStream& File, std::int64_t Offset, std::int64_t Length, bool Last,
                       std::uint8_t CompressionLevel, std::uint8_t CompressionStrategy, THHFSPreparedPiece& Piece) {
    if (CompressionLevel > hhfsLevelNone || CompressionStrategy > hhfsStrategyFixed || Offset < 0 || Length < 0 ||
        Length > HHFS_PieceSize)
        throw EZCompressionError(zError(Z_STREAM_ERROR));
    const std::int64_t primer = std::min<std::int64_t>(Offset, 32768);
    Piece.Offset = Offset;
    Piece.Input.resize(static_cast<std::size_t>(primer + Length));
    std::unique_ptr<TStream> window = File.OpenWindow(Offset - primer, Offset + Length);
    std::size_t got = 0;
    // Reads until the window runs dry; a short result means the file ended there.
    while (got < Piece.Input.size()) {
        const std::int32_t n = window->Read(Piece.Input.data() + got, static_cast<std::int32_t>(Piece.Input.size() - got));
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    Piece.Input.resize(got);
    // If the file is shorter than the primer, every byte read counts as primer.
    Piece.Primer = std::min(got, static_cast<std::size_t>(primer));
    // A piece cut short by the file's end is forced to be the last, so the stream gets finished.
    Piece.Last = Last || got < static_cast<std::size_t>(primer + Length);
    const Bytef* data = Piece.Input.data() + Piece.Primer;
    const std::size_t count = got - Piece.Primer;
    // The checksum covers only the piece's own bytes, so TZPieceJoin can combine it with those
    // before it.
    Piece.Adler = static_cast<std::uint32_t>(adler32_z(adler32(0, nullptr, 0), data, count));
    // Only the piece at Offset 0 carries the zlib header; a last piece finishes the deflate data,
    // any other ends with a sync flush.
    DeflatePiece(Piece.Input.data(), Piece.Primer, data, count, Offset == 0, Piece.Last,
                 HHFS_ZLibLevels[CompressionLevel], 8, HHFS_ZLibStrategies[CompressionStrategy], Piece.Packed);
}

}  // namespace hhfs
