// Small GIFs written for the tests: a header and screen, control blocks,
// frames compressed by an LZW encoder of our own, or raw codes for streams
// no encoder would write.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace gifmaker {

using Palette = std::vector<std::uint32_t>;  // 0xRRGGBB

inline void U16(std::string& b, int v) {
    b.push_back(static_cast<char>(v & 0xff));
    b.push_back(static_cast<char>((v >> 8) & 0xff));
}

// The size field of a colour table of n entries (rounded up to a power of two).
inline int TableBits(std::size_t n) {
    int bits = 0;
    while ((std::size_t{2} << bits) < n) ++bits;
    return bits;
}

inline void Table(std::string& b, const Palette& p) {
    const std::size_t n = std::size_t{2} << TableBits(p.size());
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t c = i < p.size() ? p[i] : 0;
        b.push_back(static_cast<char>(c >> 16));
        b.push_back(static_cast<char>(c >> 8));
        b.push_back(static_cast<char>(c));
    }
}

inline std::string Header(int w, int h, const Palette& global, int background = 0, const char* sig = "GIF89a") {
    std::string b(sig, 6);
    U16(b, w);
    U16(b, h);
    b.push_back(static_cast<char>(global.empty() ? 0 : (0x80 | 0x70 | TableBits(global.size()))));
    b.push_back(static_cast<char>(background));
    b.push_back('\0');
    if (!global.empty()) Table(b, global);
    return b;
}

// A graphic control block; transparent < 0 for none.
inline std::string Control(int transparent, int disposal = 0) {
    std::string b("!\xf9\x04", 3);
    b.push_back(static_cast<char>((disposal << 2) | (transparent >= 0 ? 1 : 0)));
    U16(b, 10);
    b.push_back(static_cast<char>(transparent >= 0 ? transparent : 0));
    b.push_back('\0');
    return b;
}

// Codes of the given widths, packed low bit first, in sub-blocks.
inline std::string Blocks(const std::string& data) {
    std::string b;
    for (std::size_t at = 0; at < data.size(); at += 255) {
        std::string piece = data.substr(at, 255);
        b.push_back(static_cast<char>(piece.size()));
        b += piece;
    }
    b.push_back('\0');
    return b;
}

inline std::string Pack(const std::vector<std::pair<int, int>>& codes) {
    std::string out;
    std::uint32_t acc = 0;
    int bits = 0;
    for (auto [code, width] : codes) {
        acc |= static_cast<std::uint32_t>(code) << bits;
        bits += width;
        while (bits >= 8) {
            out.push_back(static_cast<char>(acc & 0xff));
            acc >>= 8;
            bits -= 8;
        }
    }
    if (bits > 0) out.push_back(static_cast<char>(acc & 0xff));
    return out;
}

// The codes an LZW encoder writes for the indexes, with their widths.
inline std::vector<std::pair<int, int>> Lzw(int minSize, const std::vector<std::uint8_t>& indexes) {
    const int clear = 1 << minSize, end = clear + 1;
    std::vector<std::pair<int, int>> codes;
    std::vector<int> dict;  // (prefix << 8 | byte) -> code, by linear search: tests are small
    std::vector<long> keys;
    int width = minSize + 1, next = clear + 2;
    codes.push_back({clear, width});
    auto find = [&](long key) {
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (keys[i] == key) return dict[i];
        return -1;
    };
    int cur = -1;
    for (std::uint8_t px : indexes) {
        if (cur < 0) {
            cur = px;
            continue;
        }
        const long key = static_cast<long>(cur) << 8 | px;
        int found = find(key);
        if (found >= 0) {
            cur = found;
            continue;
        }
        codes.push_back({cur, width});
        if (next < 4096) {
            keys.push_back(key);
            dict.push_back(next++);
            if (next > (1 << width) && width < 12) ++width;
        } else {
            codes.push_back({clear, width});
            keys.clear();
            dict.clear();
            width = minSize + 1;
            next = clear + 2;
        }
        cur = px;
    }
    if (cur >= 0) codes.push_back({cur, width});
    codes.push_back({end, width});
    return codes;
}

struct Frame {
    Frame(int l, int t, int w, int h, std::vector<std::uint8_t> px, Palette lp = {}, bool il = false, int ms = 0)
        : left(l), top(t), width(w), height(h), indexes(std::move(px)), local(std::move(lp)), interlaced(il), minSize(ms) {}
    int left, top, width, height;
    std::vector<std::uint8_t> indexes;  // row by row, in display order
    Palette local;
    bool interlaced;
    int minSize;  // 0: from the palette's size
};

inline std::string Image(const Frame& f, int paletteSize) {
    std::string b(",");
    U16(b, f.left);
    U16(b, f.top);
    U16(b, f.width);
    U16(b, f.height);
    b.push_back(static_cast<char>((f.local.empty() ? 0 : 0x80 | TableBits(f.local.size())) | (f.interlaced ? 0x40 : 0)));
    if (!f.local.empty()) Table(b, f.local);
    int minSize = f.minSize ? f.minSize : std::max(2, TableBits(f.local.empty() ? paletteSize : f.local.size()) + 1);
    b.push_back(static_cast<char>(minSize));
    std::vector<std::uint8_t> rows;
    if (f.interlaced) {
        for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
            for (int y = start; y < f.height; y += step)
                rows.insert(rows.end(), f.indexes.begin() + y * f.width, f.indexes.begin() + (y + 1) * f.width);
    } else {
        rows = f.indexes;
    }
    b += Blocks(Pack(Lzw(minSize, rows)));
    return b;
}

}  // namespace gifmaker
