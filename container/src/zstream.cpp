#include "zstream.h"

#include <algorithm>

namespace hhfs {

namespace {

constexpr std::size_t kBufferSize = 65536;
const char* kInvalidOp = "Invalid ZStream operation!";

std::string ZMessage(int code, const z_stream& zs) {
    if (zs.msg) return zs.msg;
    return zError(code);
}

// One spare deflate state per thread, kept by the stream that ended last.
struct SpareDeflate {
    std::unique_ptr<z_stream> state;
    int params[4] = {};
    ~SpareDeflate() {
        if (state) deflateEnd(state.get());
    }
};
thread_local SpareDeflate t_spare;

std::unique_ptr<z_stream> NewDeflate(const int (&params)[4]) {
    if (t_spare.state && std::equal(params, params + 4, t_spare.params) && deflateReset(t_spare.state.get()) == Z_OK)
        return std::move(t_spare.state);
    auto zs = std::make_unique<z_stream>();
    int rc = deflateInit2(zs.get(), params[0], Z_DEFLATED, params[1], params[2], params[3]);
    if (rc < 0) throw EZCompressionError(ZMessage(rc, *zs));
    return zs;
}

}  // namespace

TZCompressionStream::TZCompressionStream(TStream* target, int level, int windowBits, int memLevel, int strategy)
    : target_(target),
      targetPos_(target->Position()),
      state_(NewDeflate({level, windowBits, memLevel, strategy})),
      zs_(*state_),
      params_{level, windowBits, memLevel, strategy},
      out_(std::make_unique_for_overwrite<Bytef[]>(kBufferSize)) {
    zs_.next_out = out_.get();
    zs_.avail_out = static_cast<uInt>(kBufferSize);
}

TZCompressionStream::~TZCompressionStream() {
    try {
        Finish();
    } catch (...) {
        // The caller that cares calls Finish itself and sees the error.
    }
    if (finished_ && zs_.avail_in == 0) {
        if (t_spare.state) deflateEnd(t_spare.state.get());
        t_spare.state = std::move(state_);
        std::copy(params_, params_ + 4, t_spare.params);
    } else {
        deflateEnd(&zs_);
    }
}

void TZCompressionStream::FlushOut() {
    std::size_t n = kBufferSize - zs_.avail_out;
    if (n > 0) {
        if (target_->Position() != targetPos_) target_->Seek(targetPos_, SeekOrigin::Beginning);
        target_->WriteBuffer(out_.get(), static_cast<std::int64_t>(n));
        targetPos_ += static_cast<std::int64_t>(n);
    }
    zs_.next_out = out_.get();
    zs_.avail_out = static_cast<uInt>(kBufferSize);
}

std::int32_t TZCompressionStream::Read(void*, std::int32_t) { throw EZCompressionError(kInvalidOp); }

std::int32_t TZCompressionStream::Write(const void* buffer, std::int32_t count) {
    if (finished_) throw EZCompressionError(kInvalidOp);
    if (count <= 0) return 0;
    zs_.next_in = static_cast<Bytef*>(const_cast<void*>(buffer));
    zs_.avail_in = static_cast<uInt>(count);
    while (zs_.avail_in > 0) {
        int rc = deflate(&zs_, Z_NO_FLUSH);
        if (rc < 0 && rc != Z_BUF_ERROR) throw EZCompressionError(ZMessage(rc, zs_));
        if (zs_.avail_out == 0) FlushOut();
    }
    return count;
}

std::int64_t TZCompressionStream::Seek(std::int64_t offset, SeekOrigin origin) {
    if (offset == 0 && origin == SeekOrigin::Current) return static_cast<std::int64_t>(zs_.total_in);
    throw EZCompressionError(kInvalidOp);
}

void TZCompressionStream::Finish() {
    if (finished_) return;
    finished_ = true;  // a failed finish is not retried into a half-written stream
    zs_.next_in = nullptr;
    zs_.avail_in = 0;
    for (;;) {
        int rc = deflate(&zs_, Z_FINISH);
        if (rc < 0 && rc != Z_BUF_ERROR) throw EZCompressionError(ZMessage(rc, zs_));
        if (rc == Z_STREAM_END) break;
        FlushOut();
    }
    FlushOut();
}

TZDecompressionStream::TZDecompressionStream(TStream* source)
    : source_(source), sourcePos_(source->Position()), in_(kBufferSize) {
    int rc = inflateInit(&zs_);
    if (rc < 0) throw EZDecompressionError(ZMessage(rc, zs_));
}

TZDecompressionStream::~TZDecompressionStream() { inflateEnd(&zs_); }

std::int32_t TZDecompressionStream::Read(void* buffer, std::int32_t count) {
    if (count <= 0 || ended_) return 0;
    if (source_->Position() != sourcePos_) source_->Seek(sourcePos_, SeekOrigin::Beginning);
    zs_.next_out = static_cast<Bytef*>(buffer);
    zs_.avail_out = static_cast<uInt>(count);
    bool sourceDone = false;
    while (zs_.avail_out > 0) {
        if (zs_.avail_in == 0 && !sourceDone) {
            std::int32_t n = source_->Read(in_.data(), static_cast<std::int32_t>(in_.size()));
            if (n > 0) {
                sourcePos_ += n;
                zs_.next_in = in_.data();
                zs_.avail_in = static_cast<uInt>(n);
            } else {
                sourceDone = true;
            }
        }
        int rc = inflate(&zs_, Z_NO_FLUSH);
        if (rc == Z_NEED_DICT) rc = Z_DATA_ERROR;
        if (rc == Z_BUF_ERROR && zs_.avail_in == 0 && sourceDone) {
            // Input ran out before the stream's end: the data is cut short.
            throw EZDecompressionError(zError(Z_BUF_ERROR));
        }
        if (rc < 0 && rc != Z_BUF_ERROR) throw EZDecompressionError(ZMessage(rc, zs_));
        if (rc == Z_STREAM_END) {
            ended_ = true;
            if (zs_.avail_in > 0) {
                sourcePos_ = source_->Seek(-static_cast<std::int64_t>(zs_.avail_in), SeekOrigin::Current);
                zs_.avail_in = 0;
            }
            break;
        }
    }
    return count - static_cast<std::int32_t>(zs_.avail_out);
}

std::int32_t TZDecompressionStream::Write(const void*, std::int32_t) { throw EZDecompressionError(kInvalidOp); }

void TZDecompressionStream::Skip(std::int64_t count) {
    Bytef buf[8192];
    while (count > 0) {
        std::int32_t n = static_cast<std::int32_t>(std::min<std::int64_t>(count, sizeof buf));
        ReadBuffer(buf, n);
        count -= n;
    }
}

std::int64_t TZDecompressionStream::Seek(std::int64_t offset, SeekOrigin origin) {
    std::int64_t pos = TotalOut();
    if (origin == SeekOrigin::Beginning && offset == 0) {
        int rc = inflateReset(&zs_);
        if (rc < 0) throw EZDecompressionError(ZMessage(rc, zs_));
        zs_.avail_in = 0;
        ended_ = false;
        sourcePos_ = source_->Seek(0, SeekOrigin::Beginning);
    } else if (origin == SeekOrigin::Current && offset >= 0) {
        Skip(offset);
    } else if (origin == SeekOrigin::Beginning && offset >= pos) {
        Skip(offset - pos);
    } else if (origin == SeekOrigin::End && offset == 0) {
        Bytef buf[8192];
        while (Read(buf, sizeof buf) > 0) {
        }
    } else {
        throw EZDecompressionError(kInvalidOp);
    }
    return TotalOut();
}

TZHHFSDecompressionStream::TZHHFSDecompressionStream(std::unique_ptr<TStream> source, std::int64_t size)
    : TZDecompressionStream(source ? source.get()
                                   : throw EHHFSNilSourceStream(hhfs_consts::Text(hhfs_consts::hhfsnilstream))),
      UncompressedSize(size),
      sourceStream_(std::move(source)) {}

TZHHFSDecompressionStream::~TZHHFSDecompressionStream() = default;

std::int32_t TZHHFSDecompressionStream::Read(void* buffer, std::int32_t count) {
    std::int32_t n = TZDecompressionStream::Read(buffer, count);
    DecompressedPosition += n;
    return n;
}

std::int64_t TZHHFSDecompressionStream::Seek(std::int64_t offset, SeekOrigin origin) {
    if (origin == SeekOrigin::Beginning && offset < DecompressedPosition) {
        TZDecompressionStream::Seek(0, SeekOrigin::Beginning);
        DecompressedPosition = 0;
        DecompressedPosition = TZDecompressionStream::Seek(offset, SeekOrigin::Beginning);
        return DecompressedPosition;
    }
    if (origin == SeekOrigin::Current && offset == 0) return DecompressedPosition;
    if (origin == SeekOrigin::Beginning && offset == DecompressedPosition) return DecompressedPosition;
    DecompressedPosition = TZDecompressionStream::Seek(offset, SeekOrigin(origin));
    return DecompressedPosition;
}

}  // namespace hhfs
