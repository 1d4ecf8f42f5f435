// Decoding a page's bytes: a byte-order mark; else UTF-16 told by its zero
// bytes; else the charset a meta element names, when the platform decodes
// it; else UTF-8 when the bytes are valid UTF-8; else Windows-1252.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace viewer {

QString DecodePageBytes(std::string_view bytes, bool lookForMeta = true);

// The charset named by a meta element near the top of the page, lower-cased;
// empty when there is none.
std::string MetaCharsetName(std::string_view bytes);

}  // namespace viewer
