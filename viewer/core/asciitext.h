// Case folding of link and page text: only the ASCII letters fold.
#pragma once

#include <QString>

namespace viewer {

inline QString AsciiUpper(const QString& s) {
    QString out = s;
    for (QChar& c : out)
        if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - (u'a' - u'A'));
    return out;
}

}  // namespace viewer
