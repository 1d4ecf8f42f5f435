// Qt's own parts keep settings of their own (a file dialog its history and
// last folder, the colour dialog its custom colours) in the user's
// configuration folder; the programs keep none between runs.
#pragma once

#include <QString>

namespace qtui {

// From now on those settings are written into folder, the program's own
// temporary folder, which goes when the program ends.
void KeepQtSettingsIn(const QString& folder);

}  // namespace qtui
