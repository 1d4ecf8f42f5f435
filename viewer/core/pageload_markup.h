// A page's markup made safe and complete for the view's layout engine, in
// one pass before it is parsed. A book is untrusted: what a page can cost to
// lay out is bounded here, and what the engine would drop is made explicit.
#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <functional>
#include <string_view>
#include <vector>

namespace viewer {

// Tables nest at most this deep; deeper ones become plain blocks.
inline constexpr int kMaxTableNesting = 8;
// Elements nest at most this deep; deeper start and end tags are left out.
inline constexpr int kMaxNesting = 256;
// A run of text without a blank gets a break opportunity this often.
inline constexpr int kMaxUnbrokenRun = 1024;
// One paragraph holds at most about this many characters of text.
inline constexpr int kMaxBlockText = 32768;
// A line break counts as this many characters of its paragraph.
inline constexpr int kBreakWeight = 64;
// The engine reads its whole paragraph again for each picture it puts in
// one. A paragraph holds at most kMaxBlockPictures pictures; and once the
// text that a page's pictures find before them in their paragraphs adds up
// to kMaxPictureText, a picture after more than kMaxPictureLead characters
// of its paragraph starts a paragraph of its own.
inline constexpr int kMaxBlockPictures = 64;
inline constexpr qint64 kMaxPictureText = qint64(16) << 20;
inline constexpr int kMaxPictureLead = 64;
// Elements and their attributes that a page gives the engine, one each and
// an inline element two: its memory and time follow them, a kilobyte or two
// and some ten microseconds each. Past it, start tags are left out and their
// text stays.
inline constexpr int kMaxElementCost = 200000;

// A picture the page draws with an <svg> element of its own.
struct TInlinePicture {
    QString name;    // the image source it has in the prepared page
    QByteArray svg;  // an SVG document of its own, every reference to a file cut
    QSize size;      // in pixels, as it is laid out
};
// A page draws at most so many, each at most so large (larger ones are
// drawn smaller), and at most so many pixels in all; the rest are left out.
inline constexpr int kMaxInlinePictures = 512;
inline constexpr int kMaxInlinePictureSide = 4096;
inline constexpr qint64 kMaxInlinePicturePixels = qint64(4) << 20;
inline constexpr qint64 kMaxInlinePagePixels = qint64(64) << 20;

struct TPreparedPage {
    QString html;
    // Nesting or elements were cut, or text or pictures were broken where the
    // page had no break.
    bool simplified = false;
    std::vector<TInlinePicture> pictures;
};

// A style sheet by the reference a page or a sheet writes for it (<link
// href>, @import): its text prepared by PrepareStyleSheet, empty when the
// book has none.
using StyleSheetSource = std::function<QString(const QString& href)>;

// Besides the bounds: an element's id and an empty named anchor, which the
// engine loses before a block, become anchors at the text that follows;
// void elements the engine does not know are closed.
// The page's style sheets (<link rel="stylesheet">, <style>) are settled
// here and taken out, so the engine matches no selector: an element that a
// sheet's rule applies to gets the declarations that win for it as its
// style attribute. What the sheets or an element's own style hide
// (display: none, visibility: hidden) is left out, as a browser shows the
// page before anything is pointed at; anchors inside stay. Each <svg>
// element becomes an image of `pictures`.
// A page that needs none of it comes back unchanged. The text that is
// shown is always kept.
TPreparedPage PreparePageHtml(const QString& html, const StyleSheetSource& sheets = {});

// A media list or an @media prelude ("screen", "print", "screen and
// (min-width: 600px)"), settled for the desktop screen of PrepareStyleSheet.
bool MediaListHolds(const QString& media);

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
