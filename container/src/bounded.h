// Caps what a decompressed entry delivers at its declared size, so that a
// small entry cannot inflate without end in a caller that reads it whole.
#pragma once

#include <memory>

#include "container/hhfs.h"

namespace hhfs {

class TBoundedStream : public TStream {
public:
    TBoundedStream(std::unique_ptr<TStream> inner, std::int64_t limit) : inner_(std::move(inner)), limit_(limit) {}

    std::int32_t Read(void* buffer, std::int32_t count) override;
    std::int32_t Write(const void* buffer, std::int32_t count) override { return inner_->Write(buffer, count); }
    // Positions beyond the limit are taken as the limit.
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    void SetSize(std::int64_t newSize) override { inner_->SetSize(newSize); }

private:
    std::unique_ptr<TStream> inner_;
    std::int64_t limit_;
};

}  // namespace hhfs
