/*
 * Builds whole-count reads and writes, position, size and copying on top of the three virtual
 * calls Read, Write and Seek, then gives two in-memory streams: a growable one that owns a byte
 * vector and a read-only view of caller-owned bytes. Both memory streams keep a 64-bit position
 * and share one seek rule, so Position and Size work on them without further code.
 */
#include "stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "exceptions.h"

namespace plat {

void TStream::SetSize(std::int64_t) {}

// Split into pieces of at most INT32_MAX bytes because Read takes an int32 count. For example,
// 3,000,000,000 bytes are read as 2,147,483,647 and then 852,516,353. Any short piece raises, so
// running out of data before count is an error.
void TStream::ReadBuffer(void* buffer, std::int64_t count) {
    auto* p = static_cast<std::uint8_t*>(buffer);
    while (count > 0) {
        std::int32_t chunk = static_cast<std::int32_t>(
            std::min<std::int64_t>(count, std::numeric_limits<std::int32_t>::max()));
        std::int32_t n = Read(p, chunk);
        if (n != chunk) throw EReadError(SReadError);
        p += n;
        count -= n;
    }
}

void TStream::WriteBuffer(const void* buffer, std::int64_t count) {
    const auto* p = static_cast<const std::uint8_t*>(buffer);
    while (count > 0) {
        std::int32_t chunk = static_cast<std::int32_t>(
            std::min<std::int64_t>(count, std::numeric_limits<std::int32_t>::max()));
        std::int32_t n = Write(p, chunk);
        if (n != chunk) throw EWriteError(SWriteError);
        p += n;
        count -= n;
    }
}

std::int64_t TStream::Position() { return Seek(0, SeekOrigin::Current); }

void TStream::SetPosition(std::int64_t pos) { Seek(pos, SeekOrigin::Beginning); }

// Uses three seeks, and the last one puts the position back where it was.
std::int64_t TStream::Size() {
    std::int64_t pos = Seek(0, SeekOrigin::Current);
    std::int64_t size = Seek(0, SeekOrigin::End);
    Seek(pos, SeekOrigin::Beginning);
    return size;
}

// Count 0 rewinds the source and copies its full Size. The buffer is at most 64 KiB, or count
// bytes when that is smaller.
std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count) {
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    constexpr std::int32_t kChunk = 65536;
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(std::min<std::int64_t>(count, kChunk)));
    std::int64_t done = 0;
    while (done < count) {
        std::int32_t n = static_cast<std::int32_t>(std::min<std::int64_t>(count - done, kChunk));
        source.ReadBuffer(buf.data(), n);
        WriteBuffer(buf.data(), n);
        done += n;
    }
    return done;
}

namespace {

// New position for a seek within [0, ...); negative results raise.
std::int64_t SeekTarget(std::int64_t pos, std::int64_t size, std::int64_t offset, SeekOrigin origin) {
    // Any position past the end is allowed. For example, with size 10, End and offset -4 give 6. A
    // sum that overflows or goes below 0 raises instead.
    std::int64_t base = origin == SeekOrigin::Beginning ? 0 : origin == SeekOrigin::Current ? pos : size;
    std::int64_t target;
    if (__builtin_add_overflow(base, offset, &target) || target < 0) {
        throw EStreamError("Invalid stream seek");
    }
    return target;
}

}  // namespace

std::int32_t TMemoryStream::Read(void* buffer, std::int32_t count) {
    if (count <= 0) return 0;
    std::int64_t size = static_cast<std::int64_t>(data_.size());
    if (pos_ >= size) return 0;
    std::int32_t n = static_cast<std::int32_t>(std::min<std::int64_t>(count, size - pos_));
    std::memcpy(buffer, data_.data() + pos_, static_cast<std::size_t>(n));
    pos_ += n;
    return n;
}

std::int32_t TMemoryStream::Write(const void* buffer, std::int32_t count) {
    if (count <= 0) return 0;
    // Writing past the end grows the vector, so a gap left by an earlier seek beyond the end is
    // filled with zero bytes.
    std::int64_t end = pos_ + count;
    if (end > static_cast<std::int64_t>(data_.size())) data_.resize(static_cast<std::size_t>(end));
    std::memcpy(data_.data() + pos_, buffer, static_cast<std::size_t>(count));
    pos_ = end;
    return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, SeekOrigin origin) {
    pos_ = SeekTarget(pos_, static_cast<std::int64_t>(data_.size()), offset, origin);
    return pos_;
}

// A negative size is taken as 0, and a position past the new end is pulled back to it.
void TMemoryStream::SetSize(std::int64_t newSize) {
    if (newSize < 0) newSize = 0;
    data_.resize(static_cast<std::size_t>(newSize));
    if (pos_ > newSize) pos_ = newSize;
}

void TMemoryStream::Clear() {
    data_.clear();
    pos_ = 0;
}

std::int32_t TReadOnlyMemoryStream::Read(void* buffer, std::int32_t count) {
    if (count <= 0 || pos_ >= size_) return 0;
    std::int32_t n = static_cast<std::int32_t>(std::min<std::int64_t>(count, size_ - pos_));
    std::memcpy(buffer, data_ + pos_, static_cast<std::size_t>(n));
    pos_ += n;
    return n;
}

std::int32_t TReadOnlyMemoryStream::Write(const void*, std::int32_t) { throw EWriteError(SWriteError); }

std::int64_t TReadOnlyMemoryStream::Seek(std::int64_t offset, SeekOrigin origin) {
    pos_ = SeekTarget(pos_, size_, offset, origin);
    return pos_;
}

}  // namespace plat
