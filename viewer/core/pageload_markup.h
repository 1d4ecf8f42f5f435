// A page's markup made safe and complete for the view's layout engine, in
// one pass before it is parsed. A book is untrusted: what a page can cost to
// lay out is bounded here, and what the engine would drop is made explicit.
#pragma once

#include <QString>
#include <string_view>

namespace viewer {

// Tables nest at most this deep; deeper ones become plain blocks.
inline constexpr int kMaxTableNesting = 8;
// Elements nest at most this deep; deeper start and end tags are left out.
inline constexpr int kMaxNesting = 256;
// A run of text without a blank gets a break opportunity this often.
inline constexpr int kMaxUnbrokenRun = 1024;
// One paragraph holds at most about this many characters of text.
inline constexpr int kMaxBlockText = 32768;

struct TPreparedPage {
    QString html;
    // Nesting was cut, or text was broken where the page had no break.
    bool simplified = false;
};

// Besides the bounds: an element's id and an empty named anchor, which the
// engine loses before a block, become anchors at the text that follows;
// <link rel="stylesheet"> without a type is given the type text/css; void
// elements the engine does not know are closed. A page that needs none of
// it comes back unchanged. The text itself is always kept.
TPreparedPage PreparePageHtml(const QString& html);

// A style sheet of the book made one the engine reads whole:
// - it asks for what a sheet refers to (url(...), @import "...") as if the
//   page had written it, so each relative reference becomes one from the
//   book's top, "/" + the path of sheetLink's folder + the reference;
// - it drops a whole sheet at an @media rule with features, so such a rule
//   is settled here as a desktop browser settles it, for a screen of
//   kDesktopWidth pixels: its rules are kept when it holds, dropped when not.
QString PrepareStyleSheet(const QString& css, std::string_view sheetLink);
inline constexpr int kDesktopWidth = 1024;
// How many style sheets, imports included, one page is given at most.
inline constexpr int kMaxStyleSheets = 64;

}  // namespace viewer
