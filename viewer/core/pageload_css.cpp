/*
 * Turns CSS declaration blocks into Declarations for the properties listed in Property, and reads
 * value text as tokens, pixel lengths, font sizes and colours. Property names come from one table
 * kept in enum order, and Names and PropertyId build static lookups from it on first use. All
 * scanning goes through SkipCommentOrString and FindTopLevel, so a semicolon, colon or blank
 * inside a string, comment or brackets never splits a declaration or value. ParseDeclarations
 * splits at top-level semicolons and then at the first top-level colon; the value readers take one
 * value's text and answer none for anything they cannot read.
 */
#include "pageload_css.h"

#include <QColor>
#include <QHash>
#include <array>
#include <cmath>

namespace viewer::css {

namespace {

using namespace Qt::Literals::StringLiterals;

// In the order of Property.
constexpr std::array<const char*, kPropertyCount> kNames = {
    "display", "visibility",
    "background", "background-color", "background-image", "color", "font", "font-family", "font-kerning",
    "font-size", "font-style", "font-variant", "font-weight", "letter-spacing", "text-align", "text-decoration",
    "text-decoration-color", "text-transform", "vertical-align", "white-space", "word-spacing", "-qt-user-state",
    "-qt-fg-texture-cachekey",
    "border", "border-bottom", "border-bottom-color", "border-bottom-style", "border-bottom-width",
    "border-collapse", "border-color", "border-left", "border-left-color", "border-left-style",
    "border-left-width", "border-right", "border-right-color", "border-right-style", "border-right-width",
    "border-style", "border-top", "border-top-color", "border-top-style", "border-top-width", "border-width",
    "float", "line-height", "list-style", "list-style-type", "margin", "margin-bottom", "margin-left",
    "margin-right", "margin-top", "padding", "padding-bottom", "padding-left", "padding-right", "padding-top",
    "page-break-after", "page-break-before", "text-indent", "-qt-block-indent", "-qt-list-indent",
    "-qt-list-number-prefix", "-qt-list-number-suffix", "-qt-paragraph-type", "-qt-table-type",
    "background-position", "background-repeat", "bottom", "clear", "clip", "clip-path", "content",
    "flex-direction", "grid-template-columns", "height", "left", "overflow", "overflow-x", "overflow-y",
    "position", "right", "top", "width",
};

// Built once as a function-local static, whose initialisation C++ makes thread-safe; PropertyName
// hands out references into this array, so they stay valid for the whole run.
const std::array<QString, kPropertyCount>& Names() {
    static const std::array<QString, kPropertyCount> names = [] {
        std::array<QString, kPropertyCount> n;
        for (int k = 0; k < kPropertyCount; ++k) n[static_cast<std::size_t>(k)] = QString::fromLatin1(kNames[static_cast<std::size_t>(k)]);
        return n;
    }();
    return names;
}

// A value worked out against the parent's, not the same again.
bool Relative(const QString& value) {
    // A case-insensitive substring test over the whole value, not a unit parse: "1.5em", "120%"
    // and "bolder" all count, and so does any other value that contains one of these strings.
    for (const char* r : {"%", "em", "ex", "smaller", "larger", "bolder", "lighter"})
        if (value.contains(QLatin1String(r), Qt::CaseInsensitive)) return true;
    return false;
}

// -1 for any character that is not a hex digit; ReadName ends an escape's digits at the first -1.
int HexValue(QChar c) {
    if (c >= u'0' && c <= u'9') return c.unicode() - '0';
    if (c >= u'a' && c <= u'f') return c.unicode() - 'a' + 10;
    if (c >= u'A' && c <= u'F') return c.unicode() - 'A' + 10;
    return -1;
}

// The text without its comments, each one a blank.
QString WithoutComments(QStringView raw) {
    QString out;
    out.reserve(raw.size());
    for (qsizetype k = 0; k < raw.size();) {
        if (raw.mid(k, 2) == u"/*"_s) {
            k = SkipCommentOrString(raw, k);
            out += u' ';
            continue;
        }
        const qsizetype skipped = SkipCommentOrString(raw, k);
        if (skipped != k) {
            out += raw.mid(k, skipped - k);
            k = skipped;
            continue;
        }
        out += raw[k++];
    }
    return out;
}

}  // namespace

// Exact, case-sensitive lookup, so names must already be lower case, as ParseDeclarations makes
// them with AsciiLower; fromRawData wraps the view's characters for the lookup without copying
// them.
int PropertyId(QStringView name) {
    static const QHash<QString, int> ids = [] {
        QHash<QString, int> m;
        for (int k = 0; k < kPropertyCount; ++k) m.insert(Names()[static_cast<std::size_t>(k)], k);
        return m;
    }();
    return ids.value(QString::fromRawData(name.data(), name.size()), -1);
}

// No range check: property must lie in 0..kPropertyCount-1, which every non-negative PropertyId
// result does.
const QString& PropertyName(int property) { return Names()[static_cast<std::size_t>(property)]; }

std::vector<Declaration> ParseDeclarations(QStringView block) {
    std::vector<Declaration> out;
    qsizetype i = 0;
    while (i < block.size()) {
        // With no ';' left, end is block.size(), so i moves one past the end and the loop stops;
        // an empty piece, as between ";;", finds no colon below and is skipped.
        const qsizetype end = FindTopLevel(block, i, u";");
        const QStringView one = block.mid(i, end - i);
        i = end + 1;
        // Only the first top-level colon splits, so a colon inside "url(a:b)" stays in the value;
        // a piece with no such colon is dropped.
        const qsizetype colon = FindTopLevel(one, 0, u":");
        if (colon >= one.size()) continue;
        // A comment before a property ("/* Moz */ white-space") is no part of its name.
        const QStringView head = one.left(colon);
        const qsizetype from = SkipSpace(head, 0);
        const QString name = AsciiLower(head.indexOf(u"/*"_s, from) < 0 ? head.mid(from).trimmed()
                                                                        : QStringView(WithoutComments(head.mid(from))).trimmed());
        const int id = PropertyId(name);
        if (id < 0) continue;
        QString value = WithoutComments(one.mid(colon + 1)).trimmed();
        bool important = false;
        // "important" is tested at the end, then a "!" before it with blanks allowed between: "red
        // ! important" gives value "red" and important true, while "important" with no "!" stays
        // part of the value; chopped(9) cuts the nine letters.
        if (value.endsWith(QStringLiteral("important"), Qt::CaseInsensitive)) {
            QStringView rest = QStringView(value).chopped(9).trimmed();
            if (rest.endsWith(u'!')) {
                important = true;
                value = rest.chopped(1).trimmed().toString();
            }
        }
        // Checked after "!important" is cut, so a bare "!important" leaves an empty value and the
        // declaration is dropped; the limit counts QChars.
        if (value.isEmpty() || value.size() > kMaxDeclarationValue) continue;
        Declaration d;
        d.property = id;
        // The name is PropertyName's shared string rather than the text as written; sheet stays
        // false here.
        d.name = PropertyName(id);
        d.relative = Relative(value);
        d.value = std::move(value);
        d.important = important;
        out.push_back(std::move(d));
    }
    return out;
}

// Each token ends at the first top-level blank, or "/" when slashes is set, so "url(a b)" or a
// quoted "a b" stays one token; "12px/1.5 serif" with slashes gives "12px", "/", "1.5" and
// "serif".
QStringList Tokens(QStringView value, bool slashes) {
    QStringList out;
    qsizetype i = 0;
    const QStringView stops = slashes ? QStringView(u" \t\n\r\f/") : QStringView(u" \t\n\r\f");
    while (i < value.size()) {
        while (i < value.size() && IsSpace(value[i])) ++i;
        if (i >= value.size()) break;
        if (slashes && value[i] == u'/') {
            out << QStringLiteral("/");
            ++i;
            continue;
        }
        const qsizetype end = FindTopLevel(value, i, stops);
        out << value.mid(i, end - i).toString();
        i = end;
    }
    return out;
}

std::optional<double> LengthPx(QStringView v, double fontPx, double rootPx, double percentOf) {
    v = v.trimmed();
    qsizetype n = 0;
    // Signs and dots are taken anywhere, and an 'e' or 'E' only when a digit or '-' follows it:
    // "1e3px" is 1000 px, while the 'e' of "2em" starts the unit.
    while (n < v.size() && (v[n].isDigit() || v[n] == u'.' || v[n] == u'-' || v[n] == u'+' || (n > 0 && (v[n] == u'e' || v[n] == u'E') &&
                                                                                          n + 1 < v.size() && (v[n + 1].isDigit() || v[n + 1] == u'-'))))
        ++n;
    bool ok = false;
    const double number = v.left(n).toDouble(&ok);
    if (!ok || !std::isfinite(number)) return std::nullopt;
    // The unit is everything after the number, lowered: "12PX" counts, but "12 px" has the unit "
    // px" and gives none.
    const QString unit = AsciiLower(v.mid(n));
    double px;
    // Without a unit only zero is a length: "0" gives 0 px, "12" gives none. Units go at 96 px to
    // the inch, so 12pt is 16 px; ex and ch are half of fontPx, so 1ex at 16 px is 8 px; 50vw is
    // 512 px; '%' with percentOf below 0, or any other unit, gives none.
    if (unit.isEmpty()) {
        if (number != 0) return std::nullopt;
        px = 0;
    } else if (unit == u"px"_s) px = number;
    else if (unit == u"em"_s) px = number * fontPx;
    else if (unit == u"rem"_s) px = number * rootPx;
    else if (unit == u"ex"_s || unit == u"ch"_s) px = number * fontPx / 2;
    else if (unit == u"pt"_s) px = number * 96 / 72;
    else if (unit == u"pc"_s) px = number * 16;
    else if (unit == u"in"_s) px = number * 96;
    else if (unit == u"cm"_s) px = number * 96 / 2.54;
    else if (unit == u"mm"_s) px = number * 96 / 25.4;
    else if (unit == u"q"_s) px = number * 96 / 101.6;
    else if (unit == u"vw"_s) px = number * kDesktopScreenWidth / 100;
    else if (unit == u"vh"_s) px = number * kDesktopScreenHeight / 100;
    else if (unit == u"%"_s && percentOf >= 0) px = number * percentOf / 100;
    else return std::nullopt;
    // Results beyond a million pixels either way give none, so "1e9px" is refused.
    if (!std::isfinite(px) || std::abs(px) > 1e6) return std::nullopt;
    return px;
}

std::optional<double> FontSizePx(QStringView value, double parentPx, double rootPx) {
    const QString v = AsciiLower(value.trimmed());
    static const QHash<QString, double> keywords = {
        {"xx-small", 9}, {"x-small", 10}, {"small", 13}, {"medium", 16},
        {"large", 18},   {"x-large", 24}, {"xx-large", 32}, {"xxx-large", 48},
    };
    // Keywords are fixed pixel sizes, medium being 16; larger and smaller scale the parent by 1.2,
    // so a 20 px parent gives 24 or about 16.7.
    if (auto it = keywords.constFind(v); it != keywords.cend()) return it.value();
    if (v == u"larger"_s) return parentPx * 1.2;
    if (v == u"smaller"_s) return parentPx / 1.2;
    // em and '%' both go against parentPx here, so "150%" of a 12 px parent is 18 px; a negative
    // size gives none.
    const std::optional<double> px = LengthPx(v, parentPx, rootPx, parentPx);
    if (!px || *px < 0) return std::nullopt;
    return px;
}

std::optional<QRgb> Colour(QStringView value) {
    const QString v = AsciiLower(value.trimmed());
    if (v == u"transparent"_s) return qRgba(0, 0, 0, 0);
    // rgb, rgba, hsl and hsla are read here: commas and slashes become blanks, so "rgb(1,2,3)" and
    // "rgb(1 2 3 / 50%)" both split into parts; fewer than three parts give none, and parts past
    // the fourth are not read.
    if (v.startsWith(u"rgb"_s) || v.startsWith(u"hsl"_s)) {
        const qsizetype open = v.indexOf(u'('), close = v.lastIndexOf(u')');
        if (open < 0 || close < open) return std::nullopt;
        QString inside = v.mid(open + 1, close - open - 1);
        inside.replace(u',', u' ').replace(u'/', u' ');
        const QStringList parts = inside.split(u' ', Qt::SkipEmptyParts);
        if (parts.size() < 3) return std::nullopt;
        // A percentage is scaled ("50%" of 255 is 127.5), a bare number is taken as it stands, and
        // both are clamped to 0..scale, so "300" becomes 255; -1 marks an unreadable part.
        auto channel = [](const QString& p, double scale) {
            bool ok = false;
            double n = p.endsWith(u'%') ? p.chopped(1).toDouble(&ok) * scale / 100 : p.toDouble(&ok);
            return ok && std::isfinite(n) ? std::clamp(n, 0.0, scale) : -1.0;
        };
        double alpha = 1;
        if (parts.size() > 3) alpha = channel(parts[3], 1);
        if (alpha < 0) return std::nullopt;
        QColor c;
        if (v.startsWith(u"hsl"_s)) {
            bool ok = false;
            // Hue is a bare number of degrees, wrapped into 0..360 for negatives too (-90 becomes
            // 270), then given to QColor as a fraction; saturation and lightness use scale 1, so
            // "50%" is 0.5.
            const double h = parts[0].toDouble(&ok);
            const double sat = channel(parts[1], 1), light = channel(parts[2], 1);
            if (!ok || sat < 0 || light < 0) return std::nullopt;
            c = QColor::fromHslF(static_cast<float>(std::fmod(std::fmod(h, 360) + 360, 360) / 360), static_cast<float>(sat),
                                 static_cast<float>(light));
        } else {
            const double r = channel(parts[0], 255), g = channel(parts[1], 255), b = channel(parts[2], 255);
            if (r < 0 || g < 0 || b < 0) return std::nullopt;
            // lround rounds halves away from zero, so 127.5 becomes 128.
            c = QColor(static_cast<int>(std::lround(r)), static_cast<int>(std::lround(g)), static_cast<int>(std::lround(b)));
        }
        c.setAlphaF(static_cast<float>(alpha));
        return c.rgba();
    }
    // Every other form, names and hex notation included, goes to QColor; a result it marks invalid
    // gives none.
    const QColor c = QColor::fromString(v);
    if (!c.isValid()) return std::nullopt;
    return c.rgba();
}

// The keywords are fixed at 1, 3 and 5 px; a length is read with no percentage base, so '%' gives
// none, and a negative width gives none.
std::optional<double> BorderWidthPx(QStringView token, double fontPx, double rootPx) {
    const QString t = AsciiLower(token);
    if (t == u"thin"_s) return 1;
    if (t == u"medium"_s) return 3;
    if (t == u"thick"_s) return 5;
    const std::optional<double> px = LengthPx(t, fontPx, rootPx);
    if (!px || *px < 0) return std::nullopt;
    return px;
}

// Only A to Z change; any other character, non-ASCII letters included, stays as it is, whatever
// the locale.
QString AsciiLower(QStringView s) {
    QString out = s.toString();
    for (QChar& c : out)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
    return out;
}

// An unclosed comment runs to the end of the text, so the result is then s.size().
qsizetype SkipSpace(QStringView s, qsizetype i) {
    while (i < s.size()) {
        if (IsSpace(s[i])) {
            ++i;
        } else if (s.mid(i, 2) == u"/*"_s) {
            i = SkipCommentOrString(s, i);
        } else {
            break;
        }
    }
    return i;
}

// A backslash skips itself and the next character, so an escaped stop such as "\;" is no stop; '('
// and '[' share one depth, and a closer at depth 0 is ignored instead of taking it below 0.
qsizetype FindTopLevel(QStringView s, qsizetype i, QStringView stops) {
    int depth = 0;
    while (i < s.size()) {
        const qsizetype skipped = SkipCommentOrString(s, i);
        if (skipped != i) {
            i = skipped;
            continue;
        }
        const QChar c = s[i];
        if (c == u'\\') {
            i += 2;
            continue;
        }
        // Stops are tested before brackets are counted, and only at depth 0.
        if (depth == 0 && stops.contains(c)) return i;
        if (c == u'(' || c == u'[') ++depth;
        else if ((c == u')' || c == u']') && depth > 0) --depth;
        ++i;
    }
    return s.size();
}

// Reads as long as name characters follow, a backslash among them; an escape is up to six hex
// digits ended by at most one blank, or else the next character taken literally, so "\31 0" gives
// "10" and "\:" gives ":".
QString ReadName(QStringView s, qsizetype& i) {
    QString out;
    while (i < s.size() && IsNameChar(s[i])) {
        if (s[i] != u'\\') {
            out += s[i++];
            continue;
        }
        ++i;
        // A backslash at the very end of the text adds nothing.
        if (i >= s.size()) break;
        int digits = 0;
        char32_t code = 0;
        for (int v; digits < 6 && i < s.size() && (v = HexValue(s[i])) >= 0; ++digits, ++i) code = code * 16 + static_cast<char32_t>(v);
        if (digits == 0) {
            out += s[i++];
            continue;
        }
        if (i < s.size() && IsSpace(s[i])) ++i;
        // A zero code, one above U+10FFFF, or a surrogate becomes U+FFFD.
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
        out += QString::fromUcs4(&code, 1);
    }
    return out;
}

}  // namespace viewer::css
