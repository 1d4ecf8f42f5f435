/*
 * Turns a book's style sheets into numbered selectors and rules, then settles, for a page's
 * elements given in document order with parent and previous-sibling links, which declarations win
 * for each element and for the text before and after it. TStyleSheets::Add feeds Data::Parse,
 * which walks top-level rules, @media blocks and @import chains into AddRule; each selector is
 * parsed right to left into compounds whose element names, ids and classes get numbers in Uses,
 * and is filed in a bucket by its subject. Elements must carry numbers from TagNumber, IdNumber
 * and ClassNumber; a name no sheet had named yet numbers -1 and matches nothing. Cascade keeps an
 * ancestor stack and a counting filter, takes candidate selectors from the buckets, tests them
 * with Matcher under one shared budget, and appends each element's winners to one flat array.
 * Elements without a style of their own that match the same rules reuse the winners settled for
 * the first of them.
 */
#include "pageload_style.h"

#include <QHash>
#include <QVarLengthArray>
#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>

#include "viewer/core/pageload_css.h"
#include "viewer/core/pageload_markup.h"

namespace viewer {

namespace {

using namespace Qt::Literals::StringLiterals;

using css::AsciiLower;
using css::BlockEnd;
using css::Declaration;
using css::FindTopLevel;
using css::IsNameStart;
using css::ParseDeclarations;
using css::ReadName;
using css::SkipCommentOrString;
using css::SkipSpace;

// ------------------------------------------------------------ selectors

enum class Combinator : std::uint8_t { Descendant, Child, Adjacent, Sibling };

// One attribute selector: Exists is [name]; the others are =, ~=, |=, ^=, $= and *= in that order.
// ignoreCase comes from a trailing i flag.
struct AttributeTest {
    enum Op : std::uint8_t { Exists, Equals, Includes, Dash, Prefix, Suffix, Contains };
    QString name;
    QString value;
    Op op = Exists;
    bool ignoreCase = false;
};

struct Compound;

// Which part of its element a compound selects: the element itself, or the text put before or
// after its content.
enum class Generated : std::uint8_t { None, Before, After };

// first-child, last-child, first-of-type and last-of-type become the Nth kinds with a = 0 and b =
// 1; Is stands for :is, :where and :matches.
enum class PseudoKind : std::uint8_t {
    Link,
    Root,
    Empty,
    NthChild,
    NthLastChild,
    NthOfType,
    NthLastOfType,
    Not,
    Is,
    Checked,
    Disabled,
    Enabled,
};

// a and b hold the an+b of the Nth kinds; arguments holds the compounds of Not and Is.
struct Pseudo {
    PseudoKind kind = PseudoKind::Link;
    int a = 0, b = 0;
    std::vector<Compound> arguments;
};

struct Compound {
    // As the sheets number them (Uses); -1 for any.
    int tag = -1;
    // A compound with two different ids is marked never, since no element can have both.
    int id = -1;
    QVarLengthArray<int, 2> classes;
    std::vector<AttributeTest> attributes;
    std::vector<Pseudo> pseudos;
    // A state the page is not in (:hover, :visited ...) or a pseudo-element
    // whose content is not shown.
    bool never = false;
    // The text put before or after the element's content that it selects.
    Generated generated = Generated::None;
};

// rule indexes Data::rules; specificity is Specificity::Packed, so plain integer comparison orders
// selectors.
struct Selector {
    std::vector<Compound> parts;          // from the rightmost, the element itself
    std::vector<Combinator> combinators;  // combinators[k] joins parts[k] to parts[k + 1]
    std::uint32_t specificity = 0;
    int rule = 0;
    Generated generated = Generated::None;  // its subject's
    // Keys some ancestor must have, for the filter.
    std::array<std::uint32_t, 4> ancestorKeys{};
    // At most four keys are kept; a selector with fewer is just filtered less.
    int ancestorKeyCount = 0;
};

// Counts of ids, of classes, attributes and pseudo-classes, and of element names and
// pseudo-elements.
struct Specificity {
    int ids = 0, classes = 0, types = 0;
    void Add(const Specificity& o) {
        ids += o.ids;
        classes += o.classes;
        types += o.types;
    }
    bool operator<(const Specificity& o) const {
        return std::tie(ids, classes, types) < std::tie(o.ids, o.classes, o.types);
    }
    // Each count is capped at 1023 and gets ten bits, so packed numbers compare like the tuple.
    // Example: ids 1, classes 2, types 3 pack to 1<<20 | 2<<10 | 3 = 1050627.
    std::uint32_t Packed() const {
        auto cap = [](int v) { return static_cast<std::uint32_t>(std::min(v, 1023)); };
        return cap(ids) << 20 | cap(classes) << 10 | cap(types);
    }
};

// What the selectors of a page need to know of its elements.
struct Uses {
    // Set when any selector uses an of-type pseudo-class; only then does Cascade work out type
    // positions.
    bool ofType = false;
    // Each attribute name any selector tests, once, in first-met order; TestedAttributes hands it
    // out.
    QStringList attributes;
    // Each element name, id and class a selector names, numbered as first met.
    QHash<QString, int> tags, ids, classes;
    void Attribute(const QString& name) {
        if (!attributes.contains(name)) attributes << name;
    }
    // A name met again keeps its number; a new one gets the table's size, so numbers run 0, 1, 2
    // ... and never change once given.
    static int Number(QHash<QString, int>& names, const QString& name) {
        auto it = names.constFind(name);
        if (it == names.cend()) it = names.insert(name, static_cast<int>(names.size()));
        return it.value();
    }
};

// ParseCompound and ParseCompoundList call each other through :not() and :is().
bool ParseCompoundList(QStringView s, std::vector<Compound>& out, Uses& uses, Specificity* most, int depth);

// "odd", "even", "3", "2n+1", "-n + 3".
bool ParseNth(QStringView text, int& a, int& b) {
    // Spaces are removed and letters lowered, so "-N + 3" reads as "-n+3". A sign alone before n
    // stands for 1 or -1: "-n+3" gives a = -1, b = 3; "n" gives a = 1, b = 0; "2n1" fails because
    // the part after n must start with a sign.
    const QString t = AsciiLower(text.trimmed()).remove(u' ');
    if (t == u"odd"_s) return a = 2, b = 1, true;
    if (t == u"even"_s) return a = 2, b = 0, true;
    bool ok = false;
    const qsizetype n = t.indexOf(u'n');
    if (n < 0) {
        a = 0;
        b = t.toInt(&ok);
        return ok;
    }
    const QString head = t.left(n);
    if (head.isEmpty() || head == u"+"_s) a = 1;
    else if (head == u"-"_s) a = -1;
    else if (a = head.toInt(&ok); !ok) return false;
    const QString tail = t.mid(n + 1);
    if (tail.isEmpty()) return b = 0, true;
    if (tail[0] != u'+' && tail[0] != u'-') return false;
    b = tail.toInt(&ok);
    return ok;
}

// Parses one compound selector from i, depth selectors deep inside others;
// false when it is not one this cascade knows, which drops its whole rule
// as a browser drops it.
bool ParseCompound(QStringView s, qsizetype& i, Compound& c, Specificity& spec, Uses& uses, int depth) {
    const qsizetype start = i;
    // A name beginning with '-' is not read as an element name.
    if (i < s.size() && s[i] == u'*') {
        ++i;
    } else if (i < s.size() && IsNameStart(s[i]) && s[i] != u'-') {
        // Element names are lowered before they are numbered; ids and classes keep their case.
        c.tag = Uses::Number(uses.tags, AsciiLower(ReadName(s, i)));
        ++spec.types;
    }
    // A namespace prefix drops the rule.
    if (i < s.size() && s[i] == u'|') return false;  // namespaces
    while (i < s.size()) {
        const QChar ch = s[i];
        if (ch == u'#' || ch == u'.') {
            ++i;
            const QString name = ReadName(s, i);
            if (name.isEmpty()) return false;
            if (ch == u'#') {
                const int number = Uses::Number(uses.ids, name);
                if (c.id >= 0 && c.id != number) c.never = true;
                c.id = number;
                ++spec.ids;
            } else {
                const int number = Uses::Number(uses.classes, name);
                // A repeated class is tested once but still counts toward specificity.
                if (!c.classes.contains(number)) c.classes.append(number);
                ++spec.classes;
            }
        } else if (ch == u'[') {
            const qsizetype close = FindTopLevel(s, i + 1, u"]");
            // An attribute selector without its closing bracket drops the rule.
            if (close >= s.size()) return false;
            QStringView inside = s.mid(i + 1, close - i - 1).trimmed();
            i = close + 1;
            AttributeTest t;
            qsizetype k = 0;
            t.name = AsciiLower(ReadName(inside, k));
            if (t.name.isEmpty()) return false;
            k = SkipSpace(inside, k);
            if (k < inside.size()) {
                const QChar op = inside[k];
                if (op == u'=') t.op = AttributeTest::Equals, k += 1;
                else if (inside.mid(k, 2) == u"~="_s) t.op = AttributeTest::Includes, k += 2;
                else if (inside.mid(k, 2) == u"|="_s) t.op = AttributeTest::Dash, k += 2;
                else if (inside.mid(k, 2) == u"^="_s) t.op = AttributeTest::Prefix, k += 2;
                else if (inside.mid(k, 2) == u"$="_s) t.op = AttributeTest::Suffix, k += 2;
                else if (inside.mid(k, 2) == u"*="_s) t.op = AttributeTest::Contains, k += 2;
                else return false;
                k = SkipSpace(inside, k);
                if (k >= inside.size()) return false;
                // For a quoted value the quotes are stripped; the max keeps the length from going
                // negative when the string is cut short.
                if (inside[k] == u'"' || inside[k] == u'\'') {
                    const qsizetype e = SkipCommentOrString(inside, k);
                    t.value = inside.mid(k + 1, std::max<qsizetype>(0, e - k - 2)).toString();
                    k = e;
                } else {
                    t.value = ReadName(inside, k);
                    if (t.value.isEmpty()) return false;
                }
                k = SkipSpace(inside, k);
                // Only an i or s flag may follow the value; s keeps the default case-sensitive
                // test, anything else drops the rule.
                if (k < inside.size()) {
                    const QString flag = AsciiLower(inside.mid(k).trimmed());
                    if (flag == u"i"_s) t.ignoreCase = true;
                    else if (flag != u"s"_s) return false;
                }
            }
            // An attribute selector weighs as much as a class.
            uses.Attribute(t.name);
            c.attributes.push_back(std::move(t));
            ++spec.classes;
        } else if (ch == u':') {
            // A double colon marks a pseudo-element; before, after, first-line and first-letter
            // are also taken as such with one colon.
            const bool element = i + 1 < s.size() && s[i + 1] == u':';
            i += element ? 2 : 1;
            const QString name = AsciiLower(ReadName(s, i));
            if (name.isEmpty()) return false;
            QStringView argument;
            bool hasArgument = false;
            if (i < s.size() && s[i] == u'(') {
                const qsizetype close = FindTopLevel(s, i + 1, u")");
                if (close >= s.size()) return false;
                argument = s.mid(i + 1, close - i - 1);
                hasArgument = true;
                i = close + 1;
            }
            static const QStringList legacyElements = {"before", "after", "first-line", "first-letter"};
            // Only the first argumentless ::before or ::after of a compound becomes its generated
            // part; first-line, first-letter, a second pseudo-element or one with an argument make
            // the compound never match, but keep the rule parseable.
            if (element || legacyElements.contains(name)) {
                ++spec.types;
                // Only the text before or after is shown, and nothing may follow it.
                if (c.generated == Generated::None && !hasArgument && name == u"before"_s) c.generated = Generated::Before;
                else if (c.generated == Generated::None && !hasArgument && name == u"after"_s) c.generated = Generated::After;
                else c.never = true;
                continue;
            }
            // A pseudo-class after a pseudo-element drops the rule.
            if (c.generated != Generated::None) return false;
            // These states never hold while the page is merely shown, so such a compound is kept
            // but never matches; given an argument they fall through and are rejected below.
            static const QStringList states = {"hover",  "active",        "focus",   "focus-within",
                                               "focus-visible", "visited", "target", "target-within",
                                               "indeterminate", "placeholder-shown", "autofill"};
            ++spec.classes;
            if (states.contains(name) && !hasArgument) {
                c.never = true;
                continue;
            }
            Pseudo p;
            if (!hasArgument) {
                if (name == u"link"_s || name == u"any-link"_s) p.kind = PseudoKind::Link;
                else if (name == u"root"_s) p.kind = PseudoKind::Root;
                else if (name == u"empty"_s) p.kind = PseudoKind::Empty;
                else if (name == u"first-child"_s) p = {PseudoKind::NthChild, 0, 1, {}};
                else if (name == u"last-child"_s) p = {PseudoKind::NthLastChild, 0, 1, {}};
                else if (name == u"first-of-type"_s) p = {PseudoKind::NthOfType, 0, 1, {}};
                else if (name == u"last-of-type"_s) p = {PseudoKind::NthLastOfType, 0, 1, {}};
                else if (name == u"checked"_s) p.kind = PseudoKind::Checked;
                else if (name == u"disabled"_s) p.kind = PseudoKind::Disabled;
                else if (name == u"enabled"_s) p.kind = PseudoKind::Enabled;
                else if (name == u"only-child"_s) {
                    // :only-child is both first and last child, so it adds two tests;
                    // :only-of-type likewise.
                    c.pseudos.push_back({PseudoKind::NthChild, 0, 1, {}});
                    p = {PseudoKind::NthLastChild, 0, 1, {}};
                } else if (name == u"only-of-type"_s) {
                    c.pseudos.push_back({PseudoKind::NthOfType, 0, 1, {}});
                    p = {PseudoKind::NthLastOfType, 0, 1, {}};
                } else {
                    return false;
                }
            } else if (name == u"nth-child"_s || name == u"nth-last-child"_s || name == u"nth-of-type"_s ||
                       name == u"nth-last-of-type"_s) {
                p.kind = name == u"nth-child"_s        ? PseudoKind::NthChild
                         : name == u"nth-last-child"_s ? PseudoKind::NthLastChild
                         : name == u"nth-of-type"_s    ? PseudoKind::NthOfType
                                                     : PseudoKind::NthLastOfType;
                if (!ParseNth(argument, p.a, p.b)) return false;
            } else if (name == u"not"_s || name == u"is"_s || name == u"where"_s || name == u"matches"_s) {
                // :not, :is and :where do not count as a pseudo-class: :not and :is add the
                // specificity of their most specific argument instead, and :where adds nothing.
                --spec.classes;
                p.kind = name == u"not"_s ? PseudoKind::Not : PseudoKind::Is;
                Specificity most;
                // Arguments nested deeper than kMaxSheetNesting drop the rule, which bounds the
                // recursion.
                if (depth + 1 > kMaxSheetNesting) return false;
                if (!ParseCompoundList(argument, p.arguments, uses, &most, depth + 1)) return false;
                if (name != u"where"_s) spec.Add(most);
            } else {
                return false;
            }
            // Records what matching will need: type positions, and the attributes that :link,
            // :checked, :disabled and :enabled read.
            if (p.kind == PseudoKind::NthOfType || p.kind == PseudoKind::NthLastOfType) uses.ofType = true;
            if (p.kind == PseudoKind::Link) uses.Attribute(QStringLiteral("href"));
            if (p.kind == PseudoKind::Checked) uses.Attribute(QStringLiteral("checked")), uses.Attribute(QStringLiteral("selected"));
            if (p.kind == PseudoKind::Disabled || p.kind == PseudoKind::Enabled) uses.Attribute(QStringLiteral("disabled"));
            c.pseudos.push_back(std::move(p));
        } else {
            break;
        }
    }
    // False when nothing was read, as at a combinator or at the end of the text.
    return i > start;
}

// A list of compound selectors, as :not() and :is() take them.
bool ParseCompoundList(QStringView s, std::vector<Compound>& out, Uses& uses, Specificity* most, int depth) {
    qsizetype i = 0;
    while (true) {
        i = SkipSpace(s, i);
        Compound c;
        Specificity spec;
        // Every item must be a single compound without a pseudo-element; an empty list or a
        // trailing comma fails, since ParseCompound reads nothing there.
        if (!ParseCompound(s, i, c, spec, uses, depth) || c.generated != Generated::None) return false;
        if (most && *most < spec) *most = spec;
        out.push_back(std::move(c));
        i = SkipSpace(s, i);
        if (i >= s.size()) return true;
        if (s[i] != u',') return false;
        ++i;
    }
}

enum KeyKind : std::uint32_t { kTagKey = 1, kIdKey = 2, kClassKey = 3 };
// A name's number of its kind, spread over the filter's bits; never 0.
std::uint32_t Key(KeyKind kind, int number) {
    // The kind sits in the low two bits, so equal numbers of different kinds give different keys;
    // setting the lowest bit keeps every key nonzero, so 0 can mean no key.
    std::uint32_t h = (static_cast<std::uint32_t>(number) << 2 | kind) * 0x9E3779B1u;
    return (h ^ (h >> 15)) | 1;
}

// A key of a compound for the ancestor filter: its id, else a class, else
// its element; 0 when it has none.
std::uint32_t CompoundKey(const Compound& c) {
    // Same preference as the buckets of AddRule: id, then first class, then element name.
    if (c.id >= 0) return Key(kIdKey, c.id);
    if (!c.classes.isEmpty()) return Key(kClassKey, c.classes.front());
    if (c.tag >= 0) return Key(kTagKey, c.tag);
    return 0;
}

bool ParseSelector(QStringView s, Selector& out, Uses& uses) {
    std::vector<Compound> parts;
    std::vector<Combinator> combinators;
    Specificity spec;
    qsizetype i = SkipSpace(s, 0);
    while (true) {
        Compound c;
        if (!ParseCompound(s, i, c, spec, uses, 0)) return false;
        parts.push_back(std::move(c));
        // Whitespace between two compounds is a descendant combinator; text that is neither
        // whitespace nor a combinator, as in "a)", drops the rule.
        const qsizetype before = i;
        i = SkipSpace(s, i);
        if (i >= s.size()) break;
        Combinator comb = Combinator::Descendant;
        if (s[i] == u'>') comb = Combinator::Child, ++i;
        else if (s[i] == u'+') comb = Combinator::Adjacent, ++i;
        else if (s[i] == u'~') comb = Combinator::Sibling, ++i;
        else if (i == before) return false;
        i = SkipSpace(s, i);
        combinators.push_back(comb);
        // Once more than 32 compounds have been read and more text follows, the rule is dropped.
        if (parts.size() > 32) return false;
    }
    // After reversing, parts[0] is the subject and matching walks outward from it.
    std::reverse(parts.begin(), parts.end());
    std::reverse(combinators.begin(), combinators.end());
    // A pseudo-element belongs to the subject alone.
    for (std::size_t k = 1; k < parts.size(); ++k)
        if (parts[k].generated != Generated::None) return false;
    out.generated = parts.front().generated;
    out.parts = std::move(parts);
    out.combinators = std::move(combinators);
    out.specificity = spec.Packed();
    // What lies above an ancestor or descendant step is some ancestor.
    for (std::size_t k = 0; k < out.combinators.size() && out.ancestorKeyCount < 4; ++k) {
        if (out.combinators[k] != Combinator::Descendant && out.combinators[k] != Combinator::Child) continue;
        if (std::uint32_t key = CompoundKey(out.parts[k + 1])) out.ancestorKeys[out.ancestorKeyCount++] = key;
    }
    return true;
}

// ------------------------------------------------------------ matching

enum class Match : std::uint8_t { Yes, FailsLocally, FailsAllSiblings, FailsCompletely };

// Tests selectors against the elements by index. The budget is a reference to the caller's
// counter: each compound test takes one from it, and once it reaches zero every test fails.
class Matcher {
public:
    Matcher(const std::vector<TStyleElement>& elements, const std::vector<int>& typePosition,
            const std::vector<int>& typeCount, long long& budget)
        : el_(elements), typePosition_(typePosition), typeCount_(typeCount), budget_(budget) {}

    bool Matches(const Selector& s, int e) { return Try(s, 0, e) == Match::Yes; }

    bool CompoundMatches(const Compound& c, int e) {
        // The budget is spent even when the test fails early.
        --budget_;
        const TStyleElement& x = el_[static_cast<std::size_t>(e)];
        if (c.never) return false;
        if (c.tag >= 0 && c.tag != x.tag) return false;
        if (c.id >= 0 && c.id != x.id) return false;
        for (int k : c.classes)
            if (!x.classes.contains(k)) return false;
        for (const AttributeTest& t : c.attributes)
            if (!AttributeMatches(t, x)) return false;
        for (const Pseudo& p : c.pseudos)
            if (!PseudoMatches(p, e)) return false;
        return true;
    }

private:
    static const QString* Attribute(const TStyleElement& x, const QString& name) {
        for (const auto& [n, v] : x.attributes)
            if (n == name) return &v;
        return nullptr;
    }

    static bool AttributeMatches(const AttributeTest& t, const TStyleElement& x) {
        const QString* v = Attribute(x, t.name);
        if (!v) return false;
        const Qt::CaseSensitivity cs = t.ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
        switch (t.op) {
        case AttributeTest::Exists: return true;
        case AttributeTest::Equals: return v->compare(t.value, cs) == 0;
        case AttributeTest::Includes:
            // An empty ~= value never matches; the value is split on spaces only.
            if (t.value.isEmpty()) return false;
            for (QStringView w : QStringView(*v).split(u' ', Qt::SkipEmptyParts))
                if (w.compare(t.value, cs) == 0) return true;
            return false;
        case AttributeTest::Dash:
            // Matches the value itself or the value followed by '-': lang|="en" holds for "en" and
            // "en-US", not for "english".
            return v->compare(t.value, cs) == 0 ||
                   (v->startsWith(t.value, cs) && v->size() > t.value.size() && (*v)[t.value.size()] == u'-');
        // Empty ^=, $= and *= values never match.
        case AttributeTest::Prefix: return !t.value.isEmpty() && v->startsWith(t.value, cs);
        case AttributeTest::Suffix: return !t.value.isEmpty() && v->endsWith(t.value, cs);
        case AttributeTest::Contains: return !t.value.isEmpty() && v->contains(t.value, cs);
        }
        return false;
    }

    // With a = 0 only position b holds. Otherwise position - b must be a non-negative multiple of
    // a: for 2n+1 at position 5, d = 4 gives 2 and remainder 0, so it holds; for -n+3 at position
    // 4, d = 1 gives -1, so it fails.
    static bool Nth(int a, int b, int position) {
        if (a == 0) return position == b;
        const int d = position - b;
        return d / a >= 0 && d % a == 0;
    }

    bool PseudoMatches(const Pseudo& p, int e) {
        const TStyleElement& x = el_[static_cast<std::size_t>(e)];
        static const QStringList forms = {"button", "input", "select", "textarea", "optgroup", "option", "fieldset"};
        switch (p.kind) {
        case PseudoKind::Link:
            return (x.name == u"a"_s || x.name == u"area"_s || x.name == u"link"_s) && Attribute(x, QStringLiteral("href"));
        // The root is an html element with no parent.
        case PseudoKind::Root: return x.parent < 0 && x.name == u"html"_s;
        case PseudoKind::Empty: return x.empty;
        case PseudoKind::NthChild: return Nth(p.a, p.b, x.position);
        // Counted from the end: the last of 3 children has position 3, giving 3 - 3 + 1 = 1.
        case PseudoKind::NthLastChild: return Nth(p.a, p.b, x.count - x.position + 1);
        case PseudoKind::NthOfType: return Nth(p.a, p.b, typePosition_[static_cast<std::size_t>(e)]);
        case PseudoKind::NthLastOfType:
            return Nth(p.a, p.b, typeCount_[static_cast<std::size_t>(e)] - typePosition_[static_cast<std::size_t>(e)] + 1);
        case PseudoKind::Not:
            for (const Compound& c : p.arguments)
                if (CompoundMatches(c, e)) return false;
            return true;
        case PseudoKind::Is:
            for (const Compound& c : p.arguments)
                if (CompoundMatches(c, e)) return true;
            return false;
        case PseudoKind::Checked:
            return (x.name == u"input"_s && Attribute(x, QStringLiteral("checked"))) ||
                   (x.name == u"option"_s && Attribute(x, QStringLiteral("selected")));
        case PseudoKind::Disabled: return forms.contains(x.name) && Attribute(x, QStringLiteral("disabled"));
        case PseudoKind::Enabled: return forms.contains(x.name) && !Attribute(x, QStringLiteral("disabled"));
        }
        return false;
    }

    // Right to left; the nearest ancestor or sibling that fits is tried
    // first, and a failure that no farther one could mend stops the walk.
    Match Try(const Selector& s, std::size_t k, int e) {
        // FailsLocally: this element does not fit. FailsAllSiblings: no earlier sibling can fit,
        // but an ancestor's may. FailsCompletely: no farther ancestor can fit either, so the whole
        // walk stops.
        if (budget_ <= 0 || !CompoundMatches(s.parts[k], e)) return Match::FailsLocally;
        if (k + 1 == s.parts.size()) return Match::Yes;
        const TStyleElement& x = el_[static_cast<std::size_t>(e)];
        switch (s.combinators[k]) {
        case Combinator::Descendant:
            // A failure at one ancestor, local or among its siblings, moves on to the next
            // ancestor; a complete failure ends the search.
            for (int p = x.parent; p >= 0; p = el_[static_cast<std::size_t>(p)].parent) {
                const Match m = Try(s, k + 1, p);
                if (m == Match::Yes || m == Match::FailsCompletely) return m;
            }
            return Match::FailsCompletely;
        case Combinator::Child:
            if (x.parent < 0) return Match::FailsCompletely;
            return Try(s, k + 1, x.parent);
        case Combinator::Adjacent:
            // With no previous sibling the adjacent step cannot hold here, though a higher
            // descendant step may still try other ancestors.
            if (x.previous < 0) return Match::FailsAllSiblings;
            return Try(s, k + 1, x.previous);
        case Combinator::Sibling:
            // Only a local failure moves to the next earlier sibling; any other result is final
            // for this step.
            for (int p = x.previous; p >= 0; p = el_[static_cast<std::size_t>(p)].previous) {
                const Match m = Try(s, k + 1, p);
                if (m != Match::FailsLocally) return m;
            }
            return Match::FailsAllSiblings;
        }
        return Match::FailsLocally;
    }

    const std::vector<TStyleElement>& el_;
    const std::vector<int>& typePosition_;
    const std::vector<int>& typeCount_;
    long long& budget_;
};

// Keys an element gives its descendants, for the ancestor filter.
template <typename Fn>
void ForEachKey(const TStyleElement& x, Fn fn) {
    // An element gives all its keys, since a selector keeps only one per compound.
    if (x.tag >= 0) fn(Key(kTagKey, x.tag));
    if (x.id >= 0) fn(Key(kIdKey, x.id));
    for (int c : x.classes) fn(Key(kClassKey, c));
}

// A counting filter of the keys of the open ancestors: a key never added
// is never reported present.
class AncestorFilter {
public:
    // Two 12-bit slices of the key each index a counter; Add and Remove must be paired for the
    // counts to stay right.
    void Add(std::uint32_t key) {
        ++counts_[key & kMask];
        ++counts_[(key >> 12) & kMask];
    }
    void Remove(std::uint32_t key) {
        --counts_[key & kMask];
        --counts_[(key >> 12) & kMask];
    }
    // True only when both slots are nonzero; different keys can share slots, so it may report a
    // key that is absent, but never misses one that was added.
    bool MayHave(std::uint32_t key) const { return counts_[key & kMask] && counts_[(key >> 12) & kMask]; }

private:
    static constexpr std::uint32_t kMask = 4095;
    std::array<std::uint32_t, 4096> counts_{};
};

}  // namespace

// ------------------------------------------------------------ the sheets

struct TStyleSheets::Data {
    struct Rule {
        // Declarations of a sheet, each marked as coming from a sheet.
        std::vector<Declaration> declarations;
    };
    std::vector<Rule> rules;
    std::vector<Selector> selectors;  // in the order of their rules
    // By the number of the name (Uses).
    std::vector<std::vector<int>> byId, byClass, byTag;
    // Selectors whose subject names no id, class or element; tried on every element.
    std::vector<int> universal;
    Uses uses;
    // Top-level sheets and imports counted together against kMaxStyleSheets.
    int sheets = 0;

    void AddRule(QStringView prelude, QStringView block) {
        std::vector<Declaration> decls = ParseDeclarations(block);
        // A rule with no declarations is not kept at all.
        if (decls.empty()) return;
        for (Declaration& decl : decls) decl.sheet = true;
        std::vector<Selector> parsed;
        // FindTopLevel is expected to return the text's size when no comma follows, so the last
        // selector is read too; one bad selector drops the whole rule, with nothing added.
        for (qsizetype i = 0; i <= prelude.size();) {
            const qsizetype comma = FindTopLevel(prelude, i, u",");
            Selector s;
            if (!ParseSelector(prelude.mid(i, comma - i).trimmed(), s, uses)) return;
            parsed.push_back(std::move(s));
            i = comma + 1;
        }
        const int rule = static_cast<int>(rules.size());
        // The rule is stored before the selector bound is checked, so it may stay with some or
        // none of its selectors.
        rules.push_back({std::move(decls)});
        for (Selector& s : parsed) {
            if (static_cast<int>(selectors.size()) >= kMaxStyleSelectors) return;
            // A subject that can never match needs no place.
            if (s.parts.front().never) continue;
            // Of the text before or after an element only its content and clear count.
            if (s.generated != Generated::None &&
                std::none_of(rules.back().declarations.begin(), rules.back().declarations.end(), [](const Declaration& decl) {
                    return decl.property == css::kContent || decl.property == css::kClear;
                }))
                continue;
            s.rule = rule;
            const int index = static_cast<int>(selectors.size());
            const Compound& subject = s.parts.front();
            auto bucket = [](std::vector<std::vector<int>>& buckets, int number) -> std::vector<int>& {
                if (buckets.size() <= static_cast<std::size_t>(number)) buckets.resize(static_cast<std::size_t>(number) + 1);
                return buckets[static_cast<std::size_t>(number)];
            };
            // A selector sits in exactly one bucket; Cascade looks up the buckets of an element's
            // id, each class and its name, so a selector is only tried on elements that have its
            // subject's key.
            if (subject.id >= 0) bucket(byId, subject.id).push_back(index);
            else if (!subject.classes.isEmpty()) bucket(byClass, subject.classes.front()).push_back(index);
            else if (subject.tag >= 0) bucket(byTag, subject.tag).push_back(index);
            else universal.push_back(index);
            selectors.push_back(std::move(s));
        }
    }

    // depth counts the imports above the sheet; nesting, the blocks around css.
    void Parse(QStringView css, const Fetch& fetch, int depth, int nesting = 0) {
        qsizetype i = 0;
        while (i < css.size()) {
            i = SkipSpace(css, i);
            if (i >= css.size()) break;
            // HTML comment markers are skipped at the top level of a sheet.
            if (css.mid(i, 4) == u"<!--"_s) {
                i += 4;
                continue;
            }
            if (css.mid(i, 3) == u"-->"_s) {
                i += 3;
                continue;
            }
            // A stray closing brace or semicolon is skipped.
            if (css[i] == u'}' || css[i] == u';') {
                ++i;
                continue;
            }
            if (css[i] == u'@') {
                ++i;
                const QString name = AsciiLower(ReadName(css, i));
                const qsizetype stop = FindTopLevel(css, i, u";{}");
                // An at-rule ending without a block is a statement: only @import is acted on, the
                // others are skipped.
                if (stop >= css.size() || css[stop] != u'{') {
                    if (name == u"import"_s) Import(css.mid(i, stop - i), fetch, depth);
                    i = stop + 1;
                    continue;
                }
                const qsizetype end = BlockEnd(css, stop);
                // Only @media blocks whose list holds, nested less than kMaxSheetNesting deep, are
                // read; every other block at-rule is skipped whole.
                if (name == u"media"_s && nesting < kMaxSheetNesting &&
                    MediaListHolds(css.mid(i, stop - i).trimmed().toString())) {
                    // The max keeps the inner span from going negative when the block is cut
                    // short.
                    const qsizetype inner = std::max(stop + 1, end - 1);
                    Parse(css.mid(stop + 1, inner - stop - 1), fetch, depth, nesting + 1);
                }
                i = end;
                continue;
            }
            const qsizetype open = FindTopLevel(css, i, u"{}");
            // Text with no block left ends the sheet.
            if (open >= css.size()) break;
            // A '}' before any '{' is a stray closer; the text up to it is dropped.
            if (css[open] == u'}') {
                i = open + 1;
                continue;
            }
            const qsizetype end = BlockEnd(css, open);
            const qsizetype inner = std::max(open + 1, end - 1);
            AddRule(css.mid(i, open - i).trimmed(), css.mid(open + 1, inner - open - 1));
            i = end;
        }
    }

    void Import(QStringView text, const Fetch& fetch, int depth) {
        qsizetype i = SkipSpace(text, 0);
        QString href;
        // Takes url(...), with optional quotes inside, or a quoted string; anything else is
        // ignored.
        if (text.mid(i, 4).compare(u"url(", Qt::CaseInsensitive) == 0) {
            const qsizetype close = FindTopLevel(text, i + 4, u")");
            QStringView inside = text.mid(i + 4, close - i - 4).trimmed();
            if (inside.size() >= 2 && (inside.front() == u'"' || inside.front() == u'\'') && inside.back() == inside.front())
                inside = inside.mid(1, inside.size() - 2);
            href = inside.toString();
            i = std::min(close + 1, text.size());
        } else if (i < text.size() && (text[i] == u'"' || text[i] == u'\'')) {
            const qsizetype e = SkipCommentOrString(text, i);
            href = text.mid(i + 1, std::max<qsizetype>(0, e - i - 2)).toString();
            i = e;
        } else {
            return;
        }
        // Imports stop 16 levels deep, which also ends a sheet importing itself.
        if (href.isEmpty() || !fetch || depth >= 16) return;
        // What follows the reference is the import's media list; a sheet whose list does not hold
        // is neither fetched nor counted.
        if (!MediaListHolds(text.mid(i).trimmed().toString())) return;
        if (++sheets > kMaxStyleSheets) return;
        const QString sheet = fetch(href);
        // An empty or missing sheet adds nothing.
        if (!sheet.isEmpty()) Parse(sheet, fetch, depth + 1);
    }
};

namespace {

// A display or visibility that wins, settled; false for any other property.
template <typename Style>
bool SettleVisibility(Style& style, int property, const QString& value) {
    // Any display other than none clears hidden. Only hidden, collapse and visible change
    // invisible; other visibility values leave the inherited one.
    if (property == css::kDisplay) {
        style.hidden = value.compare(u"none", Qt::CaseInsensitive) == 0;
    } else if (property == css::kVisibility) {
        if (value.compare(u"hidden", Qt::CaseInsensitive) == 0 || value.compare(u"collapse", Qt::CaseInsensitive) == 0)
            style.invisible = true;
        else if (value.compare(u"visible", Qt::CaseInsensitive) == 0)
            style.invisible = false;
    } else {
        return false;
    }
    return true;
}

}  // namespace

// Declarations apply in written order, a later one overriding an earlier, with no !important
// weighing.
TOwnVisibility OwnVisibility(QStringView style, bool inherited) {
    TOwnVisibility out;
    out.invisible = inherited;
    for (const Declaration& decl : ParseDeclarations(style)) SettleVisibility(out, decl.property, decl.value);
    return out;
}

TStyleSheets::TStyleSheets() : d_(std::make_unique<Data>()) {}
TStyleSheets::~TStyleSheets() = default;

void TStyleSheets::Add(const QString& css, const Fetch& fetch) {
    // The count includes this sheet, so sheets past kMaxStyleSheets are ignored along with their
    // imports.
    if (++d_->sheets > kMaxStyleSheets) return;
    d_->Parse(css, fetch, 0);
}

// True also when every selector was dropped or could never match.
bool TStyleSheets::Empty() const { return d_->selectors.empty(); }

const QStringList& TStyleSheets::TestedAttributes() const { return d_->uses.attributes; }

namespace {
// Unknown names give -1, which no compound's number equals.
int NumberOf(const QHash<QString, int>& names, QStringView name) {
    // A key that borrows the text: nothing is copied to look it up.
    return names.value(QString::fromRawData(name.data(), name.size()), -1);
}
}  // namespace

int TStyleSheets::TagNumber(QStringView name) const { return NumberOf(d_->uses.tags, name); }
int TStyleSheets::IdNumber(QStringView id) const { return NumberOf(d_->uses.ids, id); }
int TStyleSheets::ClassNumber(QStringView name) const { return NumberOf(d_->uses.classes, name); }

TCascade TStyleSheets::Cascade(const std::vector<TStyleElement>& elements) const {
    const Data& d = *d_;
    const std::size_t n = elements.size();
    TCascade out;
    // One Element per input element, in the same order.
    out.elements.resize(n);
    out.winners.reserve(n * 2);

    std::vector<int> typePosition, typeCount;
    // Type positions are 1-based among siblings of the same nameId; the key joins parent and
    // nameId. Example: children p, div, p get positions 1, 1, 2 and counts 2, 1, 2.
    if (d.uses.ofType) {
        typePosition.assign(n, 1);
        typeCount.assign(n, 1);
        auto key = [&](std::size_t e) {
            return static_cast<quint64>(static_cast<quint32>(elements[e].parent + 1)) << 32 | static_cast<quint32>(elements[e].nameId);
        };
        QHash<quint64, int> seen;
        seen.reserve(static_cast<qsizetype>(n));
        for (std::size_t e = 0; e < n; ++e) {
            // seen holds the index + 1 of the last same-type sibling met, 0 when none; document
            // order puts earlier siblings first.
            int& last = seen[key(e)];
            if (last > 0) typePosition[e] = typePosition[static_cast<std::size_t>(last - 1)] + 1;
            last = static_cast<int>(e) + 1;
        }
        seen.clear();
        // From the end, the first of a name met is its last: it holds the count.
        for (std::size_t e = n; e-- > 0;) {
            int& total = seen[key(e)];
            if (total == 0) total = typePosition[e];
            typeCount[e] = total;
        }
    }

    // One budget for the whole page; once it is spent no candidates are gathered and later
    // elements keep only their own style.
    long long budget = kMaxSelectorTests;
    Matcher matcher(elements, typePosition, typeCount, budget);
    AncestorFilter filter;
    std::vector<int> ancestors;
    std::vector<int> candidates;
    struct Matched {
        std::uint64_t order;
        int rule;
        Generated generated;
        bool operator<(const Matched& o) const { return order < o.order; }
    };
    std::vector<Matched> matched;
    std::vector<const Declaration*> winners;
    struct Settled {
        std::uint32_t count = 0, before = 0, after = 0;
        std::vector<const Declaration*> winners;
    };
    struct KeyHash {
        std::size_t operator()(const std::vector<int>& k) const noexcept {
            return qHashRange(k.begin(), k.end());
        }
    };
    std::unordered_map<std::vector<int>, Settled, KeyHash> settled;
    std::vector<int> key;

    for (std::size_t e = 0; e < n; ++e) {
        const TStyleElement& x = elements[e];
        // In document order the parent is on the stack, so everything above it is closed; its keys
        // leave the filter with it.
        while (!ancestors.empty() && ancestors.back() != x.parent) {
            ForEachKey(elements[static_cast<std::size_t>(ancestors.back())], [&](std::uint32_t k) { filter.Remove(k); });
            ancestors.pop_back();
        }
        candidates.clear();
        if (budget > 0 && !d.selectors.empty()) {
            auto take = [&](const std::vector<int>& bucket) { candidates.insert(candidates.end(), bucket.begin(), bucket.end()); };
            auto takeOf = [&](const std::vector<std::vector<int>>& buckets, int number) {
                if (number >= 0 && static_cast<std::size_t>(number) < buckets.size()) take(buckets[static_cast<std::size_t>(number)]);
            };
            takeOf(d.byId, x.id);
            for (int c : x.classes) takeOf(d.byClass, c);
            takeOf(d.byTag, x.tag);
            take(d.universal);
        }
        matched.clear();
        for (int index : candidates) {
            const Selector& s = d.selectors[static_cast<std::size_t>(index)];
            bool possible = true;
            // A selector whose needed ancestor keys are not all present is skipped without a full
            // test.
            for (int k = 0; k < s.ancestorKeyCount && possible; ++k) possible = filter.MayHave(s.ancestorKeys[static_cast<std::size_t>(k)]);
            if (!possible || !matcher.Matches(s, static_cast<int>(e))) continue;
            // Specificity fills the high 32 bits and the selector's index the low ones; selectors
            // are stored in source order, so sorting orders by specificity, then by position.
            matched.push_back({static_cast<std::uint64_t>(s.specificity) << 32 | static_cast<std::uint32_t>(index), s.rule, s.generated});
        }
        // Specificity, then source order; a rule two of its selectors match
        // is applied again at the later place, which settles the same.
        std::sort(matched.begin(), matched.end());
        const std::vector<Declaration>* own = nullptr;
        if (x.hasStyle) {
            out.own.push_back(ParseDeclarations(x.style));
            own = &out.own.back();
        }

        // The winner of each property, in the order in which they apply: the
        // element's, then those of the text before it and after it.
        TCascade::Element& style = out.elements[e];
        style.first = static_cast<std::uint32_t>(out.winners.size());
        // Invisibility is inherited from the parent, which was settled before.
        style.invisible = x.parent >= 0 && out.elements[static_cast<std::size_t>(x.parent)].invisible;
        // Elements that the same rules match, without a style of their own,
        // have the same winners: most of a page's elements are such.
        Settled* same = nullptr;
        // An element with its own style cannot share: its winners point into its own declarations.
        if (!own) {
            key.clear();
            // The key lists each matched rule with its part in sorted order; the same key yields
            // the same declarations, so the same winners.
            for (const Matched& m : matched) key.push_back(m.rule * 3 + static_cast<int>(m.generated));
            auto [it, added] = settled.try_emplace(key);
            same = &it->second;
            if (!added) {
                style.count = same->count;
                style.before = same->before;
                style.after = same->after;
                out.winners.insert(out.winners.end(), same->winners.begin(), same->winners.end());
                for (std::uint32_t k = 0; k < style.count; ++k)
                    SettleVisibility(style, same->winners[k]->property, same->winners[k]->value);
                // The ancestor bookkeeping at the loop's end must run here too, since the continue
                // skips it.
                ancestors.push_back(static_cast<int>(e));
                ForEachKey(x, [&](std::uint32_t k) { filter.Add(k); });
                continue;
            }
        }
        // The winners of the three parts lie one after another from style.first: count of the
        // element's, then before, then after.
        for (Generated part : {Generated::None, Generated::Before, Generated::After}) {
            winners.clear();
            // A later declaration of a property removes the earlier winner and is appended, so the
            // list keeps the order in which winners were applied.
            auto put = [&](const Declaration& decl) {
                for (std::size_t k = 0; k < winners.size(); ++k)
                    if (winners[k]->property == decl.property) {
                        winners.erase(winners.begin() + static_cast<std::ptrdiff_t>(k));
                        break;
                    }
                winners.push_back(&decl);
            };
            // Normal declarations first, then !important ones; in each pass the rules in sorted
            // order, then the element's own style, so its own beats the sheets at equal
            // importance.
            for (bool important : {false, true}) {
                for (const Matched& m : matched) {
                    if (m.generated != part) continue;
                    for (const Declaration& decl : d.rules[static_cast<std::size_t>(m.rule)].declarations)
                        if (decl.important == important) put(decl);
                }
                if (own && part == Generated::None)
                    for (const Declaration& decl : *own)
                        if (decl.important == important) put(decl);
            }
            const auto count = static_cast<std::uint32_t>(winners.size());
            if (part == Generated::None) style.count = count;
            else if (part == Generated::Before) style.before = count;
            else style.after = count;
            out.winners.insert(out.winners.end(), winners.begin(), winners.end());
            // Only the element's own part decides whether it is hidden or invisible.
            if (part == Generated::None)
                for (const Declaration* w : winners) SettleVisibility(style, w->property, w->value);
        }
        // The first element of a key records its winners for those that follow.
        if (same) {
            same->count = style.count;
            same->before = style.before;
            same->after = style.after;
            same->winners.assign(out.winners.begin() + style.first, out.winners.end());
        }

        // The element now opens for the elements after it, until a later element's parent is found
        // below it.
        ancestors.push_back(static_cast<int>(e));
        ForEachKey(x, [&](std::uint32_t k) { filter.Add(k); });
    }
    return out;
}

}  // namespace viewer
