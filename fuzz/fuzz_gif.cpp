// libFuzzer target: the converter's GIF decoder and PNG writer. A decode
// gives a whole canvas within the size limit, opaque unless the frame was
// transparent, and the same fed whole or in two pieces; its PNG is written
// without fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzzinput.h"
#include "gifdecode.h"
#include "pngencode.h"

using fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Large screens are slow to fill and find nothing new (the size limit has
    // tests of its own); a screen of no size takes the frame's.
    if (size >= 10) {
        const unsigned w = data[6] | data[7] << 8, h = data[8] | data[9] << 8;
        if (w == 0 || h == 0 || w * h > (1u << 18)) return 0;
    }
    gif2png::TImage whole;
    const gif2png::TDecodeResult result = gif2png::DecodeFirstFrame(data, size, whole);

    gif2png::TImage pieces;
    gif2png::TFirstFrameReader reader(size);
    const std::size_t cut = size ? data[0] % (size + 1) : 0;
    if (reader.Feed(data, cut)) reader.Feed(data + cut, size - cut);
    Check(reader.Finish(pieces) == result, "pieces decode otherwise");
    Check(pieces.Pixels == whole.Pixels && pieces.Width == whole.Width && pieces.Height == whole.Height,
          "pieces give other pixels");

    if (result != gif2png::TDecodeResult::Ok) {
        Check(whole.Pixels.empty(), "a refused GIF left pixels");
        return 0;
    }
    Check(whole.Width > 0 && whole.Height > 0, "an image of no size");
    Check(whole.Pixels.size() == static_cast<std::size_t>(whole.Width) * static_cast<std::size_t>(whole.Height),
          "pixels do not fill the image");
    Check(whole.Pixels.size() * 4 <= gif2png::kMaxImageBytes, "image over the limit");
    if (!whole.HasAlpha)
        for (gif2png::TPixel p : whole.Pixels) Check((p >> 24) == 0xff, "an opaque image with alpha");
    const std::string png = gif2png::EncodePng(whole);
    Check(png.compare(0, 8, "\x89PNG\r\n\x1a\n", 8) == 0, "no PNG signature");
    return 0;
}
