// Incremental selection in the Index list: the first keyword that begins
// with the typed text, letter case folded (ASCII).
#pragma once

#include <QString>
#include <QStringList>

namespace viewer {

class TIndexSearch {
public:
    // Folds the keywords once, so each key release costs one scan.
    void SetItems(const QStringList& items);
    void Clear() { folded_.clear(); }
    // Index of the first keyword that begins with text; -1 for an empty text
    // or no match (the list keeps its selection then).
    int Find(const QString& text) const;

private:
    QStringList folded_;
};

}  // namespace viewer
