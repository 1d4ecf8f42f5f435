// The windows hand names between Qt's strings and the core's UTF-8 ones.
#pragma once

#include <QString>
#include <string>

namespace qtui {

inline QString Q(const std::string& s) { return QString::fromStdString(s); }
inline std::string S(const QString& s) { return s.toStdString(); }

}  // namespace qtui
