// Captions of windows and tabs as they are shown: a book's title keeps its
// line ends as read, but a title bar or a tab draws them as boxed glyphs.
#pragma once

#include <QString>

namespace viewer {

// text without control characters or line separators: a run of them between
// two other characters becomes one blank, a run at either end goes.
QString ShownCaption(const QString& text);

// text for a control that takes "&" as the mark of a mnemonic (a tab, a
// button): shown literally.
QString LiteralMnemonicText(const QString& text);

}  // namespace viewer
