// What the view's layout engine does with markup and CSS: which properties
// it draws and on which elements, what it passes from an element to what it
// holds, and what it sets on an element by itself. The lowering asks this
// table; nothing else in the page path knows the engine's ways.
#pragma once

#include <QString>
#include <cstdint>

#include "viewer/core/pageload_css.h"

namespace viewer::engine {

// A property the engine draws at all.
inline bool Draws(int property) { return property >= css::kBackground && property <= css::kQtTableType; }
// One it reads on blocks, tables and cells only.
inline bool IsBoxProperty(int property) { return property >= css::kBorder && property <= css::kQtTableType; }

// Inherited block properties: the engine passes them from a sheet's rule to
// the blocks inside, but not from a style attribute, so each block inside
// is given them. list-style and list-style-type are one.
inline constexpr int kInheritedBlockProperties = 3;
inline int InheritedBlockProperty(int property) {
    switch (property) {
    case css::kLineHeight: return 0;
    case css::kTextIndent: return 1;
    case css::kListStyle:
    case css::kListStyleType: return 2;
    default: return -1;
    }
}

// What the engine passes from an element to all it holds, through the
// formats it copies: a declaration an element's parent already wrote with
// the same value is written again for nothing, unless the element sets the
// property of its own (its defaults, a presentational attribute).
inline constexpr int kPassedProperties = 15;
int PassedProperty(int property);
constexpr unsigned Bit(int k) { return 1u << k; }
// The passed properties a font shorthand sets.
inline constexpr unsigned kFontBits = Bit(1) | Bit(2) | Bit(3) | Bit(4) | Bit(5);

// Declarations the engine reads only on some elements, or never.
enum class Unread : std::uint8_t {
    No,
    OutsideCells,   // padding: a table cell's alone
    OutsideTables,  // borders: tables' and their cells'
    Always,         // a font size relative to the parent's
    WithoutBlanks,  // white-space: normal or nowrap, which changes only blanks
};
Unread UnreadOf(const css::Declaration& d);

// What an element's name alone tells, worked out once for each name of a page.
struct NameTraits {
    unsigned engineSets = 0;  // the passed properties it sets by itself, but for presentational attributes
    bool picture = false, cell = false, table = false, list = false, anchor = false, font = false;
};
NameTraits TraitsOf(const QString& lowerCaseName);

// Presentational attributes the engine reads, besides those of tables.
enum Preset : unsigned { kHref = 1, kAlign = 2, kColor = 4, kFace = 8, kSize = 16, kNoWrap = 32, kVAlign = 64 };
// The passed properties the engine sets on an element by itself.
unsigned EngineSets(unsigned presets, const NameTraits& traits);

// The margins the engine gives an element of its own, in pixels: top,
// right, bottom, left.
struct Margins {
    double top = 0, right = 0, bottom = 0, left = 0;
};
Margins DefaultMargins(const QString& lowerCaseName);

// The size the engine gives the text of an element of its own, as a
// factor of the view's default font, whatever its parent's and whatever a
// style says of it or of what it holds; 0 for an element that takes its
// parent's size or the size a style gives it.
double FixedFontScale(const QString& lowerCaseName);

}  // namespace viewer::engine
