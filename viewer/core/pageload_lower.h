// The lowering: what each element's computed style says (inline, floated,
// flexed, grid, framed, positioned, hidden, sizes), turned into what the
// layout engine has (inline runs, floated tables, framed cells, blocks,
// nothing) before the page is written for it.
#pragma once

#include <QString>
#include <vector>

#include "viewer/core/pageload_style.h"

namespace viewer {

// Markup written around or in place of an element's own tags.
struct TElementShape {
    QString rename;  // its start and end tags carry this name instead of its own
    QString before;  // just before its start tag
    QString open;    // just after its start tag
    QString close;   // just before its end tag
    QString after;   // just after its end tag
    int tables = 0;  // tables that `before` and `open` begin, for the nesting bound
    // It is written ahead of its parent's children before it (a box the page
    // places at the start of its row though it comes later).
    bool first = false;
};

// What the writer does with one element.
struct TElementStyle {
    // Its style attribute becomes `declarations`, its own declarations
    // included, in the order in which the engine must apply them.
    bool rewrite = false;
    QString declarations;
    bool hidden = false;     // left out, with all it holds (anchors go to the text after)
    bool invisible = false;  // its text is not shown
    // Its text's format holds a background in the engine, or may: the
    // engine clears it for an inline element inside a block.
    bool textBackground = false;
    int shape = -1;          // into TLoweredPage::shapes; -1 when its tags stay as they are
};

struct TLoweredPage {
    std::vector<TElementStyle> elements;
    std::vector<TElementShape> shapes;
    const TElementShape* ShapeOf(std::size_t e) const {
        const int s = elements[e].shape;
        return s < 0 ? nullptr : &shapes[static_cast<std::size_t>(s)];
    }
};

// Characters of declarations written into one page's elements; past it, the
// elements left keep their own style.
inline constexpr qsizetype kMaxStyleText = qsizetype(32) << 20;
// Characters of text the sheets generate before and after elements on one
// page; past it, elements get no more: a rule may give each of a page's
// elements the same long text.
inline constexpr qsizetype kMaxGeneratedText = qsizetype(1) << 20;
// Boxes made tables on one page at most; past it, they are plain blocks:
// the engine's layout of a table costs more than that of its blocks.
inline constexpr int kMaxLoweredTables = 4096;
// The size of the page's text where no sheet says otherwise, as a
// browser's "medium"; the view's default font has it.
inline constexpr double kInitialFontPixels = 16;

TLoweredPage Lower(const std::vector<TStyleElement>& elements, const std::vector<TElementFacts>& facts,
                   const TCascade& cascade);

}  // namespace viewer
