// Find in page: the result page with numbered anchors on the words that
// hold the find text, and the walk from hit to hit.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

class QTextDocument;

namespace viewer {

inline constexpr const char* SFindNotFound = "Not Found.";
// Each hit of a result page is an empty anchor of one shared name before
// its find text enlarged; the walk finds hit n as the n-th anchor of that
// name and scrolls to its line. A name of its own for every hit made the
// layout engine compare each new character format with all the earlier
// ones: quadratic in the number of hits.
inline constexpr const char* SFindAnchorName = "LorvaneSearch";
inline constexpr const char* SFindHitOpen = "<a name=\"LorvaneSearch\"></a><big><big><big>";
inline constexpr const char* SFindHitClose = "</big></big></big>";

// The text a select-all and copy of the document gives, taken without the
// clipboard.
QString PageTextForFind(const QTextDocument& document);

// The character positions of the hits of a shown result page, in order;
// empty for a page without them.
std::vector<int> FindHitPositions(const QTextDocument& document);
// The top of the line that holds position, in document coordinates: where
// the view scrolls to show a hit as it shows an anchor.
qreal LineTop(const QTextDocument& document, int position);

struct TFindResultPage {
    QByteArray Html;  // UTF-8, CR LF line ends
    int MatchCount = 0;
};

// The result page for pageText, its words marked where findText occurs.
// Matching runs on the page's plain words; the text around a match and the
// match itself are escaped, so markup the page gains is never split.
TFindResultPage BuildFindResultPage(const QString& pageText, const QString& findText, const QString& currentLink);

// The find state of the main window: FindPending, MatchCount, MatchIndex.
class TFindInPage {
public:
    enum class TAction {
        None,        // nothing to show (the page has no text)
        NotFound,    // show Message in a message box
        ShowResult,  // show Page with ProcToSearch, then ResultStatus, then scroll to Hit
        Walk,        // scroll to Hit (when not 0) and show Status
    };
    struct TStep {
        TAction Action = TAction::None;
        QByteArray Page;
        int Hit = 0;  // the hit to scroll to, from 1; 0 for none
        QString Status;
        QString Message;
    };

    bool FindPending() const { return findPending_; }
    int MatchCount() const { return matchCount_; }
    int MatchIndex() const { return matchIndex_; }

    // Every page, text page or blank page the loader shows.
    void PageShown() { findPending_ = true; }
    // ProcToSearch showed a result page.
    void ResultShown() { findPending_ = false; }

    // Enter in the find edit or the find button. pageText is asked for only
    // when a new result page is to be built.
    TStep FindIt(const std::function<QString()>& pageText, const QString& findText, const QString& currentLink,
                 bool backward);
    // The next hit, or the previous one with backward; wraps around.
    TStep Rotate(bool backward);
    // The status text after ProcToSearch set procStatus (the page title).
    QString ResultStatus(const QString& procStatus) const;

private:
    bool findPending_ = true;
    int matchCount_ = 0;
    int matchIndex_ = 0;
};

}  // namespace viewer
