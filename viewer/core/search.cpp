/*
 * Runs the Search tab's full-text search. Run opens the book, picks the page links of the main
 * list or of the last results, and hands each page to an ordered thread pool whose workers stream
 * the entry through a TPageScan. The calling thread takes results back in list order, so captions,
 * progress and the first failure follow the list. TPendingView batches results and the progress
 * position so the view is touched at most every ShowInterval ms, and TRunGuard holds running_ for
 * the length of a run.
 */
#include "viewer/core/search.h"

#include <QHash>
#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>
#include <vector>
#include <cmath>
#include <cstring>
#include <exception>

#include "container/hhfs.h"
#include "platform/cores.h"
#include "platform/orderedpool.h"
#include "platform/text.h"
#include "viewer/core/linktext.h"
#include "viewer/core/links.h"
#include "viewer/core/messages.h"
#include "viewer/core/pageorder.h"

namespace viewer {

namespace {

// Clears the running flag and the progress bar on every way out.
class TRunGuard {
public:
    // Run checks running_ first, so a second Run started from a hook during ProcessMessages
    // returns Busy instead of nesting.
    TRunGuard(bool& running, const TSearchView& view) : running_(running), view_(view) { running_ = true; }
    ~TRunGuard() {
        running_ = false;
        // Run sets resetProgress only after the results are cleared, so returns before that leave
        // the bar alone; a throwing hook is swallowed because this runs in a destructor.
        if (!resetProgress || !view_.SetProgress) return;
        try {
            view_.SetProgress(0);
        } catch (...) {
        }
    }
    bool resetProgress = false;

private:
    bool& running_;
    const TSearchView& view_;
};

// Every view hook is optional; an empty one is skipped.
template <class F, class... A>
void Call(const F& f, A&&... a) {
    if (f) f(std::forward<A>(a)...);
}

// What the view has not been shown yet: results found and the progress
// position, handed over together when the interval has passed.
class TPendingView {
public:
    TPendingView(const TSearchView& view, std::function<std::int64_t()> clock)
        : view_(view), clock_(std::move(clock)) {}

    void Found(const QString& caption, const QString& link) { results_.push_back({caption, link}); }
    void Progress(int position) { position_ = position; }
    // Shows what is pending when the interval has passed since the last showing.
    void Tick() {
        const std::int64_t now = clock_();
        // Before the first showing shownAt_ is empty, so the first Tick shows at once; with
        // ShowInterval 50, ticks at 0, 30 and 60 show at 0 and 60 only.
        if (shownAt_ && now - *shownAt_ < TFullTextSearch::ShowInterval) return;
        shownAt_ = now;
        Show();
    }
    void Show() {
        for (const auto& [caption, link] : results_) Call(view_.AddResult, caption, link);
        results_.clear();
        // The bar is set only when the position differs from the one last shown, so an unchanged
        // percentage is not pushed again.
        if (position_ && position_ != shownPosition_) {
            Call(view_.SetProgress, *position_);
            shownPosition_ = position_;
        }
    }

private:
    const TSearchView& view_;
    std::function<std::int64_t()> clock_;
    std::vector<std::pair<QString, QString>> results_;
    std::optional<int> position_, shownPosition_;
    std::optional<std::int64_t> shownAt_;
};

std::int64_t SteadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

int SearchProgressPosition(int i, int count) {
    // The default rounding mode takes halves to the even neighbour.
    return static_cast<int>(std::nearbyint(static_cast<double>(i) / static_cast<double>(count - 1) * 100.0));
}

void TPageScan::Feed(char* bytes, std::size_t size) {
    // The piece is uppercased in place, so the caller's buffer changes.
    if (found_ || text_.empty() || size == 0) return;
    if (!caseSensitive_) plat::AsciiUpperInPlace(bytes, size);
    // keep is the most bytes of a match that can lie in earlier pieces without the whole match
    // being there; text_ is not empty here.
    const std::size_t keep = text_.size() - 1;
    // A match across the last piece and this one starts in the tail.
    if (!tail_.empty()) {
        // For text "ABCD" (keep 3), tail "xAB" and piece "CDyy" give the seam "xABCDy", which
        // holds the match.
        std::string seam = tail_;
        seam.append(bytes, std::min(size, keep));
        if (memmem(seam.data(), seam.size(), text_.data(), text_.size())) {
            found_ = true;
            return;
        }
    }
    if (memmem(bytes, size, text_.data(), text_.size())) {
        found_ = true;
        return;
    }
    // The tail becomes the last keep bytes seen; a piece shorter than keep is added to the old
    // tail, which is then cut back.
    if (size >= keep) {
        tail_.assign(bytes + size - keep, keep);
    } else {
        tail_.append(bytes, size);
        if (tail_.size() > keep) tail_.erase(0, tail_.size() - keep);
    }
}

TFullTextSearch::TFullTextSearch(BookAccess& access) : access_(access) {}
TFullTextSearch::~TFullTextSearch() = default;

void TFullTextSearch::Stop() {
    // Only sets a flag; Run checks it after each ProcessMessages, so a Stop takes effect only from
    // a hook or event handled there.
    if (running_) stopRequested_ = true;
}

TSearchOutcome TFullTextSearch::Run(const TSearchRequest& request, const TSearchView& view) {
    TSearchOutcome outcome;
    if (running_) {
        outcome.Kind = TSearchOutcome::Busy;
        return outcome;
    }
    stopRequested_ = false;
    TRunGuard guard(running_, view);

    Call(view.SetStatus, QString());
    // With no text or no open book the outcome stays NotRun.
    if (request.Text.isEmpty() || request.MainCaptions.isEmpty()) return outcome;
    std::unique_ptr<BookReader> source;
    try {
        source = OpenBookFor(access_, request.BookFileName, TBookUse::FullTextSearch);
    } catch (const std::exception& e) {
        outcome.Kind = TSearchOutcome::Failed;
        outcome.ErrorMessage = QString::fromUtf8(e.what());
        return outcome;
    }
    if (!source) {
        Call(view.SetStatus, QString::fromStdString(NotValidBookText(TBookUse::FullTextSearch, request.BookFileName)));
        outcome.Kind = TSearchOutcome::InvalidBook;
        return outcome;
    }

    // SearchInResult searches the last results' links; captions still come from the main list.
    const QStringList links = request.SearchInResult ? request.SearchLinks : request.MainLinks;
    Call(view.ClearResults);
    guard.resetProgress = true;

    // Each case-folded main link maps to the first node holding it, so a link at several nodes
    // takes the first caption; a link not in the main list keeps itself as caption.
    QHash<QString, int> firstNode;
    firstNode.reserve(request.MainLinks.size());
    for (int k = 0; k < request.MainLinks.size(); ++k) {
        const QString key = request.MainLinks[k].toCaseFolded();
        if (!firstNode.contains(key)) firstNode.insert(key, k);
    }

    std::string text = request.Text.toStdString();
    if (!request.CaseSensitive) plat::AsciiUpperInPlace(text.data(), text.size());

    // The page links of the list, each with its line and its entry.
    struct TPage {
        int line;
        std::string entry;
    };
    const int count = static_cast<int>(links.size());
    std::vector<TPage> pages;
    // Only links with a page extension become work; each keeps its list line, so progress uses the
    // full list position.
    for (int i = 0; i < count; ++i) {
        if (!HasPageExtension(links[i])) continue;
        pages.push_back({i, BackslashedLink(links[i]).EntryName()});
    }

    // One page read and scanned on the pool; what failed is raised where
    // its result is taken, in the list's order.
    struct TPageResult {
        bool missing = false;
        bool found = false;
    };
    const bool caseSensitive = request.CaseSensitive;
    // Runs on pool threads and captures by reference; the pool, declared after text, pages and
    // source, is destroyed before them on every return.
    auto scan = [&](std::size_t k) {
        TPageResult result;
        TPageScan page(text, caseSensitive);
        result.missing = !source->ScanUnchecked(pages[k].entry, [&](char* bytes, std::size_t size) {
            page.Feed(bytes, size);
        });
        result.found = page.Found();
        return result;
    };
    const std::size_t threads = plat::PoolThreads(Threads, pages.size());
    // A result is a few bytes: the workers may run well ahead of the view.
    std::optional<plat::TOrderedList<TPageResult>> pool(std::in_place, pages.size(), threads, threads * 16, scan);

    TPendingView pending(view, Clock ? Clock : SteadyMilliseconds);
    for (const TPage& page : pages) {
        const QString& link = links[page.line];
        // Needed because SearchProgressPosition divides by count - 1.
        if (count > 1) pending.Progress(SearchProgressPosition(page.line, count));
        pending.Tick();
        Call(view.ProcessMessages);
        if (stopRequested_) {
            outcome.Kind = TSearchOutcome::Stopped;
            // Results still pending are not shown once stopped.
            return outcome;
        }
        TPageResult result;
        try {
            // Take answers in list order and rethrows a worker's failure for this page; a
            // too-large entry is counted and skipped, any other failure ends the search.
            result = pool->Take();
        } catch (const hhfs::EHHFSEntryTooLarge&) {
            ++outcome.TooLarge;
            continue;
        } catch (const std::exception& e) {
            // The results found before it stay listed.
            pending.Show();
            outcome.Kind = TSearchOutcome::Failed;
            outcome.ErrorMessage = QString::fromUtf8(e.what());
            return outcome;
        }
        if (result.missing) continue;  // a folder that looks like a page
        if (result.found) {
            auto node = firstNode.constFind(link.toCaseFolded());
            QString caption = link;
            if (node != firstNode.constEnd() && node.value() < request.MainCaptions.size())
                caption = request.MainCaptions[node.value()];
            pending.Found(caption, link);
            ++outcome.Matches;
        }
    }
    // The pool goes before the final showing and before the book is released.
    pool.reset();
    pending.Show();
    guard.resetProgress = false;
    // Zeroed here directly, so the guard need not do it.
    Call(view.SetProgress, 0);

    // count is the whole list, links without a page extension included.
    outcome.Searched = count;
    QString status = outcome.Matches == 0
                         ? QStringLiteral("No match found for - \"%1\". Searched in [approximately] : %2 files.")
                               .arg(request.Text, QString::number(count))
                         : QStringLiteral("File count : %1").arg(outcome.Matches);
    if (outcome.TooLarge > 0)
        status += QStringLiteral(" Not searched, too large: %1 files.").arg(outcome.TooLarge);
    Call(view.SetStatus, status);
    Call(view.SelectSearchText);
    source.reset();
    Call(view.ProcessMessages);
    // A Stop from the final ProcessMessages still marks the outcome Stopped.
    outcome.Kind = stopRequested_ ? TSearchOutcome::Stopped : TSearchOutcome::Done;
    return outcome;
}

}  // namespace viewer
