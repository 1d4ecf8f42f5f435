/*
 * Turns a decoded image into the bytes of a PNG file. EncodePng first asks Palette for one index
 * per pixel. When the image has at most 256 distinct colours, it packs those indexes at the
 * smallest bit depth that holds them. Otherwise it writes each pixel's RGB or RGBA bytes. Either
 * way a zero filter byte leads every row, Deflate compresses the whole in one pass, and Chunk
 * frames each part of the file with its length and CRC.
 */
#include "pngencode.h"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

namespace gif2png {

namespace {

// Big-endian, the order PNG uses for every length, CRC and header dimension.
void PutU32(std::string& out, std::uint32_t v) {
    const char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
    out.append(b, 4);
}

// Appends the length, the 4-byte type, the data and a CRC-32 over the type and data only, not the
// length. That is why start is taken after the length is written. type is a string literal, and
// its terminating NUL is not written.
void Chunk(std::string& out, const char (&type)[5], std::string_view data) {
    PutU32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.append(type, 4);
    out.append(data);
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(out.data() + start), static_cast<uInt>(out.size() - start));
    PutU32(out, static_cast<std::uint32_t>(crc));
}

// Compresses raw as one zlib stream in a single deflate call (window 15 gives the zlib wrapper PNG
// expects). The output buffer is sized by deflateBound, so Z_FINISH should end at once and any
// result other than Z_STREAM_END is treated as a failure. A failed init is reported as bad_alloc.
std::string Deflate(const std::string& raw) {
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::bad_alloc();
    std::string out(deflateBound(&z, static_cast<uLong>(raw.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    int rc = deflate(&z, Z_FINISH);
    // Trimmed to what was produced, and deflateEnd runs before the result check so the stream is
    // freed on failure too.
    out.resize(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END) throw std::runtime_error("deflate failed");
    return out;
}

// The image's colours in order of first use, and each pixel's index; false
// when there are more than 256.
bool Palette(const TImage& image, std::vector<TPixel>& colours, std::vector<std::uint8_t>& indexes) {
    std::unordered_map<TPixel, std::uint8_t> index;
    indexes.resize(image.Pixels.size());
    TPixel last = 0;
    std::uint8_t lastIndex = 0;
    bool haveLast = false;
    for (std::size_t i = 0; i < image.Pixels.size(); ++i) {
        const TPixel p = image.Pixels[i];
        // A run of equal pixels skips the hash lookup: last and lastIndex carry the previous
        // pixel's index forward.
        if (!haveLast || p != last) {
            auto it = index.find(p);
            if (it == index.end()) {
                // A 257th distinct colour ends the scan with colours and indexes partly filled;
                // EncodePng then takes the truecolour branch, which reads neither.
                if (colours.size() == 256) return false;
                it = index.emplace(p, static_cast<std::uint8_t>(colours.size())).first;
                colours.push_back(p);
            }
            last = p;
            lastIndex = it->second;
            haveLast = true;
        }
        indexes[i] = lastIndex;
    }
    return true;
}

}  // namespace

std::string EncodePng(const TImage& image) {
    // Both branches read pixels row-major as y * w + x, so Pixels must hold Width * Height
    // entries.
    const std::size_t w = static_cast<std::size_t>(image.Width), h = static_cast<std::size_t>(image.Height);
    std::vector<TPixel> colours;
    std::vector<std::uint8_t> indexes;
    const bool paletted = Palette(image, colours, indexes);

    int depth = 8, colourType;
    std::string raw;  // the rows, each after its filter byte (none)
    if (paletted) {
        colourType = 3;
        // Smallest palette depth that can hold every index: for example, 3 colours give depth 2,
        // 16 give 4, and 17 give 8.
        depth = colours.size() <= 2 ? 1 : colours.size() <= 4 ? 2 : colours.size() <= 16 ? 4 : 8;
        // Bits rounded up to whole bytes: w = 5 at depth 2 is 10 bits, so 2 bytes; the extra byte
        // per row below is its filter byte.
        const std::size_t rowBytes = (w * static_cast<std::size_t>(depth) + 7) / 8;
        // Zero-filled, so every filter byte is 0 and the OR packing below starts from clear bytes.
        raw.assign(h * (rowBytes + 1), '\0');
        const int perByte = 8 / depth;
        for (std::size_t y = 0; y < h; ++y) {
            unsigned char* row = reinterpret_cast<unsigned char*>(raw.data()) + y * (rowBytes + 1) + 1;
            const std::uint8_t* in = indexes.data() + y * w;
            if (depth == 8) {
                std::copy(in, in + w, row);
                continue;
            }
            for (std::size_t x = 0; x < w; ++x) {
                // The leftmost pixel takes the high bits: at depth 2, x = 0 shifts by 6 and x = 3
                // by 0, and x = 4 starts the next byte at 6 again.
                const int shift = 8 - depth * (1 + static_cast<int>(x % static_cast<std::size_t>(perByte)));
                row[x / static_cast<std::size_t>(perByte)] |= static_cast<unsigned char>(in[x] << shift);
            }
        }
    } else {
        // Truecolour: type 6 with alpha, 2 without. TPixel keeps alpha in bits 24 to 31 above red,
        // green and blue, and they are written in PNG order R, G, B, then A.
        colourType = image.HasAlpha ? 6 : 2;
        const std::size_t bpp = image.HasAlpha ? 4 : 3;
        raw.reserve(h * (w * bpp + 1));
        for (std::size_t y = 0; y < h; ++y) {
            raw.push_back('\0');
            for (std::size_t x = 0; x < w; ++x) {
                const TPixel p = image.Pixels[y * w + x];
                raw.push_back(static_cast<char>(p >> 16));
                raw.push_back(static_cast<char>(p >> 8));
                raw.push_back(static_cast<char>(p));
                if (bpp == 4) raw.push_back(static_cast<char>(p >> 24));
            }
        }
    }

    // The fixed 8-byte PNG signature that must precede the first chunk.
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    PutU32(header, static_cast<std::uint32_t>(w));
    PutU32(header, static_cast<std::uint32_t>(h));
    header.push_back(static_cast<char>(depth));
    header.push_back(static_cast<char>(colourType));
    header.append(3, '\0');  // deflate, adaptive filters, not interlaced
    Chunk(png, "IHDR", header);
    if (paletted) {
        std::string plte, trns;
        // Palette entries past the end of tRNS count as opaque, so tRNS is cut after the last
        // non-opaque colour and left out entirely when every colour is opaque.
        std::size_t lastTranslucent = 0;
        for (std::size_t i = 0; i < colours.size(); ++i) {
            const TPixel p = colours[i];
            plte.push_back(static_cast<char>(p >> 16));
            plte.push_back(static_cast<char>(p >> 8));
            plte.push_back(static_cast<char>(p));
            trns.push_back(static_cast<char>(p >> 24));
            if ((p >> 24) != 0xff) lastTranslucent = i + 1;
        }
        Chunk(png, "PLTE", plte);
        if (lastTranslucent) Chunk(png, "tRNS", std::string_view(trns).substr(0, lastTranslucent));
    }
    Chunk(png, "IDAT", Deflate(raw));
    // IEND carries no data but still gets its length and CRC.
    Chunk(png, "IEND", {});
    return png;
}

}  // namespace gif2png
