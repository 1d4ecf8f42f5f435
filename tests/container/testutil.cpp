/*
 * Shared test helpers: a temporary directory removed on destruction, hex conversion in both
 * directions, loading fixtures stored as hex text, and a repeatable pseudo-random byte pattern.
 */
#include "testutil.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testutil {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "lorvane-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so tmpl then holds the created path.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Uses the error_code overload, so a failed removal does not throw from the destructor.
    std::filesystem::remove_all(dir_, ec);
}

Bytes FromHex(const std::string& hex) {
    Bytes out;
    int hi = -1;
    // Non-hex characters are skipped, so spaces and newlines may separate digits, e.g. "4 1" gives
    // 0x41. A trailing odd digit is dropped.
    for (char c : hex) {
        int v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else continue;
        if (hi < 0) {
            hi = v;
        } else {
            out.push_back(static_cast<std::uint8_t>(hi * 16 + v));
            hi = -1;
        }
    }
    return out;
}

Bytes LoadHexFixture(const std::string& name) {
    Bytes raw = ReadBytes(std::string(LORVANE_FIXTURES) + "/container/" + name);
    return FromHex(std::string(raw.begin(), raw.end()));
}

// Produces lowercase, space-separated pairs, e.g. {0xC3, 0xA9} gives "c3 a9", matching the
// expected strings in the tests.
std::string ToHex(const Bytes& b) {
    static const char* d = "0123456789abcdef";
    std::string s;
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (i) s.push_back(' ');
        s.push_back(d[b[i] >> 4]);
        s.push_back(d[b[i] & 15]);
    }
    return s;
}

Bytes Pattern(std::size_t n, std::uint32_t seed) {
    Bytes b(n);
    // A linear congruential generator whose bits 16 and up, taken mod 13, pick from the
    // 13-character alphabet. The same n and seed always give the same bytes.
    std::uint32_t x = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        // Words from a small alphabet: compressible, but not trivially.
        b[i] = static_cast<std::uint8_t>("abcdefgh \n<>/"[(x >> 16) % 13]);
    }
    return b;
}

}  // namespace testutil
