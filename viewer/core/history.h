// Page histories: each tab's own list walked by Back and Forward, and the
// window-wide History list. No widgets: the window mirrors BackEnabled and
// ForwardEnabled onto its actions after every call.
#pragma once

#include <QString>
#include <QStringList>

namespace viewer {

// One tab's history. Entries are NodeLinks with "\" separators; the same link
// may appear more than once.
struct TTabHistory {
    QStringList History;
    int LastIndex = 0;
    int NavIndex = 0;
    // Set by the first Back or Forward and kept until Reset: from then on new
    // pages are inserted after the current position instead of appended.
    bool Navigating = false;

    // NavIndex while navigating, else the last entry (-1 when empty).
    int Position() const { return Navigating ? NavIndex : static_cast<int>(History.size()) - 1; }
    // The entry at the current position, empty when there is none.
    QString CurrentEntry() const;
    void Reset();
};

// The window-wide part: the History list and the enabled state of Back and
// Forward, which is the only record of whether they are possible.
class TPageHistory {
public:
    // Records a page shown in tab: the History list gets it once (with "/"
    // separators, newest first; a page already listed keeps its place), the
    // tab appends or inserts it. Forward is always disabled afterwards.
    void MakeHistory(TTabHistory& tab, const QString& link);

    // Back and Forward answer the entry to load without recording it, or an
    // empty string when the button only got disabled. The position moves
    // whatever the loader then does with the entry.
    QString Back(TTabHistory& tab);
    QString Forward(TTabHistory& tab);

    // Another tab became active: take over its position and answer the link
    // of its current page. A tab with an empty history leaves the buttons as
    // they are and answers an empty link.
    QString UpdateBackForwardBtn(const TTabHistory& tab);

    // Close Tab on the main tab, Close File: the tab's history is emptied and
    // both buttons are disabled.
    void ResetTab(TTabHistory& tab);
    // Close File: the History list is emptied as well.
    void Clear();

    // History list items, newest first, "/" separators.
    const QStringList& Items() const { return items_; }
    // The item as a NodeLink ("/" back to "\"), for reopening it.
    QString ItemLink(int index) const;

    bool BackEnabled() const { return back_; }
    bool ForwardEnabled() const { return forward_; }

private:
    QStringList items_;
    bool back_ = false;
    bool forward_ = false;
};

}  // namespace viewer
