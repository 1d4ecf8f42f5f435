// The tree's three 16 x 16 icons: built-in pictures, fitting other pictures
// into 16 x 16, and the pixels the book's image-list entry carries.
#pragma once

#include <QImage>
#include <QString>
#include <vector>

#include "platform/component.h"

namespace maker {

// A 16 x 16 ARGB32 image: a picture of that size as it is, another size
// scaled to fit keeping its aspect ratio and centred on a transparent
// ground, no picture fully transparent.
QImage FitIcon(const QImage& picture);

QImage BuiltInFolderPicture();
QImage BuiltInPagePicture();
// The Reload button's glyph, which is also the tree's marker image.
QImage BuiltInReloadGlyph();

// The picture in file; raises plat::Exception naming the file and the
// reader's reason when it cannot be read.
QImage LoadPicture(const QString& file);

plat::TImage16 ToImage16(const QImage& icon);
QImage FromImage16(const plat::TImage16& image);

}  // namespace maker
