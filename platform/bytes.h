// Fixed-width little-endian fields in byte runs, and the one checked cursor
// that reads them: no length or count taken from the bytes is trusted before
// it is checked against what is left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/exceptions.h"

namespace plat {

// Assembled byte by byte, so neither the host's byte order nor alignment matters.
template <typename T>
T GetLE(const std::uint8_t* p) {
    std::make_unsigned_t<T> u = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) u |= static_cast<std::make_unsigned_t<T>>(p[i]) << (8 * i);
    return static_cast<T>(u);
}

template <typename T>
void PutLE(std::uint8_t* p, T value) {
    auto u = static_cast<std::make_unsigned_t<T>>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

// Reads forward through bytes the caller keeps alive. A read that needs more
// than is left raises EReadError with the message given, and takes nothing.
class TByteCursor {
public:
    TByteCursor(const void* data, std::size_t size, const char* shortMessage)
        : p_(static_cast<const std::uint8_t*>(data)), left_(size), shortMessage_(shortMessage) {}

    std::size_t Left() const { return left_; }

    void Need(std::size_t n) const {
        if (n > left_) throw EReadError(shortMessage_);
    }

    std::uint8_t U8() {
        Need(1);
        --left_;
        return *p_++;
    }

    template <typename T>
    T LE() {
        Need(sizeof(T));
        T v = GetLE<T>(p_);
        Skip(sizeof(T));
        return v;
    }

    void Copy(void* out, std::size_t n) {
        Need(n);
        if (n > 0) std::memcpy(out, p_, n);
        Skip(n);
    }

    std::string Bytes(std::size_t n) { return std::string(View(n)); }

    // The next n bytes where they lie: valid while the caller's bytes are.
    std::string_view View(std::size_t n) {
        Need(n);
        std::string_view v(reinterpret_cast<const char*>(p_), n);
        Skip(n);
        return v;
    }

    // A length byte, then that many bytes.
    std::string Short() { return Bytes(U8()); }

private:
    void Skip(std::size_t n) {
        p_ += n;
        left_ -= n;
    }

    const std::uint8_t* p_;
    std::size_t left_;
    const char* shortMessage_;
};

}  // namespace plat
