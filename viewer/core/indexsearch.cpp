/*
 * Picks the Index keyword for typed text: SetItems folds the keywords once, and Find compares the
 * folded text with each keyword in list order.
 */
#include "viewer/core/indexsearch.h"
#include "viewer/core/asciitext.h"

namespace viewer {

void TIndexSearch::SetItems(const QStringList& items) {
    folded_.clear();
    folded_.reserve(items.size());
    for (const QString& item : items) folded_.append(AsciiUpper(item));
}

int TIndexSearch::Find(const QString& text) const {
    if (text.isEmpty()) return -1;
    const QString needle = AsciiUpper(text);
    // The first prefix match wins: with items "Apple" and "apricot", typing "AP" answers 0.
    for (int i = 0; i < folded_.size(); ++i)
        if (folded_.at(i).startsWith(needle)) return i;
    return -1;
}

}  // namespace viewer
