// Pieces the structured fuzz targets share: a cursor that cuts the input
// into values (zeros once it is used up), and the check that turns a broken
// property into a crash libFuzzer records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzz {

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : p_(data), left_(size) {}

    std::size_t Left() const { return left_; }

    std::uint8_t U8() {
        if (left_ == 0) return 0;
        --left_;
        return *p_++;
    }

    std::uint32_t U32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(U8()) << (8 * i);
        return v;
    }

    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }

    std::string Bytes(std::size_t n) {
        if (n > left_) n = left_;
        std::string s(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        left_ -= n;
        return s;
    }

    // A length byte, then that many bytes.
    std::string Short() { return Bytes(U8()); }

    // Up to the next NUL (dropped) or the end.
    std::string Field() {
        std::size_t n = 0;
        while (n < left_ && p_[n] != 0) ++n;
        std::string s = Bytes(n);
        if (left_ > 0) U8();
        return s;
    }

    std::string Rest() { return Bytes(left_); }

private:
    const std::uint8_t* p_;
    std::size_t left_;
};

// A property that must hold for every input; its failure is a finding.
inline void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

}  // namespace fuzz
