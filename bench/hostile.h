// Hand-made hostile books, shared by the container tests and benchmarks.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/md5.h"

namespace bench {

using Bytes = std::vector<std::uint8_t>;

namespace detail {

inline void PutLE(Bytes& b, std::size_t at, std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The 18 metadata bytes of empty texts, numbers 0 and no extra info.
inline const Bytes& EmptyMetadata() {
    static const Bytes m = {6, 0, 6, 0, 6, 0, 2, 0, 6, 0, 2, 0, 6, 0, 6, 0, 2, 0};
    return m;
}

}  // namespace detail

// An 83-byte complete header followed by metadata, entries and table as given.
inline Bytes BookAround(const Bytes& metadata, const Bytes& data, const Bytes& table, std::int32_t count,
                        std::uint8_t tableFormat, const plat::TMD5Digest& tableMD5) {
    Bytes b(83, 0);
    std::memcpy(b.data(), ".HHFS", 5);
    detail::PutLE(b, 5, 0x06B10903, 4);
    b[25] = 1;
    const std::int64_t tableStart = 83 + static_cast<std::int64_t>(metadata.size() + data.size());
    detail::PutLE(b, 26, static_cast<std::uint32_t>(count), 4);
    detail::PutLE(b, 34, static_cast<std::uint64_t>(tableStart), 8);
    detail::PutLE(b, 42, static_cast<std::uint64_t>(tableStart + static_cast<std::int64_t>(table.size())), 8);
    b[50] = tableFormat;
    std::memcpy(b.data() + 51, tableMD5.data(), 16);
    detail::PutLE(b, 75, 83, 8);
    b.insert(b.end(), metadata.begin(), metadata.end());
    b.insert(b.end(), data.begin(), data.end());
    b.insert(b.end(), table.begin(), table.end());
    return b;
}

// Deflates `copies` repetitions of unit (zlib, level 9) without holding them.
inline Bytes DeflateRepeated(const Bytes& unit, std::int64_t copies, plat::TMD5Digest& md5) {
    plat::TMD5 digest;
    z_stream zs{};
    if (deflateInit(&zs, 9) != Z_OK) throw std::runtime_error("deflateInit");
    Bytes chunk;
    const std::int64_t perChunk = std::max<std::int64_t>(1, 65536 / static_cast<std::int64_t>(unit.size()));
    for (std::int64_t i = 0; i < perChunk; ++i) chunk.insert(chunk.end(), unit.begin(), unit.end());
    Bytes out;
    std::uint8_t buf[65536];
    std::int64_t left = copies;
    for (;;) {
        std::int64_t n = std::min(left, perChunk);
        left -= n;
        const std::size_t bytes = static_cast<std::size_t>(n) * unit.size();
        digest.Update(chunk.data(), bytes);
        zs.next_in = chunk.data();
        zs.avail_in = static_cast<uInt>(bytes);
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        int rc;
        do {
            zs.next_out = buf;
            zs.avail_out = sizeof buf;
            rc = deflate(&zs, flush);
            out.insert(out.end(), buf, buf + (sizeof buf - zs.avail_out));
        } while (zs.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
        if (left == 0) break;
    }
    deflateEnd(&zs);
    md5 = digest.Final();
    return out;
}

// One entry-table record of the stored empty entry "x" at 101: 39 bytes.
inline Bytes EmptyEntryRecordX() {
    Bytes r = {'H', 'H', 'F', 'S', 6, 1, 'x', 2, 0, 2, 0, 2, 101, 2, 101, 2, 0, 2, 0};
    static const std::uint8_t emptyMD5[16] = {0xd4, 0x1d, 0x8c, 0xd9, 0x8f, 0x00, 0xb2, 0x04,
                                              0xe9, 0x80, 0x09, 0x98, 0xec, 0xf8, 0x42, 0x7e};
    r.insert(r.end(), emptyMD5, emptyMD5 + 16);
    r.insert(r.end(), {6, 0, 2, 0});
    return r;
}

// A book whose compressed table holds `records` identical records (a few
// hundred KB for millions of them) and whose header announces `declared`.
inline Bytes AmplifiedTableBook(std::int64_t records, std::int32_t declared) {
    plat::TMD5Digest md5;
    Bytes table = DeflateRepeated(EmptyEntryRecordX(), records, md5);
    return BookAround(detail::EmptyMetadata(), {}, table, declared, 1, md5);
}

// The metadata of a book with `fields` extra-info text fields named f0, f1...
inline Bytes ExtraInfoMetadata(std::int32_t fields) {
    Bytes m(detail::EmptyMetadata().begin(), detail::EmptyMetadata().end() - 2);
    m.push_back(4);
    for (int i = 0; i < 4; ++i) m.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(fields) >> (8 * i)));
    for (std::int32_t i = 0; i < fields; ++i) {
        std::string name = "field" + std::to_string(i);
        m.push_back(6);
        m.push_back(static_cast<std::uint8_t>(name.size()));
        m.insert(m.end(), name.begin(), name.end());
        m.insert(m.end(), {2, 0, 6, 5, 'v', 'a', 'l', 'u', 'e'});
    }
    return m;
}

// A book of no entries whose metadata holds `fields` extra-info fields.
inline Bytes ExtraInfoBook(std::int32_t fields) {
    plat::TMD5 empty;
    return BookAround(ExtraInfoMetadata(fields), {}, {}, 0, 0, empty.Final());
}

}  // namespace bench
