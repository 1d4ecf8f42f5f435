#include "viewer/core/itemsearch.h"
#include "viewer/core/asciitext.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRect>
#include <stdexcept>

#include "viewer/core/colors.h"

namespace viewer {

bool ItemCaptionMatches(const QString& caption, const QString& text) {
    if (text.isEmpty()) return false;
    return AsciiUpper(caption).contains(AsciiUpper(text), Qt::CaseSensitive);
}

TTreeSearchOutcome SearchTreeCaptions(const QStringList& captions, const QString& text) {
    TTreeSearchOutcome out;
    if (captions.isEmpty()) return out;
    const QString needle = AsciiUpper(text);
    if (!needle.isEmpty())
        for (int i = 0; i < captions.size(); ++i)
            if (AsciiUpper(captions[i]).contains(needle, Qt::CaseSensitive)) out.Hits.push_back(i);
    if (out.Hits.empty()) out.Message = SNoMatchFound;
    return out;
}

TListHighlight& TItemSearch::At(int n) {
    if (n < 1 || n > ListCount) throw std::out_of_range("list number");
    return lists_[static_cast<std::size_t>(n - 1)];
}

const TListHighlight& TItemSearch::Highlight(int n) const { return const_cast<TItemSearch*>(this)->At(n); }

void TItemSearch::ClearList(int n) { At(n).On = false; }

TListSearchOutcome TItemSearch::SearchList(int n, const QStringList& items, const QString& text) {
    TListHighlight& list = At(n);
    list.On = false;
    TListSearchOutcome out;
    if (items.isEmpty()) return out;
    for (int i = 0; i < items.size(); ++i) {
        if (ItemCaptionMatches(items[i], text)) {
            list.Text = text;
            list.On = true;
            out.Hit = i;
            return out;
        }
    }
    out.Message = SNoMatchFound;
    return out;
}

void TItemSearch::CloseBook() {
    for (TListHighlight& list : lists_) list.On = false;
}

TItemColors ListItemColors(bool matched, bool selected, const QPalette& palette) {
    const QColor window = palette.color(QPalette::Active, QPalette::Base);
    const QColor windowText = palette.color(QPalette::Active, QPalette::Text);
    if (matched) return selected ? TItemColors{ColorFromValue(clBlueValue), window}
                                 : TItemColors{ColorFromValue(clYellowValue), windowText};
    return selected ? TItemColors{ColorFromValue(clGreenValue), window} : TItemColors{window, windowText};
}

void PaintListItem(QPainter& painter, const QRect& rect, const QString& caption, bool selected,
                   const QString& highlightText, const QPalette& palette) {
    const TItemColors colors = ListItemColors(ItemCaptionMatches(caption, highlightText), selected, palette);
    painter.save();
    painter.setClipRect(rect);
    painter.fillRect(rect, colors.Background);
    painter.setPen(colors.Text);
    const QFontMetrics metrics(painter.font());
    painter.drawText(QPoint(rect.left() + 2, rect.top() + 2 + metrics.ascent()), caption);
    painter.restore();
}

}  // namespace viewer
