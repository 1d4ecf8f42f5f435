#include "pageload_lower.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <unordered_map>

#include "viewer/core/pageload_engine.h"
#include "viewer/core/pageload_markup.h"

namespace viewer {

namespace {

using namespace Qt::Literals::StringLiterals;
using css::Declaration;
using engine::Bit;
using engine::Unread;

enum class Display : std::uint8_t { Own, Inline, Block, Flex, Grid };
enum Side : std::uint8_t { kNoSide = 0, kLeft = 1, kRight = 2, kBoth = 3 };
enum Edge { kTop, kRightEdge, kBottom, kLeftEdge };

// What the lowering reads of an element's computed style.
struct Values {
    double fontPx = kInitialFontPixels;
    double lineHeight = -1;  // pixels; below 0 for "normal"
    double lineFactor = -1;  // a number, which each element inside takes against its own size
    Display display = Display::Own;
    bool flexColumn = false;
    std::uint8_t floats = kNoSide;
    std::uint8_t clear = kNoSide;
    bool offscreen = false;
    bool holdsFloats = false;  // a float as wide as its container: a box that holds the floats inside it
    bool pulledToStart = false;  // a margin of -100% at its start
    bool fontSet = false;        // a font-size or font winner
    double width = -1;           // pixels, or percent when widthPercent; below 0 for none
    bool widthPercent = false;
    std::array<double, 4> margin{}, padding{};
    std::array<double, 4> borderWidth{3, 3, 3, 3};
    std::array<bool, 4> borderStyled{};
    // The width of a side's border as it shows.
    double Border(int side) const { return borderStyled[static_cast<std::size_t>(side)] ? borderWidth[static_cast<std::size_t>(side)] : 0; }
    bool Bordered() const { return Border(0) > 0 || Border(1) > 0 || Border(2) > 0 || Border(3) > 0; }
    std::array<bool, 4> marginSet{}, paddingSet{};
    bool background = false;  // a colour unlike what lies under it, or a picture drawn as the sheet says
    QRgb under = qRgb(255, 255, 255);  // the colour its content lies on
    int columns = 0;                   // of a grid
    QStringList columnWidths;          // of a grid, those that are lengths
};

bool Is(const QString& v, const char16_t* word) { return v.compare(QStringView(word), Qt::CaseInsensitive) == 0; }

bool IsListName(const QString& n) { return n == u"ul"_s || n == u"ol"_s || n == u"dir"_s || n == u"menu"_s; }
// What the lowering asks of an element's name, looked up once an element.
enum NameBits : unsigned {
    kVoidName = 1u << 0,
    kRawName = 1u << 1,
    kTablePartName = 1u << 2,
    kListName = 1u << 3,
    kPictureName = 1u << 4,
    kPageName = 1u << 5,  // html and body
    kPreName = 1u << 6,
};
unsigned NameBitsOf(const QString& n) {
    static const QHash<QString, unsigned> bits = [] {
        QHash<QString, unsigned> b;
        for (const char* v : {"br", "img", "hr", "input", "embed", "wbr", "meta", "link", "area", "col", "param", "source"})
            b[QString::fromLatin1(v)] |= kVoidName;
        for (const char* v : {"script", "style"}) b[QString::fromLatin1(v)] |= kRawName;
        for (const char* v : {"table", "tr", "td", "th", "caption", "thead", "tbody", "tfoot", "colgroup", "col"})
            b[QString::fromLatin1(v)] |= kTablePartName;
        for (const char* v : {"ul", "ol", "dir", "menu"}) b[QString::fromLatin1(v)] |= kListName;
        b[QStringLiteral("img")] |= kPictureName;
        for (const char* v : {"html", "body"}) b[QString::fromLatin1(v)] |= kPageName;
        for (const char* v : {"pre", "listing", "xmp"}) b[QString::fromLatin1(v)] |= kPreName;
        return b;
    }();
    return bits.value(n, 0);
}

// The size a browser's own sheet gives the element, as a factor of its
// parent's: where the engine fixes one of its own, the engine's, which
// differs from a browser's by a pixel or less.
double OwnFontScale(const QString& n) {
    if (const double fixed = engine::FixedFontScale(n); fixed > 0) return fixed;
    return n == u"h6"_s ? 0.67 : 1.0;
}

QString Number(double px) {
    const double r = std::round(px * 100) / 100;
    return QString::number(r, 'f', r == std::floor(r) ? 0 : 2);
}
QString Px(double px) { return Number(px) + u"px"_s; }

QString Escaped(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == u'<') out += u"&lt;"_s;
        else if (c == u'>') out += u"&gt;"_s;
        else if (c == u'&') out += u"&amp;"_s;
        else if (c == u'"') out += u"&quot;"_s;
        else out += c;
    }
    return out;
}

// The text a content value gives: its strings, joined; icon-font glyphs
// (the private use area), counters and quotes give nothing here.
QString ContentText(const QString& value) {
    QString out;
    for (qsizetype i = 0; i < value.size();) {
        const QChar q = value[i];
        if (q != u'"' && q != u'\'') {
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        while (j < value.size() && value[j] != q) {
            if (value[j] == u'\\' && j + 1 < value.size()) {
                qsizetype k = j + 1;
                char32_t code = 0;
                int digits = 0;
                while (k < value.size() && digits < 6 && std::isxdigit(static_cast<unsigned char>(value[k].toLatin1())) && value[k].unicode() < 128) {
                    code = code * 16 + static_cast<char32_t>(QString(value[k]).toInt(nullptr, 16));
                    ++k, ++digits;
                }
                if (digits == 0) {
                    out += value[k];
                    j = k + 1;
                    continue;
                }
                if (k < value.size() && css::IsSpace(value[k])) ++k;
                if (code == 0xA || code == 0xD) out += u' ';
                else if (code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) out += QString::fromUcs4(&code, 1);
                j = k;
                continue;
            }
            out += value[j++];
        }
        i = j + 1;
    }
    QString shown;
    for (QChar c : out)
        if (!(c.unicode() >= 0xE000 && c.unicode() <= 0xF8FF) && !c.isSurrogate()) shown += c;
    return shown;
}

// The sides a clear or float value names.
std::uint8_t SideOf(const QString& v) {
    if (Is(v, u"left") || Is(v, u"inline-start")) return kLeft;
    if (Is(v, u"right") || Is(v, u"inline-end")) return kRight;
    if (Is(v, u"both") || Is(v, u"all")) return kBoth;
    return kNoSide;
}

// How many columns a grid-template-columns value makes, and the widths of
// those given as lengths or percentages (empty for the others).
int GridColumns(const QString& value, QStringList* widths) {
    const QStringList tokens = css::Tokens(value);
    int count = 0;
    for (const QString& t : tokens) {
        if (t.startsWith(u"["_s)) continue;  // line names
        if (t.startsWith(u"repeat("_s, Qt::CaseInsensitive)) {
            const QString inside = t.mid(7, t.size() - 8);
            const qsizetype comma = inside.indexOf(u',');
            if (comma < 0) return 0;
            bool ok = false;
            const int times = inside.left(comma).trimmed().toInt(&ok);
            if (!ok || times < 1 || times > 64) return 0;  // auto-fill and auto-fit need the width
            QStringList inner;
            const int each = GridColumns(inside.mid(comma + 1), &inner);
            if (each < 1) return 0;
            for (int k = 0; k < times; ++k) *widths += inner;
            count += times * each;
        } else {
            const bool length = t.endsWith(u"px"_s) || t.endsWith(u'%') || t.endsWith(u"em"_s);
            widths->append(length ? t : QString());
            ++count;
        }
        if (count > 64) return 0;
    }
    return count;
}

// A font shorthand whose size is a bare number ("0/0 a").
bool UnitlessSize(const QString& value) {
    for (const QString& t : css::Tokens(value)) {
        const QString size = t.section(u'/', 0, 0);
        if (size.isEmpty() || !(size[0].isDigit() || size[0] == u'.')) continue;
        bool number = false;
        size.toDouble(&number);
        if (number && t.contains(u'/')) return true;
        if (number && size.toDouble() == 0) return true;
    }
    return false;
}

// A background value as the engine draws it: a picture only where the
// engine tiles it from the box's corner as the sheet says; otherwise its
// colour alone. Empty when nothing of it is drawn.
QString DrawnBackground(const QString& value, bool repeats) {
    if (!value.contains(u"url("_s, Qt::CaseInsensitive)) return value;
    if (repeats) {
        bool plain = true;
        for (const QString& t : css::Tokens(value, true)) {
            if (t.startsWith(u"url("_s, Qt::CaseInsensitive)) continue;
            if (Is(t, u"repeat") || Is(t, u"scroll") || Is(t, u"top") || Is(t, u"left") || t == u"0"_s || t == u"0px"_s ||
                t == u"0%"_s || css::Colour(t))
                continue;
            plain = false;
        }
        if (plain) return value;
    }
    for (const QString& t : css::Tokens(value, true))
        if (!t.startsWith(u"url("_s, Qt::CaseInsensitive) && css::Colour(t)) return t;
    return {};
}

bool IsBorderStyle(const QString& t) {
    for (const char16_t* s : {u"none", u"hidden", u"dotted", u"dashed", u"solid", u"double", u"groove", u"ridge", u"inset", u"outset"})
        if (Is(t, s)) return true;
    return false;
}
// Borders of any side, but how cells' borders meet.
bool IsBorderProperty(int property) {
    return property >= css::kBorder && property <= css::kBorderWidth && property != css::kBorderCollapse;
}

// A background-color of transparent: no background at all.
bool NoBackground(const Declaration& d) {
    if (d.property != css::kBackgroundColor) return false;
    const QStringView v = QStringView(d.value).trimmed();
    return v.size() == 11 && (v == u"transparent" || v.compare(u"transparent", Qt::CaseInsensitive) == 0);
}

// One level of the open elements in the writing pass.
struct Level {
    // The inherited block declarations it passes on; null for none.
    std::array<const Declaration*, engine::kInheritedBlockProperties> passed{};
    // What its format holds of the passed properties from what was written
    // on it or above it; null for unknown.
    std::array<const Declaration*, engine::kPassedProperties> held{};
};

class Lowering {
public:
    Lowering(const std::vector<TStyleElement>& elements, const std::vector<TElementFacts>& facts, const TCascade& cascade)
        : el_(elements), facts_(facts), cascade_(cascade), n_(elements.size()) {
        page_.elements.resize(n_);
        values_.resize(n_);
        outName_.resize(n_);
        outBlock_.assign(n_, false);
        framed_.assign(n_, false);
        cell_.assign(n_, false);
        spacing_.assign(n_, false);
        beside_.assign(n_, false);
        fixedScale_.assign(n_, 0);
        nameBits_.resize(n_);
        ownScale_.resize(n_);
        // What a name says is looked up once for all its elements.
        struct OfName {
            QString name;  // null until it is looked up
            unsigned bits = 0;
            double fixed = 0, own = 1;
        };
        std::vector<OfName> ofName;
        for (std::size_t e = 0; e < n_; ++e) {
            const QString& name = elements[e].name;
            const auto id = static_cast<std::size_t>(std::max(elements[e].nameId, 0));
            if (ofName.size() <= id) ofName.resize(id + 1);
            OfName& o = ofName[id];
            if (o.name.isNull() || o.name != name) o = {name, NameBitsOf(name), engine::FixedFontScale(name), OwnFontScale(name)};
            nameBits_[e] = o.bits;
            fixedScale_[e] = o.fixed;
            ownScale_[e] = o.own;
        }
    }

    TLoweredPage Run() {
        for (std::size_t e = 0; e < n_; ++e) Compute(e);
        Tree();
        for (std::size_t e = 0; e < n_; ++e) Shape(e);
        for (std::size_t e = 0; e < n_; ++e) Clears(e);
        for (std::size_t e = 0; e < n_; ++e) Write(e);
        return std::move(page_);
    }

private:
    // ------------------------------------------------------------ computed values

    const TElementFacts* Facts(std::size_t e) const {
        const int f = el_[e].facts;
        return f < 0 ? nullptr : &facts_[static_cast<std::size_t>(f)];
    }

    void Compute(std::size_t e) {
        const TStyleElement& x = el_[e];
        Values& v = values_[e];
        const Values* parent = x.parent >= 0 ? &values_[static_cast<std::size_t>(x.parent)] : nullptr;
        const double parentPx = parent ? parent->fontPx : kInitialFontPixels;
        if (!parent) rootPx_ = kInitialFontPixels;
        v.fontPx = parentPx * ownScale_[e];
        v.lineHeight = parent ? parent->lineHeight : -1;
        v.lineFactor = parent ? parent->lineFactor : -1;
        v.under = parent ? parent->under : qRgb(255, 255, 255);

        const Declaration* lineHeight = nullptr;
        const Declaration* backgroundRepeat = nullptr;
        const Declaration* backgroundPosition = nullptr;
        QString background;  // the colour or picture it is given
        QString fontLineHeight;
        bool picture = false;
        // Positions of a positioned box, for whether it is placed off the screen.
        bool positioned = false, clipped = false, overflowHidden = false;
        double height = -1;
        double offset = 0;
        for (auto w = cascade_.begin(e); w != cascade_.end(e); ++w) {
            const Declaration& d = **w;
            const QString& value = d.value;
            switch (d.property) {
            case css::kFontSize: {
                FontMemo& m = fontMemo_[&d];
                if (m.parentPx != parentPx || m.rootPx != rootPx_) m = {parentPx, rootPx_, css::FontSizePx(value, parentPx, rootPx_)};
                if (m.px) v.fontPx = *m.px, v.fontSet = true;
                break;
            }
            case css::kFont: {
                // "italic bold 12px/1.5 serif": the size is the part before the family that is one.
                const QStringList tokens = css::Tokens(value, true);
                for (qsizetype k = 0; k < tokens.size(); ++k) {
                    auto px = css::FontSizePx(tokens[k], parentPx, rootPx_);
                    if (!px || Is(tokens[k], u"normal")) continue;
                    v.fontPx = *px;
                    v.fontSet = true;
                    if (k + 2 < tokens.size() && tokens[k + 1] == u"/"_s) lineHeight = &d, fontLineHeight = tokens[k + 2];
                    break;
                }
                break;
            }
            case css::kLineHeight: lineHeight = &d; break;
            case css::kDisplay:
                if (Is(value, u"inline") || Is(value, u"inline-block") || Is(value, u"inline-flex") || Is(value, u"inline-grid") ||
                    Is(value, u"inline-table"))
                    v.display = Display::Inline;
                else if (Is(value, u"flex")) v.display = Display::Flex;
                else if (Is(value, u"grid")) v.display = Display::Grid;
                else if (Is(value, u"block") || Is(value, u"list-item") || Is(value, u"flow-root")) v.display = Display::Block;
                else v.display = Display::Own;
                break;
            case css::kFlexDirection: v.flexColumn = value.startsWith(u"column"_s, Qt::CaseInsensitive); break;
            case css::kGridTemplateColumns:
                v.columnWidths.clear();
                v.columns = GridColumns(value, &v.columnWidths);
                break;
            case css::kFloat:
                v.floats = SideOf(value) == kBoth ? std::uint8_t{kNoSide} : SideOf(value);
                break;
            case css::kClear: v.clear = SideOf(value); break;
            case css::kPosition: positioned = Is(value, u"absolute") || Is(value, u"fixed"); break;
            case css::kLeft:
            case css::kTop:
            case css::kRight:
            case css::kBottom:
                if (auto px = css::LengthPx(value, v.fontPx, rootPx_)) offset = std::min(offset, *px);
                break;
            case css::kClip:
                clipped = value.startsWith(u"rect"_s, Qt::CaseInsensitive) && Area(value) <= 1;
                break;
            case css::kClipPath: clipped = Is(value, u"inset(50%)") || Is(value, u"inset(100%)"); break;
            case css::kOverflow:
            case css::kOverflowX:
            case css::kOverflowY: overflowHidden = overflowHidden || Is(value, u"hidden") || Is(value, u"clip"); break;
            case css::kWidth:
                v.width = -1;
                v.widthPercent = value.endsWith(u'%');
                if (v.widthPercent) {
                    bool ok = false;
                    const double p = value.chopped(1).toDouble(&ok);
                    if (ok && p > 0 && p <= 100) v.width = p;
                } else if (auto px = css::LengthPx(value, v.fontPx, rootPx_)) {
                    v.width = *px;
                }
                break;
            case css::kHeight:
                if (auto px = css::LengthPx(value, v.fontPx, rootPx_)) height = *px;
                break;
            case css::kMargin:
            case css::kMarginTop:
            case css::kMarginRight:
            case css::kMarginBottom:
            case css::kMarginLeft: MemoSides(d, css::kMargin, v.margin, &v.marginSet, v.fontPx); break;
            case css::kPadding:
            case css::kPaddingTop:
            case css::kPaddingRight:
            case css::kPaddingBottom:
            case css::kPaddingLeft: MemoSides(d, css::kPadding, v.padding, &v.paddingSet, v.fontPx); break;
            case css::kBackground:
            case css::kBackgroundColor:
            case css::kBackgroundImage:
                if (d.property != css::kBackgroundImage) background = value, picture = false;
                if (d.property != css::kBackgroundColor && value.contains(u"url("_s, Qt::CaseInsensitive)) picture = true;
                if (d.property == css::kBackground) backgroundRepeat = backgroundPosition = nullptr;
                break;
            case css::kBackgroundRepeat: backgroundRepeat = &d; break;
            case css::kBackgroundPosition: backgroundPosition = &d; break;
            default:
                if (d.property >= css::kBorder && d.property <= css::kBorderWidth) MemoBorder(d, v);
                break;
            }
            if ((d.property == css::kMarginLeft || d.property == css::kMargin) && value.contains(u"-100%"_s)) {
                const QStringList t = css::Tokens(value);
                const QString& left = d.property == css::kMarginLeft ? value : t.value(t.size() == 4 ? 3 : t.size() >= 2 ? 1 : 0);
                v.pulledToStart = left.trimmed() == u"-100%"_s;
            }
        }
        if (!parent) rootPx_ = v.fontPx;
        v.fontPx = std::clamp(v.fontPx, 1.0, 1000.0);
        if (lineHeight) LineHeight(lineHeight->property == css::kFont ? fontLineHeight : lineHeight->value, v);
        if (v.lineFactor >= 0) v.lineHeight = v.lineFactor * v.fontPx;

        // A background is drawn where it differs from what lies under it.
        const bool repeats = (!backgroundRepeat || Is(backgroundRepeat->value, u"repeat") || Is(backgroundRepeat->value, u"repeat repeat")) &&
                             (!backgroundPosition || DrawnBackground(u"url(x) "_s + backgroundPosition->value, true).contains(u"url("_s));
        drawsPicture_.push_back(picture && repeats);
        if (picture && repeats) {
            v.background = true;
        } else if (auto colour = background.isEmpty() ? std::nullopt : css::Colour(DrawnBackground(background, false))) {
            if (qAlpha(*colour) > 0 && (*colour & 0xFFFFFF) != (v.under & 0xFFFFFF)) v.background = true;
            if (qAlpha(*colour) == 255) v.under = *colour;
        }
        if (picture && !repeats) unrepeated_.insert(static_cast<int>(e));

        // Placed where no screen shows it, or clipped to nothing: as hidden.
        const bool tiny = v.width >= 0 && !v.widthPercent && v.width <= 1 && height >= 0 && height <= 1 && overflowHidden;
        v.offscreen = positioned && (offset <= -999 || clipped || tiny);
        // Nothing stands beside a float as wide as the page, and the engine
        // would let what follows run into it: it is laid out in the flow.
        if (v.floats != kNoSide && v.widthPercent && v.width >= 100 &&
            !(parent && (parent->display == Display::Flex || parent->display == Display::Grid))) {
            v.floats = kNoSide;
            v.holdsFloats = true;
        }
    }

    // The area of a clip: rect(...).
    static double Area(const QString& value) {
        QString inside = value.mid(value.indexOf(u'(') + 1);
        inside.chop(1);
        inside.replace(u',', u' ');
        const QStringList t = inside.split(u' ', Qt::SkipEmptyParts);
        if (t.size() != 4) return 1e9;
        std::array<double, 4> r{};
        for (int k = 0; k < 4; ++k) {
            auto px = css::LengthPx(t[k], 16, 16);
            if (!px) return 1e9;
            r[static_cast<std::size_t>(k)] = *px;
        }
        return std::abs((r[1] - r[3]) * (r[2] - r[0]));
    }

    void LineHeight(const QString& value, Values& v) {
        v.lineFactor = -1;
        // A bare number, or "normal" (below -1); below 0 for neither. Read
        // once for each text, as many elements share the same.
        auto known = lineNumbers_.constFind(value);
        if (known == lineNumbers_.cend()) {
            bool ok = false;
            const double factor = value.toDouble(&ok);
            known = lineNumbers_.insert(value, Is(value, u"normal") ? -2.0 : ok && std::isfinite(factor) && factor >= 0 ? factor : -1.0);
        }
        if (*known < -1.5) {
            v.lineHeight = -1;
            return;
        }
        if (*known >= 0) {
            v.lineFactor = *known;
            return;
        }
        if (auto px = css::LengthPx(value, v.fontPx, rootPx_, v.fontPx); px && *px >= 0) v.lineHeight = *px;
    }

    // A margin or padding shorthand or side, in pixels.
    static void Sides(const Declaration& d, int shorthand, std::array<double, 4>& sides, std::array<bool, 4>* set, double fontPx) {
        auto px = [&](const QString& t) {
            auto l = css::LengthPx(t, fontPx, kInitialFontPixels);
            return l ? *l : 0.0;
        };
        if (d.property == shorthand) {
            const QStringList t = css::Tokens(d.value);
            if (t.isEmpty() || t.size() > 4) return;
            const QString top = t[0], right = t.value(1, top), bottom = t.value(2, top), left = t.value(3, right);
            sides = {px(top), px(right), px(bottom), px(left)};
            if (set) set->fill(true);
            return;
        }
        const int side = d.property - shorthand - 1;  // bottom, left, right, top in the table's order
        static constexpr std::array<Edge, 4> edges = {kBottom, kLeftEdge, kRightEdge, kTop};
        const std::size_t edge = static_cast<std::size_t>(edges[static_cast<std::size_t>(side)]);
        sides[edge] = px(d.value);
        if (set) (*set)[edge] = true;
    }

    // A border declaration: the width and style of the sides it names.
    // What a border declaration sets of each side: a width (NaN where it
    // sets none) and whether a style shows (-1 where it sets none).
    struct BorderParts {
        std::array<double, 4> width{qQNaN(), qQNaN(), qQNaN(), qQNaN()};
        std::array<signed char, 4> styled{-1, -1, -1, -1};
    };
    void Border(const Declaration& d, double fontPx, BorderParts& v) {
        auto isStyle = [](const QString& t) {
            for (const char16_t* k : {u"none", u"hidden", u"dotted", u"dashed", u"solid", u"double", u"groove", u"ridge", u"inset", u"outset"})
                if (Is(t, k)) return true;
            return false;
        };
        auto shown = [](const QString& style) { return !Is(style, u"none") && !Is(style, u"hidden"); };
        // A shorthand sets both, "none" and "medium" where it says nothing.
        auto shorthand = [&](std::initializer_list<std::size_t> sides) {
            double w = 3;
            bool styled = false;
            for (const QString& t : css::Tokens(d.value)) {
                if (isStyle(t)) styled = shown(t);
                else if (auto px = css::BorderWidthPx(t, fontPx, rootPx_)) w = *px;
            }
            for (std::size_t side : sides) {
                v.width[side] = w;
                v.styled[side] = styled ? 1 : 0;
            }
        };
        // One to four values: top, right, bottom, left.
        auto each = [&](auto set) {
            const QStringList t = css::Tokens(d.value);
            if (t.isEmpty() || t.size() > 4) return;
            const std::array<QString, 4> sides = {t[0], t.value(1, t[0]), t.value(2, t[0]), t.value(3, t.value(1, t[0]))};
            for (std::size_t k = 0; k < 4; ++k) set(k, sides[k]);
        };
        auto width = [&](std::size_t k, const QString& t) {
            if (auto px = css::BorderWidthPx(t, fontPx, rootPx_)) v.width[k] = *px;
        };
        auto style = [&](std::size_t k, const QString& t) { v.styled[k] = shown(t) ? 1 : 0; };
        int edge = -1, part = 0;  // part: 0 shorthand, 1 colour, 2 style, 3 width
        switch (d.property) {
        case css::kBorder:
            shorthand({0, 1, 2, 3});
            return;
        case css::kBorderWidth: each(width); return;
        case css::kBorderStyle: each(style); return;
        case css::kBorderTop: edge = kTop, part = 0; break;
        case css::kBorderTopStyle: edge = kTop, part = 2; break;
        case css::kBorderTopWidth: edge = kTop, part = 3; break;
        case css::kBorderRight: edge = kRightEdge, part = 0; break;
        case css::kBorderRightStyle: edge = kRightEdge, part = 2; break;
        case css::kBorderRightWidth: edge = kRightEdge, part = 3; break;
        case css::kBorderBottom: edge = kBottom, part = 0; break;
        case css::kBorderBottomStyle: edge = kBottom, part = 2; break;
        case css::kBorderBottomWidth: edge = kBottom, part = 3; break;
        case css::kBorderLeft: edge = kLeftEdge, part = 0; break;
        case css::kBorderLeftStyle: edge = kLeftEdge, part = 2; break;
        case css::kBorderLeftWidth: edge = kLeftEdge, part = 3; break;
        default: return;  // colours and collapse show no border of their own
        }
        const std::size_t k = static_cast<std::size_t>(edge);
        if (part == 0) shorthand({k});
        else if (part == 2) style(k, d.value);
        else width(k, d.value);
    }

    // The sides a margin or padding declaration sets, worked out once for
    // each declaration at a font size.
    struct SidesMemo {
        double fontPx = -1;
        std::array<double, 4> sides{};
        std::array<bool, 4> set{};
    };
    void MemoSides(const Declaration& d, int shorthand, std::array<double, 4>& sides, std::array<bool, 4>* set, double fontPx) {
        SidesMemo& m = sidesMemo_[&d];
        if (m.fontPx != fontPx) {
            m = SidesMemo{};
            m.fontPx = fontPx;
            Sides(d, shorthand, m.sides, &m.set, fontPx);
        }
        for (std::size_t k = 0; k < 4; ++k) {
            if (!m.set[k]) continue;
            sides[k] = m.sides[k];
            if (set) (*set)[k] = true;
        }
    }
    struct FontMemo {
        double parentPx = -1, rootPx = -1;
        std::optional<double> px;
    };
    struct BorderMemo {
        double fontPx = -1;
        BorderParts parts;
    };
    void MemoBorder(const Declaration& d, Values& v) {
        BorderMemo& m = borderMemo_[&d];
        if (m.fontPx != v.fontPx) {
            m = BorderMemo{};
            m.fontPx = v.fontPx;
            Border(d, v.fontPx, m.parts);
        }
        for (std::size_t k = 0; k < 4; ++k) {
            if (!qIsNaN(m.parts.width[k])) v.borderWidth[k] = m.parts.width[k];
            if (m.parts.styled[k] >= 0) v.borderStyled[k] = m.parts.styled[k] == 1;
        }
    }

    // ------------------------------------------------------------ the tree

    bool Named(std::size_t e, unsigned bits) const { return (nameBits_[e] & bits) != 0; }
    // A block the lowering may turn into something else: not the page
    // itself, no part of a table, no list and no preformatted text.
    bool PlainBlock(std::size_t e) const { return el_[e].block && !Named(e, kPageName | kTablePartName | kListName | kPreName); }

    void Tree() {
        firstChild_.assign(n_, -1);
        nextSibling_.assign(n_, -1);
        floats_.assign(n_, kNoSide);
        sizes_.assign(n_, false);
        for (std::size_t e = 0; e < n_; ++e) {
            const TStyleElement& x = el_[e];
            if (x.previous >= 0) nextSibling_[static_cast<std::size_t>(x.previous)] = static_cast<int>(e);
            else if (x.parent >= 0) firstChild_[static_cast<std::size_t>(x.parent)] = static_cast<int>(e);
        }
        // What floats inside each element, and whether anything inside sets a size.
        for (std::size_t e = n_; e-- > 0;) {
            const TStyleElement& x = el_[e];
            const Values& v = values_[e];
            if (Hidden(e)) continue;
            if (v.floats != kNoSide && (Named(e, kPictureName) || x.name == u"table"_s || PlainBlock(e))) floats_[e] |= v.floats;
            if (const TElementFacts* f = Facts(e); f && f->floats) floats_[e] |= kBoth;
            if (v.fontSet || fixedScale_[e] > 0) sizes_[e] = true;
            if (x.parent >= 0) {
                floats_[static_cast<std::size_t>(x.parent)] |= floats_[e];
                if (sizes_[e]) sizes_[static_cast<std::size_t>(x.parent)] = true;
            }
        }
    }

    bool Hidden(std::size_t e) const { return cascade_.elements[e].hidden || values_[e].offscreen; }

    TElementShape& ShapeOf(std::size_t e) {
        TElementStyle& s = page_.elements[e];
        if (s.shape < 0) {
            s.shape = static_cast<int>(page_.shapes.size());
            page_.shapes.emplace_back();
        }
        return page_.shapes[static_cast<std::size_t>(s.shape)];
    }

    // The element children a flex or grid container lays out.
    std::vector<int> Items(std::size_t e) const {
        std::vector<int> items;
        for (int c = firstChild_[e]; c >= 0; c = nextSibling_[static_cast<std::size_t>(c)])
            if (!Hidden(static_cast<std::size_t>(c)) && !Named(static_cast<std::size_t>(c), kRawName) &&
                el_[static_cast<std::size_t>(c)].name != u"br"_s)
                items.push_back(c);
        return items;
    }

    // Tables open around the element's content, its own included.
    int TablesAt(std::size_t e) const { return tablesInside_.empty() ? 0 : tablesInside_[e]; }

    bool RoomForTable(std::size_t e, int more = 1) const {
        const int depth = el_[e].parent >= 0 ? TablesAt(static_cast<std::size_t>(el_[e].parent)) : 0;
        return tables_ + more <= kMaxLoweredTables && depth + more < kMaxTableNesting;
    }

    static QString TableStart(const QString& attributes, const QString& style) {
        QString t = u"<table cellspacing=\"0\" cellpadding=\"0\" border=\"0\""_s + attributes;
        if (!style.isEmpty()) t += u" style=\""_s + style + u'"';
        return t + u'>';
    }

    // The declarations of a box that a cell holding it draws instead: its
    // borders, padding and background.
    QString CellStyle(std::size_t e) const {
        QString style;
        for (auto w = cascade_.begin(e); w != cascade_.end(e); ++w) {
            const Declaration& d = **w;
            QString value = d.value;
            if (d.property == css::kBackground || d.property == css::kBackgroundImage) {
                value = DrawnBackground(value, drawsPicture_[e]);
                if (value.isEmpty()) continue;
                if (d.property == css::kBackgroundImage && !value.contains(u"url("_s, Qt::CaseInsensitive)) continue;
            } else if (!((d.property >= css::kBorder && d.property <= css::kBorderWidth && d.property != css::kBorderCollapse) ||
                         (d.property >= css::kPadding && d.property <= css::kPaddingTop) || d.property == css::kBackgroundColor)) {
                continue;
            }
            if (!style.isEmpty()) style += u';';
            style += d.name + u':' + value.replace(u'"', u'\'');
        }
        return style;
    }

    // The box made a table of one cell: floated when it floats.
    void Box(std::size_t e, std::uint8_t floats) {
        const Values& v = values_[e];
        TElementShape& shape = ShapeOf(e);
        const engine::Margins own = engine::DefaultMargins(el_[e].name);
        const std::array<double, 4> defaults = {own.top, own.right, own.bottom, own.left};
        QString style;
        if (floats) style += floats == kLeft ? u"float:left;"_s : u"float:right;"_s;
        static constexpr std::array<const char16_t*, 4> names = {u"margin-top", u"margin-right", u"margin-bottom", u"margin-left"};
        for (int k = 0; k < 4; ++k) {
            const double m = v.marginSet[static_cast<std::size_t>(k)] ? v.margin[static_cast<std::size_t>(k)] : defaults[static_cast<std::size_t>(k)];
            if (m > 0) style += QString::fromUtf16(names[static_cast<std::size_t>(k)]) + u':' + Px(m) + u';';
        }
        style.chop(style.endsWith(u';') ? 1 : 0);
        QString attributes;
        if (v.width > 0) attributes = u" width=\""_s + (v.widthPercent ? Number(v.width) + u'%' : Number(v.width)) + u'"';
        else if (!floats) attributes = u" width=\"100%\""_s;
        const QString cell = CellStyle(e);
        shape.before += TableStart(attributes, style) + u"<tr><td"_s + (cell.isEmpty() ? QString() : u" style=\""_s + cell + u'"') + u'>';
        shape.after = u"</td></tr></table>"_s + shape.after;
        shape.tables += 1;
        ++tables_;
        framed_[e] = true;
    }

    void Shape(std::size_t e) {
        const TStyleElement& x = el_[e];
        Values& v = values_[e];
        TElementStyle& style = page_.elements[e];
        const TCascade::Element& computed = cascade_.elements[e];
        style.hidden = computed.hidden || v.offscreen;
        style.invisible = computed.invisible;
        if (tablesInside_.empty()) tablesInside_.assign(n_, 0);
        const int parent = x.parent;
        tablesInside_[e] = (parent >= 0 ? tablesInside_[static_cast<std::size_t>(parent)] : 0) + (x.name == u"table"_s ? 1 : 0);
        outName_[e] = x.name;
        outBlock_[e] = x.block;
        if (parent >= 0 && Hidden(static_cast<std::size_t>(parent))) return;
        if (parent >= 0 && beside_[static_cast<std::size_t>(parent)]) beside_[e] = true;

        // A picture the page embeds as an object or a frame is drawn as one;
        // what it shows where it cannot be drawn goes.
        if (const TElementFacts* f = Facts(e); f && !f->picture.isEmpty() && !style.hidden) {
            QString img = u"<img src=\""_s + Escaped(f->picture) + u'"';
            auto size = [&](const QString& name, const QString& value) {
                bool ok = false;
                const double px = QString(value).remove(u"px"_s).trimmed().toDouble(&ok);
                if (ok && px >= 1 && px <= 4096 && x.name != u"iframe"_s) img += u' ' + name + u"=\""_s + Number(px) + u'"';
            };
            size(u"width"_s, f->width);
            size(u"height"_s, f->height);
            ShapeOf(e).before = img + u'>';
            style.hidden = true;
            return;
        }
        if (style.hidden) return;

        const Values* pv = parent >= 0 ? &values_[static_cast<std::size_t>(parent)] : nullptr;
        const bool item = parent >= 0 && cell_[static_cast<std::size_t>(parent)];  // a cell of a table the lowering made
        if (item) cellItems_.insert(static_cast<int>(e));

        // Blocks laid in a line: as inline runs.
        const bool inlined = PlainBlock(e) && !item &&
                             (v.display == Display::Inline ||
                              (v.floats != kNoSide && (x.name == u"li"_s || x.name == u"dt"_s || x.name == u"dd"_s) &&
                               !(pv && (pv->display == Display::Flex || pv->display == Display::Grid))));
        if (inlined) {
            outName_[e] = u"span"_s;
            outBlock_[e] = false;
            ShapeOf(e).rename = u"span"_s;
            // A list whose items go in a line is no list.
            if (parent >= 0 && x.name == u"li"_s && Named(static_cast<std::size_t>(parent), kListName)) {
                const std::size_t p = static_cast<std::size_t>(parent);
                if (outName_[p] != u"div"_s) {
                    outName_[p] = u"div"_s;
                    ShapeOf(p).rename = u"div"_s;
                }
            }
            if (v.floats != kNoSide) ShapeOf(e).after += u"\u00A0"_s;
        }

        // The size the engine fixes for a heading or for small text wins over
        // any a style gives: such an element is written as a plain one when
        // its size or a size inside it is not the engine's.
        if (fixedScale_[e] > 0 && !inlined) {
            const double engineSize = fixedScale_[e] * kInitialFontPixels;
            const bool inside = sizes_[e] && [&] {
                for (int c = firstChild_[e]; c >= 0; c = nextSibling_[static_cast<std::size_t>(c)])
                    if (sizes_[static_cast<std::size_t>(c)]) return true;
                return false;
            }();
            if (std::abs(std::round(v.fontPx) - std::round(engineSize)) > 0.05 || inside) {
                const bool heading = x.name.size() == 2 && x.name[0] == u'h';
                outName_[e] = heading ? u"div"_s : u"span"_s;
                ShapeOf(e).rename = outName_[e];
                fixedScale_[e] = 0;
                if (heading) renamedHeadings_.insert(static_cast<int>(e));
            }
        }

        if (floatedItems_.contains(static_cast<int>(e)) && RoomForTable(e)) {
            Box(e, floatedItems_.value(static_cast<int>(e)));
        } else if (PlainBlock(e) && !inlined) {
            if (item) {
                // Its cell draws its box.
            } else if (v.display == Display::Grid && v.columns >= 2 && RoomForTable(e)) {
                Cells(e, v.columns, v.columnWidths);
            } else if (v.display == Display::Flex && !v.flexColumn && RoomForTable(e)) {
                Flex(e);
            } else if (v.floats != kNoSide && !(pv && (pv->display == Display::Flex || pv->display == Display::Grid)) &&
                       RoomForTable(e)) {
                Box(e, v.floats);
            } else if (v.holdsFloats || (!beside_[e] &&
                       (v.Bordered() ||
                        (v.background && std::any_of(v.padding.begin(), v.padding.end(), [](double p) { return p > 0; }))))) {
                // Beside a float the engine would push a box's table below
                // it, so there a box keeps its colour and spacing alone.
                if (RoomForTable(e)) Box(e, kNoSide);
            } else if (std::any_of(v.padding.begin(), v.padding.end(), [](double p) { return p > 0; })) {
                spacing_[e] = true;  // its padding goes into its margins
            }
        } else if (!x.block && !Named(e, kVoidName | kRawName)) {
            // Inline boxes: their margins, borders and padding as blanks around them.
            spacing_[e] = true;
        }
        if (inlined) spacing_[e] = true;
        if (framed_[e]) tablesInside_[e] += 1;

        // The text before and after its content.
        if (!Named(e, kVoidName) && x.name != u"html"_s && x.name != u"head"_s) {
            for (bool before : {true, false}) {
                QString text;
                const auto from = before ? cascade_.beginBefore(e) : cascade_.beginAfter(e);
                const auto to = before ? cascade_.endBefore(e) : cascade_.endAfter(e);
                for (auto w = from; w != to; ++w)
                    if ((*w)->property == css::kContent) text = ContentText((*w)->value);
                if (text.isEmpty() || generated_ + text.size() > kMaxGeneratedText) continue;
                generated_ += text.size();
                TElementShape& shape = ShapeOf(e);
                if (before) shape.open += Escaped(text);
                else shape.close = Escaped(text) + shape.close;
            }
        }
    }

    // A flex row: its one box of a fixed width floats to its side, the
    // others flow beside it; else its boxes stand side by side as cells.
    void Flex(std::size_t e) {
        const std::vector<int> items = Items(e);
        if (items.size() < 2) return;
        int narrow = -1, fixed = 0;
        for (int c : items) {
            const Values& cv = values_[static_cast<std::size_t>(c)];
            if (cv.width > 0 && !cv.widthPercent) ++fixed, narrow = c;
        }
        if (fixed == 1 && PlainBlock(static_cast<std::size_t>(narrow))) {
            const Values& nv = values_[static_cast<std::size_t>(narrow)];
            const bool start = narrow == items.front() || nv.pulledToStart;
            floatedItems_.insert(narrow, start ? kLeft : kRight);
            // What flows beside it keeps to its own side all the way down,
            // as a flex row's box does; one pulled back over the row's start
            // lies on room the page leaves itself.
            const double room = nv.pulledToStart ? 0 : nv.width + nv.margin[kLeftEdge] + nv.margin[kRightEdge] + nv.padding[kLeftEdge] +
                                nv.padding[kRightEdge] + nv.Border(kLeftEdge) + nv.Border(kRightEdge);
            for (int c : items) {
                if (c == narrow) continue;
                beside_[static_cast<std::size_t>(c)] = true;
                if (room > 0) besideRoom_.insert(c, start ? room : -room);
            }
            // A float comes ahead of what flows beside it, whichever side it takes.
            if (narrow != items.front()) {
                ShapeOf(static_cast<std::size_t>(narrow)).first = true;
                ShapeOf(e);  // where its content starts is kept
            }
            return;
        }
        QStringList widths;
        for (int c : items) {
            const Values& cv = values_[static_cast<std::size_t>(c)];
            widths << (cv.width > 0 ? (cv.widthPercent ? Number(cv.width) + u'%' : Number(cv.width) + u"px"_s) : QString());
        }
        Cells(e, static_cast<int>(items.size()), widths);
    }

    // The container made a table whose cells are its boxes in order, so
    // many a row.
    void Cells(std::size_t e, int columns, const QStringList& widths) {
        const std::vector<int> items = Items(e);
        if (items.empty()) return;
        TElementShape& shape = ShapeOf(e);
        shape.open += TableStart(u" width=\"100%\""_s, {});
        shape.close = u"</table>"_s + shape.close;
        shape.tables += 1;
        ++tables_;
        cell_[e] = true;
        for (std::size_t k = 0; k < items.size(); ++k) {
            const std::size_t c = static_cast<std::size_t>(items[k]);
            const int column = static_cast<int>(k % static_cast<std::size_t>(columns));
            TElementShape& item = ShapeOf(c);
            QString td = column == 0 ? u"<tr><td"_s : u"<td"_s;
            if (k < static_cast<std::size_t>(columns) && column < widths.size() && !widths[column].isEmpty()) {
                auto px = css::LengthPx(widths[column], values_[c].fontPx, kInitialFontPixels);
                if (widths[column].endsWith(u'%')) td += u" width=\""_s + widths[column] + u'"';
                else if (px && *px > 0) td += u" width=\""_s + Number(*px) + u'"';
            }
            const QString cell = CellStyle(c);
            td += u" style=\"vertical-align:top"_s + (cell.isEmpty() ? QString() : u';' + cell) + u"\">"_s;
            item.before = td + item.before;
            const bool rowEnds = column == columns - 1 || k + 1 == items.size();
            item.after += rowEnds ? u"</td></tr>"_s : u"</td>"_s;
        }
    }

    // Floats end where a box clears them: what lies from the first of them
    // to the box goes into a table of one cell, which holds its floats.
    void Clears(std::size_t e) {
        // The boxes of a flex or grid container clear nothing.
        if (Hidden(e) || cell_[e] || firstChild_[e] < 0 || values_[e].display == Display::Flex || values_[e].display == Display::Grid)
            return;
        if (el_[e].parent >= 0 && Hidden(static_cast<std::size_t>(el_[e].parent))) return;
        if (floats_[e] == kNoSide || !RoomForTable(e)) return;
        const QString open = TableStart(u" width=\"100%\""_s, {}) + u"<tr><td>"_s;
        const QString close = u"</td></tr></table>"_s;
        int start = -1;
        std::uint8_t sides = kNoSide;
        for (int c = firstChild_[e]; c >= 0; c = nextSibling_[static_cast<std::size_t>(c)]) {
            const std::size_t k = static_cast<std::size_t>(c);
            if (Hidden(k)) continue;
            const TElementFacts* f = Facts(k);
            std::uint8_t clears = values_[k].clear | (f && f->clears ? kBoth : kNoSide);
            // A clear before its content (::before { clear: both }) clears the box itself.
            for (auto w = cascade_.beginBefore(k); w != cascade_.endBefore(k); ++w)
                if ((*w)->property == css::kClear) clears |= SideOf((*w)->value);
            if (start >= 0 && (clears & sides) && tables_ < kMaxLoweredTables) {
                ShapeOf(static_cast<std::size_t>(start)).before.prepend(open);
                ShapeOf(k).before.prepend(close);
                ++tables_;
                start = -1;
                sides = kNoSide;
            }
            if (floats_[k] != kNoSide && start < 0) start = c;
            sides |= floats_[k];
        }
        // A clear after the content (::after { clear: both }) ends them at the element's end.
        std::uint8_t after = kNoSide;
        for (auto w = cascade_.beginAfter(e); w != cascade_.endAfter(e); ++w)
            if ((*w)->property == css::kClear) after = SideOf((*w)->value);
        if (start >= 0 && (after & sides) && tables_ < kMaxLoweredTables) {
            ShapeOf(static_cast<std::size_t>(start)).before.prepend(open);
            ShapeOf(e).close.prepend(close);
            ++tables_;
        }
    }

    // ------------------------------------------------------------ writing

    // By the text of the name: the elements of a name share it.
    const engine::NameTraits& Traits(std::size_t e) {
        const QString& name = outName_[e];
        auto it = traits_.find(name.constData());
        if (it == traits_.end()) it = traits_.insert(name.constData(), engine::TraitsOf(name));
        return it.value();
    }

    // A declaration the lowering writes, shared by every element that is given it.
    const Declaration* Made(int property, const QString& value) {
        const QString key = QString::number(property) + u':' + value;
        auto it = made_.constFind(key);
        if (it != made_.cend()) return it.value();
        Declaration& d = pool_.emplace_back();
        d.property = property;
        d.name = css::PropertyName(property);
        d.value = value;
        d.sheet = true;
        made_.insert(key, &d);
        return &d;
    }

    // The same for a length in pixels; a line height may be a fixed one.
    const Declaration* MadePx(int property, double px, bool fixedLine) {
        const std::pair<int, double> key(property * 2 + (fixedLine ? 1 : 0), px);
        if (auto it = madePx_.constFind(key); it != madePx_.cend()) return it.value();
        const Declaration* d = Made(property, fixedLine ? Px(px) + u";-qt-line-height-type:fixed"_s : Px(px));
        madePx_.insert(key, d);
        return d;
    }

    // Blanks standing for so many pixels around an inline box.
    QString Blanks(double px, double fontPx) const {
        if (px < 1.5) return {};
        const int n = std::clamp(static_cast<int>(std::lround(px / (0.32 * fontPx))), 1, 16);
        return QString(n, QChar(0x00A0));
    }

    void Write(std::size_t e) {
        const TStyleElement& x = el_[e];
        Values& v = values_[e];
        while (!ancestors_.empty() && ancestors_.back() != x.parent) ancestors_.pop_back();
        const std::size_t depth = ancestors_.size();
        if (frames_.size() <= depth) frames_.resize(depth + 1);
        Level& frame = frames_[depth];
        const Level* parentFrame = x.parent >= 0 && depth > 0 ? &frames_[depth - 1] : nullptr;
        ancestors_.push_back(static_cast<int>(e));
        if (engineFont_.size() < n_) engineFont_.assign(n_, kInitialFontPixels);
        const double parentEngineFont = x.parent >= 0 ? engineFont_[static_cast<std::size_t>(x.parent)] : kInitialFontPixels;
        engineFont_[e] = fixedScale_[e] > 0 ? std::round(fixedScale_[e] * kInitialFontPixels) : parentEngineFont;

        TElementStyle& style = page_.elements[e];
        const bool framed = framed_[e] || cellItems_.contains(static_cast<int>(e));
        const bool block = outBlock_[e];
        const engine::NameTraits& traits = Traits(e);

        // The engine passes a text background from an inline element to
        // the inline ones inside. A transparent one where none is passed is
        // what the element has anyway, and each costs the engine a format
        // of its own and a break in the text's runs.
        if (charBackground_.size() < n_) charBackground_.assign(n_, false);
        const bool passedBackground = x.parent >= 0 && !block && !outBlock_[static_cast<std::size_t>(x.parent)] &&
                                      charBackground_[static_cast<std::size_t>(x.parent)];
        bool ownBackground = false;
        for (auto w = cascade_.begin(e); w != cascade_.end(e); ++w) {
            const int p = (*w)->property;
            if ((p == css::kBackground || p == css::kBackgroundColor || p == css::kBackgroundImage) && !NoBackground(**w))
                ownBackground = true;
        }
        charBackground_[e] = (!block && passedBackground) || ownBackground;
        style.textBackground = charBackground_[e];
        const bool transparentIsDefault = !block && !passedBackground;

        // Inline boxes: their margins, borders and padding as blanks.
        if (spacing_[e] && !block && !style.hidden) {
            const QString left = Blanks(v.margin[kLeftEdge] + v.Border(kLeftEdge) + v.padding[kLeftEdge], v.fontPx);
            const QString right = Blanks(v.margin[kRightEdge] + v.Border(kRightEdge) + v.padding[kRightEdge], v.fontPx);
            if (!left.isEmpty()) ShapeOf(e).before += left;
            if (!right.isEmpty()) ShapeOf(e).after.prepend(right);
        }

        // A list makes no block of its own unless it holds text outside its
        // items: its line height and indent reach only what is inside,
        // which is given them anyway.
        const bool bare = traits.list && !x.text;
        const bool padded = spacing_[e] && block;
        auto writes = [&](const Declaration& decl) {
            if (!engine::Draws(decl.property)) return false;
            if (decl.property == css::kFontSize || decl.property == css::kLineHeight) return false;
            // The engine reads a size of a bare 0 as a weight of 0; the size
            // is written on its own anyway.
            if (decl.property == css::kFont && UnitlessSize(decl.value)) return false;
            if (decl.property == css::kFloat && !traits.table && !traits.picture) return false;
            const bool margin = decl.property >= css::kMargin && decl.property <= css::kMarginTop;
            const bool padding = decl.property >= css::kPadding && decl.property <= css::kPaddingTop;
            const bool border = decl.property >= css::kBorder && decl.property <= css::kBorderWidth;
            const bool background = decl.property == css::kBackground || decl.property == css::kBackgroundColor ||
                                    decl.property == css::kBackgroundImage;
            if (framed && (margin || padding || border || background)) return false;
            if (padded && (margin || padding)) return false;
            switch (engine::UnreadOf(decl)) {
            case Unread::No: break;
            case Unread::OutsideCells:
                if (!traits.cell) return false;
                break;
            case Unread::OutsideTables:
                if (!traits.cell && !traits.table) return false;
                break;
            case Unread::Always: return false;
            case Unread::WithoutBlanks:
                // Inline text without a blank and nothing inside: no line it could keep from breaking.
                if (!block && x.childless && !x.blank) return false;
                break;
            }
            const int inherited = engine::InheritedBlockProperty(decl.property);
            if (bare && decl.sheet && inherited == 1) return false;
            return !engine::IsBoxProperty(decl.property) || block || (traits.picture && decl.property == css::kFloat);
        };

        bool fromSheet = false;
        auto& passed = frame.passed;
        if (parentFrame) passed = parentFrame->passed;
        else passed.fill(nullptr);
        std::array<bool, engine::kInheritedBlockProperties> sets{};
        bool shorthand = false;
        for (auto w = cascade_.begin(e); w != cascade_.end(e); ++w) {
            const Declaration& decl = **w;
            if (decl.sheet && writes(decl)) fromSheet = true;
            shorthand = shorthand || decl.property == css::kFont;
            const int inherited = engine::InheritedBlockProperty(decl.property);
            if (inherited < 1) continue;  // line heights are worked out for each block
            passed[static_cast<std::size_t>(inherited)] = &decl;
            sets[static_cast<std::size_t>(inherited)] = true;
        }
        // A block takes what its ancestors' rules pass on and it does not
        // set; a list keeps its own marker, as the engine keeps it.
        for (std::size_t k = 0; k < passed.size(); ++k)
            if (!block || (traits.list && (k == 2 || bare))) sets[k] = true;

        // What the lowering itself writes on the element.
        made_parts_.clear();
        // The engine takes whole pixels for a font's size, and nothing else.
        const double fontPx = std::max(1.0, std::round(v.fontPx));
        if (std::abs(fontPx - engineFont_[e]) > 0.05 && fixedScale_[e] == 0) {
            made_parts_.push_back(MadePx(css::kFontSize, fontPx, false));
            engineFont_[e] = fontPx;
        }
        if (renamedHeadings_.contains(static_cast<int>(e))) {
            // What the engine gave the heading by itself, unless its style says otherwise.
            if (std::none_of(cascade_.begin(e), cascade_.end(e), [](const Declaration* d) {
                    return d->property == css::kFontWeight || d->property == css::kFont;
                }))
                made_parts_.push_back(Made(css::kFontWeight, u"bold"_s));
            if (!framed && !padded) {
                const engine::Margins m = engine::DefaultMargins(x.name);
                if (!v.marginSet[kTop]) made_parts_.push_back(Made(css::kMarginTop, Px(m.top)));
                if (!v.marginSet[kBottom]) made_parts_.push_back(Made(css::kMarginBottom, Px(m.bottom)));
            }
        }
        if (block && !bare && v.lineHeight >= 0) {
            // Taller than the font's own lines, a height is the engine's
            // least one, exact; below that only a fixed height holds it.
            const double height = std::max(v.lineHeight, 1.0);
            made_parts_.push_back(MadePx(css::kLineHeight, height, height < 1.3 * fontPx));
        }
        if (framed && block) made_parts_.push_back(Made(css::kMargin, u"0px"_s));
        if (const auto room = besideRoom_.constFind(static_cast<int>(e)); room != besideRoom_.cend() && block && !framed) {
            const Edge edge = *room > 0 ? kLeftEdge : kRightEdge;
            const double own = v.margin[edge] + (padded ? v.padding[edge] : 0);
            if (std::abs(*room) > own)
                made_parts_.push_back(Made(edge == kLeftEdge ? css::kMarginLeft : css::kMarginRight, Px(std::abs(*room))));
        }
        if (const double indent = ListIndent(e); indent >= 0)
            made_parts_.push_back(Made(css::kMarginLeft, Px(indent) + u";-qt-list-indent:1"_s));
        if (padded) {
            const engine::Margins own = engine::DefaultMargins(x.name);
            const std::array<double, 4> defaults = {own.top, own.right, own.bottom, own.left};
            static constexpr std::array<int, 4> properties = {css::kMarginTop, css::kMarginRight, css::kMarginBottom, css::kMarginLeft};
            for (int k = 0; k < 4; ++k) {
                const std::size_t s = static_cast<std::size_t>(k);
                const double m = (v.marginSet[s] ? v.margin[s] : defaults[s]) + v.padding[s];
                made_parts_.push_back(Made(properties[s], Px(m)));
            }
        }
        bool passesAny = false;
        for (std::size_t k = 0; k < passed.size(); ++k) passesAny = passesAny || (!sets[k] && passed[k]);

        // What the element's format holds before its own style is applied.
        auto& held = frame.held;
        if (parentFrame && x.kept) held = parentFrame->held;
        else held.fill(nullptr);
        const unsigned engineSets = engine::EngineSets(x.presets, traits);
        for (int k = 0; k < engine::kPassedProperties; ++k)
            if (engineSets & Bit(k)) held[static_cast<std::size_t>(k)] = nullptr;
        auto unknown = [&](const Declaration& decl) {
            const int p = engine::PassedProperty(decl.property);
            if (p >= 0) held[static_cast<std::size_t>(p)] = nullptr;
            if (decl.property == css::kFont)
                for (int f = 1; f <= 5; ++f) held[static_cast<std::size_t>(f)] = nullptr;
        };
        const bool ownChanges = made_parts_.size() > 0 || unrepeated_.contains(static_cast<int>(e));
        if (!(fromSheet || passesAny || ownChanges) || written_ >= kMaxStyleText || !x.kept) {
            // Its own style attribute stays as the page wrote it.
            for (auto w = cascade_.begin(e); w != cascade_.end(e); ++w)
                if (!(*w)->sheet) unknown(**w);
            if (!x.kept) engineFont_[e] = parentEngineFont;
            return;
        }
        parts_.clear();
        for (auto w = cascade_.begin(e); w != cascade_.end(e); ++w) {
            const Declaration* decl = *w;
            if (!writes(*decl)) continue;
            if (transparentIsDefault && NoBackground(*decl)) continue;
            if (decl->property == css::kBackground || decl->property == css::kBackgroundImage) {
                const QString drawn = DrawnBackground(decl->value, drawsPicture_[e]);
                if (drawn.isEmpty()) continue;
                if (drawn != decl->value) {
                    if (decl->property == css::kBackgroundImage) continue;
                    decl = Made(css::kBackgroundColor, drawn);
                }
            }
            if (const int p = engine::PassedProperty(decl->property); p >= 0) {
                const Declaration*& h = held[static_cast<std::size_t>(p)];
                const bool same = h && h->value == decl->value && !decl->relative && !(shorthand && (engine::kFontBits & Bit(p)));
                if (same) continue;
                h = decl;
            } else {
                unknown(*decl);
            }
            parts_.push_back(decl);
        }
        for (std::size_t k = 0; k < passed.size(); ++k)
            if (!sets[k] && passed[k]) parts_.push_back(passed[k]);
        for (const Declaration* m : made_parts_) {
            if (const int p = engine::PassedProperty(m->property); p >= 0) held[static_cast<std::size_t>(p)] = m;
            parts_.push_back(m);
        }
        // A border given every side again says all there is of borders: the
        // engine reads each before it only to set it over.
        for (std::size_t k = parts_.size(); k-- > 0;) {
            if (!SetsEveryBorder(parts_[k])) continue;
            parts_.erase(std::remove_if(parts_.begin(), parts_.begin() + static_cast<std::ptrdiff_t>(k),
                                        [](const Declaration* d) { return IsBorderProperty(d->property); }),
                         parts_.begin() + static_cast<std::ptrdiff_t>(k));
            break;
        }
        // All it would say, it may already hold; its own style goes even so.
        if (parts_.empty() && !x.hasStyle) return;
        style.declarations = Text();
        style.rewrite = true;
        written_ += style.declarations.size();
    }

    // A border that gives every side a width, a style and a colour.
    bool SetsEveryBorder(const Declaration* d) {
        if (d->property != css::kBorder) return false;
        auto it = everyBorder_.constFind(d);
        if (it != everyBorder_.cend()) return it.value();
        bool width = false, lines = false, colour = false, other = false;
        for (const QString& t : css::Tokens(d->value)) {
            if (!lines && IsBorderStyle(t)) lines = true;
            else if (!width && css::LengthPx(t, kInitialFontPixels, kInitialFontPixels)) width = true;
            else if (!colour && css::Colour(t)) colour = true;
            else other = true;
        }
        const bool every = width && lines && colour && !other;
        everyBorder_.insert(d, every);
        return every;
    }

    // The engine indents each list by a fixed step a level on top of the
    // margins around it. A list whose style sets its indent, and each list
    // inside it, is written one step in with margins that put its items
    // where the style does: the list's margin and padding on the left, a
    // browser's padding being 40 px. Below 0 for a list left to the engine.
    double ListIndent(std::size_t e) {
        if (listState_.size() < n_) listState_.assign(n_, 0);
        const int parent = el_[e].parent;
        const std::uint8_t inherited = parent >= 0 ? listState_[static_cast<std::size_t>(parent)] : 0;
        listState_[e] = inherited;
        if (!outBlock_[e] || !IsListName(outName_[e])) return -1;
        const Values& v = values_[e];
        const bool own = v.marginSet[kLeftEdge] || v.paddingSet[kLeftEdge];
        const std::uint8_t levels = inherited & 0x7F;  // lists around it
        const bool explicitAbove = (inherited & 0x80) != 0;
        listState_[e] = static_cast<std::uint8_t>(std::min(levels + 1, 0x7F) | (explicitAbove || own ? 0x80 : 0));
        if (!own && !explicitAbove) return -1;
        const double step = 40;
        const double wanted = (v.marginSet[kLeftEdge] ? v.margin[kLeftEdge] : 0) + (v.paddingSet[kLeftEdge] ? v.padding[kLeftEdge] : step);
        // Under lists the engine indented by levels, the first written one
        // makes up the steps it no longer takes.
        const double margin = explicitAbove ? wanted : wanted + (levels - 1) * step;
        return std::max(0.0, margin);
    }

    // The text of parts_; elements that look alike share it, found by the
    // sheets' declarations it is made of, or else by the text itself.
    QString Text() {
        const bool sheetsOnly = std::all_of(parts_.begin(), parts_.end(), [](const Declaration* p) { return p->sheet; });
        if (sheetsOnly)
            if (auto known = textsOfParts_.find(parts_); known != textsOfParts_.end()) return known->second;
        text_.clear();
        for (const Declaration* p : parts_) {
            if (!text_.isEmpty()) text_ += u';';
            text_ += p->name;
            text_ += u':';
            text_ += p->value;
        }
        auto it = texts_.constFind(text_);
        if (it == texts_.cend()) {
            const QString kept(text_.constData(), text_.size());
            it = texts_.insert(kept, kept);
        }
        if (sheetsOnly) textsOfParts_.emplace(parts_, it.value());
        return it.value();
    }

    struct PartsHash {
        std::size_t operator()(const std::vector<const Declaration*>& parts) const { return qHashRange(parts.begin(), parts.end()); }
    };

    const std::vector<TStyleElement>& el_;
    const std::vector<TElementFacts>& facts_;
    const TCascade& cascade_;
    const std::size_t n_;
    TLoweredPage page_;

    std::vector<Values> values_;
    double rootPx_ = kInitialFontPixels;
    // Flags an element, as bytes: they are read for every element in each pass.
    std::vector<std::uint8_t> drawsPicture_;
    QSet<int> unrepeated_;

    std::vector<int> firstChild_, nextSibling_;
    std::vector<std::uint8_t> floats_;
    std::vector<std::uint8_t> sizes_;
    std::vector<double> fixedScale_, ownScale_;
    std::vector<QString> outName_;
    std::vector<std::uint8_t> outBlock_, framed_, cell_, spacing_, beside_;
    std::vector<unsigned> nameBits_;
    std::vector<int> tablesInside_;
    int tables_ = 0;
    qsizetype generated_ = 0;  // characters of generated text written
    QHash<int, std::uint8_t> floatedItems_;
    QHash<const Declaration*, SidesMemo> sidesMemo_;
    QHash<const Declaration*, FontMemo> fontMemo_;
    QHash<QString, double> lineNumbers_;
    QHash<const Declaration*, BorderMemo> borderMemo_;
    QHash<int, double> besideRoom_;  // the room a flex row's float takes beside a box: at its start above 0
    QSet<int> cellItems_, renamedHeadings_;

    std::vector<int> ancestors_;
    std::vector<Level> frames_;
    std::vector<double> engineFont_;
    std::vector<std::uint8_t> charBackground_;  // its text's format holds a background in the engine, or may
    QHash<const Declaration*, bool> everyBorder_;
    std::vector<std::uint8_t> listState_;  // lists around an element, and whether one sets its indent
    QHash<const QChar*, engine::NameTraits> traits_;  // outName_ keeps every name it is asked for
    std::deque<Declaration> pool_;
    QHash<QString, const Declaration*> made_;
    QHash<std::pair<int, double>, const Declaration*> madePx_;
    std::vector<const Declaration*> parts_, made_parts_;
    std::unordered_map<std::vector<const Declaration*>, QString, PartsHash> textsOfParts_;
    QHash<QString, QString> texts_;
    QString text_;
    qsizetype written_ = 0;
};

}  // namespace

TLoweredPage Lower(const std::vector<TStyleElement>& elements, const std::vector<TElementFacts>& facts, const TCascade& cascade) {
    return Lowering(elements, facts, cascade).Run();
}

}  // namespace viewer
