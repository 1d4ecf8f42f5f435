// CSS as the page path reads it: the properties it knows, declarations, and
// the pieces of CSS text that selectors and declarations are made of.
// Nothing here knows the layout engine.
#pragma once

#include <QRgb>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <vector>

#include "viewer/core/pageload_csstext.h"

namespace viewer::css {

// The properties the page path reads; any other is dropped where it stands.
enum Property : int {
    kDisplay,
    kVisibility,
    // Of text.
    kBackground,
    kBackgroundColor,
    kBackgroundImage,
    kColor,
    kFont,
    kFontFamily,
    kFontKerning,
    kFontSize,
    kFontStyle,
    kFontVariant,
    kFontWeight,
    kLetterSpacing,
    kTextAlign,
    kTextDecoration,
    kTextDecorationColor,
    kTextTransform,
    kVerticalAlign,
    kWhiteSpace,
    kWordSpacing,
    kQtUserState,
    kQtFgTextureCachekey,
    // Of boxes: blocks, tables and cells.
    kBorder,
    kBorderBottom,
    kBorderBottomColor,
    kBorderBottomStyle,
    kBorderBottomWidth,
    kBorderCollapse,
    kBorderColor,
    kBorderLeft,
    kBorderLeftColor,
    kBorderLeftStyle,
    kBorderLeftWidth,
    kBorderRight,
    kBorderRightColor,
    kBorderRightStyle,
    kBorderRightWidth,
    kBorderStyle,
    kBorderTop,
    kBorderTopColor,
    kBorderTopStyle,
    kBorderTopWidth,
    kBorderWidth,
    kFloat,
    kLineHeight,
    kListStyle,
    kListStyleType,
    kMargin,
    kMarginBottom,
    kMarginLeft,
    kMarginRight,
    kMarginTop,
    kPadding,
    kPaddingBottom,
    kPaddingLeft,
    kPaddingRight,
    kPaddingTop,
    kPageBreakAfter,
    kPageBreakBefore,
    kTextIndent,
    kQtBlockIndent,
    kQtListIndent,
    kQtListNumberPrefix,
    kQtListNumberSuffix,
    kQtParagraphType,
    kQtTableType,
    // Of where boxes go and how large they are.
    kBackgroundPosition,
    kBackgroundRepeat,
    kBottom,
    kClear,
    kClip,
    kClipPath,
    kContent,
    kFlexDirection,
    kGridTemplateColumns,
    kHeight,
    kLeft,
    kOverflow,
    kOverflowX,
    kOverflowY,
    kPosition,
    kRight,
    kTop,
    kWidth,
    kPropertyCount
};

// -1 for a property the page path does not read.
int PropertyId(QStringView lowerCaseName);
const QString& PropertyName(int property);

struct Declaration {
    int property = -1;
    QString name;   // lower case
    QString value;  // its comments cut, trimmed
    bool important = false;
    bool sheet = false;     // a sheet's, which lives as long as the sheets
    bool relative = false;  // worked out against the parent's value ("%", "em" ...)
};

// A declaration block's text, "a: b; c: d !important", in order; a
// declaration of an unknown property, or of an empty or very long value, is
// left out.
std::vector<Declaration> ParseDeclarations(QStringView block);
// A value longer than this (a picture as data, which no page's image reads)
// is not taken.
inline constexpr qsizetype kMaxDeclarationValue = 4096;

// ---------------------------------------------------------------- values

// The value's parts at the top level, split at blanks (and at "/" when asked,
// which stands as a part of its own).
QStringList Tokens(QStringView value, bool slashes = false);
// A length in pixels: em and ex against fontPx, rem against rootPx, a
// percentage against percentOf (none when that is below 0), the viewport
// units against a desktop screen; none for anything else.
std::optional<double> LengthPx(QStringView value, double fontPx, double rootPx, double percentOf = -1);
// A font-size value worked out against the parent's size; none for one
// that is not a size.
std::optional<double> FontSizePx(QStringView value, double parentPx, double rootPx);
// A colour with its alpha; none for one not known, "transparent" fully transparent.
std::optional<QRgb> Colour(QStringView value);
// The width of a border side ("thin", "2px", "0"); none when not a width.
std::optional<double> BorderWidthPx(QStringView token, double fontPx, double rootPx);
inline constexpr double kDesktopScreenWidth = 1024;
inline constexpr double kDesktopScreenHeight = 768;

// ---------------------------------------------------------------- text

inline bool IsSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }
inline bool IsNameStart(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u'-' || c.unicode() >= 0x80 ||
           c == u'\\';
}
inline bool IsNameChar(QChar c) { return IsNameStart(c) || (c >= u'0' && c <= u'9'); }

QString AsciiLower(QStringView s);
// Past blanks and comments from i.
qsizetype SkipSpace(QStringView s, qsizetype i);
// The first of `stops` at the top level from i on (outside strings,
// comments, brackets and parentheses); s.size() when there is none.
qsizetype FindTopLevel(QStringView s, qsizetype i, QStringView stops);
// An identifier with its escapes resolved, from i on; empty when none starts there.
QString ReadName(QStringView s, qsizetype& i);

}  // namespace viewer::css
