// A PNG of an image in memory: a palette (with its transparency) when the
// image has at most 256 colours, as GIF frames nearly always do, else
// 8-bit RGB or RGBA.
#pragma once

#include <string>

#include "gifdecode.h"

namespace gif2png {

std::string EncodePng(const TImage& image);

}  // namespace gif2png
