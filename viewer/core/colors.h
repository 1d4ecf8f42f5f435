// Colours in the platform's notation: a 24-bit number with red in the low
// byte and blue in the high byte ($00FFFF is yellow, $FF0000 blue).
#pragma once

#include <QColor>
#include <cstdint>

namespace viewer {

using TColorValue = std::uint32_t;

inline constexpr TColorValue clYellowValue = 0x00FFFF;
inline constexpr TColorValue clBlueValue = 0xFF0000;
inline constexpr TColorValue clGreenValue = 0x008000;
inline constexpr TColorValue clWhiteValue = 0xFFFFFF;

// Bits above the low 24 are ignored.
QColor ColorFromValue(TColorValue value);
TColorValue ColorToValue(const QColor& color);

}  // namespace viewer
