// Shared pieces of the reader tests.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "container/hhfs.h"
#include "testutil.h"

namespace testutil {

// A reader on bytes in memory; every entry stream reads its own view.
class MemReader : public hhfs::THHFSCustomReader {
public:
    explicit MemReader(std::shared_ptr<plat::TMemoryStream> s, std::int64_t offset = 0,
                       const hhfs::TGUID* id = nullptr, hhfs::THHFSFormatIDCheck check = nullptr,
                       const hhfs::THHFSEntryEvent& onEntry = {}, bool unique = false, std::uint8_t mode = 0)
        : THHFSCustomReader(s.get(), offset, id, check, onEntry, unique, mode), data_(std::move(s)) {}
    std::unique_ptr<hhfs::TStream> CreateDataStream(std::uint8_t& Kind, std::int64_t, std::int64_t) override {
        Kind = 0;
        return std::make_unique<plat::TReadOnlyMemoryStream>(data_->Data().data(),
                                                            static_cast<std::int64_t>(data_->Data().size()));
    }

private:
    std::shared_ptr<plat::TMemoryStream> data_;
};

inline std::shared_ptr<plat::TMemoryStream> MemOf(const Bytes& b) { return std::make_shared<plat::TMemoryStream>(b); }

// A target that accepts writes until a budget is used up, then takes nothing more.
struct Budget : plat::TMemoryStream {
    std::int64_t left = std::int64_t{1} << 40;
    std::int32_t Write(const void* p, std::int32_t n) override {
        std::int32_t k = static_cast<std::int32_t>(std::min<std::int64_t>(n, left));
        left -= k;
        return plat::TMemoryStream::Write(p, k);
    }
};

// "Kind: message" of what parsing raises, or "OK".
std::string ParseOutcome(const Bytes& file, std::int64_t base = 0);
// Exception kind and message of a call, or "OK".
template <typename F>
std::string Outcome(F&& f);

std::string DescribeCurrentException();

template <typename F>
std::string Outcome(F&& f) {
    try {
        f();
        return "OK";
    } catch (...) {
        return DescribeCurrentException();
    }
}

Bytes ReadAll(hhfs::TStream& s);

// A container at a fixed clock: a stored entry left open, then add(writer,
// file, name) for each file, named "user-data\\f" and its index.
Bytes ContainerOf(const std::vector<std::string>& files,
                  const std::function<void(hhfs::THHFSCustomWriter&, const std::string&, const std::string&)>& add);

}  // namespace testutil
