// The cascade of a page's style sheets, settled before the page reaches the
// layout engine: the engine's own matcher tries every rule on every element
// and walks up the ancestors for each descendant selector. Here rules are
// bucketed by the id, class or element of their rightmost part, ancestors
// are filtered before they are walked, and each element gets the winning
// declarations as its own.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "viewer/core/pageload_css.h"

namespace viewer {

// An element as selectors see it. Elements come in document order, each
// parent before its children.
struct TStyleElement {
    QString name;    // lower case
    int nameId = 0;  // the same for the same name
    // Its element name, id and classes as the sheets number them
    // (TStyleSheets::TagNumber ...): only those some selector names, -1
    // for none.
    int tag = -1;
    int id = -1;
    QVarLengthArray<int, 4> classes;  // each once
    // Those TestedAttributes names, lower case, their references decoded.
    std::vector<std::pair<QString, QString>> attributes;
    QString style;                                        // its own style attribute
    bool hasStyle = false;
    int parent = -1;    // -1 at the top
    int previous = -1;  // the element just before it under the same parent
    int position = 1;   // among its parent's elements, from 1
    int count = 1;      // how many elements its parent holds
    bool empty = true;  // neither elements nor text inside
    bool childless = true;  // no element inside
    bool blank = false;     // its own text holds a blank or a reference
    bool text = false;      // its own text holds more than blanks
    bool block = false;  // the engine makes it a block of its own
    bool kept = true;    // written as it stands, with its style attribute
    unsigned presets = 0;  // the presentational attributes it has (engine::Preset)
    int facts = -1;        // what the lowering reads of its attributes, when there is any
};

// What the lowering reads of an element's own attributes.
struct TElementFacts {
    QString picture;        // <object data>, <iframe src> or <embed src> naming a picture
    QString width, height;  // its width and height attributes
    bool clears = false;    // <br clear>
    bool floats = false;    // align="left" or "right" on a picture or table: the engine floats it
};

// What the cascade settled for the elements of a page: for each, the
// declaration that wins for each property it has, in the order in which
// they apply (a later one over an earlier), and what it shows.
struct TCascade {
    struct Element {
        // Its winners, then those of the text before its content (::before)
        // and after it (::after), each part as many as it counts.
        std::uint32_t first = 0, count = 0, before = 0, after = 0;
        bool hidden = false;     // display: none
        bool invisible = false;  // visibility: hidden, as inherited
    };
    std::vector<Element> elements;
    std::vector<const css::Declaration*> winners;
    // The elements' own declarations, which winners may point at.
    std::vector<std::vector<css::Declaration>> own;

    using Winners = const css::Declaration* const*;
    Winners begin(std::size_t e) const { return winners.data() + elements[e].first; }
    Winners end(std::size_t e) const { return begin(e) + elements[e].count; }
    Winners beginBefore(std::size_t e) const { return end(e); }
    Winners endBefore(std::size_t e) const { return end(e) + elements[e].before; }
    Winners beginAfter(std::size_t e) const { return endBefore(e); }
    Winners endAfter(std::size_t e) const { return endBefore(e) + elements[e].after; }
};

// What an element's own style attribute says of display and visibility.
struct TOwnVisibility {
    bool hidden = false;
    bool invisible = false;  // `inherited` unless it names a visibility
};
TOwnVisibility OwnVisibility(QStringView style, bool inherited);

// Rules of every selector, one page's cost bounded.
inline constexpr int kMaxStyleSelectors = 16384;
// :not(), :is() and :where() inside each other, and @media blocks inside
// each other, at most this deep: a deeper selector drops its rule, a deeper
// block its rules.
inline constexpr int kMaxSheetNesting = 32;
// Compound selectors tried against elements for one page; past it, the
// elements left get no more rules.
inline constexpr long long kMaxSelectorTests = 1LL << 25;

class TStyleSheets {
public:
    // The sheet that an @import names, by the reference as the sheet writes
    // it; empty when there is none.
    using Fetch = std::function<QString(const QString& href)>;

    TStyleSheets();
    ~TStyleSheets();
    TStyleSheets(const TStyleSheets&) = delete;
    TStyleSheets& operator=(const TStyleSheets&) = delete;

    // Adds a sheet, its @media rules settled and its references rebased
    // (PrepareStyleSheet); sheets come in the page's order.
    void Add(const QString& css, const Fetch& fetch);
    // No rule that could apply to anything.
    bool Empty() const;
    // The attributes that selectors look at, besides id and class.
    const QStringList& TestedAttributes() const;
    // The number of an element name (lower case), id or class that some
    // selector names; -1 for one that none names, which no selector can match.
    int TagNumber(QStringView name) const;
    int IdNumber(QStringView id) const;
    int ClassNumber(QStringView name) const;

    TCascade Cascade(const std::vector<TStyleElement>& elements) const;

private:
    struct Data;
    std::unique_ptr<Data> d_;
};

}  // namespace viewer
