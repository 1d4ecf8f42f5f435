// The pictures of a page's images, decoded from the bytes of their entries.
#pragma once

#include <QImage>
#include <string_view>

namespace viewer {

// Null when the bytes are no picture the platform reads. The platform's
// allocation limit bounds the size. An SVG is drawn from itself alone: every
// reference in it to another file is cut, so that no picture is ever read
// from the disk; compressed SVG, which cannot be looked into first, is not
// drawn.
QImage DecodePageImage(std::string_view bytes);

// The SVG text with every href that is not "#..." or "data:..." emptied to "#".
QByteArray CutSvgReferences(const QByteArray& svg);

}  // namespace viewer
