#include "pageload_markup.h"

#include <QHash>

#include "viewer/core/links.h"
#include <QStringList>
#include <cstdint>
#include <vector>

namespace viewer {

namespace {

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
    Emit shown = Emit::Keep;
    // Indexes into the stack of what a new start tag may close; -1 for none.
    int p = -1, li = -1, dtdd = -1, cell = -1, row = -1, section = -1, table = -1;
};

struct Attributes {
    QString id, name, rel;
    bool hasType = false;
};

bool IsAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }
bool IsNameChar(QChar c) {
    return IsAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_' || c == u':' || c == u'.';
}

QString AsciiLower(QStringView s) {
    QString out = s.toString();
    for (QChar& c : out)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
    return out;
}

QString Quoted(const QString& value) {
    QString v = value;
    v.replace(u'"', QStringLiteral("&quot;"));
    return QLatin1Char('"') + v + QLatin1Char('"');
}

bool HasToken(const QString& list, QStringView token) {
    for (const QString& t : list.split(u' ', Qt::SkipEmptyParts))
        if (t.compare(token, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// How far to look down the stack for an end tag's element.
constexpr int kEndTagReach = 64;
// Anchors waiting for text; more than this many in a row are not kept.
constexpr int kMaxPendingAnchors = 64;

class Preparer {
public:
    explicit Preparer(const QString& html) : in_(html), n_(html.size()) {
        out_.reserve(n_ + n_ / 64 + 64);
    }

    TPreparedPage Run() {
        while (i_ < n_) {
            if (in_[i_] == u'<' && Markup()) continue;
            Text();
        }
        Flush(n_);
        if (!changed_) return {in_, false};
        return {std::move(out_), simplified_};
    }

private:
    // ---------------------------------------------------------------- output

    void Flush(qsizetype upTo) {
        if (upTo > copied_) out_.append(QStringView(in_).mid(copied_, upTo - copied_));
        copied_ = upTo;
    }
    // Replaces in_[from, to) by text.
    void Replace(qsizetype from, qsizetype to, QStringView text) {
        Q_ASSERT(from >= copied_);
        Flush(from);
        out_.append(text);
        copied_ = to;
        changed_ = true;
    }
    void Insert(qsizetype at, QStringView text) { Replace(at, at, text); }

    // ---------------------------------------------------------------- text

    bool Quiet() const { return quiet_ > 0; }

    void Text() {
        const QChar c = in_[i_];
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
            else if (OpenCount(QStringLiteral("a")) == 0) PlaceAnchors();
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
        if (c == u'&') {
            qsizetype j = i_ + 1;
            if (j < n_ && in_[j] == u'#') ++j;
            while (j < n_ && j - i_ < 32 && (IsAsciiLetter(in_[j]) || in_[j].isDigit())) ++j;
            if (j < n_ && in_[j] == u';') ++j;
            i_ = j;
        } else {
            ++i_;
        }
        ++run_;
        ++block_;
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
        if (QStringView(in_).mid(start, 4) == u"<!--") {
            qsizetype e = in_.indexOf(u"-->", start + 4);
            i_ = e < 0 ? n_ : e + 3;
            return true;
        }
        if (start + 1 < n_ && (in_[start + 1] == u'!' || in_[start + 1] == u'?')) {
            qsizetype e = in_.indexOf(u'>', start + 2);
            i_ = e < 0 ? n_ : e + 1;
            return true;
        }
        const bool end = start + 1 < n_ && in_[start + 1] == u'/';
        qsizetype p = start + (end ? 2 : 1);
        if (p >= n_ || !IsAsciiLetter(in_[p])) return false;
        qsizetype nameStart = p;
        while (p < n_ && IsNameChar(in_[p])) ++p;
        const QString name = AsciiLower(QStringView(in_).mid(nameStart, p - nameStart));
        Attributes attrs;
        bool selfClosing = false;
        bool terminated = ScanAttributes(p, end ? nullptr : &attrs, selfClosing);
        i_ = p;
        if (!terminated) return true;  // the rest of the page is inside this tag
        if (end) EndTag(start, name);
        else StartTag(start, name, attrs, selfClosing);
        return true;
    }

    // From just after the tag name to just after its ">"; false at the page's end.
    bool ScanAttributes(qsizetype& p, Attributes* attrs, bool& selfClosing) {
        while (true) {
            while (p < n_ && IsBlank(in_[p])) ++p;
            if (p >= n_) return false;
            if (in_[p] == u'>') {
                ++p;
                return true;
            }
            if (in_[p] == u'/') {
                ++p;
                if (p < n_ && in_[p] == u'>') {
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
            QString attr = attrs ? AsciiLower(QStringView(in_).mid(a, p - a)) : QString();
            qsizetype q = p;
            while (q < n_ && IsBlank(in_[q])) ++q;
            if (q >= n_ || in_[q] != u'=') {
                if (attrs && attr == u"type") attrs->hasType = true;
                continue;
            }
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
            if (attr == u"id") attrs->id = in_.mid(v, ve - v);
            else if (attr == u"name") attrs->name = in_.mid(v, ve - v);
            else if (attr == u"rel") attrs->rel = in_.mid(v, ve - v);
            else if (attr == u"type") attrs->hasType = true;
        }
    }

    int OpenCount(const QString& name) const { return open_.value(name, 0); }

    const Open& Top() const {
        static const Open root;
        return stack_.empty() ? root : stack_.back();
    }

    void StartTag(qsizetype start, const QString& name, const Attributes& attrs, bool selfClosing) {
        const unsigned kind = KindOf(name);
        if (kind & kRaw) {
            // Its content runs to its end tag, unlooked at.
            const qsizetype e = in_.indexOf(QStringLiteral("</") + name, i_, Qt::CaseInsensitive);
            if (e < 0) {
                i_ = n_;
                return;
            }
            i_ = e;
            return;
        }
        // Implied end tags go first, before this tag.
        if (name == u"body") CloseHead(start);
        CloseImplied(name, start);
        if (kind & kBlock) BlockBoundary();
        if (!attrs.id.isEmpty()) Pend(attrs.id);
        if (name == u"a" && !attrs.name.isEmpty()) Pend(attrs.name);
        if (name == u"link" && HasToken(attrs.rel, u"stylesheet") && !HasToken(attrs.rel, u"alternate") &&
            !attrs.hasType)
            Insert(start + 5, u" type=\"text/css\"");

        const Open& top = Top();
        const bool inSimpleTable = top.table >= 0 && stack_[static_cast<std::size_t>(top.table)].shown != Emit::Keep;
        const bool tablePart = (kind & kTableScope) && name != u"table";
        if (kind & kVoid) {
            if (name == u"col" && inSimpleTable) Drop(start);
            else if (name == u"br" && block_ >= kMaxBlockText && pre_ == 0 && !Quiet()) {
                // The same line break, as a new paragraph of the engine.
                Replace(start, i_, u"<div></div>");
                block_ = 0;
            } else if (!(kind & kEngineVoid) && !selfClosing) {
                Insert(i_ - 1, u" /");
            }
            return;
        }
        if (selfClosing) return;

        if (static_cast<int>(stack_.size()) >= kMaxNesting) {
            ++dropped_[name];
            Drop(start);
            return;
        }
        Emit shown = Emit::Keep;
        if (name == u"table" && keptTables_ >= kMaxTableNesting) shown = Emit::AsDiv;
        else if (tablePart && inSimpleTable)
            shown = (name == u"tr" || name == u"td" || name == u"th" || name == u"caption") ? Emit::AsDiv : Emit::Drop;
        else if (name == u"colgroup" && inSimpleTable)
            shown = Emit::Drop;
        if (shown == Emit::AsDiv) {
            Replace(start, i_, u"<div>");
            simplified_ = true;
        } else if (shown == Emit::Drop) {
            Drop(start);
        }
        Push(name, kind, shown);
    }

    void BlockBoundary() {
        block_ = 0;
        if (!pending_.isEmpty()) anchorsLost_ = true;
    }

    void Drop(qsizetype start) {
        Replace(start, i_, u"");
        simplified_ = true;
    }

    void Pend(const QString& anchor) {
        if (pending_.size() < kMaxPendingAnchors) pending_.append(anchor);
    }

    // The body closes a head or title left open.
    void CloseHead(qsizetype start) {
        if (OpenCount(QStringLiteral("head")) == 0 && OpenCount(QStringLiteral("title")) == 0) return;
        for (int k = 0; k < static_cast<int>(stack_.size()); ++k)
            if (stack_[static_cast<std::size_t>(k)].name == u"head" || stack_[static_cast<std::size_t>(k)].name == u"title") {
                PopTo(k, start);
                return;
            }
    }

    // A new li, dt, dd, p, cell, row or table section closes the open one.
    void CloseImplied(const QString& name, qsizetype start) {
        const Open& top = Top();
        int to = -1;
        if (name == u"p") to = top.p;
        else if (name == u"li") to = top.li;
        else if (name == u"dt" || name == u"dd") to = top.dtdd;
        else if (name == u"td" || name == u"th") to = top.cell;
        else if (name == u"tr") to = top.row;
        else if (name == u"thead" || name == u"tbody" || name == u"tfoot") to = top.section;
        if (to >= 0) PopTo(to, start);
    }

    void Push(const QString& name, unsigned kind, Emit shown) {
        const Open& parent = Top();
        Open o;
        const int i = static_cast<int>(stack_.size());
        o.name = name;
        o.kind = kind;
        o.shown = shown;
        o.p = name == u"p" ? i : (kind & kInline) ? parent.p : -1;
        const bool listStop = (kind & kListScope) || ((kind & kBlock) && !(kind & kAnchorPass));
        o.li = name == u"li" ? i : listStop ? -1 : parent.li;
        o.dtdd = (name == u"dt" || name == u"dd") ? i : (listStop || name == u"dl") ? -1 : parent.dtdd;
        const bool table = name == u"table";
        o.table = table ? i : parent.table;
        o.cell = (name == u"td" || name == u"th") ? i : table ? -1 : parent.cell;
        o.row = name == u"tr" ? i : table ? -1 : parent.row;
        o.section = (name == u"thead" || name == u"tbody" || name == u"tfoot") ? i : table ? -1 : parent.section;
        if (kind & kQuiet) ++quiet_;
        if (kind & kPre) ++pre_;
        if (table && shown == Emit::Keep) ++keptTables_;
        ++open_[name];
        stack_.push_back(std::move(o));
    }

    // Closes the element on top; its end tag is written unless endTag says
    // the page's own stands in its place.
    void Pop(qsizetype at, bool writeEnd) {
        Open o = std::move(stack_.back());
        stack_.pop_back();
        if (o.kind & kQuiet) --quiet_;
        if (o.kind & kPre) --pre_;
        if (o.name == u"table" && o.shown == Emit::Keep) --keptTables_;
        if (--open_[o.name] == 0) open_.remove(o.name);
        if (o.kind & kBlock) BlockBoundary();
        if (!writeEnd) return;
        switch (o.shown) {
        case Emit::Keep: Insert(at, QStringLiteral("</") + o.name + u'>'); break;
        case Emit::AsDiv: Insert(at, u"</div>"); break;
        case Emit::Drop: break;
        }
    }

    // Closes everything from index up, writing the end tags at `at`.
    void PopTo(int index, qsizetype at) {
        while (static_cast<int>(stack_.size()) > index) Pop(at, true);
    }

    void EndTag(qsizetype start, const QString& name) {
        if (auto it = dropped_.find(name); it != dropped_.end() && it.value() > 0) {
            --it.value();
            Drop(start);
            return;
        }
        if (OpenCount(name) == 0) return;
        const unsigned kind = KindOf(name);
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
        Pop(start, false);
        if (shown == Emit::AsDiv) Replace(start, i_, u"</div>");
        else if (shown == Emit::Drop) Drop(start);
    }

    const QString& in_;
    const qsizetype n_;
    qsizetype i_ = 0;
    qsizetype copied_ = 0;
    QString out_;
    bool changed_ = false;
    bool simplified_ = false;

    std::vector<Open> stack_;
    QHash<QString, int> open_;
    QHash<QString, int> dropped_;
    int keptTables_ = 0;
    int quiet_ = 0;
    int pre_ = 0;
    int run_ = 0;
    int block_ = 0;
    QStringList pending_;
    bool anchorsLost_ = false;
};

}  // namespace

TPreparedPage PreparePageHtml(const QString& html) { return Preparer(html).Run(); }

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

// Where the text from `from` on stops being CSS that can hold a brace: past a
// comment or a string that starts there; from itself otherwise.
qsizetype SkipCommentOrString(const QString& css, qsizetype from) {
    if (QStringView(css).mid(from, 2) == u"/*") {
        const qsizetype e = css.indexOf(u"*/", from + 2);
        return e < 0 ? css.size() : e + 2;
    }
    if (css[from] == u'"' || css[from] == u'\'') {
        qsizetype e = from + 1;
        while (e < css.size() && css[e] != css[from] && css[e] != u'\n') e += css[e] == u'\\' ? 2 : 1;
        return std::min(e + 1, css.size());
    }
    return from;
}

// Just past the "}" that closes the block whose "{" is at open.
qsizetype BlockEnd(const QString& css, qsizetype open) {
    int depth = 0;
    for (qsizetype i = open; i < css.size();) {
        const qsizetype skipped = SkipCommentOrString(css, i);
        if (skipped != i) {
            i = skipped;
            continue;
        }
        if (css[i] == u'{') ++depth;
        else if (css[i] == u'}' && --depth == 0) return i + 1;
        ++i;
    }
    return css.size();
}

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
    if (name == u"min-width") return kDesktopWidth >= width;
    if (name == u"max-width") return kDesktopWidth <= width;
    return false;
}

bool MediaHolds(const QString& prelude) {
    for (const QString& query : prelude.toLower().split(u',')) {
        bool holds = true;
        for (QString part : query.split(QStringLiteral(" and "))) {
            part = part.trimmed();
            if (part.startsWith(QStringLiteral("only "))) part = part.mid(5).trimmed();
            if (part.isEmpty() || part == u"screen" || part == u"all") continue;
            if (!FeatureHolds(part)) holds = false;
        }
        if (holds) return true;
    }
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
        } else if (MediaHolds(prelude)) {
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
    const QString folder = QString::fromStdString(LinkFolder(sheetLink)).replace(u'\\', u'/');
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

QString PrepareStyleSheet(const QString& css, std::string_view sheetLink) {
    return RebaseReferences(SettleMediaRules(css), sheetLink);
}

}  // namespace viewer
