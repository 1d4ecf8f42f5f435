// Repeatable page-like bytes for the container benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bench {

// Returns exactly n bytes of words picked by a fixed-seed linear congruential generator, so equal
// n always gives equal bytes.
inline std::vector<std::uint8_t> Corpus(std::size_t n) {
    std::vector<std::uint8_t> b(n);
    std::uint32_t x = 12345;
    static const char* words[] = {"<p>", "the ", "book ", "page ", "index ", "</p>\n", "lorem ", "42 "};
    std::size_t i = 0;
    while (i < n) {
        x = x * 1103515245u + 12345u;
        // Bits above 15 of the state pick one of eight words; the last word is cut off when n is
        // reached.
        const char* w = words[(x >> 16) % 8];
        while (*w && i < n) b[i++] = static_cast<std::uint8_t>(*w++);
    }
    return b;
}

}  // namespace bench
