/*
 * Decodes a page image's bytes into a QImage in the format the platform reader detects from the
 * bytes themselves. SVG text first passes through CutSvgReferences, which finds each "href", skips
 * blanks and "=", and replaces any quoted value not starting with "#" or "data:" by "#". It copies
 * the untouched runs between cuts.
 */
#include "pageload_image.h"

#include <QBuffer>
#include <QImageReader>

namespace viewer {

namespace {

bool IsXmlBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The "data:" check ignores case, so "DATA:image/png..." is kept.
bool AllowedReference(QByteArrayView value) {
    if (value.startsWith('#')) return true;
    return value.size() >= 5 && QByteArrayView(value.first(5)).compare("data:", Qt::CaseInsensitive) == 0;
}

QImage Read(QByteArray data, const QByteArray& format) {
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    QImage image;
    reader.read(&image);
    return image;
}

}  // namespace

QByteArray CutSvgReferences(const QByteArray& svg) {
    QByteArray out;
    out.reserve(svg.size());
    qsizetype copied = 0;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = svg.indexOf("href", from);
        if (at < 0) break;
        // The search moves past "href" even when no attribute follows. Because only the word is
        // sought, "xlink:href" matches too.
        from = at + 4;
        qsizetype i = from;
        while (i < svg.size() && IsXmlBlank(svg[i])) ++i;
        if (i >= svg.size() || svg[i] != '=') continue;
        ++i;
        while (i < svg.size() && IsXmlBlank(svg[i])) ++i;
        if (i >= svg.size() || (svg[i] != '"' && svg[i] != '\'')) continue;
        const char quote = svg[i];
        const qsizetype start = i + 1;
        qsizetype end = svg.indexOf(quote, start);
        // With no closing quote, the value runs to the end and is cut whole.
        if (end < 0) end = svg.size();
        if (!AllowedReference(QByteArrayView(svg).sliced(start, end - start))) {
            // For href="a.png", the text up to and including the opening quote is copied, then
            // "#". Copying resumes at the closing quote, giving href="#".
            out.append(svg.constData() + copied, start - copied);
            out.append('#');
            copied = end;
        }
        from = end;
    }
    out.append(svg.constData() + copied, svg.size() - copied);
    return out;
}

QImage DecodePageImage(std::string_view bytes) {
    QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QByteArray format;
    {
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        // The probing buffer is scoped so it is gone before data is moved into Read.
        format = QImageReader(&buffer).format();
    }
    if (format == "svgz") return {};
    if (format == "svg") {
        // Text in another encoding could hide a reference from the cut.
        if (data.contains('\0')) return {};
        return Read(CutSvgReferences(data), format);
    }
    return Read(std::move(data), format);
}

}  // namespace viewer
