// The zlib stream layer between the container and the zlib library.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "container/hhfs.h"

namespace hhfs {

// A raw deflate state that deflates an entry piece by piece: each piece on
// a fresh state primed with the bytes before it, so that pieces deflated
// apart join into the very stream that one deflater gives. Output collects
// in 64 KiB and goes to the sink whenever that is full and on Drain.
class TZDeflater {
public:
    struct Sink {
        virtual void Put(const Bytef* bytes, std::size_t count) = 0;

    protected:
        ~Sink() = default;
    };

    TZDeflater(int level, int memLevel, int strategy, Sink& sink);
    ~TZDeflater();
    TZDeflater(const TZDeflater&) = delete;
    TZDeflater& operator=(const TZDeflater&) = delete;

    // The zlib header for these parameters, as deflate itself writes it.
    void PutHeader();
    // Starts the next piece: a fresh state primed with the count bytes
    // before it (the last 32 KiB of them count).
    void Begin(const Bytef* primer, std::size_t count);
    void Deflate(const Bytef* in, std::size_t count);
    // Flushes the piece to a byte boundary, or, for the last, ends the deflate data.
    void End(bool last);
    // The Adler-32 of the whole input, big-endian, after the last piece.
    void PutTrailer(std::uint32_t adler);
    void Drain();

private:
    void Run(int flush);
    void Put(const Bytef* bytes, std::size_t count);

    Sink& sink_;
    int level_, strategy_;
    int params_[3];
    std::unique_ptr<z_stream> state_;
    // Not cleared: zlib writes it before it is read, and a book adds thousands.
    std::unique_ptr<Bytef[]> out_;
    bool clean_ = true;  // no error: the state may serve the next deflater
};

// The entry's zlib stream of count bytes of data as TZCompressionStream
// writes it, piece by piece: data is one piece (at most HHFS_PieceSize
// bytes, starting at a multiple of it), primer the bytes before it, first
// the piece at 0 (whose bytes begin with the zlib header), last the piece
// that ends the deflate data. The Adler-32 trailer is not part of any piece.
void DeflatePiece(const Bytef* primer, std::size_t primerCount, const Bytef* data, std::size_t count, bool first,
                  bool last, int level, int memLevel, int strategy, std::vector<std::uint8_t>& out);

// Deflates what is written into one zlib stream (window bits 15) on target,
// from the target's position at construction, cut into pieces of
// HHFS_PieceSize input bytes (DeflatePiece). Output is buffered in 64 KiB.
class TZCompressionStream : public TStream, private TZDeflater::Sink {
public:
    TZCompressionStream(TStream* target, int level, int memLevel, int strategy);
    ~TZCompressionStream() override;

    std::int32_t Read(void* buffer, std::int32_t count) override;
    std::int32_t Write(const void* buffer, std::int32_t count) override;
    // Only the position query (0 from current): uncompressed bytes taken.
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    // Ends the zlib stream and writes the rest; runs once.
    void Finish();

private:
    void Put(const Bytef* bytes, std::size_t count) override;

    TStream* target_;
    std::int64_t targetPos_;
    TZDeflater deflater_;
    std::int64_t total_ = 0;      // input taken
    std::int64_t pieceFill_ = 0;  // input in the current piece
    std::uint32_t adler_;
    std::unique_ptr<Bytef[]> primer_;  // the last 32 KiB of the current piece
    bool finished_ = false;
};

// Joins pieces made apart (HHFS_PreparePiece) into one zlib stream on a
// target, in order. A piece whose primer is not what came before it (its
// file changed while the pieces were read) is deflated again here against
// what came before, so the stream always inflates to the pieces' bytes.
class TZPieceJoin {
public:
    TZPieceJoin(int level, int memLevel, int strategy);
    void Add(const THHFSPreparedPiece& piece, TStream& target);
    // Ends the stream (after a piece that was not the last, with an empty one).
    void Finish(TStream& target);
    bool Ended() const { return ended_; }

private:
    void End(TStream& target);

    int level_, memLevel_, strategy_;
    std::int64_t total_ = 0;
    std::uint32_t adler_;
    std::vector<std::uint8_t> tail_;  // the last 32 KiB of the data so far
    std::vector<std::uint8_t> redone_;
    bool ended_ = false;
};

// Inflates one zlib stream from source. Input is buffered in 64 KiB; at the
// end of the stream the unused input is given back to the source.
class TZDecompressionStream : public TStream {
public:
    explicit TZDecompressionStream(TStream* source);
    ~TZDecompressionStream() override;

    std::int32_t Read(void* buffer, std::int32_t count) override;
    std::int32_t Write(const void* buffer, std::int32_t count) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;

protected:
    std::int64_t TotalOut() const { return static_cast<std::int64_t>(zs_.total_out); }

private:
    void Skip(std::int64_t count);

    TStream* source_;
    std::int64_t sourcePos_;
    z_stream zs_{};
    std::vector<Bytef> in_;
    bool ended_ = false;
};

// Keeps the position of what it has delivered, so position queries are free.
class TZHHFSDecompressionStream : public TZDecompressionStream {
public:
    TZHHFSDecompressionStream(std::unique_ptr<TStream> source, std::int64_t size);
    ~TZHHFSDecompressionStream() override;

    std::int32_t Read(void* buffer, std::int32_t count) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;

    std::int64_t UncompressedSize = 0;
    std::int64_t DecompressedPosition = 0;

private:
    std::unique_ptr<TStream> sourceStream_;
};

}  // namespace hhfs
