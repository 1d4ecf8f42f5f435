// The book's link rules (book/link.h) for the lists the viewer keeps as QString.
#pragma once

#include <QString>

#include "book/link.h"

namespace viewer {

inline bookfile::BookLink BackslashedLink(const QString& text) {
    return bookfile::BookLink::Backslashed(text.toStdString());
}
inline QString LinkText(const bookfile::BookLink& link) { return QString::fromStdString(link.Text()); }

}  // namespace viewer
