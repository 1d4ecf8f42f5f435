/*
 * Limits an owned inner stream to limit_ bytes. Read trims each request to what is left before the
 * limit. Seek turns every origin into an absolute target, caps it at the limit and seeks the inner
 * stream from its beginning.
 */
#include "bounded.h"

#include <algorithm>

namespace hhfs {

std::int32_t TBoundedStream::Read(void* buffer, std::int32_t count) {
    std::int64_t pos = inner_->Position();
    if (count <= 0 || pos >= limit_) return 0;
    return inner_->Read(buffer, static_cast<std::int32_t>(std::min<std::int64_t>(count, limit_ - pos)));
}

std::int64_t TBoundedStream::Seek(std::int64_t offset, SeekOrigin origin) {
    if (origin == SeekOrigin::Current && offset == 0) return inner_->Position();
    std::int64_t base = origin == SeekOrigin::Beginning ? 0 : origin == SeekOrigin::Current ? inner_->Position() : limit_;
    std::int64_t target;
    // An overflowing sum lies far beyond one end: -1 below zero, or the limit above it.
    if (__builtin_add_overflow(base, offset, &target)) target = offset < 0 ? -1 : limit_;
    target = std::min(target, limit_);
    if (origin == SeekOrigin::End && offset == 0) {
        // The size query: the data may end before its declared size.
        try {
            return inner_->Seek(target, SeekOrigin::Beginning);
        } catch (const plat::EReadError&) {
            return inner_->Position();
        }
    }
    return inner_->Seek(target, SeekOrigin::Beginning);
}

}  // namespace hhfs
