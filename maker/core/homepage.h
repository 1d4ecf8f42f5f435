// The homepage choice: the picker's texts and the note shown after the
// start page generator.
#pragma once

#include <QString>
#include <QStringList>

namespace maker {

inline constexpr const char* SHomepageCaption = "Homepage";
inline constexpr const char* SSelectHomepage = "Select Homepage";
inline constexpr const char* SNothingSelected = "Nothing is selected. Try again.";

// The four lines, joined by CR LF, that tell how to use a saved start page;
// sourceFolder is shown with a trailing "/".
QString StartPageUseMessage(const QString& sourceFolder);

}  // namespace maker
