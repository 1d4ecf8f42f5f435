#include "pngencode.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

namespace gif2png {

namespace {

void PutU32(std::string& out, std::uint32_t v) {
    const char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
    out.append(b, 4);
}

void Chunk(std::string& out, const char (&type)[5], std::string_view data) {
    PutU32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.append(type, 4);
    out.append(data);
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(out.data() + start), static_cast<uInt>(out.size() - start));
    PutU32(out, static_cast<std::uint32_t>(crc));
}

// Deflates the rows as they are made, so that no copy of the whole image is
// kept: the converter's cost is mostly the memory it touches.
class TDeflater {
public:
    explicit TDeflater(std::size_t total) {
        // A window larger than the data finds nothing more.
        int bits = 9;
        while (bits < 15 && (std::size_t{1} << bits) < total) ++bits;
        if (deflateInit2(&z_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, bits, std::min(8, bits - 6), Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::bad_alloc();
    }
    ~TDeflater() { deflateEnd(&z_); }
    TDeflater(const TDeflater&) = delete;
    TDeflater& operator=(const TDeflater&) = delete;

    void Add(const unsigned char* data, std::size_t n) { Run(data, n, Z_NO_FLUSH); }
    std::string Finish() {
        Run(nullptr, 0, Z_FINISH);
        out_.resize(z_.total_out);
        return std::move(out_);
    }

private:
    void Run(const unsigned char* data, std::size_t n, int flush) {
        z_.next_in = const_cast<Bytef*>(data);
        z_.avail_in = static_cast<uInt>(n);
        while (true) {
            if (out_.size() - z_.total_out < 4096) out_.resize(std::max<std::size_t>(out_.size() * 2, 16384));
            z_.next_out = reinterpret_cast<Bytef*>(out_.data()) + z_.total_out;
            z_.avail_out = static_cast<uInt>(out_.size() - z_.total_out);
            const int rc = deflate(&z_, flush);
            if (rc == Z_STREAM_END) return;
            if (rc != Z_OK && rc != Z_BUF_ERROR) throw std::runtime_error("deflate failed");
            if (flush == Z_NO_FLUSH && z_.avail_in == 0) return;
        }
    }

    z_stream z_{};
    std::string out_;
};

// The image's colours in order of first use; false when there are more
// than 256.
bool Palette(const TImage& image, std::vector<TPixel>& colours) {
    std::unordered_map<TPixel, int> seen;
    bool haveLast = false;
    TPixel last = 0;
    for (TPixel p : image.Pixels) {
        if (haveLast && p == last) continue;
        if (seen.emplace(p, static_cast<int>(colours.size())).second) {
            if (colours.size() == 256) return false;
            colours.push_back(p);
        }
        last = p;
        haveLast = true;
    }
    return true;
}

}  // namespace

std::string EncodePng(const TImage& image) {
    const std::size_t w = static_cast<std::size_t>(image.Width), h = static_cast<std::size_t>(image.Height);
    std::vector<TPixel> colours;
    const bool paletted = Palette(image, colours);
    const int depth = !paletted ? 8 : colours.size() <= 2 ? 1 : colours.size() <= 4 ? 2 : colours.size() <= 16 ? 4 : 8;
    const int colourType = paletted ? 3 : image.HasAlpha ? 6 : 2;
    const std::size_t channels = paletted ? 1 : image.HasAlpha ? 4 : 3;
    const std::size_t rowBytes = (w * channels * static_cast<std::size_t>(depth) + 7) / 8;

    // Each row after its filter byte (none).
    TDeflater deflater(h * (rowBytes + 1));
    std::vector<unsigned char> row(rowBytes + 1);
    std::unordered_map<TPixel, std::uint8_t> index;
    for (std::size_t i = 0; i < colours.size(); ++i) index.emplace(colours[i], static_cast<std::uint8_t>(i));
    TPixel last = 0;
    std::uint8_t lastIndex = 0;
    bool haveLast = false;
    for (std::size_t y = 0; y < h; ++y) {
        std::fill(row.begin(), row.end(), 0);
        unsigned char* out = row.data() + 1;
        const TPixel* in = image.Pixels.data() + y * w;
        for (std::size_t x = 0; x < w; ++x) {
            const TPixel p = in[x];
            if (!paletted) {
                *out++ = static_cast<unsigned char>(p >> 16);
                *out++ = static_cast<unsigned char>(p >> 8);
                *out++ = static_cast<unsigned char>(p);
                if (channels == 4) *out++ = static_cast<unsigned char>(p >> 24);
                continue;
            }
            if (!haveLast || p != last) {
                last = p;
                lastIndex = index.at(p);
                haveLast = true;
            }
            const std::size_t bit = x * static_cast<std::size_t>(depth);
            out[bit / 8] |= static_cast<unsigned char>(lastIndex << (8 - depth - static_cast<int>(bit % 8)));
        }
        deflater.Add(row.data(), row.size());
    }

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
    Chunk(png, "IDAT", deflater.Finish());
    Chunk(png, "IEND", {});
    return png;
}

}  // namespace gif2png
