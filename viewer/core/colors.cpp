/*
 * Converts between QColor and the 24-bit value with red in the low byte; ColorToValue drops alpha,
 * and ColorFromValue gives an opaque colour.
 */
#include "viewer/core/colors.h"

namespace viewer {

QColor ColorFromValue(TColorValue value) {
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

TColorValue ColorToValue(const QColor& color) {
    QColor rgb = color.toRgb();
    return static_cast<TColorValue>(rgb.red()) | (static_cast<TColorValue>(rgb.green()) << 8) |
           (static_cast<TColorValue>(rgb.blue()) << 16);
}

}  // namespace viewer
