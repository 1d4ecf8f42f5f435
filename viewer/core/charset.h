// Decoding a page's bytes: byte-order mark, else the meta charset, else UTF-8
// when the bytes are valid UTF-8, else Windows-1252.
#pragma once

#include <QString>
#include <string_view>

namespace viewer {

QString DecodePageBytes(std::string_view bytes, bool lookForMeta = true);

}  // namespace viewer
