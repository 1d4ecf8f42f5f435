// The converter's decoder and PNG writer against Qt's own GIF reader: for
// every GIF here, the PNG we write reads back (through Qt) as exactly the
// pixels Qt reads from the GIF, and what Qt refuses we refuse.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "gifdecode.h"
#include "gifmaker.h"
#include "pngencode.h"

using namespace gifmaker;

namespace {

// Reads a GIF from memory the way Qt does. setDecideFormatFromContent(true) makes the reader judge
// the bytes themselves and not rely on the "gif" hint. A refused GIF returns a null image.
QImage QtReads(const std::string& gif) {
    QByteArray bytes(gif.data(), static_cast<qsizetype>(gif.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    // Both sides are converted to ARGB32, so pixel() gives 0xAARRGGBB values that can be compared
    // directly, whatever format each reader chose.
    return image.isNull() ? image : image.convertToFormat(QImage::Format_ARGB32);
}

// Our decode, written as a PNG and read back by Qt; null when we refuse.
QImage WeRead(const std::string& gif, gif2png::TDecodeResult* result = nullptr) {
    gif2png::TImage image;
    gif2png::TDecodeResult r =
        gif2png::DecodeFirstFrame(reinterpret_cast<const std::uint8_t*>(gif.data()), gif.size(), image);
    if (result) *result = r;
    // Any refusal becomes a null image, which is how Differs and the table's expectations
    // recognise a refusal.
    if (r != gif2png::TDecodeResult::Ok) return {};
    std::string png = gif2png::EncodePng(image);
    QImage back = QImage::fromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG");
    // If the PNG we wrote does not read back, a non-null 1x1 image is returned. The failure then
    // shows up as a wrong image instead of passing for a refusal.
    return back.isNull() ? QImage(1, 1, QImage::Format_Mono) : back.convertToFormat(QImage::Format_ARGB32);
}

// Empty when both are the same image (or both refused), else what differs.
std::string Differs(const QImage& ours, const QImage& qt) {
    // A refusal on only one side is reported before anything else is checked. When both sides
    // refuse, the next line counts that as agreement.
    if (ours.isNull() != qt.isNull()) return ours.isNull() ? "we refuse what Qt reads" : "we read what Qt refuses";
    if (ours.isNull()) return {};
    // Sizes are compared before pixels, so the loop below never asks either image for a pixel
    // outside its bounds.
    if (ours.size() != qt.size())
        return "size " + std::to_string(ours.width()) + "x" + std::to_string(ours.height()) + " against " +
               std::to_string(qt.width()) + "x" + std::to_string(qt.height());
    // Only the first differing pixel is reported, scanning row by row.
    for (int y = 0; y < qt.height(); ++y)
        for (int x = 0; x < qt.width(); ++x)
            if (ours.pixel(x, y) != qt.pixel(x, y)) {
                // Two coordinates and two 8-digit hex values fit well within 96 bytes, and
                // snprintf would truncate anything longer.
                char text[96];
                std::snprintf(text, sizeof text, "pixel (%d,%d): %08x against %08x", x, y, ours.pixel(x, y), qt.pixel(x, y));
                return text;
            }
    return {};
}

// Qt fills the screen around a first frame that has a palette of its own
// with a colour of that palette, before reading it: memory never written,
// so no oracle there. We take the global palette's.
bool QtFillsFromAnUnreadPalette(const std::string& gif) {
    // Gives the byte at i, or -1 past the end. A cut file therefore reads as -1 and is never
    // indexed out of range.
    const auto at = [&](std::size_t i) { return i < gif.size() ? static_cast<int>(static_cast<unsigned char>(gif[i])) : -1; };
    // Reads a little-endian 16-bit value, with missing bytes counted as 0.
    const auto u16 = [&](std::size_t i) { return std::max(0, at(i)) | std::max(0, at(i + 1)) << 8; };
    // 13 is the 6-byte signature plus the 7-byte logical screen descriptor.
    std::size_t p = 13;
    // Byte 10 holds the packed screen field. Bit 0x80 means a global palette follows, with 2 << n
    // entries of 3 bytes each; for n = 7 that is 256 entries, or 768 bytes.
    if (at(10) > 0 && (at(10) & 0x80)) p += 3u * (2u << (at(10) & 7));
    // Skips each extension: '!', its label, then sub-blocks each led by a length byte. The walk
    // stops at a zero length, or at -1 when the file is cut.
    while (at(p) == '!') {
        // Steps over the '!' and the label byte.
        p += 2;
        while (at(p) > 0) p += 1 + static_cast<std::size_t>(at(p));
        // Steps over the zero byte that ends the extension.
        ++p;
    }
    // Requires an image descriptor with all 10 of its bytes present, up to the packed byte at p +
    // 9.
    if (at(p) != ',' || at(p + 9) < 0) return false;
    const int l = u16(p + 1), t = u16(p + 3), w = u16(p + 5), h = u16(p + 7);
    // A screen width or height of 0 falls back to the frame's own extent, as in the table's
    // "screen of no size" case.
    const int sw = u16(6) ? u16(6) : l + w, sh = u16(8) ? u16(8) : t + h;
    // True only when the frame has its own palette and leaves part of the screen uncovered. A
    // 30x12 frame at 0,0 on a 30x12 screen gives false; the same frame placed at 3,2 gives true.
    return (at(p + 9) & 0x80) && (l || t || w < sw || h < sh);
}

// Deterministic for a given seed. Every value lies in [0, colours), so colours must be positive
// because it is used as a modulus.
std::vector<std::uint8_t> Pattern(int w, int h, int colours, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            // Runs and noise, so that both short and long codes occur.
            px[static_cast<std::size_t>(y * w + x)] =
                static_cast<std::uint8_t>((x / 3 + y) % 5 == 0 ? rng() % colours : (x * 7 + y * 3) / 5 % colours);
    return px;
}

// 0x2f1b37 is odd, so multiplying by it is one-to-one modulo 2^24. Up to 2^24 indexes therefore
// give distinct 24-bit colours, and a salt shifts them all to a different set. No alpha is set.
Palette Colours(int n, std::uint32_t salt = 0) {
    Palette p;
    for (int i = 0; i < n; ++i) p.push_back((static_cast<std::uint32_t>(i) * 0x2f1b37u + salt) & 0xffffff);
    return p;
}

// Builds a single frame covering the whole screen at 0,0, using the header's own global palette,
// followed by the ';' trailer.
std::string Plain(int w, int h, int colours, bool interlaced = false, unsigned seed = 1) {
    Palette pal = Colours(colours);
    return Header(w, h, pal) + Image({0, 0, w, h, Pattern(w, h, colours, seed), {}, interlaced}, colours) + ";";
}

// What a frame should show: opaque palette colours, the screen outside it
// in fill (0: the GIF's own result is left to the oracle).
std::vector<std::uint32_t> Shows(int sw, int sh, const Frame& f, const Palette& pal, std::uint32_t fill,
                                 int transparent = -1) {
    // Every pixel starts as fill. Only the pixels covered by the frame are overwritten below.
    std::vector<std::uint32_t> out(static_cast<std::size_t>(sw * sh), fill);
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            // Clips the parts of the frame that lie past the right or bottom edge of the screen.
            if (f.left + x >= sw || f.top + y >= sh) continue;
            std::uint8_t i = f.indexes[static_cast<std::size_t>(y * f.width + x)];
            std::uint32_t c = pal[i];
            // The transparent index keeps its RGB with alpha 0. The default of -1 never equals a
            // uint8_t, so every pixel is then opaque. Each index must be inside pal.
            out[static_cast<std::size_t>((f.top + y) * sw + f.left + x)] = i == transparent ? c : 0xff000000u | c;
        }
    return out;
}

// Clamps n, so asking for more than the whole string returns all of it.
std::string Cut(const std::string& s, std::size_t n) { return s.substr(0, std::min(n, s.size())); }

struct Case {
    // By default decodes is -1 and want is empty, so only the comparison with Qt applies.
    Case(std::string w, std::string g, int d = -1, std::vector<std::uint32_t> px = {})
        : what(std::move(w)), gif(std::move(g)), decodes(d), want(std::move(px)) {}
    std::string what;
    std::string gif;
    int decodes;                      // 1: Qt and we read it, 0: both refuse, -1: whichever Qt does
    std::vector<std::uint32_t> want;  // the pixels, ARGB, when known
};

std::vector<Case> Table() {
    std::vector<Case> cases;
    const Palette pal16 = Colours(16), pal256 = Colours(256), pal4 = Colours(4);

    // Index 1 of the two-colour palette gives 0xabcdef, made opaque.
    cases.push_back({"1x1", Header(1, 1, {0x123456, 0xabcdef}) + Image({0, 0, 1, 1, {1}}, 2) + ";", 1,
                     {0xffabcdef}});
    {
        Frame f{0, 0, 37, 23, Pattern(37, 23, 16, 2)};
        cases.push_back({"16 colours", Header(37, 23, pal16) + Image(f, 16) + ";", 1, Shows(37, 23, f, pal16, 0)});
    }
    {
        // Random pixels of 256 colours fill the code table, so the encoder
        // starts it again; more than 4096 bytes.
        std::mt19937 rng(7);
        Frame f{0, 0, 128, 64, {}};
        for (int i = 0; i < 128 * 64; ++i) f.indexes.push_back(static_cast<std::uint8_t>(rng()));
        std::string gif = Header(128, 64, pal256) + Image(f, 256) + ";";
        cases.push_back({"256 colours", gif, 1, Shows(128, 64, f, pal256, 0)});
        // A cut only a few bytes into the pixel data still decodes.
        cases.push_back({"256 colours, cut in its first 4096 bytes", Cut(gif, 3000), 1});
        cases.push_back({"256 colours, cut after 4096 bytes", Cut(gif, gif.size() - 700), 1});
        // 13 + 768 + 11 is the header and screen, the 256-entry palette, and the 10-byte image
        // descriptor plus its code-size byte. The cut therefore falls just before the first
        // sub-block.
        cases.push_back({"256 colours, cut at the first data byte", Cut(gif, 13 + 768 + 11), 0});
    }
    // Heights 1 to 10 reach each interlace pass start (rows 0, 4, 2, 1), and 17 and 33 repeat
    // them.
    for (int h : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 17, 33}) {
        Frame f{0, 0, 5, h, Pattern(5, h, 4, static_cast<unsigned>(h))};
        f.interlaced = true;
        // Three or four rows: Qt puts the last row's data in the third row.
        cases.push_back({"interlaced, " + std::to_string(h) + " rows", Header(5, h, pal4) + Image(f, 4) + ";", 1,
                         h == 3 || h == 4 ? std::vector<std::uint32_t>{} : Shows(5, h, f, pal4, 0)});
    }
    {
        // Cut short, each row it has stands in for the rows below it that
        // are missing, unless the frame has a transparent colour.
        std::string whole = Plain(40, 40, 16, true, 3);
        // Left to Qt: both the decode result and the pixels are only compared with Qt's.
        cases.push_back({"interlaced, cut short", Cut(whole, whole.size() / 3), 1});
        std::string clear = Header(40, 40, pal16) + Control(5) +
                            Image({0, 0, 40, 40, Pattern(40, 40, 16, 3), {}, true}, 16) + ";";
        cases.push_back({"interlaced with a transparent colour, cut short", Cut(clear, clear.size() / 3), 1});
    }
    {
        Frame f{0, 0, 20, 10, Pattern(20, 10, 4, 4)};
        cases.push_back({"transparent", Header(20, 10, pal4) + Control(2) + Image(f, 4) + ";", 1,
                         Shows(20, 10, f, pal4, 0, 2)});
        // 200 lies outside the 4-entry palette, so the expected pixels are all opaque, as if no
        // index were transparent.
        cases.push_back({"transparent index out of the palette",
                         Header(20, 10, pal4) + Control(200) + Image(f, 4) + ";", 1, Shows(20, 10, f, pal4, 0)});
        // A 0xF9 extension whose sub-block is 2 bytes long instead of 4. Only the agreement with
        // Qt is checked.
        cases.push_back({"short control block", Header(20, 10, pal4) + std::string("!\xf9\x02\x01\x00\x00", 6) +
                                                    Image(f, 4) + ";"});
        cases.push_back({"empty control block", Header(20, 10, pal4) + std::string("!\xf9\x00\x00", 4) +
                                                    Image(f, 4) + ";"});
    }
    {
        Palette local = Colours(16, 0x406080);
        Frame f{0, 0, 30, 12, Pattern(30, 12, 16, 5), local};
        // The frame's local palette is used, not the 4-entry global one.
        cases.push_back({"local palette", Header(30, 12, pal4) + Image(f, 4) + ";", 1, Shows(30, 12, f, local, 0)});
        cases.push_back({"local palette, no global one", Header(30, 12, {}) + Image(f, 4) + ";", 1,
                         Shows(30, 12, f, local, 0)});
        Frame part(3, 2, 20, 8, Pattern(20, 8, 16, 5), local);
        // Outside the frame, the screen shows global colour 2 made opaque, the index passed as
        // Header's fourth argument.
        cases.push_back({"local palette, smaller frame", Header(30, 12, pal4, 2) + Image(part, 4) + ";", 1,
                         Shows(30, 12, part, local, 0xff000000u | pal4[2])});
        // With transparent index 1, the uncovered screen becomes global colour 1 with alpha 0, not
        // the background colour.
        cases.push_back({"local palette, smaller frame, transparent",
                         Header(30, 12, pal4, 2) + Control(1) + Image(part, 4) + ";", 1,
                         Shows(30, 12, part, local, pal4[1], 1)});
        Frame bare{0, 0, 30, 12, Pattern(30, 12, 4, 5)};
        bare.minSize = 2;
        // With no palette anywhere, the result is left entirely to the comparison with Qt.
        cases.push_back({"no palette at all", Header(30, 12, {}) + Image(bare, 4) + ";", 1});
    }
    {
        Frame first{0, 0, 16, 16, Pattern(16, 16, 16, 6)};
        Frame second{4, 4, 8, 8, std::vector<std::uint8_t>(64, 3)};
        // A looping application block followed by two frames. Only the first frame's pixels are
        // expected.
        std::string anim = Header(16, 16, pal16) +
                           std::string("!\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19) + Control(-1, 1) +
                           Image(first, 16) + Control(-1, 2) + Image(second, 16) + ";";
        cases.push_back({"animated: the first frame", anim, 1, Shows(16, 16, first, pal16, 0)});
    }
    {
        Frame f{7, 5, 10, 6, Pattern(10, 6, 16, 8)};
        // Background index 9 fills the screen around the 10x6 frame at 7,5.
        cases.push_back({"smaller frame, offset, background colour", Header(30, 20, pal16, 9) + Image(f, 16) + ";", 1,
                         Shows(30, 20, f, pal16, 0xff000000u | pal16[9])});
        // Transparent index 4 turns the uncovered screen into pal16[4] with alpha 0.
        cases.push_back({"smaller frame, offset, transparent", Header(30, 20, pal16, 9) + Control(4) + Image(f, 16) + ";",
                         1, Shows(30, 20, f, pal16, pal16[4], 4)});
        cases.push_back({"smaller frame, no palette", Header(30, 20, {}) + Image({7, 5, 10, 6, Pattern(10, 6, 4, 8), {}, false, 2}, 4) + ";", 1});
        // On a 12x8 screen the frame at 7,5 shows only columns 7 to 11 and rows 5 to 7, which is
        // 15 pixels. The remaining 81 are colour 0, made opaque.
        cases.push_back({"frame reaching past the screen", Header(12, 8, pal16) + Image(f, 16) + ";", 1,
                         Shows(12, 8, f, pal16, 0xff000000u | pal16[0])});
        cases.push_back({"interlaced frame reaching past the screen",
                         Header(12, 8, pal16) + Image({7, 5, 10, 6, Pattern(10, 6, 16, 8), {}, true}, 16) + ";"});
        // The frame starts at 7,5, wholly outside the 6x4 screen, so all 24 pixels are opaque
        // colour 0.
        cases.push_back({"frame outside the screen", Header(6, 4, pal16) + Image(f, 16) + ";", 1,
                         std::vector<std::uint32_t>(24, 0xff000000u | pal16[0])});
        // The 0x0 screen takes the frame's extent, here 17x11.
        cases.push_back({"screen of no size: the frame's", Header(0, 0, pal16) + Image(f, 16) + ";", 1});
        // With both the screen and the frame of size 0, both readers refuse.
        cases.push_back({"nothing to show", Header(0, 0, pal16) + Image({0, 0, 0, 0, {}}, 16) + ";", 0});
    }
    {
        // Codes no encoder writes. 2-bit pixels: 4 clear, 5 end, 6 the first
        // free code.
        std::string head = Header(8, 1, pal4) + std::string(",\0\0\0\0\x08\0\x01\0\0\x02", 11);
        // Pairs are given as (code, bit width). head's descriptor is one 8x1 row with minimum code
        // size 2, so codes start 3 bits wide.
        auto codes = [&](std::vector<std::pair<int, int>> c) { return head + Blocks(Pack(c)) + ";"; };
        // Code 7 arrives while 6 is still the next free code.
        cases.push_back({"a code beyond the next free one", codes({{4, 3}, {1, 3}, {7, 3}, {2, 3}, {5, 3}}), 1});
        cases.push_back({"a first code that is not a colour", codes({{4, 3}, {6, 3}, {1, 3}, {5, 3}})});
        cases.push_back({"a code before any colour", codes({{4, 3}, {1, 3}, {6, 3}, {7, 3}, {9, 4}, {5, 4}})});
        cases.push_back({"no end code", codes({{4, 3}, {1, 3}, {2, 3}, {3, 3}})});
        cases.push_back({"only clear codes", codes({{4, 3}, {4, 3}, {4, 3}, {5, 3}})});
        // These codes produce more than the 8 pixels of the 8x1 frame.
        cases.push_back({"more pixels than the frame", codes({{4, 3}, {1, 3}, {6, 3}, {7, 3}, {8, 4}, {9, 4}, {10, 4}, {11, 4}, {5, 4}}), 1});
        // The descriptor without its code-size byte; each case below appends its own.
        std::string big = Header(8, 1, pal4) + std::string(",\0\0\0\0\x08\0\x01\0\0", 10);
        // With code size 12, clear is 4096 and end is 4097, sent in 13-bit codes.
        cases.push_back({"code size 12", big + std::string("\x0c", 1) + Blocks(Pack({{4096, 13}, {1, 13}, {2, 13}, {4097, 13}})) + ";"});
        cases.push_back({"code size 13", big + std::string("\x0d", 1) + Blocks(Pack({{1, 14}, {2, 14}})) + ";", 0});
        cases.push_back({"code size 0", big + std::string("\x00", 1) + Blocks(Pack({{1, 1}, {0, 2}, {0, 2}, {2, 2}})) + ";"});
    }
    {
        std::string ok = Plain(10, 10, 4);
        cases.push_back({"GIF87a", "GIF87a" + ok.substr(6), 1});
        // A signature whose version is neither 87a nor 89a is refused.
        cases.push_back({"not a GIF", "GIF90a" + ok.substr(6), 0});
        cases.push_back({"empty", "", 0});
        cases.push_back({"signature only", "GIF89a", 0});
        cases.push_back({"cut in the palette", Cut(ok, 16), 0});
        cases.push_back({"trailer before any frame", Header(10, 10, pal4) + ";", 0});
        // ok.substr(13 + 12) starts at the image descriptor, after the header, screen and 4-entry
        // palette. The stray 'x' sits where a block introducer must be.
        cases.push_back({"a stray byte before the frame", Header(10, 10, pal4) + "x" + ok.substr(13 + 12), 0});
        // The trailer is replaced by 'x' after the frame is complete, and the frame still reads.
        cases.push_back({"a stray byte after the frame", ok.substr(0, ok.size() - 1) + "x", 1});
        // A comment extension (0xFE), a plain text extension (0x01) and an application extension
        // (0xFF), all placed before the frame.
        cases.push_back({"extensions of every kind", Header(10, 10, pal4) + std::string("!\xfe\x03" "abc\x00", 7) +
                                                        std::string("!\x01\x0c" "0123456789ab\x00", 16) +
                                                        std::string("!\xff\x0b" "XMP DataXMP\x02" "ab\x00", 18) +
                                                        ok.substr(13 + 12), 1});
        cases.push_back({"an application block of no size", Header(10, 10, pal4) + std::string("!\xff\x00\x01z\x00", 6) +
                                                               ok.substr(13 + 12), 1});
    }
    {
        // The reader's own limit: 128 MiB of pixels.
        Frame dot{0, 0, 1, 1, {1}};
        // 8192 x 4096 pixels at 4 bytes each is exactly 128 MiB, so one more row, 4097, exceeds
        // the limit.
        cases.push_back({"too large", Header(8192, 4097, pal4) + Image(dot, 4) + ";", 0});
        // The 0x0 screen takes the frame's 65535x65535 size, far over the limit.
        cases.push_back({"too large, from the frame", Header(0, 0, pal4) + Image({0, 0, 65535, 65535, {}}, 4) + ";", 0});
        // 2000 x 1500 is 3 million pixels, within the limit, even though the frame is a single
        // pixel.
        cases.push_back({"large and nearly empty", Header(2000, 1500, pal4) + Image(dot, 4) + ";", 1});
    }
    return cases;
}

}  // namespace

TEST(GifDecode, EachGifOfTheTableReadsAsQtReadsIt) {
    for (const Case& c : Table()) {
        QImage qt = QtReads(c.gif);
        QImage ours = WeRead(c.gif);
        // Where Qt fills from memory it never wrote, its pixels are not compared.
        if (!QtFillsFromAnUnreadPalette(c.gif)) {
            EXPECT_EQ(Differs(ours, qt), "") << c.what;
        }
        // decodes is checked against Qt's outcome. Our own outcome is tied to Qt's through Differs
        // above.
        if (c.decodes >= 0) {
            EXPECT_EQ(!qt.isNull(), c.decodes == 1) << c.what;
        }
        if (!c.want.empty() && !ours.isNull()) {
            // ASSERT ends the whole test at the first bad case, so the pixel loop never runs on a
            // size mismatch.
            ASSERT_EQ(static_cast<std::size_t>(ours.width() * ours.height()), c.want.size()) << c.what;
            for (int y = 0; y < ours.height(); ++y)
                for (int x = 0; x < ours.width(); ++x)
                    ASSERT_EQ(ours.pixel(x, y), c.want[static_cast<std::size_t>(y * ours.width() + x)])
                        << c.what << " at " << x << "," << y;
        }
    }
}

TEST(GifDecode, RefusalsSayWhy) {
    struct Want {
        std::string gif;
        gif2png::TDecodeResult result;
    };
    Palette pal = Colours(4);
    // A cut signature and a PNG signature both count as NotGif. The oversized screen is refused as
    // TooLarge even with no trailer. A trailer with no frame is Broken.
    for (const Want& w : {Want{"", gif2png::TDecodeResult::NotGif}, Want{"GIF89", gif2png::TDecodeResult::NotGif},
                          Want{"\x89PNG\r\n\x1a\n", gif2png::TDecodeResult::NotGif},
                          Want{Header(8192, 4097, pal) + Image({0, 0, 1, 1, {1}}, 4), gif2png::TDecodeResult::TooLarge},
                          Want{Header(8, 8, pal) + ";", gif2png::TDecodeResult::Broken}}) {
        gif2png::TDecodeResult r = gif2png::TDecodeResult::Ok;
        EXPECT_TRUE(WeRead(w.gif, &r).isNull());
        // The GIF's size is printed on failure to tell the cases apart.
        EXPECT_EQ(r, w.result) << w.gif.size();
    }
}

// Damage of every kind to a few GIFs: bytes changed, cut, a block grown or
// shrunk. Whatever Qt makes of each, we make the same.
TEST(GifDecode, DamagedGifsReadAsQtReadsThem) {
    // Seeds of small screens; the screen's size is left alone, so that no
    // case needs a large canvas.
    std::vector<std::string> seeds;
    for (const Case& c : Table()) {
        const auto at = [&](std::size_t i) { return static_cast<unsigned char>(c.gif[i]); };
        // The screen width and height are read little-endian from bytes 6 to 9.
        const int pixels = (at(6) | at(7) << 8) * (at(8) | at(9) << 8);
        // Keeps only small GIFs that read, whose screen holds at most 16384 pixels, and whose Qt
        // pixels are all comparable.
        if (c.decodes == 1 && pixels > 0 && pixels <= 128 * 128 && !QtFillsFromAnUnreadPalette(c.gif))
            seeds.push_back(c.gif);
    }
    // Fewer than 21 seeds would make the damage rounds too uniform to mean much.
    ASSERT_GT(seeds.size(), 20u);
    std::mt19937 rng(31);
    int compared = 0;
    std::vector<std::string> failures;
    for (int round = 0; round < 4000; ++round) {
        std::string gif = seeds[rng() % seeds.size()];
        const int changes = 1 + static_cast<int>(rng() % 3);
        for (int i = 0; i < changes && gif.size() > 10; ++i) {
            // Offsets of 10 or more leave the signature and the screen size untouched, so every
            // damaged GIF keeps a small canvas.
            const std::size_t at = 10 + rng() % (gif.size() - 10);
            switch (rng() % 4) {
            case 0:
                gif[at] = static_cast<char>(rng());
                break;
            case 1:
                gif[at] = static_cast<char>(gif[at] ^ (1 << (rng() % 8)));
                break;
            case 2:
                // Cuts the GIF at that offset. A later change in the same round then picks from
                // the shorter string.
                gif.resize(at);
                break;
            case 3:
                gif.insert(at, 1, static_cast<char>(rng()));
                break;
            }
        }
        // Rounds where Qt reads unwritten memory are skipped, and they are not counted.
        if (QtFillsFromAnUnreadPalette(gif)) continue;
        std::string d = Differs(WeRead(gif), QtReads(gif));
        ++compared;
        // Only the first five failures are kept, so the report stays short.
        if (!d.empty() && failures.size() < 5) failures.push_back("round " + std::to_string(round) + ": " + d);
    }
    // At least 3800 of the 4000 rounds must be compared, so the skip above cannot empty the test.
    EXPECT_GT(compared, 3800);
    EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
}

// The PNG writer on its own: every kind it writes reads back the same.
TEST(PngEncode, PaletteAndTrueColourReadBackExactly) {
    struct Kind {
        const char* what;
        int colours;
        bool alpha;
    };
    // The colour counts fall on both sides of 256, each with and without alpha.
    for (const Kind& k : {Kind{"two colours", 2, false}, Kind{"four", 4, true}, Kind{"sixteen", 16, false},
                          Kind{"256", 256, true}, Kind{"more than 256, opaque", 1000, false},
                          Kind{"more than 256, translucent", 1000, true}}) {
        gif2png::TImage image;
        image.Width = 33;
        image.Height = 31;
        image.HasAlpha = k.alpha;
        std::mt19937 rng(5);
        for (int i = 0; i < 33 * 31; ++i) {
            // A random index times 0x9e3779b1, masked to 24 bits, with at most k.colours distinct
            // values.
            std::uint32_t c = (static_cast<std::uint32_t>(rng() % static_cast<unsigned>(k.colours)) * 0x9e3779b1u) & 0xffffff;
            // Alpha comes from c % 3 and is 0, 0x80 or 0xff. The exact comparison below also
            // covers the RGB of fully transparent pixels.
            std::uint32_t a = k.alpha ? (c % 3 == 0 ? 0u : c % 3 == 1 ? 0x80u : 0xffu) : 0xffu;
            image.Pixels.push_back(a << 24 | c);
        }
        std::string png = gif2png::EncodePng(image);
        QImage back = QImage::fromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG");
        ASSERT_FALSE(back.isNull()) << k.what;
        back = back.convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(back.size(), QSize(33, 31)) << k.what;
        // Index i maps to x = i % 33 and y = i / 33, the same row-major order in which Pixels was
        // filled.
        for (int i = 0; i < 33 * 31; ++i)
            ASSERT_EQ(back.pixel(i % 33, i / 33), image.Pixels[static_cast<std::size_t>(i)]) << k.what << " pixel " << i;
    }
}
