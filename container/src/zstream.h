// The zlib stream layer between the container and the zlib library.
#pragma once

#include <zlib.h>

#include <memory>
#include <vector>

#include "container/hhfs.h"

namespace hhfs {

// Deflates what is written into one zlib stream on target, from the target's
// position at construction. Output is buffered in 64 KiB.
class TZCompressionStream : public TStream {
public:
    TZCompressionStream(TStream* target, int level, int windowBits, int memLevel, int strategy);
    ~TZCompressionStream() override;

    std::int32_t Read(void* buffer, std::int32_t count) override;
    std::int32_t Write(const void* buffer, std::int32_t count) override;
    // Only the position query (0 from current): uncompressed bytes taken.
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    // Ends the zlib stream and writes the rest; runs once.
    void Finish();

private:
    void FlushOut();

    TStream* target_;
    std::int64_t targetPos_;
    // On the heap, so that a finished state can be kept for the next stream
    // with the same parameters: a book adds thousands of entries, and a fresh
    // deflate state for each costs more than compressing a small page.
    std::unique_ptr<z_stream> state_;
    z_stream& zs_;
    int params_[4];
    // Not cleared: zlib writes it before it is read, and a book adds thousands.
    std::unique_ptr<Bytef[]> out_;
    bool finished_ = false;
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
