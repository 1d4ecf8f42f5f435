/*
 * Tables about elements and declarations for the page path: an index for each inherited text
 * property, the Unread case of a declaration, and what an element name brings by default in bits,
 * margins and font scale. TraitsOf and EngineSets build bit sets whose positions are
 * PassedProperty's indexes, first from the element name and then from its presentational
 * attributes. Every lookup table is a static built on first use.
 */
#include "pageload_engine.h"

#include <QHash>
#include <initializer_list>

namespace viewer::engine {

using namespace Qt::Literals::StringLiterals;

// Indexes 0 to 14 for the text properties and -1 for any other; the same numbers are the bit
// positions TraitsOf and EngineSets set, so text-decoration is 8 and white-space 10.
int PassedProperty(int property) {
    switch (property) {
    case css::kColor: return 0;
    case css::kFontFamily: return 1;
    case css::kFontSize: return 2;
    case css::kFontStyle: return 3;
    case css::kFontVariant: return 4;
    case css::kFontWeight: return 5;
    case css::kLetterSpacing: return 6;
    case css::kWordSpacing: return 7;
    case css::kTextDecoration: return 8;
    case css::kTextTransform: return 9;
    case css::kWhiteSpace: return 10;
    case css::kTextAlign: return 11;
    case css::kFontKerning: return 12;
    case css::kVerticalAlign: return 13;
    case css::kTextDecorationColor: return 14;
    default: return -1;
    }
}

// The ranges rely on Property's order: kPadding through kPaddingTop span five padding properties
// and kBorder through kBorderWidth twenty-one border ones, border-collapse among them, so a
// property inserted inside either span is caught too.
Unread UnreadOf(const css::Declaration& d) {
    if (d.property >= css::kPadding && d.property <= css::kPaddingTop) return Unread::OutsideCells;
    if (d.property >= css::kBorder && d.property <= css::kBorderWidth) return Unread::OutsideTables;
    if (d.property == css::kFontSize && d.relative) return Unread::Always;
    // The length test runs first; exact matches are tried before the case-insensitive compare, so
    // "NoWrap" counts as well.
    if (d.property == css::kWhiteSpace && d.value.size() == 6 &&
        (d.value == u"normal" || d.value == u"nowrap" || d.value.compare(u"normal", Qt::CaseInsensitive) == 0 ||
         d.value.compare(u"nowrap", Qt::CaseInsensitive) == 0))
        return Unread::WithoutBlanks;
    return Unread::No;
}

// A name in several lists gets the union of their bits: "th" gets 5, 11 and 13, "pre" 1 and 10;
// the lookup is case-sensitive, and an unlisted name gets 0.
NameTraits TraitsOf(const QString& name) {
    static const QHash<QString, unsigned> byName = [] {
        QHash<QString, unsigned> m;
        auto add = [&](std::initializer_list<const char*> names, unsigned bits) {
            for (const char* n : names) m[QString::fromLatin1(n)] |= bits;
        };
        add({"u", "ins", "s", "strike", "del"}, Bit(8));
        add({"code", "tt", "kbd", "samp", "pre", "listing", "xmp"}, Bit(1));
        add({"h1", "h2", "h3", "h4", "h5", "h6"}, Bit(2) | Bit(5));
        add({"big", "small", "sub", "sup"}, Bit(2) | Bit(13));
        add({"b", "strong", "th"}, Bit(5));
        add({"i", "em", "cite", "var", "dfn", "address"}, Bit(3));
        add({"pre", "listing", "xmp", "nobr", "textarea"}, Bit(10));
        add({"td", "th", "caption", "center"}, Bit(11));
        add({"td", "th"}, Bit(13));
        return m;
    }();
    NameTraits t;
    t.engineSets = byName.value(name, 0);
    t.picture = name == u"img"_s;
    t.cell = name == u"td"_s || name == u"th"_s;
    t.table = name == u"table"_s;
    t.list = name == u"ul"_s || name == u"ol"_s || name == u"dir"_s || name == u"menu"_s;
    t.anchor = name == u"a"_s;
    t.font = name == u"font"_s;
    return t;
}

// Adds bits for presentational attributes in presets: href on an anchor sets 0 and 8, align 11,
// valign 13 and nowrap 10 on any element, and color, face and size only on a font element.
unsigned EngineSets(unsigned presets, const NameTraits& t) {
    unsigned bits = t.engineSets;
    if ((presets & kHref) && t.anchor) bits |= Bit(0) | Bit(8);
    if (presets & kAlign) bits |= Bit(11);
    if (presets & kVAlign) bits |= Bit(13);
    if (presets & kNoWrap) bits |= Bit(10);
    if (t.font) {
        if (presets & kColor) bits |= Bit(0);
        if (presets & kFace) bits |= Bit(1);
        if (presets & kSize) bits |= Bit(2);
    }
    return bits;
}

Margins DefaultMargins(const QString& name) {
    static const QHash<QString, Margins> margins = {
        {"p", {12, 0, 12, 0}},  {"pre", {12, 0, 12, 0}},  {"h1", {18, 0, 12, 0}}, {"h2", {16, 0, 12, 0}},
        {"h3", {14, 0, 12, 0}}, {"h4", {12, 0, 12, 0}},   {"h5", {12, 0, 4, 0}},  {"ul", {12, 0, 12, 0}},
        {"ol", {12, 0, 12, 0}}, {"blockquote", {12, 40, 12, 40}}, {"dt", {8, 0, 0, 0}}, {"dd", {0, 0, 8, 30}},
    };
    // A name not in the table gets a default-constructed Margins.
    return margins.value(name);
}

double FixedFontScale(const QString& name) {
    static const QHash<QString, double> scales = {
        {"h1", 2.0}, {"h2", 1.5}, {"h3", 1.2}, {"h4", 1.0}, {"h5", 0.8}, {"small", 0.8}, {"big", 1.2},
    };
    // 0 for a name not listed, which stands apart from every listed scale since each is above 0.
    return scales.value(name, 0);
}

}  // namespace viewer::engine
