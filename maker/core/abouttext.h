// The about text a book's viewer shows on its About button.
#pragma once

#include <QString>
#include <QStringList>

namespace maker {

inline constexpr const char* SAboutEditorCaption = "Text For About Button.";
inline constexpr const char* SAboutEditorHelp =
    "Enter your  information bellow and clik on Save. This \rwould be displayed when \"About\" button is clicked.";
inline constexpr const char* SAboutBoxCaption = "About Lorvane Maker";

// The lines of an edited text: a last line without a line end counts, a
// final line end adds no empty line, an empty text has none.
QStringList MemoLines(const QString& text);

// "Information Saved As Bellow:", CR, the first 10 characters of the lines
// each followed by CR LF, CR, ".....".
QString AboutSavedMessage(const QStringList& aboutText);

}  // namespace maker
