// The lowering: what each element's computed style says, turned into what
// the layout engine has, before the page is written for it.
#pragma once

#include <QString>
#include <vector>

#include "viewer/core/pageload_style.h"

namespace viewer {

// What the writer does with one element.
struct TElementStyle {
    // Its style attribute becomes `declarations`, its own declarations
    // included, in the order in which the engine must apply them.
    bool rewrite = false;
    QString declarations;
    bool hidden = false;     // left out, with all it holds
    bool invisible = false;  // its text is not shown
};

// Characters of declarations written into one page's elements; past it, the
// elements left keep their own style.
inline constexpr qsizetype kMaxStyleText = qsizetype(32) << 20;

std::vector<TElementStyle> Lower(const std::vector<TStyleElement>& elements, const TCascade& cascade);

}  // namespace viewer
