// Search In Items over the contents tree and the four side-panel lists, and
// how those lists paint their items while highlighting is on.
#pragma once

#include <QColor>
#include <QPalette>
#include <QString>
#include <QStringList>
#include <vector>

class QPainter;
class QRect;

namespace viewer {

inline constexpr const char* SItemSearchCaption = "Enter keyword to search";
inline constexpr const char* SItemSearchPrompt = "Enter Keyword";
inline constexpr const char* SNoMatchFound = "No match found.";

// True when text, upper-cased in ASCII only, occurs in caption upper-cased
// the same way. An empty text matches nothing.
bool ItemCaptionMatches(const QString& caption, const QString& text);

// What the window does after its input dialog and its Clear Search.
struct TTreeSearchOutcome {
    std::vector<int> Hits;  // absolute (pre-order) node indexes, in order
    QString Message;        // "No match found." or empty
};
struct TListSearchOutcome {
    int Hit = -1;     // the item to select, -1 for none
    QString Message;  // "No match found." or empty
};

// Captions in absolute index order. An empty tree gives no hits and no message.
TTreeSearchOutcome SearchTreeCaptions(const QStringList& captions, const QString& text);

struct TListHighlight {
    bool On = false;
    QString Text;
};

// The highlighting of one side-panel list (Index, search results, bookmarks, History).
class TListSearch {
public:
    const TListHighlight& Highlight() const { return highlight_; }
    // Clear Search; a book closed.
    void Clear() { highlight_.On = false; }
    // Search In Items, once the dialog gave text: clears first, then selects
    // the first matching item and switches highlighting on.
    TListSearchOutcome Search(const QStringList& items, const QString& text);

private:
    TListHighlight highlight_;
};

struct TItemColors {
    QColor Background;
    QColor Text;
};

// Matched and not selected: yellow on window-text; matched and selected:
// blue with window-coloured text; else window colour, or green when selected.
TItemColors ListItemColors(bool matched, bool selected, const QPalette& palette);

// One item of a highlighted list: fills rect and writes the caption
// 2 pixels in from its left and top edges, clipped to rect.
void PaintListItem(QPainter& painter, const QRect& rect, const QString& caption, bool selected,
                   const QString& highlightText, const QPalette& palette);

}  // namespace viewer
