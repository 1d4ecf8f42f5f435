/*
 * Keeps each tab's history list, the window-wide History items and the enabled state of Back and
 * Forward. MakeHistory records a shown page in both lists. Back and Forward only move the tab's
 * NavIndex, put the tab into navigating mode, and answer the entry for the window to load.
 * UpdateBackForwardBtn recomputes both flags from a tab's position when the active tab changes,
 * and every call rewrites the flags the window then reads.
 */
#include "viewer/core/history.h"

#include "viewer/core/linktext.h"

namespace viewer {

QString TTabHistory::CurrentEntry() const {
    int pos = Position();
    if (pos < 0 || pos >= History.size()) return {};
    return History.at(pos);
}

void TTabHistory::Reset() {
    History.clear();
    LastIndex = 0;
    NavIndex = 0;
    Navigating = false;
}

void TPageHistory::MakeHistory(TTabHistory& tab, const QString& link) {
    const QString shown = QString::fromStdString(bookfile::BookLink(link.toStdString()).SlashedText());
    // The check is case-insensitive and new items are prepended, so the list stays newest first
    // with no repeats.
    if (!items_.contains(shown, Qt::CaseInsensitive)) items_.prepend(shown);

    if (!tab.Navigating) {
        tab.History.append(link);
    } else {
        // A position past the end can only come from a damaged state; clamp
        // rather than let the insert run off the list.
        int at = qBound(0, tab.NavIndex + 1, static_cast<int>(tab.History.size()));
        // Later entries are kept: with [A, B, C] and NavIndex 0, a new D gives [A, D, B, C] and
        // NavIndex 1.
        tab.History.insert(at, link);
        tab.NavIndex = at;
    }
    tab.LastIndex = static_cast<int>(tab.History.size()) - 1;
    back_ = tab.LastIndex >= 1;
    forward_ = false;
}

QString TPageHistory::Back(TTabHistory& tab) {
    if (tab.Navigating && tab.NavIndex < 1) {
        back_ = false;
        return {};
    }
    int cur = tab.Navigating ? tab.NavIndex : tab.LastIndex;
    // When not navigating, Back starts from LastIndex: with [A, B, C] it sets NavIndex to 1 and
    // answers B.
    if (cur < 1 || cur > tab.History.size()) {
        back_ = false;
        return {};
    }
    tab.Navigating = true;
    tab.NavIndex = cur - 1;
    forward_ = true;
    back_ = tab.NavIndex > 0;
    return tab.History.at(tab.NavIndex);
}

QString TPageHistory::Forward(TTabHistory& tab) {
    // At the last entry, Forward only disables itself.
    if (tab.NavIndex + 1 > tab.History.size() - 1) {
        forward_ = false;
        return {};
    }
    tab.NavIndex += 1;
    back_ = true;
    tab.Navigating = true;
    forward_ = tab.NavIndex + 1 <= tab.History.size() - 1;
    return tab.History.at(tab.NavIndex);
}

QString TPageHistory::UpdateBackForwardBtn(const TTabHistory& tab) {
    if (tab.History.isEmpty()) return {};
    // Clamped so that even an out-of-range position names an entry of the list.
    int pos = qBound(0, tab.Position(), static_cast<int>(tab.History.size()) - 1);
    back_ = pos > 0;
    forward_ = pos < tab.History.size() - 1;
    return LinkText(BackslashedLink(tab.History.at(pos)));
}

void TPageHistory::ResetTab(TTabHistory& tab) {
    tab.Reset();
    back_ = false;
    forward_ = false;
}

void TPageHistory::Clear() {
    items_.clear();
    back_ = false;
    forward_ = false;
}

QString TPageHistory::ItemLink(int index) const {
    if (index < 0 || index >= items_.size()) return {};
    return LinkText(BackslashedLink(items_.at(index)));
}

}  // namespace viewer
