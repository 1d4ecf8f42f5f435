/*
 * Points Qt's user-scope settings, in native and INI formats, at the given folder.
 */
#include "qtui/settingsfolder.h"

#include <QSettings>

namespace qtui {

void KeepQtSettingsIn(const QString& folder) {
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, folder);
}

}  // namespace qtui
