// A window onto a stretch of another stream.
#include <algorithm>

#include "streams.h"

namespace hhfs {

TSelectiveStream::TSelectiveStream(TStream* source, std::int64_t start, std::int64_t end, bool ownsSource) {
    if (!source) throw EHHFSNilSourceStream(hhfs_consts::Text(hhfs_consts::hhfsnilstream));
    SourceStream = source;
    OwnsSource = ownsSource;
    WindowStart = start;
    WindowEnd = std::max(start, end);
    if (__builtin_sub_overflow(WindowEnd, WindowStart, &WindowSize)) WindowEnd = WindowStart, WindowSize = 0;
    WindowPosition = 0;
    try {
        Seek(0, SeekOrigin::Beginning);
    } catch (...) {
        if (OwnsSource) delete SourceStream;
        throw;
    }
}

TSelectiveStream::~TSelectiveStream() {
    if (OwnsSource) delete SourceStream;
    SourceStream = nullptr;
}

std::int32_t TSelectiveStream::Read(void* buffer, std::int32_t count) {
    std::int64_t left = WindowSize - WindowPosition;
    std::int32_t n = static_cast<std::int32_t>(std::min<std::int64_t>(count, left));
    if (n <= 0) return 0;
    std::int32_t got = SourceStream->Read(buffer, n);
    if (got > 0) WindowPosition += got;
    return got;
}

std::int32_t TSelectiveStream::Write(const void* buffer, std::int32_t count) {
    std::int64_t left = WindowSize - WindowPosition;
    std::int32_t n = static_cast<std::int32_t>(std::min<std::int64_t>(count, left));
    if (n <= 0) return 0;
    std::int32_t put = SourceStream->Write(buffer, n);
    if (put > 0) WindowPosition += put;
    return put;
}

std::int64_t TSelectiveStream::Seek(std::int64_t offset, SeekOrigin origin) {
    // The target in window coordinates, clamped at both ends without overflow:
    // the zlib layer gives unused input back by seeking backwards from the
    // current position, and nothing may ever reach before WindowStart.
    std::int64_t base = origin == SeekOrigin::Beginning ? 0
                        : origin == SeekOrigin::Current ? WindowPosition
                                                        : WindowSize;
    std::int64_t target;
    if (offset > WindowSize - base) {
        target = WindowSize;
    } else if (offset < -base) {
        target = 0;
    } else {
        target = base + offset;
    }
    // Position queries cost nothing: between operations the source stands
    // at WindowStart + WindowPosition.
    if (origin == SeekOrigin::Current && target == WindowPosition) return WindowPosition;
    std::int64_t at = SourceStream->Seek(WindowStart + target, SeekOrigin::Beginning);
    WindowPosition = at - WindowStart;
    return WindowPosition;
}

void TSelectiveStream::SetSize(std::int64_t) {
    throw EHHFSInvalidStreamOperation(hhfs_consts::Text(hhfs_consts::hhfssetsizeerr));
}

}  // namespace hhfs
