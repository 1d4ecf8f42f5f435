/*
 * Prepares titles for title bars and tabs by folding runs of control and separator characters into
 * one blank and by doubling each ampersand.
 */
#include "viewer/core/caption.h"

namespace viewer {

namespace {

bool IsBreak(QChar c) {
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph: return true;
    default: return false;
    }
}

}  // namespace

QString ShownCaption(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    bool pendingBlank = false;
    for (QChar c : text) {
        if (IsBreak(c)) {
            // A break before anything is shown, such as a leading CR LF, adds no blank.
            pendingBlank = !shown.isEmpty();
            continue;
        }
        if (pendingBlank) shown += QLatin1Char(' ');
        pendingBlank = false;
        shown += c;
    }
    return shown;
}

QString LiteralMnemonicText(const QString& text) {
    QString literal = text;
    literal.replace(QLatin1Char('&'), QLatin1String("&&"));
    return literal;
}

}  // namespace viewer
