// The first frame of a GIF, placed on its logical screen, decoded the way
// the Qt reader the converter used to run on gives it: the same pixels for
// the same file, the same files refused. The input is untrusted: every
// count is checked, nothing is read past its end, and the work is bounded
// by its size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "canvas.h"

namespace gif2png {

// 0xAARRGGBB, not premultiplied; row by row, Width * Height of them.
using TPixel = std::uint32_t;

struct TImage {
    int Width = 0;
    int Height = 0;
    // False: every pixel is opaque. True: a transparent index was in force
    // when the frame began, and pixels may carry any alpha.
    bool HasAlpha = false;
    std::vector<TPixel, TCanvasAllocator<TPixel>> Pixels;
};

enum class TDecodeResult {
    Ok,
    NotGif,    // no GIF signature
    TooLarge,  // the screen needs more than kMaxImageBytes
    Broken,    // nothing of a frame could be read
};

// The largest canvas, at four bytes a pixel (the reader's own limit).
constexpr std::uint64_t kMaxImageBytes = 128ull << 20;

class TDecoder;

// The decoder fed piece by piece, for a file read as it goes: it takes no
// more once the first frame is whole. size is the whole input's, which
// decides what a fault near its end keeps.
class TFirstFrameReader {
public:
    explicit TFirstFrameReader(std::uint64_t size);
    ~TFirstFrameReader();
    TFirstFrameReader(const TFirstFrameReader&) = delete;
    TFirstFrameReader& operator=(const TFirstFrameReader&) = delete;

    // The next bytes; false when no more are wanted.
    bool Feed(const std::uint8_t* data, std::size_t n);
    // What the bytes fed gave, as DecodeFirstFrame.
    TDecodeResult Finish(TImage& image);

private:
    std::unique_ptr<TDecoder> decoder_;
};

// Reads the data's first frame into image (left empty unless Ok). A frame
// that breaks off or goes wrong partway still gives what was drawn before,
// as the Qt reader does when it meets the fault in the last 4096 bytes it
// reads.
TDecodeResult DecodeFirstFrame(const std::uint8_t* data, std::size_t size, TImage& image);

}  // namespace gif2png
