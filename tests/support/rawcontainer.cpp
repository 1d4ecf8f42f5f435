/*
 * Reads a container image byte by byte, apart from the library's reader. At base there is a
 * little-endian header; at base + metaOffset a metadata block of tagged strings and integers plus
 * typed extra fields; and, for a completed container, an entry table that may be zlib-compressed
 * and must match its stored MD5. Cursor does every bounded read and throws std::runtime_error on
 * overrun or an unexpected tag, Inflate expands one whole zlib stream, and RawEntryData uses a
 * parsed entry's offsets, which like the header's are relative to base, to extract and verify one
 * entry's data.
 */
#include "tests/support/rawcontainer.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/md5.h"

namespace testutil {

namespace {

// A read position within b, limited to [pos, end). Every read goes through Need, so a truncated
// file throws instead of reading past the buffer.
struct Cursor {
    const Bytes& b;
    std::size_t pos, end;

    void Need(std::size_t n) const {
        // Written as n > end - pos rather than pos + n > end, so that a huge n cannot wrap around
        // while pos stays no greater than end.
        if (n > end - pos) throw std::runtime_error("raw parse: past the end");
    }
    std::uint64_t U(int n) {
        Need(static_cast<std::size_t>(n));
        std::uint64_t v = 0;
        // Little-endian: byte i goes into bits 8*i and up, so the bytes 01 02 give 0x0201.
        for (int i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(b[pos + i]) << (8 * i);
        pos += static_cast<std::size_t>(n);
        return v;
    }
    Bytes Take(std::size_t n) {
        Need(n);
        Bytes r(b.begin() + static_cast<std::ptrdiff_t>(pos), b.begin() + static_cast<std::ptrdiff_t>(pos + n));
        pos += n;
        return r;
    }
    std::int64_t Int() {
        // A one-byte tag picks the width: tags 2, 3, 4 and 19 are followed by 1, 2, 4 and 8 bytes,
        // sign-extended by the casts, so tag 2 followed by 0xFF gives -1.
        switch (U(1)) {
            case 2: return static_cast<std::int8_t>(U(1));
            case 3: return static_cast<std::int16_t>(U(2));
            case 4: return static_cast<std::int32_t>(U(4));
            case 19: return static_cast<std::int64_t>(U(8));
            default: throw std::runtime_error("raw parse: not an integer");
        }
    }
    std::string Str() {
        std::uint64_t tag = U(1);
        std::size_t len;
        // Tag 6 has a one-byte length and tags 12 and 20 a four-byte one, so "ab" under tag 6
        // takes 1 + 1 + 2 bytes.
        if (tag == 6) len = U(1);
        else if (tag == 12 || tag == 20) len = static_cast<std::size_t>(U(4));
        else throw std::runtime_error("raw parse: not a string");
        Bytes s = Take(len);
        return std::string(s.begin(), s.end());
    }
};

}  // namespace

Bytes Inflate(const Bytes& z) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) throw std::runtime_error("inflateInit");
    Bytes out;
    Bytes buf(65536);
    // The const_cast only meets zlib's non-const next_in field.
    zs.next_in = const_cast<Bytef*>(z.data());
    zs.avail_in = static_cast<uInt>(z.size());
    int rc;
    // Expands in 64 KiB chunks, appending what each call produced, until Z_STREAM_END. Any other
    // result frees zlib's state and throws.
    do {
        zs.next_out = buf.data();
        zs.avail_out = static_cast<uInt>(buf.size());
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&zs);
            throw std::runtime_error("raw parse: bad zlib data");
        }
        out.insert(out.end(), buf.data(), buf.data() + (buf.size() - zs.avail_out));
    } while (rc != Z_STREAM_END);
    // Input left over after the stream end means extra bytes follow it, which is rejected.
    bool trailing = zs.avail_in != 0;
    inflateEnd(&zs);
    if (trailing) throw std::runtime_error("raw parse: bytes after the zlib stream");
    return out;
}

RawContainer ParseRaw(const Bytes& file, std::int64_t base) {
    RawContainer c;
    c.base = base;
    // The cursor's limit is the end of the file, so header reads are bounded only by the file
    // length.
    Cursor h{file, static_cast<std::size_t>(base), file.size()};
    Bytes sig = h.Take(5);
    if (std::memcmp(sig.data(), ".HHFS", 5) != 0) throw std::runtime_error("raw parse: signature");
    if (h.U(4) != 0x06B10903) throw std::runtime_error("raw parse: marker");
    c.formatID = h.Take(16);
    c.complete = static_cast<int>(h.U(1));
    c.count = static_cast<std::int32_t>(h.U(4));
    if (h.U(4) != 0) throw std::runtime_error("raw parse: reserved");
    c.tableStart = static_cast<std::int64_t>(h.U(8));
    c.tableEnd = static_cast<std::int64_t>(h.U(8));
    c.tableFormat = static_cast<int>(h.U(1));
    c.tableMD5 = h.Take(16);
    std::uint64_t d = h.U(8);
    // The eight stored bytes are copied into the double unchanged, not converted from an integer.
    std::memcpy(&c.created, &d, 8);
    c.metaOffset = static_cast<std::int64_t>(h.U(8));

    // The metadata block holds six strings, with two integers placed after the third and fourth
    // string, then a count of extra fields.
    Cursor m{file, static_cast<std::size_t>(base + c.metaOffset), file.size()};
    c.texts.push_back(m.Str());
    c.texts.push_back(m.Str());
    c.texts.push_back(m.Str());
    c.number1 = static_cast<std::int32_t>(m.Int());
    c.texts.push_back(m.Str());
    c.number2 = static_cast<std::int32_t>(m.Int());
    c.texts.push_back(m.Str());
    c.texts.push_back(m.Str());
    std::int64_t fields = m.Int();
    // Each extra field is a name, a kind and a value shaped by the kind; a kind outside 0 to 4
    // reads no value, so the next field starts right after the kind.
    for (std::int64_t i = 0; i < fields; ++i) {
        RawField f;
        f.name = m.Str();
        f.kind = m.Int();
        switch (f.kind) {
            case 0: {
                std::string s = m.Str();
                f.bytes.assign(s.begin(), s.end());
                break;
            }
            case 1:
            case 3: f.value = m.Int(); break;
            case 2: {
                // Kind 2 needs tag 17 followed by 8 bytes taken as a double; kind 4 below needs
                // tag 10 followed by an integer length.
                if (m.U(1) != 17) throw std::runtime_error("raw parse: date tag");
                std::uint64_t v = m.U(8);
                std::memcpy(&f.date, &v, 8);
                break;
            }
            case 4: {
                if (m.U(1) != 10) throw std::runtime_error("raw parse: binary tag");
                f.bytes = m.Take(static_cast<std::size_t>(m.Int()));
                break;
            }
            default: break;
        }
        c.extra.push_back(f);
    }
    // Kept relative to base, like the header's offsets.
    c.metaEnd = static_cast<std::int64_t>(m.pos) - base;
    // complete is 0 while a container is still open; its count, table offsets and table MD5 are
    // then not checked.
    if (c.complete == 0) return c;  // an open container has no table yet

    // The bounds are checked before the range is copied, so a corrupt header throws instead of
    // reaching outside the file.
    if (c.tableStart < 0 || c.tableEnd < c.tableStart ||
        static_cast<std::size_t>(base + c.tableEnd) > file.size())
        throw std::runtime_error("raw parse: table bounds");
    Bytes table(file.begin() + base + c.tableStart, file.begin() + base + c.tableEnd);
    if (c.tableFormat == 1) table = Inflate(table);
    else if (c.tableFormat != 0) throw std::runtime_error("raw parse: table format");
    // The MD5 covers the table after any decompression.
    auto md5 = plat::MD5Of(table.data(), table.size());
    if (!std::equal(md5.begin(), md5.end(), c.tableMD5.begin())) throw std::runtime_error("raw parse: table MD5");

    Cursor t{table, 0, table.size()};
    // Records follow one another, each starting with the four bytes "HHFS" and holding the fields
    // in the order below. There must be exactly count of them, with no bytes left over.
    for (std::int32_t i = 0; i < c.count; ++i) {
        RawEntry e;
        Bytes mark = t.Take(4);
        if (std::memcmp(mark.data(), "HHFS", 4) != 0) throw std::runtime_error("raw parse: record marker");
        e.name = t.Str();
        e.size = t.Int();
        e.user1 = static_cast<std::int32_t>(t.Int());
        e.start = t.Int();
        e.end = t.Int();
        e.format = static_cast<int>(t.Int());
        e.level = static_cast<int>(t.Int());
        e.md5 = t.Take(16);
        e.userText = t.Str();
        e.user2 = static_cast<std::int32_t>(t.Int());
        c.entries.push_back(e);
    }
    if (t.pos != table.size()) throw std::runtime_error("raw parse: bytes after the last record");
    return c;
}

Bytes RawEntryData(const Bytes& file, const RawContainer& c, const RawEntry& e) {
    // Entry offsets are also relative to base and are bounds-checked the same way as the table.
    if (e.start < 0 || e.end < e.start || static_cast<std::size_t>(c.base + e.end) > file.size())
        throw std::runtime_error("raw parse: entry bounds");
    Bytes stored(file.begin() + c.base + e.start, file.begin() + c.base + e.end);
    // Format 1 means zlib-compressed; every other value is taken as stored bytes.
    Bytes data = e.format == 1 ? Inflate(stored) : stored;
    // Size and MD5 are both checked on the uncompressed data.
    if (static_cast<std::int64_t>(data.size()) != e.size) throw std::runtime_error("raw parse: entry size");
    auto md5 = plat::MD5Of(data.data(), data.size());
    if (!std::equal(md5.begin(), md5.end(), e.md5.begin())) throw std::runtime_error("raw parse: entry MD5");
    return data;
}

}  // namespace testutil
