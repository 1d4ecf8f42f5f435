#include "pageload_markup.h"

#include <QHash>
#include <QStringList>
#include <QVarLengthArray>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "viewer/core/links.h"
#include "viewer/core/pageload_csstext.h"
#include "viewer/core/pageload_image.h"
#include "viewer/core/pageload_engine.h"
#include "viewer/core/pageload_lower.h"
#include "viewer/core/pageload_style.h"

namespace viewer {

namespace {

using namespace Qt::Literals::StringLiterals;

enum Kind : unsigned {
    kInline = 1u << 0,      // phrasing: an open <p> closes through it
    kBlock = 1u << 1,       // starts or ends a paragraph of the engine
    kVoid = 1u << 2,        // never has content
    kEngineVoid = 1u << 3,  // void, and the engine knows it is
    kQuiet = 1u << 4,       // its text is no page text (title, head)
    kRaw = 1u << 5,         // its content is not markup
    kPre = 1u << 6,         // its lines do not wrap
    kListScope = 1u << 7,   // an open <li> does not close through it
    kTableScope = 1u << 8,  // table, its rows and cells
    kAnchorPass = 1u << 9,  // an open <li>, <dt>, <dd> closes through it
    kAsDiv = 1u << 10,      // a block the engine does not know, written as a div
};

unsigned KindOf(const QString& name) {
    static const QHash<QString, unsigned> kinds = [] {
        QHash<QString, unsigned> k;
        for (const char* n : {"a", "abbr", "acronym", "b", "bdi", "bdo", "big", "cite", "code", "del", "dfn", "em",
                              "font", "i", "ins", "kbd", "label", "mark", "nobr", "q", "s", "samp", "small", "span",
                              "strike", "strong", "sub", "sup", "time", "tt", "u", "var"})
            k.insert(QString::fromLatin1(n), kInline | kAnchorPass);
        for (const char* n : {"address", "blockquote", "body", "center", "dd", "div", "dl", "dt", "h1", "h2", "h3",
                              "h4", "h5", "h6", "hr", "html", "li", "ol", "p", "ul", "caption", "form", "dir", "menu"})
            k.insert(QString::fromLatin1(n), kBlock);
        // Blocks of newer pages: unknown to the engine, which would take them
        // as inline text and drop their margins, colours and boxes.
        for (const char* n : {"article", "aside", "details", "figcaption", "figure", "footer", "header", "hgroup", "main",
                              "nav", "section", "summary"})
            k.insert(QString::fromLatin1(n), kBlock | kAnchorPass | kAsDiv);
        for (const char* n : {"ol", "ul", "dir", "menu"}) k[QString::fromLatin1(n)] |= kListScope;
        for (const char* n : {"p", "div", "address"}) k[QString::fromLatin1(n)] |= kAnchorPass;
        for (const char* n : {"table", "tr", "td", "th", "caption", "thead", "tbody", "tfoot"})
            k[QString::fromLatin1(n)] |= kBlock | kTableScope | kListScope;
        for (const char* n : {"pre", "listing", "xmp"}) k.insert(QString::fromLatin1(n), kBlock | kPre);
        for (const char* n : {"br", "hr", "img", "meta", "link"}) k[QString::fromLatin1(n)] |= kVoid | kEngineVoid;
        for (const char* n : {"area", "base", "basefont", "bgsound", "col", "command", "embed", "frame", "input",
                              "isindex", "keygen", "param", "source", "track", "wbr"})
            k.insert(QString::fromLatin1(n), kVoid);
        for (const char* n : {"title", "textarea"}) k.insert(QString::fromLatin1(n), kQuiet);
        for (const char* n : {"script", "style"}) k.insert(QString::fromLatin1(n), kRaw | kQuiet);
        return k;
    }();
    return kinds.value(name, 0);
}

enum class Emit : std::uint8_t { Keep, AsDiv, Drop };

struct Open {
    QString name;
    unsigned kind = 0;
    int nameIndex = -1;  // its name's number (Preparer::Name)
    Emit shown = Emit::Keep;
    int element = -1;  // its record; -1 for none
    bool invisible = false;  // visibility: hidden, as inherited
    bool bare = false;       // its tags are left out: they say nothing to the engine
    bool textBackground = false;  // its text's format may hold a background (TElementStyle)
    const TElementShape* shape = nullptr;  // what the lowering writes around it
    // Where it begins in the output, and where its content does.
    qsizetype outStart = -1, contentStart = -1;
    // Indexes into the stack of what a new start tag may close; -1 for none.
    int p = -1, li = -1, dtdd = -1, cell = -1, row = -1, section = -1, table = -1;
};

// Views into the page's text, as written.
struct Attributes {
    QStringView id, name, rel, type, href, media, width, height, viewBox, style;
    // The style attribute from its name to the end of its value; -1 without one.
    qsizetype styleStart = -1, styleEnd = -1;
    // The first class attribute, the same way.
    qsizetype classStart = -1, classEnd = -1;
    // Where the ">" (or the "/>") of the tag is, and where its name ends.
    qsizetype tagEnd = -1, nameEnd = -1;
    // What the lowering reads: the picture an object, frame or embed names,
    // a clear on a line break, an align on a picture or table.
    QStringView data, src, clear, align;
    // Its own style says something of display or visibility.
    bool styleHides = false;
    bool bgcolor = false;  // a background the engine reads from an attribute
    int count = 0;  // how many attributes it has
};

bool IsAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
// An attribute or element name, in any case, against one in lower case.
// Every tag and attribute asks, so it is done here without a call.
template <typename Name>
bool SameName(QStringView text, const Name& name) {
    if (text.size() != name.size()) return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const char16_t n = QChar(name[i]).unicode();
        if (c != n && !(n >= u'a' && n <= u'z' && c == n - 32)) return false;
    }
    return true;
}
Q_ALWAYS_INLINE bool Is(QStringView text, QLatin1StringView name) { return text.size() == name.size() && SameName(text, name); }
// A name in lower case against another: asked of every tag, most often of
// one of another length, so without a string made for the other.
template <qsizetype N>
Q_ALWAYS_INLINE bool NameIs(QStringView name, const char16_t (&other)[N]) {
    if (name.size() != N - 1) return false;
    for (qsizetype i = 0; i < N - 1; ++i)
        if (name[i].unicode() != other[i]) return false;
    return true;
}
bool IsBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }
bool IsNameChar(QChar c) {
    return IsAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_' || c == u':' || c == u'.';
}

QString Quoted(const QString& value) {
    QString v = value;
    v.replace(u'"', QStringLiteral("&quot;"));
    return QLatin1Char('"') + v + QLatin1Char('"');
}

bool HasToken(QStringView list, QStringView token) {
    for (QStringView t : list.split(u' ', Qt::SkipEmptyParts))
        if (t.compare(token, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Character references in an attribute value: the markup's own and numbers.
QString DecodeReferences(QStringView v) {
    if (!v.contains(u'&')) return v.toString();
    QString out;
    out.reserve(v.size());
    for (qsizetype i = 0; i < v.size(); ++i) {
        const qsizetype semi = v[i] == u'&' ? v.indexOf(u';', i) : -1;
        if (semi < 0 || semi - i > 12) {
            out += v[i];
            continue;
        }
        const QStringView name = v.mid(i + 1, semi - i - 1);
        bool ok = false;
        uint code = 0;
        if (name.startsWith(u"#x") || name.startsWith(u"#X")) code = name.mid(2).toUInt(&ok, 16);
        else if (name.startsWith(u'#')) code = name.mid(1).toUInt(&ok, 10);
        if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
            const char32_t c = code;
            out += QString::fromUcs4(&c, 1);
        } else if (NameIs(name, u"amp")) out += u'&';
        else if (NameIs(name, u"lt")) out += u'<';
        else if (NameIs(name, u"gt")) out += u'>';
        else if (NameIs(name, u"quot")) out += u'"';
        else if (NameIs(name, u"apos")) out += u'\'';
        else {
            out += v[i];
            continue;
        }
        i = semi;
    }
    return out;
}

// The value of a style attribute inside double quotes. CSS strings may be
// quoted either way: single quotes spare the engine the references.
QString AttributeText(const QString& value) {
    QString v = value;
    v.replace(u'&', QStringLiteral("&amp;"));
    if (!v.contains(u'\'')) v.replace(u'"', u'\'');
    return v.replace(u'"', QStringLiteral("&quot;"));
}

// How far to look down the stack for an end tag's element.
constexpr int kEndTagReach = 64;
// Anchors waiting for text; more than this many in a row are not kept.
constexpr int kMaxPendingAnchors = 64;

// What the first pass over a page finds for the second: its elements, and
// the rules of the style sheets it gives, read in the order it gives them.
struct Survey {
    struct Element {
        qsizetype start = 0, end = 0;  // the start tag
        int parent = -1, previous = -1, position = 1;
        int children = 0, lastChild = -1;
        bool empty = true;
        bool blank = false;  // a blank or a reference in its own text
        bool text = false;   // its own text holds more than blanks
        bool kept = true;  // written as it stands, a style attribute with it
    };
    std::vector<Element> elements;
    int rootChildren = 0, rootLast = -1;
    TStyleSheets sheets;
    StyleSheetSource source;
    bool pictures = false;
    bool lowers = false;  // something the lowering must see, sheets or not
};

// The size a browser lays an <svg> out at, from its width and height or its
// viewBox; empty when it is no size at all.
QSize PictureSize(const Attributes& a) {
    auto length = [](QStringView v, double& out) {
        QStringView t = v.trimmed();
        if (t.endsWith(u"px", Qt::CaseInsensitive)) t.chop(2);
        bool ok = false;
        out = t.toDouble(&ok);
        return ok && std::isfinite(out);
    };
    double w = 0, h = 0, vw = 0, vh = 0;
    const bool hasW = length(a.width, w), hasH = length(a.height, h);
    const QStringList box = a.viewBox.toString().replace(u',', u' ').simplified().split(u' ', Qt::SkipEmptyParts);
    bool hasBox = box.size() == 4;
    if (hasBox) {
        bool ok1 = false, ok2 = false;
        vw = box[2].toDouble(&ok1);
        vh = box[3].toDouble(&ok2);
        hasBox = ok1 && ok2 && std::isfinite(vw) && std::isfinite(vh) && vw > 0 && vh > 0;
    }
    if (!hasW && !hasH) {
        w = hasBox ? vw : 300;
        h = hasBox ? vh : 150;
    } else if (!hasH) {
        h = hasBox ? w * vh / vw : 150;
    } else if (!hasW) {
        w = hasBox ? h * vw / vh : 300;
    }
    if (!(w >= 0.5 && h >= 0.5) || w > 1e9 || h > 1e9) return {};
    const double scale = std::min({1.0, kMaxInlinePictureSide / std::max(w, h),
                                   std::sqrt(static_cast<double>(kMaxInlinePicturePixels) / (w * h))});
    return QSize(std::max(1, static_cast<int>(std::lround(w * scale))), std::max(1, static_cast<int>(std::lround(h * scale))));
}

// Named references of the markup that an SVG document, which is XML, does not know.
const QHash<QString, char16_t>& MarkupEntities() {
    static const QHash<QString, char16_t> names = {
        {"nbsp", 0xA0},   {"copy", 0xA9},   {"reg", 0xAE},    {"trade", 0x2122}, {"mdash", 0x2014}, {"ndash", 0x2013},
        {"hellip", 0x2026}, {"lsquo", 0x2018}, {"rsquo", 0x2019}, {"ldquo", 0x201C}, {"rdquo", 0x201D}, {"laquo", 0xAB},
        {"raquo", 0xBB},  {"times", 0xD7},  {"divide", 0xF7}, {"middot", 0xB7},  {"bull", 0x2022},  {"deg", 0xB0},
        {"plusmn", 0xB1}, {"larr", 0x2190}, {"uarr", 0x2191}, {"rarr", 0x2192},  {"darr", 0x2193},  {"harr", 0x2194},
        {"le", 0x2264},   {"ge", 0x2265},   {"ne", 0x2260},   {"minus", 0x2212}, {"sect", 0xA7},    {"para", 0xB6},
        {"micro", 0xB5},  {"euro", 0x20AC}, {"pound", 0xA3},  {"yen", 0xA5},     {"cent", 0xA2},    {"sup2", 0xB2},
        {"sup3", 0xB3},   {"frac12", 0xBD}, {"frac14", 0xBC}, {"frac34", 0xBE},  {"infin", 0x221E}, {"thinsp", 0x2009},
        {"ensp", 0x2002}, {"emsp", 0x2003}, {"shy", 0xAD},    {"zwj", 0x200D},   {"zwnj", 0x200C},  {"dagger", 0x2020},
    };
    return names;
}

// An <svg> element of a page as a document of its own: the namespaces the
// page's parser would have given it, and character references XML reads.
QByteArray SvgDocument(QStringView markup) {
    QString svg;
    svg.reserve(markup.size() + 96);
    for (qsizetype i = 0; i < markup.size(); ++i) {
        if (markup[i] != u'&') {
            svg += markup[i];
            continue;
        }
        qsizetype j = i + 1;
        while (j < markup.size() && j - i < 12 && (IsAsciiLetter(markup[j]) || markup[j].isDigit())) ++j;
        const QString name = markup.mid(i + 1, j - i - 1).toString();
        const bool terminated = j < markup.size() && markup[j] == u';';
        if (j < markup.size() && markup[j] == u'#') {
            svg += u'&';
        } else if (terminated && (NameIs(name, u"amp") || NameIs(name, u"lt") || NameIs(name, u"gt") || NameIs(name, u"quot") || NameIs(name, u"apos"))) {
            svg += u'&';
        } else if (auto it = MarkupEntities().constFind(name); terminated && it != MarkupEntities().cend()) {
            svg += QStringLiteral("&#") + QString::number(it.value()) + u';';
            i = j;
        } else {
            svg += QStringLiteral("&amp;");
        }
    }
    qsizetype tagEnd = svg.indexOf(u'>');
    if (tagEnd < 0) tagEnd = svg.size();
    const QStringView root = QStringView(svg).left(tagEnd);
    QString add;
    if (!root.contains(QStringLiteral("xmlns="))) add += QStringLiteral(" xmlns=\"http://www.w3.org/2000/svg\"");
    if (!root.contains(QStringLiteral("xmlns:xlink")) && svg.contains(QStringLiteral("xlink:")))
        add += QStringLiteral(" xmlns:xlink=\"http://www.w3.org/1999/xlink\"");
    svg.insert(4, add);
    return CutSvgReferences(svg.toUtf8());
}

class Preparer {
public:
    // The first pass fills survey; the second takes the styles the cascade
    // settled for the elements the first pass met.
    Preparer(const QString& html, Survey* survey, const TLoweredPage* lowered)
        : in_(html), n_(html.size()), survey_(survey), lowered_(lowered), styles_(lowered ? &lowered->elements : nullptr) {
        qsizetype written = 0;
        if (styles_)
            for (const TElementStyle& s : *styles_)
                if (s.rewrite) written += s.declarations.size() + 10;
        if (lowered_)
            for (const TElementShape& s : lowered_->shapes)
                written += s.before.size() + s.open.size() + s.close.size() + s.after.size() + s.rename.size() * 2;
        out_.reserve(n_ + n_ / 64 + 64 + written);
        if (survey_) survey_->elements.reserve(static_cast<std::size_t>(html.size() / 32));
    }

    TPreparedPage Run() {
        while (i_ < n_) {
            if (in_[i_] == u'<' && Markup()) continue;
            Text();
        }
        EndInvisibleText(n_);
        Flush(n_);
        if (!changed_) return {in_, false, {}};
        return {std::move(out_), simplified_, std::move(pictures_)};
    }

    // The elements met, one for each the first pass recorded.
    int Elements() const { return elements_; }
    // Where in the page each picture of Run's page is written.
    const std::vector<std::pair<qsizetype, qsizetype>>& PictureSources() const { return pictureSources_; }

private:
    // ---------------------------------------------------------------- output

    // Inside a hidden element nothing is written.
    bool Skipping() const { return skipping_ >= 0; }

    void Flush(qsizetype upTo) {
        if (upTo > copied_ && !Skipping() && !surveying_) out_.append(QStringView(in_).mid(copied_, upTo - copied_));
        copied_ = std::max(copied_, upTo);
    }
    // Replaces in_[from, to) by text.
    void Replace(qsizetype from, qsizetype to, QStringView text) {
        Q_ASSERT(from >= copied_);
        Flush(from);
        if (!Skipping() && !surveying_) out_.append(text);
        copied_ = to;
        changed_ = true;
    }
    void Insert(qsizetype at, QStringView text) { Replace(at, at, text); }

    const TElementStyle* StyleOf(int element) const {
        if (!styles_ || element < 0 || element >= static_cast<int>(styles_->size())) return nullptr;
        return &(*styles_)[static_cast<std::size_t>(element)];
    }

    // ---------------------------------------------------------------- text

    bool Quiet() const { return quiet_ > 0 || Skipping(); }
    // Text of an element with visibility: hidden is not written.
    bool Invisible() const { return !Skipping() && !stack_.empty() && stack_.back().invisible; }
    void EndInvisibleText(qsizetype at) {
        if (invisibleFrom_ < 0) return;
        Replace(invisibleFrom_, at, u"");
        invisibleFrom_ = -1;
    }
    void SkipCharacter() {
        if (in_[i_] != u'&') {
            ++i_;
            return;
        }
        qsizetype j = i_ + 1;
        if (j < n_ && in_[j] == u'#') ++j;
        while (j < n_ && j - i_ < 32 && (IsAsciiLetter(in_[j]) || in_[j].isDigit())) ++j;
        if (j < n_ && in_[j] == u';') ++j;
        i_ = j;
    }

    void Text() {
        const QChar c = in_[i_];
        if (survey_ && !stack_.empty() && stack_.back().element >= 0) {
            Survey::Element& r = survey_->elements[static_cast<std::size_t>(stack_.back().element)];
            r.empty = false;
            if (IsBlank(c) || c == u'&') r.blank = true;
            if (!IsBlank(c)) r.text = true;
        }
        if (Invisible()) {
            if (invisibleFrom_ < 0) invisibleFrom_ = i_;
            SkipCharacter();
            return;
        }
        if (IsBlank(c)) {
            run_ = 0;
            ++block_;
            if (pre_ > 0) {
                if (c == u'\n') block_ = 0;
            } else if (block_ >= 2 * kMaxBlockText && !Quiet()) {
                // No line break for a long stretch: the paragraph is split.
                Insert(i_, u"<div></div>");
                simplified_ = true;
                block_ = 0;
            }
            ++i_;
            return;
        }
        if (!pending_.isEmpty() && !Quiet()) {
            // Only an anchor with a block between it and its text is lost.
            if (!anchorsLost_) pending_.clear();
            else if (OpenCountOf(QStringLiteral("a")) == 0) PlaceAnchors();
        }
        if (run_ >= kMaxUnbrokenRun && pre_ == 0 && !Quiet() && !c.isLowSurrogate()) {
            // A break opportunity; in a long paragraph, a new paragraph.
            if (block_ >= 2 * kMaxBlockText) {
                Insert(i_, u"<div></div>");
                block_ = 0;
            } else {
                Insert(i_, u"\u200B");
            }
            simplified_ = true;
            run_ = 0;
        }
        SkipCharacter();
        ++run_;
        ++block_;
        // The rest of the word asks nothing new, up to the run's bound.
        while (i_ < n_ && run_ < kMaxUnbrokenRun) {
            const QChar d = in_[i_];
            if (d == u'<' || d == u'&' || IsBlank(d)) break;
            ++i_;
            ++run_;
            ++block_;
        }
    }

    void PlaceAnchors() {
        QString anchors;
        for (const QString& name : pending_) anchors += QStringLiteral("<a name=") + Quoted(name) + QStringLiteral("></a>");
        pending_.clear();
        anchorsLost_ = false;
        Insert(i_, anchors);
    }

    // ---------------------------------------------------------------- markup

    // At "<": markup is handled and true returned; false when it is text.
    bool Markup() {
        const qsizetype start = i_;
        if (NameIs(QStringView(in_).mid(start, 4), u"<!--")) {
            EndInvisibleText(start);
            qsizetype e = in_.indexOf(u"-->", start + 4);
            i_ = e < 0 ? n_ : e + 3;
            return true;
        }
        if (start + 1 < n_ && (in_[start + 1] == u'!' || in_[start + 1] == u'?')) {
            EndInvisibleText(start);
            qsizetype e = in_.indexOf(u'>', start + 2);
            i_ = e < 0 ? n_ : e + 1;
            return true;
        }
        const bool end = start + 1 < n_ && in_[start + 1] == u'/';
        qsizetype p = start + (end ? 2 : 1);
        if (p >= n_ || !IsAsciiLetter(in_[p])) return false;
        EndInvisibleText(start);
        qsizetype nameStart = p;
        while (p < n_ && IsNameChar(in_[p])) ++p;
        const auto [name, kind, index] = Name(QStringView(in_).mid(nameStart, p - nameStart));
        Attributes attrs;
        attrs.nameEnd = p;
        bool selfClosing = false;
        bool terminated = ScanAttributes(p, end ? nullptr : &attrs, selfClosing);
        i_ = p;
        if (!terminated) return true;  // the rest of the page is inside this tag
        if (end) EndTag(start, name, kind, index);
        else StartTag(start, name, kind, index, attrs, selfClosing);
        return true;
    }

    // A tag's name in lower case, one copy for all its tags, its kind, and
    // its number among the names met.
    struct TagName {
        QString name;
        unsigned kind = 0;
        int index = -1;
    };
    TagName Name(QStringView text) {
        QVarLengthArray<char16_t, 32> lower;
        for (QChar c : text) lower.append(c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c.unicode() + 32) : c.unicode());
        // A key that borrows the text, to look it up without a copy.
        const QString probe = QString::fromRawData(reinterpret_cast<const QChar*>(lower.constData()), lower.size());
        auto it = names_.constFind(probe);
        if (it == names_.cend()) {
            const QString name(probe.constData(), probe.size());
            it = names_.insert(name, {KindOf(name), static_cast<int>(names_.size())});
            openCounts_.push_back(0);
        }
        return {it.key(), it.value().first, it.value().second};
    }

    // From just after the tag name to just after its ">"; false at the page's end.
    bool ScanAttributes(qsizetype& p, Attributes* attrs, bool& selfClosing) {
        while (true) {
            while (p < n_ && IsBlank(in_[p])) ++p;
            if (p >= n_) return false;
            if (in_[p] == u'>') {
                if (attrs) attrs->tagEnd = p;
                ++p;
                return true;
            }
            if (in_[p] == u'/') {
                ++p;
                if (p < n_ && in_[p] == u'>') {
                    if (attrs) attrs->tagEnd = p - 1;
                    selfClosing = true;
                    ++p;
                    return true;
                }
                continue;
            }
            qsizetype a = p;
            while (p < n_ && !IsBlank(in_[p]) && in_[p] != u'=' && in_[p] != u'>' &&
                   !(in_[p] == u'/' && p + 1 < n_ && in_[p + 1] == u'>'))
                ++p;
            const QStringView attr = QStringView(in_).mid(a, p - a);
            if (attrs) ++attrs->count;
            qsizetype q = p;
            while (q < n_ && IsBlank(in_[q])) ++q;
            if (q >= n_ || in_[q] != u'=') continue;
            p = q + 1;
            while (p < n_ && IsBlank(in_[p])) ++p;
            if (p >= n_) return false;
            qsizetype v = p, ve;
            if (in_[p] == u'"' || in_[p] == u'\'') {
                const QChar quote = in_[p];
                v = p + 1;
                ve = in_.indexOf(quote, v);
                if (ve < 0) {
                    p = n_;
                    return false;
                }
                p = ve + 1;
            } else {
                while (p < n_ && !IsBlank(in_[p]) && in_[p] != u'>') ++p;
                ve = p;
            }
            if (!attrs) continue;
            const QStringView value = QStringView(in_).mid(v, ve - v);
            if (Is(attr, "id"_L1)) attrs->id = value;
            else if (Is(attr, "name"_L1)) attrs->name = value;
            else if (Is(attr, "rel"_L1)) attrs->rel = value;
            else if (Is(attr, "type"_L1)) attrs->type = value.trimmed();
            else if (Is(attr, "href"_L1)) attrs->href = value;
            else if (Is(attr, "media"_L1)) attrs->media = value;
            else if (Is(attr, "width"_L1)) attrs->width = value;
            else if (Is(attr, "height"_L1)) attrs->height = value;
            else if (Is(attr, "viewbox"_L1)) attrs->viewBox = value;
            else if (Is(attr, "data"_L1)) attrs->data = value;
            else if (Is(attr, "src"_L1)) attrs->src = value;
            else if (Is(attr, "clear"_L1)) attrs->clear = value;
            else if (Is(attr, "align"_L1)) attrs->align = value;
            else if (Is(attr, "bgcolor"_L1)) attrs->bgcolor = true;
            else if (Is(attr, "class"_L1) && attrs->classStart < 0) {
                attrs->classStart = a;
                attrs->classEnd = p;
            }
            else if (Is(attr, "style"_L1) && attrs->styleStart < 0) {
                attrs->styleStart = a;
                attrs->styleEnd = p;
                attrs->style = value;
                attrs->styleHides = value.contains(u"display", Qt::CaseInsensitive) ||
                                    value.contains(u"visibility", Qt::CaseInsensitive);
            }
        }
    }

    // Open elements of a name, by its number from Name() or as it is.
    int OpenCount(int index) const { return openCounts_[static_cast<std::size_t>(index)]; }
    int OpenCountOf(const QString& name) const {
        const auto it = names_.constFind(name);
        return it == names_.cend() ? 0 : OpenCount(it.value().second);
    }

    const Open& Top() const {
        static const Open root;
        return stack_.empty() ? root : stack_.back();
    }

    // The record of the element whose start tag begins at start.
    int NewElement(qsizetype start) {
        const int e = elements_++;
        if (!survey_) return e;
        Survey::Element r;
        r.start = start;
        r.end = i_;
        r.parent = Top().element;
        int& children = r.parent >= 0 ? survey_->elements[static_cast<std::size_t>(r.parent)].children : survey_->rootChildren;
        int& last = r.parent >= 0 ? survey_->elements[static_cast<std::size_t>(r.parent)].lastChild : survey_->rootLast;
        if (r.parent >= 0) survey_->elements[static_cast<std::size_t>(r.parent)].empty = false;
        r.previous = last;
        r.position = ++children;
        last = e;
        survey_->elements.push_back(r);
        return e;
    }

    // Whether the element is written as it stands: only then does what the
    // cascade writes into it reach the engine.
    void Kept(int element, bool kept) {
        if (survey_ && !kept) survey_->elements[static_cast<std::size_t>(element)].kept = false;
    }

    // A sheet of the page, in the page's order. Once one gives a rule, the
    // page is written by the pass that knows the styles: this one only surveys.
    void AddSheet(const QString& css) {
        if (css.isEmpty()) return;
        survey_->sheets.Add(css, survey_->source);
        surveying_ = !survey_->sheets.Empty();
    }

    static bool SheetLink(const Attributes& attrs) {
        return HasToken(attrs.rel, u"stylesheet") && !HasToken(attrs.rel, u"alternate");
    }

    // script and style: their content runs to their end tag, unlooked at;
    // a style element goes, its sheet is the cascade's.
    void RawElement(qsizetype start, const QString& name, const Attributes& attrs) {
        NewElement(start);
        const qsizetype e = in_.indexOf(QStringLiteral("</") + name, i_, Qt::CaseInsensitive);
        if (!NameIs(name, u"style")) {
            i_ = e < 0 ? n_ : e;
            return;
        }
        const qsizetype contentEnd = e < 0 ? n_ : e;
        qsizetype close = e < 0 ? n_ : in_.indexOf(u'>', e);
        close = close < 0 ? n_ : close + 1;
        if (survey_ && MediaListHolds(DecodeReferences(attrs.media)) &&
            (attrs.type.isEmpty() || attrs.type.compare(u"text/css", Qt::CaseInsensitive) == 0))
            AddSheet(in_.mid(i_, contentEnd - i_));
        i_ = close;
        Replace(start, close, u"");
    }

    // Just past the </svg> that closes the <svg> whose start tag ends at from.
    qsizetype PictureEnd(qsizetype from) const {
        int depth = 1;
        for (qsizetype i = in_.indexOf(u'<', from); i >= 0; i = in_.indexOf(u'<', i + 1)) {
            const QStringView rest = QStringView(in_).mid(i);
            if (rest.startsWith(u"<!--")) {
                const qsizetype e = in_.indexOf(u"-->", i + 4);
                if (e < 0) return n_;
                i = e;
            } else if (rest.startsWith(u"<![CDATA[")) {
                const qsizetype e = in_.indexOf(u"]]>", i + 9);
                if (e < 0) return n_;
                i = e;
            } else if (rest.startsWith(u"</svg", Qt::CaseInsensitive)) {
                const qsizetype e = in_.indexOf(u'>', i);
                if (e < 0) return n_;
                if (--depth == 0) return e + 1;
                i = e;
            } else if (rest.startsWith(u"<svg", Qt::CaseInsensitive) && rest.size() > 4 && !IsNameChar(rest[4])) {
                const qsizetype e = in_.indexOf(u'>', i);
                if (e < 0) return n_;
                if (in_[e - 1] != u'/') ++depth;
                i = e;
            }
        }
        return n_;
    }

    // An <svg> element becomes an image of its own, unless it is hidden or
    // past the page's bounds; nothing of its text stays either way.
    void Picture(qsizetype start, const Attributes& attrs, bool selfClosing, const TElementStyle* style) {
        const qsizetype end = selfClosing ? i_ : PictureEnd(i_);
        i_ = end;
        if (survey_) survey_->pictures = true;
        const QSize size = PictureSize(attrs);
        const qint64 pixels = static_cast<qint64>(size.width()) * size.height();
        if (selfClosing || Quiet() || (style && (style->hidden || style->invisible)) || size.isEmpty()) {
            Replace(start, end, u"");
            return;
        }
        if (static_cast<int>(pictures_.size()) >= kMaxInlinePictures || picturePixels_ + pixels > kMaxInlinePagePixels) {
            Replace(start, end, u"");
            return;
        }
        picturePixels_ += pixels;
        TInlinePicture picture;
        picture.name = QStringLiteral("inline-picture:") + QString::number(pictures_.size());
        // Its document is made only for the pass whose page is kept.
        pictureSources_.emplace_back(start, end);
        picture.size = size;
        Replace(start, end,
                QStringLiteral("<img src=\"%1\" width=\"%2\" height=\"%3\">")
                    .arg(picture.name)
                    .arg(size.width())
                    .arg(size.height()));
        pictures_.push_back(std::move(picture));
    }

    // The declarations the cascade settled take the place of the element's
    // own style attribute, after its other attributes, as a browser lets a
    // style win over them. Its class goes too once the sheets are settled:
    // it names nothing the engine reads, which would parse and keep it.
    void WriteStyle(const Attributes& attrs, const TElementStyle* style) {
        if (Quiet() || attrs.tagEnd < 0) return;
        const bool rewrite = style && style->rewrite;
        const bool dropClass = styles_ && attrs.classStart >= 0;
        if (!rewrite && !dropClass) return;
        // The attributes go in the order they stand.
        std::array<std::pair<qsizetype, qsizetype>, 2> cuts{{{-1, -1}, {-1, -1}}};
        if (rewrite && attrs.styleStart >= 0) cuts[0] = {attrs.styleStart, attrs.styleEnd};
        if (dropClass) cuts[1] = {attrs.classStart, attrs.classEnd};
        if (cuts[1].first < cuts[0].first) std::swap(cuts[0], cuts[1]);
        for (const auto& [from, to] : cuts)
            if (from >= 0) Replace(from, to, u"");
        if (!rewrite) return;
        // Elements that look alike share their declarations' text.
        QString& text = styleTexts_[style->declarations.constData()];
        if (text.isNull()) text = QStringLiteral(" style=\"") + AttributeText(style->declarations) + u'"';
        Insert(attrs.tagEnd, text);
    }

    void StartTag(qsizetype start, const QString& name, unsigned kind, int index, const Attributes& attrs, bool selfClosing) {
        if (kind & kRaw) {
            RawElement(start, name, attrs);
            return;
        }
        // Implied end tags go first, before this tag.
        if (NameIs(name, u"body")) CloseHead(start);
        CloseImplied(name, start);
        if (kind & kBlock) BlockBoundary();
        if (!attrs.id.isEmpty()) Pend(attrs.id.toString());
        if (NameIs(name, u"a") && !attrs.name.isEmpty()) Pend(attrs.name.toString());

        const bool leaf = (kind & kVoid) || selfClosing || NameIs(name, u"svg");
        if (!leaf && static_cast<int>(stack_.size()) >= kMaxNesting) {
            ++dropped_[name];
            Drop(start);
            return;
        }
        if (!NameIs(name, u"svg") && !Affordable(kind, attrs)) {
            if (!leaf) ++dropped_[name];
            Drop(start);
            return;
        }
        const int element = NewElement(start);
        // The first pass knows only what the element's own style says.
        const bool parentInvisible = !stack_.empty() && stack_.back().invisible;
        TElementStyle own;
        own.invisible = parentInvisible;
        if (!styles_ && attrs.styleHides) {
            const TOwnVisibility v = OwnVisibility(DecodeReferences(attrs.style), parentInvisible);
            own.hidden = v.hidden;
            own.invisible = v.invisible;
        }
        const TElementStyle* style = styles_ ? StyleOf(element) : &own;
        if (NameIs(name, u"link") && SheetLink(attrs)) {
            if (survey_ && survey_->source && MediaListHolds(DecodeReferences(attrs.media)) && !attrs.href.isEmpty() &&
                (attrs.type.isEmpty() || attrs.type.compare(u"text/css", Qt::CaseInsensitive) == 0))
                AddSheet(survey_->source(DecodeReferences(attrs.href)));
            Cut(start);
            return;
        }
        if (NameIs(name, u"svg")) {
            Picture(start, attrs, selfClosing, style);
            return;
        }
        const bool hide = style && style->hidden && !Quiet() && !NameIs(name, u"html") && !NameIs(name, u"head");
        if (hide && !pending_.isEmpty()) anchorsLost_ = true;
        if (survey_ && !survey_->lowers) survey_->lowers = AsksForLowering(name, attrs);
        const TElementShape* shape = lowered_ && !Quiet() && !Skipping() ? lowered_->ShapeOf(static_cast<std::size_t>(element)) : nullptr;
        qsizetype outStart = -1;
        if (shape) {
            Flush(start);
            outStart = out_.size();
            if (!shape->before.isEmpty()) Insert(start, shape->before);
        }

        const Open& top = Top();
        const bool inSimpleTable = top.table >= 0 && stack_[static_cast<std::size_t>(top.table)].shown != Emit::Keep;
        const bool tablePart = (kind & kTableScope) && !NameIs(name, u"table");
        if (leaf) {
            bool kept = false;
            if (hide || (NameIs(name, u"img") && style && style->invisible)) {
                Cut(start);
            } else if (NameIs(name, u"col") && inSimpleTable) {
                Drop(start);
            } else if (NameIs(name, u"br") && block_ >= kMaxBlockText && pre_ == 0 && !Quiet()) {
                // The same line break, as a new paragraph of the engine.
                Replace(start, i_, u"<div></div>");
                block_ = 0;
            } else {
                kept = !Quiet();
                if (kept && NameIs(name, u"img")) PlaceInBlock(start);
                if (NameIs(name, u"br")) block_ += kBreakWeight;
                WriteStyle(attrs, style);
                if ((kind & kVoid) && !(kind & kEngineVoid) && !selfClosing) Insert(i_ - 1, u" /");
                if (shape && !shape->after.isEmpty()) Insert(i_, shape->after);
            }
            Kept(element, kept);
            return;
        }

        if (hide && !Skipping()) {
            Flush(start);
            skipping_ = static_cast<int>(stack_.size());
            changed_ = true;
        }
        Emit shown = Emit::Keep;
        if (NameIs(name, u"table") && keptTables_ >= kMaxTableNesting) shown = Emit::AsDiv;
        else if (tablePart && inSimpleTable)
            shown = (NameIs(name, u"tr") || NameIs(name, u"td") || NameIs(name, u"th") || NameIs(name, u"caption"))
                        ? Emit::AsDiv
                        : Emit::Drop;
        else if (NameIs(name, u"colgroup") && inSimpleTable)
            shown = Emit::Drop;
        // Once the sheets are settled, a span left without an attribute
        // around text changes nothing the engine draws; each costs it an
        // element and a run of text of its own, and pages hold thousands.
        // An empty one is kept: the engine places the text after it apart.
        // So is one whose parent's text has a background, which the engine
        // clears for an inline element inside a block.
        const bool parentInline = !(top.kind & (kBlock | kPre)) && !top.shape && top.shown == Emit::Keep;
        const bool bare = shown == Emit::Keep && styles_ && !shape && !hide && NameIs(name, u"span") &&
                          attrs.count == (attrs.classStart >= 0 ? 1 : 0) && !(style && style->rewrite) && i_ < n_ &&
                          in_[i_] != u'<' && (parentInline || (!top.textBackground && !top.shape)) && !NameIs(top.name, u"a");
        if (shown == Emit::AsDiv) {
            Replace(start, i_, u"<div>");
            simplified_ = true;
        } else if (shown == Emit::Drop) {
            Drop(start);
        } else if (bare) {
            Cut(start);
        } else {
            if (shape && !shape->rename.isEmpty() && !hide) Replace(start + 1, attrs.nameEnd, shape->rename);
            else if ((kind & kAsDiv) && !hide) Replace(start + 1, attrs.nameEnd, u"div");
            WriteStyle(attrs, style);
        }
        Kept(element, shown == Emit::Keep && !Quiet());
        Push(name, kind, index, shown, element, style ? style->invisible : parentInvisible);
        stack_.back().bare = bare;
        stack_.back().textBackground = (style && style->textBackground) || attrs.bgcolor;
        if (shape && shown == Emit::Keep && !hide) {
            Open& o = stack_.back();
            o.shape = shape;
            o.outStart = outStart;
            keptTables_ += shape->tables;
            Insert(i_, shape->open);
            o.contentStart = out_.size();
        }
    }

    // An element the lowering has to look at even on a page without sheets.
    static bool AsksForLowering(const QString& name, const Attributes& attrs) {
        if (NameIs(name, u"object") || NameIs(name, u"iframe") || NameIs(name, u"embed")) return true;
        if (NameIs(name, u"br") && !attrs.clear.isEmpty()) return true;
        if (attrs.style.isEmpty()) return false;
        for (const char16_t* p : {u"float", u"display", u"position", u"border", u"padding", u"background", u"font", u"line-height",
                                  u"clip", u"clear"})
            if (attrs.style.contains(QStringView(p), Qt::CaseInsensitive)) return true;
        return false;
    }

    void BlockBoundary() {
        block_ = 0;
        blockPictures_ = 0;
        if (!pending_.isEmpty()) anchorsLost_ = true;
    }

    // Counts the element against the page's bound; false once past it. An
    // inline element is a run of its own in the engine's layout too, which
    // costs it about as much again.
    bool Affordable(unsigned kind, const Attributes& attrs) {
        elementCost_ += ((kind & kInline) ? 2 : 1) + attrs.count;
        return elementCost_ <= kMaxElementCost;
    }

    // A picture in a paragraph that already holds many, or after much text
    // of its paragraph in a page of many such, starts a paragraph of its own.
    void PlaceInBlock(qsizetype start) {
        if (blockPictures_ >= kMaxBlockPictures || (pictureText_ + block_ > kMaxPictureText && block_ > kMaxPictureLead)) {
            Insert(start, u"<div></div>");
            simplified_ = true;
            block_ = 0;
            blockPictures_ = 0;
        }
        pictureText_ += block_;
        ++blockPictures_;
    }

    void Drop(qsizetype start) {
        Cut(start);
        simplified_ = true;
    }
    // The tag just read goes, as the page means it to.
    void Cut(qsizetype start) { Replace(start, i_, u""); }

    void Pend(const QString& anchor) {
        // What is left out cannot hold an anchor: it goes to the text after.
        if (Skipping()) anchorsLost_ = true;
        if (pending_.size() < kMaxPendingAnchors) pending_.append(anchor);
    }

    // The body closes a head or title left open.
    void CloseHead(qsizetype start) {
        if (OpenCountOf(QStringLiteral("head")) == 0 && OpenCountOf(QStringLiteral("title")) == 0) return;
        for (int k = 0; k < static_cast<int>(stack_.size()); ++k)
            if (NameIs(stack_[static_cast<std::size_t>(k)].name, u"head") || NameIs(stack_[static_cast<std::size_t>(k)].name, u"title")) {
                PopTo(k, start);
                return;
            }
    }

    // A new li, dt, dd, p, cell, row or table section closes the open one.
    void CloseImplied(const QString& name, qsizetype start) {
        const Open& top = Top();
        int to = -1;
        if (NameIs(name, u"p")) to = top.p;
        else if (NameIs(name, u"li")) to = top.li;
        else if (NameIs(name, u"dt") || NameIs(name, u"dd")) to = top.dtdd;
        else if (NameIs(name, u"td") || NameIs(name, u"th")) to = top.cell;
        else if (NameIs(name, u"tr")) to = top.row;
        else if (NameIs(name, u"thead") || NameIs(name, u"tbody") || NameIs(name, u"tfoot")) to = top.section;
        if (to >= 0) PopTo(to, start);
    }

    void Push(const QString& name, unsigned kind, int index, Emit shown, int element, bool invisible) {
        const Open& parent = Top();
        Open o;
        const int i = static_cast<int>(stack_.size());
        o.name = name;
        o.kind = kind;
        o.shown = shown;
        o.element = element;
        o.invisible = invisible;
        o.p = NameIs(name, u"p") ? i : (kind & kInline) ? parent.p : -1;
        const bool listStop = (kind & kListScope) || ((kind & kBlock) && !(kind & kAnchorPass));
        o.li = NameIs(name, u"li") ? i : listStop ? -1 : parent.li;
        o.dtdd = (NameIs(name, u"dt") || NameIs(name, u"dd")) ? i : (listStop || NameIs(name, u"dl")) ? -1 : parent.dtdd;
        const bool table = NameIs(name, u"table");
        o.table = table ? i : parent.table;
        o.cell = (NameIs(name, u"td") || NameIs(name, u"th")) ? i : table ? -1 : parent.cell;
        o.row = NameIs(name, u"tr") ? i : table ? -1 : parent.row;
        o.section = (NameIs(name, u"thead") || NameIs(name, u"tbody") || NameIs(name, u"tfoot")) ? i : table ? -1 : parent.section;
        if (kind & kQuiet) ++quiet_;
        if (kind & kPre) ++pre_;
        if (table && shown == Emit::Keep) ++keptTables_;
        o.nameIndex = index;
        ++openCounts_[static_cast<std::size_t>(index)];
        stack_.push_back(std::move(o));
    }

    // Closes the element on top; its end tag is written unless endTag says
    // the page's own stands in its place. True when that ends a hidden element.
    // endTagEnd is where the page's own end tag, from at, ends; -1 when the
    // end is implied and written here.
    bool Pop(qsizetype at, qsizetype endTagEnd) {
        Open o = std::move(stack_.back());
        stack_.pop_back();
        if (o.kind & kQuiet) --quiet_;
        if (o.kind & kPre) --pre_;
        if (NameIs(o.name, u"table") && o.shown == Emit::Keep) --keptTables_;
        if (o.shape) keptTables_ -= o.shape->tables;
        --openCounts_[static_cast<std::size_t>(o.nameIndex)];
        if (o.kind & kBlock) BlockBoundary();
        const bool ending = skipping_ == static_cast<int>(stack_.size());
        if (o.shape && o.shown == Emit::Keep && !ending) {
            const TElementShape& shape = *o.shape;
            const QString name = !shape.rename.isEmpty() ? shape.rename : (o.kind & kAsDiv) ? u"div"_s : o.name;
            if (endTagEnd < 0) {
                Insert(at, shape.close + u"</"_s + name + u'>' + shape.after);
            } else {
                Insert(at, shape.close);
                if (name != o.name) Replace(at, endTagEnd, u"</"_s + name + u'>');
                Insert(endTagEnd, shape.after);
            }
            if (shape.first && !Skipping() && !stack_.empty() && stack_.back().contentStart >= 0 &&
                o.outStart > stack_.back().contentStart) {
                // Ahead of what its parent holds before it.
                Flush(endTagEnd < 0 ? at : endTagEnd);
                const QString moved = out_.mid(o.outStart);
                out_.truncate(o.outStart);
                out_.insert(stack_.back().contentStart, moved);
            }
        } else if (endTagEnd < 0) {
            switch (o.shown) {
            case Emit::Keep:
                if (!o.bare) Insert(at, QStringLiteral("</") + ((o.kind & kAsDiv) ? u"div"_s : o.name) + u'>');
                break;
            case Emit::AsDiv: Insert(at, u"</div>"); break;
            case Emit::Drop: break;
            }
        }
        if (!ending) return false;
        // What follows is written again.
        copied_ = std::max(copied_, at);
        skipping_ = -1;
        return true;
    }

    // Closes everything from index up, writing the end tags at `at`.
    void PopTo(int index, qsizetype at) {
        while (static_cast<int>(stack_.size()) > index) Pop(at, -1);
    }

    void EndTag(qsizetype start, const QString& name, unsigned kind, int index) {
        if (auto it = dropped_.find(name); it != dropped_.end() && it.value() > 0) {
            --it.value();
            Drop(start);
            return;
        }
        if (OpenCount(index) == 0) return;
        const int floor = (kind & kTableScope) ? 0 : Top().table + 1;
        int at = -1;
        const int reach = static_cast<int>(stack_.size()) - kEndTagReach;
        for (int k = static_cast<int>(stack_.size()) - 1; k >= floor && k >= reach; --k)
            if (stack_[static_cast<std::size_t>(k)].name == name) {
                at = k;
                break;
            }
        if (at < 0) return;
        PopTo(at + 1, start);
        const Emit shown = stack_.back().shown;
        const bool shaped = stack_.back().shape != nullptr;
        const bool bare = stack_.back().bare;
        if (Pop(start, i_)) {
            // The hidden element's own end tag goes with it.
            copied_ = i_;
            return;
        }
        if (shown == Emit::AsDiv || (shown == Emit::Keep && (kind & kAsDiv) && !shaped)) Replace(start, i_, u"</div>");
        else if (shown == Emit::Drop) Drop(start);
        else if (bare) Cut(start);
    }

    const QString& in_;
    const qsizetype n_;
    Survey* survey_;
    const TLoweredPage* lowered_;
    const std::vector<TElementStyle>* styles_;
    qsizetype i_ = 0;
    qsizetype copied_ = 0;
    QString out_;
    bool surveying_ = false;  // nothing more is written
    bool changed_ = false;
    bool simplified_ = false;

    std::vector<Open> stack_;
    QHash<QString, std::pair<unsigned, int>> names_;  // the tag names met, with their kinds and numbers
    std::vector<int> openCounts_;                      // open elements, by their name's number
    QHash<QString, int> dropped_;
    int keptTables_ = 0;
    int quiet_ = 0;
    int pre_ = 0;
    int run_ = 0;
    int block_ = 0;
    int blockPictures_ = 0;  // pictures in the paragraph
    qint64 pictureText_ = 0;  // what the page's pictures found before them in their paragraphs
    qint64 elementCost_ = 0;
    QStringList pending_;
    bool anchorsLost_ = false;

    int elements_ = 0;
    int skipping_ = -1;  // the stack index of the hidden element being left out
    qsizetype invisibleFrom_ = -1;
    std::vector<TInlinePicture> pictures_;
    std::vector<std::pair<qsizetype, qsizetype>> pictureSources_;
    qint64 picturePixels_ = 0;
    QHash<const QChar*, QString> styleTexts_;
};

// The page of a pass, its pictures' documents made.
TPreparedPage Finish(TPreparedPage page, const Preparer& pass, const QString& html) {
    for (std::size_t k = 0; k < page.pictures.size(); ++k) {
        const auto [from, to] = pass.PictureSources()[k];
        page.pictures[k].svg = SvgDocument(QStringView(html).mid(from, to - from));
    }
    return page;
}

// One copy of each name and class, shared by every element that has it.
class Names {
public:
    // The name, lower-cased when asked; id is the same for the same text.
    const QString& Get(QStringView text, bool lower, int* id = nullptr) {
        QVarLengthArray<char16_t, 64> buffer;
        if (lower) {
            for (QChar c : text) buffer.append(c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c.unicode() + 32) : c.unicode());
            text = QStringView(buffer.constData(), buffer.size());
        }
        const std::size_t h = qHash(text);
        auto range = names_.equal_range(h);
        for (auto it = range.first; it != range.second; ++it)
            if (it->second.first == text) {
                if (id) *id = it->second.second;
                return it->second.first;
            }
        const int next = static_cast<int>(names_.size());
        if (id) *id = next;
        return names_.emplace(h, std::make_pair(text.toString(), next))->second.first;
    }

private:
    std::unordered_multimap<std::size_t, std::pair<QString, int>> names_;
};

// A reference that names a picture the view draws, by its extension.
bool IsPictureReference(QStringView ref) {
    qsizetype end = ref.size();
    for (qsizetype k = 0; k < ref.size(); ++k)
        if (ref[k] == u'?' || ref[k] == u'#') {
            end = k;
            break;
        }
    ref = ref.left(end).trimmed();
    const qsizetype dot = ref.lastIndexOf(u'.');
    if (dot < 0 || ref.size() - dot > 6) return false;
    const QStringView ext = ref.mid(dot + 1);
    for (const char16_t* known : {u"svg", u"png", u"gif", u"jpg", u"jpeg", u"bmp"})
        if (ext.compare(QStringView(known), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// The elements of the first pass as selectors see them: their name, id,
// classes, own style and the attributes the sheets' selectors test.
std::vector<TStyleElement> StyleElements(const QString& html, const Survey& survey, const TStyleSheets& sheets,
                                         std::vector<TElementFacts>& facts) {
    const QStringList& tested = sheets.TestedAttributes();
    std::vector<TStyleElement> out(survey.elements.size());
    const QStringView in(html);
    Names names;
    std::vector<int> tagOfName;  // by nameId
    std::vector<bool> blockOfName;
    for (std::size_t e = 0; e < survey.elements.size(); ++e) {
        const Survey::Element& r = survey.elements[e];
        TStyleElement& x = out[e];
        x.parent = r.parent;
        x.previous = r.previous;
        x.position = r.position;
        x.count = r.parent >= 0 ? survey.elements[static_cast<std::size_t>(r.parent)].children : survey.rootChildren;
        x.empty = r.empty;
        x.childless = r.children == 0;
        x.blank = r.blank;
        x.text = r.text;
        x.kept = r.kept;
        qsizetype p = r.start + 1;
        const qsizetype end = r.end;
        const qsizetype nameStart = p;
        while (p < end && IsNameChar(in[p])) ++p;
        x.name = names.Get(in.mid(nameStart, p - nameStart), true, &x.nameId);
        if (tagOfName.size() <= static_cast<std::size_t>(x.nameId)) {
            tagOfName.resize(static_cast<std::size_t>(x.nameId) + 1, -2);
            blockOfName.resize(static_cast<std::size_t>(x.nameId) + 1, false);
        }
        int& tag = tagOfName[static_cast<std::size_t>(x.nameId)];
        if (tag == -2) {
            tag = sheets.TagNumber(x.name);
            blockOfName[static_cast<std::size_t>(x.nameId)] = KindOf(x.name) & (kBlock | kPre);
        }
        x.tag = tag;
        x.block = blockOfName[static_cast<std::size_t>(x.nameId)];
        bool hasId = false, hasClass = false;
        // What the lowering reads of an object, frame, embed, line break, picture or table.
        const bool lowered = NameIs(x.name, u"object") || NameIs(x.name, u"iframe") || NameIs(x.name, u"embed") || NameIs(x.name, u"br") ||
                             NameIs(x.name, u"img") || NameIs(x.name, u"table");
        QString source, width, height;
        bool clears = false, floats = false;
        while (p < end) {
            while (p < end && (IsBlank(in[p]) || in[p] == u'/')) ++p;
            const qsizetype a = p;
            while (p < end && !IsBlank(in[p]) && in[p] != u'=' && in[p] != u'>' && !(in[p] == u'/' && p + 1 < end && in[p + 1] == u'>'))
                ++p;
            if (p == a) {
                ++p;
                continue;
            }
            const QStringView attr = in.mid(a, p - a);
            qsizetype q = p;
            while (q < end && IsBlank(in[q])) ++q;
            QStringView value;
            if (q < end && in[q] == u'=') {
                p = q + 1;
                while (p < end && IsBlank(in[p])) ++p;
                if (p < end && (in[p] == u'"' || in[p] == u'\'')) {
                    const QChar quote = in[p];
                    qsizetype ve = html.indexOf(quote, p + 1);
                    if (ve < 0 || ve > end) ve = end;
                    value = in.mid(p + 1, ve - p - 1);
                    p = ve + 1;
                } else {
                    const qsizetype v = p;
                    while (p < end && !IsBlank(in[p]) && in[p] != u'>') ++p;
                    value = in.mid(v, p - v);
                }
            }
            if (lowered) {
                if (Is(attr, "data"_L1) || Is(attr, "src"_L1)) {
                    if (!Is(attr, "data"_L1) == (!NameIs(x.name, u"object")) && source.isNull()) source = DecodeReferences(value);
                } else if (Is(attr, "width"_L1) && width.isNull()) {
                    width = value.toString();
                } else if (Is(attr, "height"_L1) && height.isNull()) {
                    height = value.toString();
                } else if (Is(attr, "clear"_L1)) {
                    clears = clears || (!value.trimmed().isEmpty() && value.trimmed().compare(u"none", Qt::CaseInsensitive) != 0);
                } else if (Is(attr, "align"_L1)) {
                    floats = floats || value.trimmed().compare(u"left", Qt::CaseInsensitive) == 0 ||
                             value.trimmed().compare(u"right", Qt::CaseInsensitive) == 0;
                }
            }
            for (const auto& [preset, presetName] :
                 {std::pair{engine::kHref, "href"_L1}, {engine::kAlign, "align"_L1}, {engine::kColor, "color"_L1},
                  {engine::kFace, "face"_L1}, {engine::kSize, "size"_L1}, {engine::kNoWrap, "nowrap"_L1}, {engine::kVAlign, "valign"_L1}})
                if (Is(attr, presetName)) x.presets |= preset;
            // The first of an attribute written twice counts.
            if (Is(attr, "id"_L1)) {
                if (!hasId) x.id = value.contains(u'&') ? sheets.IdNumber(DecodeReferences(value)) : sheets.IdNumber(value);
                hasId = true;
            } else if (Is(attr, "class"_L1)) {
                if (hasClass) continue;
                hasClass = true;
                const QString decoded = value.contains(u'&') ? DecodeReferences(value) : QString();
                const QStringView list = decoded.isNull() ? value : QStringView(decoded);
                for (qsizetype i = 0; i < list.size();) {
                    while (i < list.size() && IsBlank(list[i])) ++i;
                    const qsizetype from = i;
                    while (i < list.size() && !IsBlank(list[i])) ++i;
                    if (i == from) continue;
                    // A class no selector names matches nothing.
                    const int c = sheets.ClassNumber(list.mid(from, i - from));
                    if (c >= 0 && !x.classes.contains(c)) x.classes.append(c);
                }
            } else if (Is(attr, "style"_L1)) {
                if (!x.hasStyle) x.style = DecodeReferences(value);
                x.hasStyle = true;
            }
            if (tested.isEmpty()) continue;
            auto known = std::find_if(tested.cbegin(), tested.cend(), [&](const QString& t) { return SameName(attr, t); });
            if (known == tested.cend()) continue;
            const QString& name = *known;
            bool seen = false;
            for (const auto& [n, v] : x.attributes) seen = seen || n == name;
            if (!seen) x.attributes.emplace_back(name, DecodeReferences(value));
        }
        if (!lowered) continue;
        TElementFacts f;
        if ((NameIs(x.name, u"object") || NameIs(x.name, u"iframe") || NameIs(x.name, u"embed")) && IsPictureReference(source)) {
            f.picture = source;
            f.width = width;
            f.height = height;
        }
        f.clears = NameIs(x.name, u"br") && clears;
        f.floats = (NameIs(x.name, u"img") || NameIs(x.name, u"table")) && floats;
        if (!f.picture.isEmpty() || f.clears || f.floats) {
            x.facts = static_cast<int>(facts.size());
            facts.push_back(std::move(f));
        }
    }
    return out;
}

}  // namespace

TPreparedPage PreparePageHtml(const QString& html, const StyleSheetSource& source) {
    Survey survey;
    survey.source = source;
    Preparer first(html, &survey, nullptr);
    TPreparedPage page = first.Run();
    if (survey.sheets.Empty() && !survey.lowers) return Finish(std::move(page), first, html);

    const TStyleSheets& sheets = survey.sheets;
    std::vector<TElementFacts> facts;
    const std::vector<TStyleElement> elements = StyleElements(html, survey, sheets, facts);
    const TLoweredPage lowered = Lower(elements, facts, sheets.Cascade(elements));
    Preparer second(html, nullptr, &lowered);
    TPreparedPage styled = second.Run();
    if (second.Elements() == static_cast<int>(survey.elements.size())) return Finish(std::move(styled), second, html);
    // Both passes meet the same elements; should they not, the page is shown
    // without its sheets.
    Preparer plain(html, nullptr, nullptr);
    TPreparedPage unstyled = plain.Run();
    return Finish(std::move(unstyled), plain, html);
}

namespace {

// A reference that is kept as it stands: empty, from the top, a fragment,
// or with a scheme ("http:", "data:").
bool KeepReference(QStringView ref) {
    if (ref.isEmpty() || ref.front() == u'/' || ref.front() == u'\\' || ref.front() == u'#') return true;
    for (QChar c : ref) {
        if (c == u':') return true;
        if (c == u'/' || c == u'\\' || c == u'?' || c == u'#') return false;
    }
    return false;
}

using css::BlockEnd;
using css::SkipCommentOrString;

// One feature, "(min-width: 600px)", on a desktop screen.
bool FeatureHolds(QString feature) {
    feature = feature.trimmed();
    if (!feature.startsWith(u'(') || !feature.endsWith(u')')) return false;
    feature = feature.mid(1, feature.size() - 2);
    const qsizetype colon = feature.indexOf(u':');
    if (colon < 0) return false;
    const QString name = feature.left(colon).trimmed();
    QString value = feature.mid(colon + 1).trimmed();
    double scale = 1;
    if (value.endsWith(u"rem")) value.chop(3), scale = 16;
    else if (value.endsWith(u"em")) value.chop(2), scale = 16;
    else if (value.endsWith(u"px")) value.chop(2);
    bool ok = false;
    const double width = value.toDouble(&ok) * scale;
    if (!ok) return false;
    if (name == u"min-width"_s) return kDesktopWidth >= width;
    if (name == u"max-width"_s) return kDesktopWidth <= width;
    return false;
}

// @media rules with features settled; every other @media is the engine's.
// One pass, so that nested rules cost no more than flat ones: a rule that
// holds gives its content, read on for the rules inside it, and loses its
// closing brace; one that does not is skipped whole.
QString SettleMediaRules(const QString& css) {
    QString out;
    out.reserve(css.size());
    std::vector<bool> settles;  // for each brace open: does it close a settled rule?
    for (qsizetype i = 0; i < css.size();) {
        const qsizetype skipped = SkipCommentOrString(css, i);
        if (skipped != i) {
            out.append(QStringView(css).mid(i, skipped - i));
            i = skipped;
            continue;
        }
        const QChar c = css[i];
        if (c == u'}' && !settles.empty()) {
            const bool settled = settles.back();
            settles.pop_back();
            ++i;
            if (!settled) out.append(c);
            continue;
        }
        if (c == u'{') settles.push_back(false);
        if (c != u'@' || QStringView(css).mid(i, 6).compare(u"@media", Qt::CaseInsensitive) != 0) {
            out.append(c);
            ++i;
            continue;
        }
        const qsizetype open = css.indexOf(u'{', i);
        if (open < 0) {
            // No block follows: what is left may still close a settled one.
            out.append(c);
            ++i;
            continue;
        }
        const QString prelude = css.mid(i + 6, open - i - 6);
        if (!prelude.contains(u'(')) {
            out.append(QStringView(css).mid(i, open + 1 - i));
            settles.push_back(false);
        } else if (MediaListHolds(prelude)) {
            settles.push_back(true);
        } else {
            i = BlockEnd(css, open);
            continue;
        }
        i = open + 1;
    }
    return out;
}

QString RebaseReferences(const QString& css, std::string_view sheetLink) {
    const QString folder = QString::fromStdString(bookfile::BookLink(LinkFolder(sheetLink)).SlashedText());
    QString out;
    qsizetype copied = 0;
    auto rebase = [&](qsizetype from, qsizetype to) {
        QStringView ref = QStringView(css).mid(from, to - from).trimmed();
        if (KeepReference(ref) || ref.contains(u'"') || ref.contains(u')')) return;
        out.append(QStringView(css).mid(copied, from - copied));
        out.append(u'/');
        if (!folder.isEmpty()) out.append(folder + u'/');
        out.append(ref);
        copied = to;
    };
    for (qsizetype i = 0; i < css.size(); ++i) {
        const bool url = css[i] == u'(' && i >= 3 && QStringView(css).mid(i - 3, 3).compare(u"url", Qt::CaseInsensitive) == 0;
        const bool import = css[i] == u'@' && QStringView(css).mid(i, 7).compare(u"@import", Qt::CaseInsensitive) == 0;
        if (!url && !import) continue;
        qsizetype j = url ? i + 1 : i + 7;
        while (j < css.size() && css[j].isSpace()) ++j;
        if (j >= css.size()) break;
        if (import && css[j] != u'"' && css[j] != u'\'') continue;  // url(...) comes on its own
        if (css[j] == u'"' || css[j] == u'\'') {
            const qsizetype end = css.indexOf(css[j], j + 1);
            if (end < 0) break;
            rebase(j + 1, end);
            i = end;
        } else {
            const qsizetype end = css.indexOf(u')', j);
            if (end < 0) break;
            rebase(j, end);
            i = end;
        }
    }
    if (copied == 0) return css;
    out.append(QStringView(css).mid(copied));
    return out;
}

}  // namespace

bool MediaListHolds(const QString& prelude) {
    for (const QString& query : prelude.toLower().split(u',')) {
        bool holds = true;
        for (QString part : query.split(QStringLiteral(" and "))) {
            part = part.trimmed();
            if (part.startsWith(QStringLiteral("only "))) part = part.mid(5).trimmed();
            if (part.isEmpty() || part == u"screen"_s || part == u"all"_s) continue;
            if (!FeatureHolds(part)) holds = false;
        }
        if (holds) return true;
    }
    return false;
}

QString PrepareStyleSheet(const QString& css, std::string_view sheetLink) {
    return RebaseReferences(SettleMediaRules(css), sheetLink);
}

}  // namespace viewer
