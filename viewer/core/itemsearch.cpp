/*
 * Matches item captions against a search text, folding ASCII letters only, and paints list items
 * by match and selection. SearchTreeCaptions answers every matching tree node index.
 * TListSearch::Search selects the first matching list item and records its text. PaintListItem
 * recomputes the match for each painted item from the highlight text passed in, so the colours
 * follow whatever highlight state the window supplies.
 */
#include "viewer/core/itemsearch.h"
#include "viewer/core/asciitext.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRect>

#include "viewer/core/colors.h"

namespace viewer {

bool ItemCaptionMatches(const QString& caption, const QString& text) {
    if (text.isEmpty()) return false;
    return AsciiUpper(caption).contains(AsciiUpper(text), Qt::CaseSensitive);
}

TTreeSearchOutcome SearchTreeCaptions(const QStringList& captions, const QString& text) {
    TTreeSearchOutcome out;
    // An empty tree returns before any message is set.
    if (captions.isEmpty()) return out;
    const QString needle = AsciiUpper(text);
    // An empty text collects no hits, so it ends with "No match found.".
    if (!needle.isEmpty())
        for (int i = 0; i < captions.size(); ++i)
            if (AsciiUpper(captions[i]).contains(needle, Qt::CaseSensitive)) out.Hits.push_back(i);
    if (out.Hits.empty()) out.Message = SNoMatchFound;
    return out;
}

TListSearchOutcome TListSearch::Search(const QStringList& items, const QString& text) {
    // Highlighting goes off first, so a failed search leaves the list unhighlighted while Text
    // keeps the earlier search's value.
    highlight_.On = false;
    TListSearchOutcome out;
    if (items.isEmpty()) return out;
    for (int i = 0; i < items.size(); ++i) {
        if (ItemCaptionMatches(items[i], text)) {
            highlight_.Text = text;
            highlight_.On = true;
            out.Hit = i;
            return out;
        }
    }
    out.Message = SNoMatchFound;
    return out;
}

TItemColors ListItemColors(bool matched, bool selected, const QPalette& palette) {
    const QColor window = palette.color(QPalette::Active, QPalette::Base);
    const QColor windowText = palette.color(QPalette::Active, QPalette::Text);
    // The matched colours are checked before the selection-only green, so a selected match is
    // painted blue, not green.
    if (matched) return selected ? TItemColors{ColorFromValue(clBlueValue), window}
                                 : TItemColors{ColorFromValue(clYellowValue), windowText};
    return selected ? TItemColors{ColorFromValue(clGreenValue), window} : TItemColors{window, windowText};
}

void PaintListItem(QPainter& painter, const QRect& rect, const QString& caption, bool selected,
                   const QString& highlightText, const QPalette& palette) {
    const TItemColors colors = ListItemColors(ItemCaptionMatches(caption, highlightText), selected, palette);
    // Saving and restoring keeps the clip and pen from carrying over to the next item painted.
    painter.save();
    painter.setClipRect(rect);
    painter.fillRect(rect, colors.Background);
    painter.setPen(colors.Text);
    const QFontMetrics metrics(painter.font());
    // The baseline is placed ascent below the 2-pixel top inset, so the caption's top edge falls 2
    // pixels inside rect.
    painter.drawText(QPoint(rect.left() + 2, rect.top() + 2 + metrics.ascent()), caption);
    painter.restore();
}

}  // namespace viewer
