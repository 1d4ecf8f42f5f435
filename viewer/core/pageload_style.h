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
#include <functional>
#include <memory>
#include <utility>
#include <vector>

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
    // Presentational attributes the engine reads, besides those of tables.
    enum Preset : unsigned { kHref = 1, kAlign = 2, kColor = 4, kFace = 8, kSize = 16, kNoWrap = 32, kVAlign = 64 };
    unsigned presets = 0;
};

// What the cascade settled for one element.
struct TElementStyle {
    // A sheet's declaration applies: the element's style becomes
    // `declarations`, its own declarations included, in the order in which
    // the engine must apply them.
    bool rewrite = false;
    QString declarations;
    bool hidden = false;     // display: none
    bool invisible = false;  // visibility: hidden, as inherited
};

// What an element's own style attribute says of display and visibility;
// invisible is `inherited` unless it names a visibility.
TElementStyle OwnVisibility(QStringView style, bool inherited);

// Rules of every selector, one page's cost bounded.
inline constexpr int kMaxStyleSelectors = 16384;
// :not(), :is() and :where() inside each other, and @media blocks inside
// each other, at most this deep: a deeper selector drops its rule, a deeper
// block its rules.
inline constexpr int kMaxSheetNesting = 32;
// Compound selectors tried against elements for one page; past it, the
// elements left get no more rules.
inline constexpr long long kMaxSelectorTests = 1LL << 25;
// Characters of declarations written into one page's elements; past it, the
// elements left keep their own style. A longer value than this (a picture
// as data, which the page's images never read) is not handed on.
inline constexpr qsizetype kMaxStyleText = qsizetype(32) << 20;
inline constexpr qsizetype kMaxDeclarationValue = 4096;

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

    std::vector<TElementStyle> Cascade(const std::vector<TStyleElement>& elements) const;

private:
    struct Data;
    std::unique_ptr<Data> d_;
};

}  // namespace viewer
