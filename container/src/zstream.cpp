/*
 * Builds and reads one zlib stream per entry. TZDeflater runs a raw deflate state, writes the zlib
 * header and Adler-32 trailer itself and hands output to a Sink; input is cut into pieces of
 * HHFS_PieceSize, each ended with a sync flush and restarted with the previous 32 KiB as
 * dictionary. TZCompressionStream does that for a stream of writes, DeflatePiece for one piece
 * prepared ahead, and TZPieceJoin splices prepared pieces, redoing any whose primer does not
 * match, then writes the combined trailer. TZDecompressionStream inflates, moving forward by
 * reading and backward only by restarting from the source's beginning.
 */
#include "zstream.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace hhfs {

namespace {

// Size of the deflater's output buffer and of the inflater's input buffer.
constexpr std::size_t kBufferSize = 65536;
const char* kInvalidOp = "Invalid ZStream operation!";

// Prefers zlib's own message for the stream over the generic text for the code.
std::string ZMessage(int code, const z_stream& zs) {
    if (zs.msg) return zs.msg;
    return zError(code);
}

// Deflate's window with window bits 15: what primes a piece.
constexpr std::size_t kWindow = 32768;

// One spare deflate state per thread, kept by the deflater that ended last.
struct SpareDeflate {
    // Raw deflate state left by the last clean deflater on this thread, with the level, memory
    // level and strategy it was made with in params.
    std::unique_ptr<z_stream> state;
    int params[3] = {};
    // A state still spare when the thread ends is freed here.
    ~SpareDeflate() {
        if (state) deflateEnd(state.get());
    }
};
thread_local SpareDeflate t_spare;

// Reuses the spare only when all three parameters match and deflateReset succeeds, taking it out
// of t_spare; otherwise a fresh state is made. Window bits -15 give raw deflate, so zlib writes no
// header or trailer and the code here writes them.
std::unique_ptr<z_stream> NewDeflate(const int (&params)[3]) {
    if (t_spare.state && std::equal(params, params + 3, t_spare.params) && deflateReset(t_spare.state.get()) == Z_OK)
        return std::move(t_spare.state);
    auto zs = std::make_unique<z_stream>();
    int rc = deflateInit2(zs.get(), params[0], Z_DEFLATED, -15, params[1], params[2]);
    if (rc < 0) throw EZCompressionError(ZMessage(rc, *zs));
    return zs;
}

// How much of count bytes the deflate window holds: at most 32768.
std::size_t Tail(std::size_t count) { return std::min(count, kWindow); }

// The zlib trailer: the Adler-32, big-endian.
void TrailerBytes(std::uint32_t adler, Bytef (&out)[4]) {
    // Example: an Adler-32 of 0x12345678 gives the bytes 12 34 56 78.
    for (int i = 0; i < 4; ++i) out[i] = static_cast<Bytef>(adler >> (24 - 8 * i));
}

}  // namespace

// state_ comes from NewDeflate with params_, so it may be the thread's spare state; the output
// buffer is wired in once here and handed back empty by each Drain.
TZDeflater::TZDeflater(int level, int memLevel, int strategy, Sink& sink)
    : sink_(sink),
      level_(level),
      strategy_(strategy),
      params_{level, memLevel, strategy},
      state_(NewDeflate(params_)),
      out_(std::make_unique_for_overwrite<Bytef[]>(kBufferSize)) {
    state_->next_out = out_.get();
    state_->avail_out = static_cast<uInt>(kBufferSize);
}

TZDeflater::~TZDeflater() {
    // Any state that zlib did not refuse is as good as new after deflateReset.
    if (clean_) {
        // Only one spare is kept per thread, so the older one is freed before this one takes its
        // place.
        if (t_spare.state) deflateEnd(t_spare.state.get());
        t_spare.state = std::move(state_);
        std::copy(params_, params_ + 3, t_spare.params);
    } else {
        deflateEnd(state_.get());
    }
}

void TZDeflater::PutHeader() {
    // RFC 1950 with window bits 15, and the level flags deflate gives.
    const int level = level_ == Z_DEFAULT_COMPRESSION ? 6 : level_;
    // Huffman-only, RLE and fixed strategies, and levels below 2, report flags 0.
    const unsigned flags = strategy_ >= Z_HUFFMAN_ONLY || level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    unsigned header = (0x78u << 8) | (flags << 6);
    // The check bits make the two bytes a multiple of 31. Example: level 6 gives 0x7880, which is
    // 3 past a multiple of 31, so 28 is added for 0x789C; level 9 gives 0x78DA and level 1 0x7801.
    header += 31 - header % 31;
    const Bytef bytes[2] = {static_cast<Bytef>(header >> 8), static_cast<Bytef>(header & 0xff)};
    Put(bytes, 2);
}

// Restarts the state for a new piece; the last up to 32 KiB of primer become the dictionary, so
// back-references can reach into earlier data without it being output again.
void TZDeflater::Begin(const Bytef* primer, std::size_t count) {
    int rc = deflateReset(state_.get());
    if (rc == Z_OK && count > 0) {
        const std::size_t n = Tail(count);
        rc = deflateSetDictionary(state_.get(), primer + (count - n), static_cast<uInt>(n));
    }
    // A state zlib refused is never handed to the spare slot.
    if (rc < 0) {
        clean_ = false;
        throw EZCompressionError(ZMessage(rc, *state_));
    }
}

void TZDeflater::Run(int flush) {
    z_stream& zs = *state_;
    for (;;) {
        int rc = deflate(&zs, flush);
        // Z_BUF_ERROR only means no progress was possible on this call, not a broken stream, so it
        // is not raised.
        if (rc < 0 && rc != Z_BUF_ERROR) {
            clean_ = false;
            throw EZCompressionError(ZMessage(rc, zs));
        }
        // A full output buffer goes to the sink and deflate is called again, since it may still
        // have more to write.
        if (zs.avail_out == 0) {
            Drain();
            continue;
        }
        // With room left over, deflate has taken all the input and, for a
        // flush, written all it owes.
        if (flush == Z_NO_FLUSH ? zs.avail_in == 0 : flush != Z_FINISH || rc == Z_STREAM_END) return;
    }
}

void TZDeflater::Deflate(const Bytef* in, std::size_t count) {
    z_stream& zs = *state_;
    while (count > 0) {
        // avail_in is an uInt, so input is fed in slices of at most 1 GiB.
        const uInt n = static_cast<uInt>(std::min<std::size_t>(count, 1u << 30));
        zs.next_in = const_cast<Bytef*>(in);
        zs.avail_in = n;
        Run(Z_NO_FLUSH);
        in += n;
        count -= n;
    }
}

// A piece that is not last ends with a sync flush, which byte-aligns the output so the next
// piece's deflate data can follow it directly; the last one writes the final block.
void TZDeflater::End(bool last) {
    state_->next_in = nullptr;
    state_->avail_in = 0;
    Run(last ? Z_FINISH : Z_SYNC_FLUSH);
}

void TZDeflater::PutTrailer(std::uint32_t adler) {
    Bytef bytes[4];
    TrailerBytes(adler, bytes);
    Put(bytes, 4);
}

// Header and trailer bytes go into the same output buffer as deflate's output, so they stay in
// order with it.
void TZDeflater::Put(const Bytef* bytes, std::size_t count) {
    z_stream& zs = *state_;
    while (count > 0) {
        if (zs.avail_out == 0) Drain();
        const std::size_t n = std::min<std::size_t>(count, zs.avail_out);
        std::copy(bytes, bytes + n, zs.next_out);
        zs.next_out += n;
        zs.avail_out -= static_cast<uInt>(n);
        bytes += n;
        count -= n;
    }
}

void TZDeflater::Drain() {
    z_stream& zs = *state_;
    // n is what deflate or Put filled since the last drain; an empty buffer calls no sink.
    const std::size_t n = kBufferSize - zs.avail_out;
    // Reset first: a sink that fails leaves no output to be handed twice.
    zs.next_out = out_.get();
    zs.avail_out = static_cast<uInt>(kBufferSize);
    if (n > 0) sink_.Put(out_.get(), n);
}

namespace {

struct VectorSink final : TZDeflater::Sink {
    explicit VectorSink(std::vector<std::uint8_t>& v) : out(v) {}
    void Put(const Bytef* bytes, std::size_t count) override { out.insert(out.end(), bytes, bytes + count); }
    std::vector<std::uint8_t>& out;
};

}  // namespace

// Deflates one piece on its own into out: header only for the first, primer as dictionary, sync
// flush or finish at the end, and no trailer, which the join writes.
void DeflatePiece(const Bytef* primer, std::size_t primerCount, const Bytef* data, std::size_t count, bool first,
                  bool last, int level, int memLevel, int strategy, std::vector<std::uint8_t>& out) {
    out.clear();
    VectorSink sink(out);
    TZDeflater d(level, memLevel, strategy, sink);
    if (first) d.PutHeader();
    d.Begin(primer, primerCount);
    // In the chunks an add writes, so the deflater sees what it sees there.
    const std::size_t chunk = static_cast<std::size_t>(HHFS_BufferSize());
    for (std::size_t at = 0; at < count; at += chunk) d.Deflate(data + at, std::min(chunk, count - at));
    d.End(last);
    // End can leave bytes in the buffer; this hands them to out.
    d.Drain();
}

// The stream is its own sink: targetPos_ remembers where its output goes, the header is queued at
// once and the first piece starts with no dictionary.
TZCompressionStream::TZCompressionStream(TStream* target, int level, int memLevel, int strategy)
    : target_(target),
      targetPos_(target->Position()),
      deflater_(level, memLevel, strategy, *this),
      adler_(static_cast<std::uint32_t>(adler32(0, nullptr, 0))),
      primer_(std::make_unique_for_overwrite<Bytef[]>(kWindow)) {
    deflater_.PutHeader();
    deflater_.Begin(nullptr, 0);
}

TZCompressionStream::~TZCompressionStream() {
    try {
        Finish();
    } catch (...) {
        // The caller that cares calls Finish itself and sees the error.
    }
}

void TZCompressionStream::Put(const Bytef* bytes, std::size_t count) {
    // The target may have been moved since the last drain, so it is put back first and the output
    // stays contiguous from where the stream began.
    if (target_->Position() != targetPos_) target_->Seek(targetPos_, SeekOrigin::Beginning);
    target_->WriteBuffer(bytes, static_cast<std::int64_t>(count));
    targetPos_ += static_cast<std::int64_t>(count);
}

std::int32_t TZCompressionStream::Read(void*, std::int32_t) { throw EZCompressionError(kInvalidOp); }

std::int32_t TZCompressionStream::Write(const void* buffer, std::int32_t count) {
    if (finished_) throw EZCompressionError(kInvalidOp);
    if (count <= 0) return 0;
    const Bytef* in = static_cast<const Bytef*>(buffer);
    std::int64_t left = count;
    while (left > 0) {
        // A full piece is ended only once more input comes: the last piece ends the stream.
        if (pieceFill_ == HHFS_PieceSize) {
            deflater_.End(false);
            // Each new piece restarts deflate with the previous piece's final 32 KiB as
            // dictionary, the same priming HHFS_PreparePiece gives a piece.
            deflater_.Begin(primer_.get(), kWindow);
            pieceFill_ = 0;
        }
        const std::int64_t n = std::min(left, HHFS_PieceSize - pieceFill_);
        deflater_.Deflate(in, static_cast<std::size_t>(n));
        // The Adler-32 runs over all input of the stream, for the trailer.
        adler_ = static_cast<std::uint32_t>(adler32_z(adler_, in, static_cast<z_size_t>(n)));
        // Keep what lands in the piece's last 32 KiB: it primes the next piece.
        const std::int64_t from = HHFS_PieceSize - static_cast<std::int64_t>(kWindow);
        if (pieceFill_ + n > from) {
            const std::int64_t skip = std::max<std::int64_t>(0, from - pieceFill_);
            std::copy(in + skip, in + n, primer_.get() + (pieceFill_ + skip - from));
        }
        pieceFill_ += n;
        total_ += n;
        in += n;
        left -= n;
    }
    return count;
}

std::int64_t TZCompressionStream::Seek(std::int64_t offset, SeekOrigin origin) {
    // Answers only the count of uncompressed bytes written so far; any other seek raises.
    if (offset == 0 && origin == SeekOrigin::Current) return total_;
    throw EZCompressionError(kInvalidOp);
}

void TZCompressionStream::Finish() {
    if (finished_) return;
    finished_ = true;  // a failed finish is not retried into a half-written stream
    // Finishes the deflate data, then adds the trailer, then drains the buffer to the target.
    deflater_.End(true);
    deflater_.PutTrailer(adler_);
    deflater_.Drain();
}

// The checksum starts at Adler-32's initial value and grows by each piece's checksum.
TZPieceJoin::TZPieceJoin(int level, int memLevel, int strategy)
    : level_(level), memLevel_(memLevel), strategy_(strategy), adler_(static_cast<std::uint32_t>(adler32(0, nullptr, 0))) {}

void TZPieceJoin::Add(const THHFSPreparedPiece& piece, TStream& target) {
    if (ended_) throw std::logic_error("TZPieceJoin::Add: the stream has ended");
    if (piece.Primer > piece.Input.size()) throw std::logic_error("TZPieceJoin::Add: primer beyond the input");
    const Bytef* data = piece.Input.data() + piece.Primer;
    const std::size_t count = piece.Input.size() - piece.Primer;
    // Prepacked bytes are used only when the piece begins exactly where the stream stands and its
    // primer equals the kept tail byte for byte; otherwise the piece is deflated again against the
    // real tail, with a header only if nothing came before.
    const bool fits = piece.Offset == total_ && piece.Primer == tail_.size() &&
                      std::equal(piece.Input.begin(), piece.Input.begin() + static_cast<std::ptrdiff_t>(piece.Primer),
                                 tail_.begin());
    const std::vector<std::uint8_t>* packed = &piece.Packed;
    if (!fits) {
        DeflatePiece(tail_.data(), tail_.size(), data, count, total_ == 0, piece.Last, level_, memLevel_, strategy_,
                     redone_);
        packed = &redone_;
    }
    target.WriteBuffer(packed->data(), static_cast<std::int64_t>(packed->size()));
    // adler32_combine joins the piece's checksum to the total so far from its length alone,
    // without rereading the data.
    adler_ = static_cast<std::uint32_t>(adler32_combine(adler_, piece.Adler, static_cast<z_off_t>(count)));
    total_ += static_cast<std::int64_t>(count);
    // The new tail: the end of the old one, then the end of this piece.
    const std::size_t keep = Tail(tail_.size() + count) - Tail(count);
    tail_.erase(tail_.begin(), tail_.end() - static_cast<std::ptrdiff_t>(keep));
    tail_.insert(tail_.end(), data + (count - Tail(count)), data + count);
    if (piece.Last) End(target);
}

// Ends a stream whose last piece never came: an empty final block, primed with the tail, closes
// the deflate data, preceded by a header if no piece was added.
void TZPieceJoin::Finish(TStream& target) {
    if (ended_) return;
    DeflatePiece(tail_.data(), tail_.size(), nullptr, 0, total_ == 0, true, level_, memLevel_, strategy_, redone_);
    target.WriteBuffer(redone_.data(), static_cast<std::int64_t>(redone_.size()));
    End(target);
}

// Marks the join ended so no piece can follow, then writes the trailer.
void TZPieceJoin::End(TStream& target) {
    ended_ = true;
    Bytef trailer[4];
    TrailerBytes(adler_, trailer);
    target.WriteBuffer(trailer, 4);
}

// inflateInit expects the zlib header; reading starts at the source's current position.
TZDecompressionStream::TZDecompressionStream(TStream* source)
    : source_(source), sourcePos_(source->Position()), in_(kBufferSize) {
    int rc = inflateInit(&zs_);
    if (rc < 0) throw EZDecompressionError(ZMessage(rc, zs_));
}

TZDecompressionStream::~TZDecompressionStream() { inflateEnd(&zs_); }

std::int32_t TZDecompressionStream::Read(void* buffer, std::int32_t count) {
    if (count <= 0 || ended_) return 0;
    // The source may have been moved since the last read, so it is put back where inflating left
    // off.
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
        // No dictionary is ever supplied, so a stream asking for one is treated as bad data.
        if (rc == Z_NEED_DICT) rc = Z_DATA_ERROR;
        if (rc == Z_BUF_ERROR && zs_.avail_in == 0 && sourceDone) {
            // Input ran out before the stream's end: the data is cut short.
            throw EZDecompressionError(zError(Z_BUF_ERROR));
        }
        if (rc < 0 && rc != Z_BUF_ERROR) throw EZDecompressionError(ZMessage(rc, zs_));
        if (rc == Z_STREAM_END) {
            ended_ = true;
            // Input read past the stream's end is handed back by seeking the source back, so the
            // source stands right after the zlib stream.
            if (zs_.avail_in > 0) {
                sourcePos_ = source_->Seek(-static_cast<std::int64_t>(zs_.avail_in), SeekOrigin::Current);
                zs_.avail_in = 0;
            }
            break;
        }
    }
    // Bytes produced; fewer than count only when the stream ended.
    return count - static_cast<std::int32_t>(zs_.avail_out);
}

std::int32_t TZDecompressionStream::Write(const void*, std::int32_t) { throw EZDecompressionError(kInvalidOp); }

// Moves forward by reading and discarding in 8 KiB steps.
void TZDecompressionStream::Skip(std::int64_t count) {
    Bytef buf[8192];
    while (count > 0) {
        std::int32_t n = static_cast<std::int32_t>(std::min<std::int64_t>(count, sizeof buf));
        ReadBuffer(buf, n);
        count -= n;
    }
}

// Possible moves are a rewind to 0, forward moves and a seek to the end; any other backward seek
// raises.
std::int64_t TZDecompressionStream::Seek(std::int64_t offset, SeekOrigin origin) {
    std::int64_t pos = TotalOut();
    if (origin == SeekOrigin::Beginning && offset == 0) {
        int rc = inflateReset(&zs_);
        if (rc < 0) throw EZDecompressionError(ZMessage(rc, zs_));
        zs_.avail_in = 0;
        ended_ = false;
        // A rewind restarts inflation from position 0 of the source.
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

// A null source raises before the base class can use it, since the base takes the raw pointer in
// its initializer; ownership then passes to sourceStream_.
TZHHFSDecompressionStream::TZHHFSDecompressionStream(std::unique_ptr<TStream> source, std::int64_t size)
    : TZDecompressionStream(source ? source.get()
                                   : throw EHHFSNilSourceStream(hhfs_consts::Text(hhfs_consts::hhfsnilstream))),
      UncompressedSize(size),
      sourceStream_(std::move(source)) {}

TZHHFSDecompressionStream::~TZHHFSDecompressionStream() = default;

std::int32_t TZHHFSDecompressionStream::Read(void* buffer, std::int32_t count) {
    std::int32_t n = TZDecompressionStream::Read(buffer, count);
    // Tracks the uncompressed position so common seeks are answered without the base.
    DecompressedPosition += n;
    return n;
}

std::int64_t TZHHFSDecompressionStream::Seek(std::int64_t offset, SeekOrigin origin) {
    // A backward absolute seek rewinds and then reads forward. Example: at 5000, Seek(1000,
    // Beginning) rewinds to 0 and skips 1000 bytes.
    if (origin == SeekOrigin::Beginning && offset < DecompressedPosition) {
        TZDecompressionStream::Seek(0, SeekOrigin::Beginning);
        // Set to 0 first so that, if the skip below raises, the position does not still claim the
        // old offset.
        DecompressedPosition = 0;
        // The base's answer replaces whatever the reads during the skip added.
        DecompressedPosition = TZDecompressionStream::Seek(offset, SeekOrigin::Beginning);
        return DecompressedPosition;
    }
    if (origin == SeekOrigin::Current && offset == 0) return DecompressedPosition;
    if (origin == SeekOrigin::Beginning && offset == DecompressedPosition) return DecompressedPosition;
    DecompressedPosition = TZDecompressionStream::Seek(offset, SeekOrigin(origin));
    return DecompressedPosition;
}

}  // namespace hhfs
