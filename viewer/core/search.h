// The full-text search of the Search tab: reads every page entry of the
// searched list in order and lists the pages whose stored bytes hold the text.
#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "viewer/core/bookaccess.h"

namespace viewer {

// What the search shows; the window fills the hooks with its controls.
struct TSearchView {
    std::function<void(const QString&)> SetStatus;
    std::function<void(int)> SetProgress;
    std::function<void()> ProcessMessages;
    // Clears the result list and the links behind it.
    std::function<void()> ClearResults;
    std::function<void(const QString& caption, const QString& link)> AddResult;
    std::function<void()> SelectSearchText;
};

struct TSearchRequest {
    QString Text;                // as typed, not trimmed
    std::string BookFileName;
    QStringList MainLinks;       // one link per tree node, absolute index order
    QStringList MainCaptions;    // the node captions, same order; empty: no book open
    QStringList SearchLinks;     // the last results, searched with SearchInResult
    bool CaseSensitive = false;
    bool SearchInResult = false;
};

struct TSearchOutcome {
    enum TKind {
        NotRun,       // empty text or no book open
        Busy,         // a search was already running
        InvalidBook,  // status shows the book is not a valid file
        Done,         // status shows the count or no-match text
        Failed,       // ErrorMessage is to be shown; results so far stay
        Stopped,      // the book was closed or opened meanwhile
    };
    TKind Kind = NotRun;
    int Matches = 0;
    int Searched = 0;
    int TooLarge = 0;  // pages skipped as too large to search
    QString ErrorMessage;
};

// The progress position for line i of count lines (count > 1).
int SearchProgressPosition(int i, int count);

// Whether a page holds text, the page given in pieces in order. text is
// folded already when not caseSensitive; each piece is then folded in place.
// An empty text is found nowhere.
class TPageScan {
public:
    TPageScan(const std::string& text, bool caseSensitive) : text_(text), caseSensitive_(caseSensitive) {}
    void Feed(char* bytes, std::size_t size);
    bool Found() const { return found_; }

private:
    const std::string& text_;
    bool caseSensitive_;
    bool found_ = false;
    std::string tail_;  // the last bytes seen, one fewer than the text
};

class TFullTextSearch {
public:
    // The book is opened through access for each run; access outlives this.
    explicit TFullTextSearch(BookAccess& access);
    ~TFullTextSearch();

    // The search button. Runs to the end unless Stop is called from a hook.
    // Pages are inflated and scanned on a pool of threads; results and
    // progress reach the view in the list's order, and the first failure in
    // that order ends the search.
    TSearchOutcome Run(const TSearchRequest& request, const TSearchView& view);
    // The book was closed or another opened: a running search ends at its
    // next step and touches nothing more.
    void Stop();
    bool Running() const { return running_; }

    // Results and the progress bar reach the view at most every
    // ShowInterval ms of this clock, and once at the end, so that a visible
    // result list is not repainted for every page. Milliseconds, steady;
    // empty: the process's steady clock.
    std::function<std::int64_t()> Clock;
    static constexpr std::int64_t ShowInterval = 50;
    // Threads that read pages; 0: one per core we may run on, at most 16.
    // With 1 the calling thread reads them.
    unsigned Threads = 0;

private:
    BookAccess& access_;
    bool running_ = false;
    bool stopRequested_ = false;
};

}  // namespace viewer
