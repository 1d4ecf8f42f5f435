// A small book reader of the build tests' own (independent of the library's
// reading code), plus file helpers for the build and conversion tests.
#pragma once

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/md5.h"

namespace buildtest {

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + path);
}

inline void WriteScript(const std::string& path, const std::string& body) {
    WriteAll(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
}

struct BookEntry {
    std::string name;
    std::int64_t size = 0, start = 0, end = 0;
    int format = 0, level = 0;
    std::string md5;
    std::string data;  // uncompressed, checked against size and MD5
};

struct Book {
    int complete = 0;
    std::vector<BookEntry> entries;
    const BookEntry* Find(const std::string& name) const {
        for (const auto& e : entries)
            if (e.name == name) return &e;
        return nullptr;
    }
};

namespace detail {
struct Cursor {
    const std::string& b;
    std::size_t pos, end;
    std::uint64_t U(int n) {
        if (static_cast<std::size_t>(n) > end - pos) throw std::runtime_error("book: past the end");
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(static_cast<unsigned char>(b[pos + i])) << (8 * i);
        pos += static_cast<std::size_t>(n);
        return v;
    }
    std::string Take(std::size_t n) {
        if (n > end - pos) throw std::runtime_error("book: past the end");
        std::string s = b.substr(pos, n);
        pos += n;
        return s;
    }
    std::int64_t Int() {
        switch (U(1)) {
            case 2: return static_cast<std::int8_t>(U(1));
            case 3: return static_cast<std::int16_t>(U(2));
            case 4: return static_cast<std::int32_t>(U(4));
            case 19: return static_cast<std::int64_t>(U(8));
            default: throw std::runtime_error("book: not an integer");
        }
    }
    std::string Str() {
        std::uint64_t tag = U(1);
        if (tag == 6) return Take(U(1));
        if (tag == 12 || tag == 20) return Take(U(4));
        throw std::runtime_error("book: not a string");
    }
};

inline std::string Inflate(const std::string& z) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) throw std::runtime_error("inflateInit");
    std::string out;
    char buf[65536];
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(z.data()));
    zs.avail_in = static_cast<uInt>(z.size());
    int rc;
    do {
        zs.next_out = reinterpret_cast<Bytef*>(buf);
        zs.avail_out = sizeof buf;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&zs);
            throw std::runtime_error("book: bad zlib data");
        }
        out.append(buf, sizeof buf - zs.avail_out);
    } while (rc != Z_STREAM_END);
    inflateEnd(&zs);
    return out;
}
}  // namespace detail

// Parses a complete book written at offset 0 and reads every entry.
inline Book ReadBook(const std::string& path) {
    const std::string file = ReadAll(path);
    detail::Cursor h{file, 0, file.size()};
    if (h.Take(5) != ".HHFS" || h.U(4) != 0x06B10903) throw std::runtime_error("book: signature");
    h.Take(16);
    Book book;
    book.complete = static_cast<int>(h.U(1));
    std::uint64_t count = h.U(4);
    h.U(4);
    std::uint64_t tableStart = h.U(8), tableEnd = h.U(8);
    if (h.U(1) != 0) throw std::runtime_error("book: compressed table");
    std::string tableMD5 = h.Take(16);
    if (!book.complete) return book;
    if (tableStart > tableEnd || tableEnd > file.size()) throw std::runtime_error("book: table bounds");
    std::string table = file.substr(tableStart, tableEnd - tableStart);
    plat::TMD5Digest d = plat::MD5Of(table.data(), table.size());
    if (std::string(d.begin(), d.end()) != tableMD5) throw std::runtime_error("book: table MD5");
    detail::Cursor t{table, 0, table.size()};
    for (std::uint64_t i = 0; i < count; ++i) {
        if (t.Take(4) != "HHFS") throw std::runtime_error("book: record marker");
        BookEntry e;
        e.name = t.Str();
        e.size = t.Int();
        t.Int();
        e.start = t.Int();
        e.end = t.Int();
        e.format = static_cast<int>(t.Int());
        e.level = static_cast<int>(t.Int());
        e.md5 = t.Take(16);
        t.Str();
        t.Int();
        if (e.start < 0 || e.end < e.start || static_cast<std::uint64_t>(e.end) > file.size())
            throw std::runtime_error("book: data bounds");
        std::string raw = file.substr(static_cast<std::size_t>(e.start), static_cast<std::size_t>(e.end - e.start));
        e.data = e.format == 1 ? detail::Inflate(raw) : raw;
        plat::TMD5Digest m = plat::MD5Of(e.data.data(), e.data.size());
        if (static_cast<std::int64_t>(e.data.size()) != e.size || std::string(m.begin(), m.end()) != e.md5)
            throw std::runtime_error("book: entry " + e.name + " size or MD5");
        book.entries.push_back(std::move(e));
    }
    if (t.pos != table.size()) throw std::runtime_error("book: bytes after the table");
    return book;
}

// A fresh folder for one test, removed with everything in it.
class TempDir {
public:
    TempDir() : path_(plat::CreateNumberedFolder(plat::SystemTempFolder(), "lorvane_buildtest")) {}
    ~TempDir() { plat::RemoveTree(path_); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }  // with a trailing "/"
    std::string operator/(const std::string& name) const { return path_ + name; }

private:
    std::string path_;
};

// Every name in a folder, hidden ones included, sorted.
inline std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace buildtest
