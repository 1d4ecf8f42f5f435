/*
 * Makes the tree's 16 x 16 ARGB32 icons: it draws three built-in pictures, fits loaded pictures
 * into the square, and copies pixels between QImage and plat::TImage16. Every image starts from
 * Blank, a transparent square, so any pixel that is not drawn stays transparent.
 */
#include "maker/core/icons.h"

#include <QImageReader>
#include <QPainter>

#include "platform/exceptions.h"
#include "platform/format.h"

namespace maker {

namespace {

QImage Blank() {
    QImage image(plat::kImageSize, plat::kImageSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

}  // namespace

QImage FitIcon(const QImage& picture) {
    if (picture.isNull()) return Blank();
    // A picture that already has the right size is only converted to ARGB32, never rescaled.
    if (picture.width() == plat::kImageSize && picture.height() == plat::kImageSize)
        return picture.convertToFormat(QImage::Format_ARGB32);
    // KeepAspectRatio scales the longer side to the square's size, so a 32 x 16 picture becomes 16
    // x 8.
    QImage scaled = picture.convertToFormat(QImage::Format_ARGB32)
                        .scaled(plat::kImageSize, plat::kImageSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage out = Blank();
    QPainter p(&out);
    // Centres the scaled picture: 16 x 8 is drawn at (0, 4). Integer division puts an odd leftover
    // pixel on the bottom or right.
    p.drawImage((plat::kImageSize - scaled.width()) / 2, (plat::kImageSize - scaled.height()) / 2, scaled);
    p.end();
    return out;
}

QImage BuiltInFolderPicture() {
    QImage image = Blank();
    QPainter p(&image);
    p.setPen(QColor(0x80, 0x60, 0x00));
    p.setBrush(QColor(0xF0, 0xC8, 0x40));
    // The small rectangle is the folder's tab and the larger one below it is the body.
    p.drawRect(1, 2, 5, 2);
    p.drawRect(1, 4, 13, 9);
    p.end();
    return image;
}

QImage BuiltInPagePicture() {
    QImage image = Blank();
    QPainter p(&image);
    p.setPen(QColor(0x40, 0x40, 0x40));
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygon({QPoint(3, 1), QPoint(10, 1), QPoint(13, 4), QPoint(13, 14), QPoint(3, 14)}));
    p.setPen(QColor(0x30, 0x60, 0xC0));
    for (int y = 5; y <= 12; y += 2) p.drawLine(5, y, 11, y);
    p.end();
    return image;
}

QImage BuiltInReloadGlyph() {
    QImage image = Blank();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x10, 0x90, 0x30), 2));
    // Qt angles are in sixteenths of a degree, so the arc starts at 60° and runs 280°, leaving a
    // gap where the arrowhead is drawn next.
    p.drawArc(QRect(3, 3, 10, 10), 60 * 16, 280 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x10, 0x90, 0x30));
    p.drawPolygon(QPolygon({QPoint(9, 0), QPoint(14, 3), QPoint(9, 6)}));
    p.end();
    return image;
}

QImage LoadPicture(const QString& file) {
    QImageReader reader(file);
    // The reader's errorString is read only after a failed read, when it describes that failure.
    QImage loaded = reader.read();
    if (loaded.isNull())
        throw plat::Exception(plat::Format("Cannot load the picture \"%s\": %s",
                                           {file.toStdString(), reader.errorString().toStdString()}));
    return loaded;
}

plat::TImage16 ToImage16(const QImage& icon) {
    // FitIcon guarantees the size and the ARGB32 format, so each scan line holds exactly the QRgb
    // values read here.
    QImage fitted = FitIcon(icon);
    plat::TImage16 out;
    for (int y = 0; y < plat::kImageSize; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(fitted.constScanLine(y));
        for (int x = 0; x < plat::kImageSize; ++x) out.At(x, y) = line[x];
    }
    return out;
}

QImage FromImage16(const plat::TImage16& image) {
    // Blank is ARGB32, which makes the QRgb cast of each scan line valid.
    QImage out = Blank();
    for (int y = 0; y < plat::kImageSize; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < plat::kImageSize; ++x) line[x] = image.At(x, y);
    }
    return out;
}

}  // namespace maker
