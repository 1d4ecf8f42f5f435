/*
 * Writes container files byte by byte: prefix, an 83-byte header, metadata, each record's stored
 * data, then the record table. The header is filled last because it holds the table's offsets, its
 * digest and the record count. Every offset counts from the end of the prefix. Any field set in
 * RawBuilder or RawRecord replaces the value Build would derive.
 */
#include "rawbuild.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <cstring>
#include <stdexcept>

namespace testutil {

namespace {

// Writes little-endian through the unsigned type, so Put<std::int32_t>(-1) gives FF FF FF FF.
template <typename T>
void Put(Bytes& b, T v) {
    auto u = static_cast<std::make_unsigned_t<T>>(v);
    for (std::size_t i = 0; i < sizeof(T); ++i) b.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

template <typename T>
void PutAt(Bytes& b, std::size_t at, T v) {
    auto u = static_cast<std::make_unsigned_t<T>>(v);
    for (std::size_t i = 0; i < sizeof(T); ++i) b[at + i] = static_cast<std::uint8_t>(u >> (8 * i));
}

// Deliberately not the writer's smallest forms: 32-bit and 64-bit tags always.
void Str(Bytes& b, const std::string& s) {
    // Up to 255 bytes take tag 6 and a one-byte length; longer strings take tag 12 and a 32-bit
    // length.
    if (s.size() <= 255) {
        b.push_back(6);
        b.push_back(static_cast<std::uint8_t>(s.size()));
    } else {
        b.push_back(12);
        Put<std::int32_t>(b, static_cast<std::int32_t>(s.size()));
    }
    b.insert(b.end(), s.begin(), s.end());
}
void Int(Bytes& b, std::int32_t v) {
    b.push_back(4);
    Put(b, v);
}
void Int64(Bytes& b, std::int64_t v) {
    b.push_back(19);
    Put(b, v);
}

}  // namespace

Bytes StrBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes Md5Bytes(const Bytes& data) {
    unsigned char d[16];
    unsigned int n = 0;
    EVP_Digest(data.data(), data.size(), d, &n, EVP_md5(), nullptr);
    return Bytes(d, d + 16);
}

Bytes Deflate(const Bytes& data) {
    // compressBound sizes a buffer that fits any result; the output is then cut to the length
    // compress2 reports.
    uLongf n = compressBound(static_cast<uLong>(data.size()));
    Bytes out(n);
    if (compress2(out.data(), &n, data.data(), static_cast<uLong>(data.size()), 6) != Z_OK)
        throw std::runtime_error("compress2");
    out.resize(n);
    return out;
}

Bytes RawBuilder::Build() const {
    Bytes f = prefix;
    const std::size_t base = prefix.size();
    // The header stays zero until the table's position and digest are known.
    f.resize(base + 83, 0);
    Bytes meta;
    if (metadata) {
        meta = *metadata;
    } else {
        // With the defaults, six empty strings take 2 bytes each and three integers 5 each, 27
        // bytes in all, so the first record starts at offset 110.
        Str(meta, texts[0]);
        Str(meta, texts[1]);
        Str(meta, texts[2]);
        Int(meta, number1);
        Str(meta, texts[3]);
        Int(meta, number2);
        Str(meta, texts[4]);
        Str(meta, texts[5]);
        Int(meta, 0);  // no extra info
    }
    f.insert(f.end(), meta.begin(), meta.end());
    Bytes table;
    for (const RawRecord& r : records) {
        std::int64_t start = static_cast<std::int64_t>(f.size() - base);
        Bytes stored = r.zlib ? Deflate(r.data) : r.data;
        f.insert(f.end(), stored.begin(), stored.end());
        std::int64_t end = static_cast<std::int64_t>(f.size() - base);
        table.insert(table.end(), r.marker.begin(), r.marker.end());
        Str(table, r.name);
        // Size and MD5 describe the data before deflating, while start and end give where the
        // stored bytes lie.
        Int64(table, r.size.value_or(static_cast<std::int64_t>(r.data.size())));
        Int(table, r.user1);
        Int64(table, r.start.value_or(start));
        Int64(table, r.end.value_or(end));
        Int(table, r.format >= 0 ? r.format : (r.zlib ? 1 : 0));
        Int(table, r.level);
        Bytes md5 = r.md5.value_or(Md5Bytes(r.data));
        table.insert(table.end(), md5.begin(), md5.end());
        Str(table, r.userText);
        Int(table, r.user2);
    }
    table.insert(table.end(), tableTail.begin(), tableTail.end());
    // The digest covers the table, tableTail included, before it is deflated.
    Bytes digest = tableMD5.value_or(Md5Bytes(table));
    Bytes storedTable = zlibTable ? Deflate(table) : table;
    std::int64_t tStart = static_cast<std::int64_t>(f.size() - base);
    f.insert(f.end(), storedTable.begin(), storedTable.end());
    std::int64_t tEnd = static_cast<std::int64_t>(f.size() - base);

    // A signature shorter than five bytes leaves the rest zero; formatID needs at least 16 bytes.
    std::memcpy(&f[base], signature.data(), std::min<std::size_t>(5, signature.size()));
    PutAt<std::uint32_t>(f, base + 5, marker);
    std::memcpy(&f[base + 9], formatID.data(), 16);
    f[base + 25] = complete;
    PutAt<std::int32_t>(f, base + 26, count.value_or(static_cast<std::int32_t>(records.size())));
    PutAt<std::int64_t>(f, base + 34, tableStart.value_or(tStart));
    PutAt<std::int64_t>(f, base + 42, tableEnd.value_or(tEnd));
    f[base + 50] = static_cast<std::uint8_t>(tableFormat.value_or(zlibTable ? 1 : 0));
    std::memcpy(&f[base + 51], digest.data(), 16);
    double created = 46000.5;
    std::memcpy(&f[base + 67], &created, 8);
    PutAt<std::int64_t>(f, base + 75, metaOffset.value_or(83));

    std::int64_t loc = locatorValue.value_or(static_cast<std::int64_t>(base));
    // Locator 1 is written at absolute positions 46 and 50, inside the prefix, which must
    // therefore be 58 bytes; locator 2 appends twelve bytes.
    if (locator == 1) {
        if (base < 58) throw std::runtime_error("locator 1 needs a prefix of 58 bytes");
        PutAt<std::uint32_t>(f, 46, 0x06B10903);
        PutAt<std::int64_t>(f, 50, loc);
    } else if (locator == 2) {
        Put<std::uint32_t>(f, 0x06B10903);
        Put<std::int64_t>(f, loc);
    }
    return f;
}

}  // namespace testutil
