/*
 * Tests TFullTextSearch against a fake book and against a view made of callbacks, recording each
 * call the view gets. The fixture builds a book with a folder named like a page, one page reached
 * by two spellings of its link, a picture and a text page, with parallel link and caption lists as
 * the request. The search's Clock is replaced with a counter, so how updates are batched does not
 * depend on real time. The tests check outcomes, captions, progress and status, that one thread
 * and several give the same view calls, stop and re-entry from ProcessMessages, and the TPageScan
 * and extension and progress helpers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <map>
#include <ostream>
#include <stdexcept>

#include "fakebook.h"
#include "platform/text.h"
#include "viewer/core/pageorder.h"
#include "viewer/core/search.h"

using namespace viewer;
using viewer::testing::FakeBookAccess;
using viewer::testing::FakeFile;

// These overloads let gtest print QString values quoted and QStringList values braced in failure
// messages.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
static void PrintTo(const QStringList& l, std::ostream* os) { *os << '{' << l.join(", ").toStdString() << '}'; }

namespace {

// Records what the window would show.
struct Recorder {
    // The starting value lets a test tell whether a run ever set a status, as
    // SecondStartWhileRunningIsIgnored does.
    QString status = "untouched";
    std::vector<int> progress;
    QStringList captions, links;
    int clears = 0, selects = 0, pumps = 0;
    // Runs on each ProcessMessages call after the pump is counted, so a test can stop or re-enter
    // the search in the middle of a run.
    std::function<void()> onPump;
    // Each callback captures this, so the Recorder must outlive every run that uses the returned
    // view.
    TSearchView View() {
        TSearchView v;
        v.SetStatus = [this](const QString& s) { status = s; };
        v.SetProgress = [this](int p) { progress.push_back(p); };
        v.ProcessMessages = [this] {
            ++pumps;
            if (onPump) onPump();
        };
        v.ClearResults = [this] {
            ++clears;
            captions.clear();
            links.clear();
        };
        v.AddResult = [this](const QString& c, const QString& l) {
            captions << c;
            links << l;
        };
        v.SelectSearchText = [this] { ++selects; };
        return v;
    }
};

struct FullTextSearch : ::testing::Test {
    FakeBookAccess access;
    FakeFile& book = access.files["/books/b.hhf"];
    // Declared after access, so access is constructed first and the search is built on it.
    TFullTextSearch search{access};
    Recorder rec;
    TSearchRequest req;
    void SetUp() override {
        // Each page comes 50 ms after the last: everything is shown at once.
        search.Clock = [t = std::int64_t{0}]() mutable { return t += TFullTextSearch::ShowInterval; };
        // A folder named like a page, a page on two nodes, a picture, a text page.
        book.Add("user-data\\index.htm", "<html><body>Hello World</body></html>");
        book.Add("user-data\\v1.htm\\a.html", "<p>chapter one: hello</p>");
        book.Add("user-data\\v1.htm\\pic.png", "hello");
        book.Add("user-data\\notes.txt", "HELLO in capitals, caf\xc3\xa9");
        book.Add("user-data\\other.htm", "<table><tr><td>nothing</td></tr></table>");
        req.BookFileName = "/books/b.hhf";
        // Links and captions pair up by position, seven of each. "v1.htm" is a folder,
        // "V1.HTM\\A.HTML" reaches the same page as "v1.htm\\a.html", and pic.png contains "hello"
        // but is not a page.
        req.MainLinks = {"index.htm", "v1.htm", "v1.htm\\a.html", "v1.htm\\pic.png", "notes.txt", "V1.HTM\\A.HTML",
                         "other.htm"};
        req.MainCaptions = {"Start", "Volume 1", "Chapter A", "Picture", "Notes", "Chapter A again", "Other"};
    }
};

// One thread reads the pages in the list's order; several read the same
// pages, each once, in whatever order they finish.
void ExpectReads(std::vector<std::string> reads, std::vector<std::string> expected, unsigned threads) {
    // With several threads the read order is not fixed, so only the set of reads is compared. With
    // one thread the order must match exactly.
    if (threads != 1) {
        std::sort(reads.begin(), reads.end());
        std::sort(expected.begin(), expected.end());
    }
    EXPECT_EQ(reads, expected) << threads << " threads";
}

}  // namespace

TEST_F(FullTextSearch, FindsPagesInTreeOrderUnderTheFirstNodesCaption) {
    req.Text = "hello";
    for (unsigned threads : {1u, 4u}) {
        search.Threads = threads;
        access.reads.clear();
        rec.progress.clear();
        auto out = search.Run(req, rec.View());
        EXPECT_EQ(out.Kind, TSearchOutcome::Done);
        EXPECT_EQ(rec.captions, (QStringList{"Start", "Chapter A", "Notes", "Chapter A"}));
        EXPECT_EQ(rec.links, (QStringList{"index.htm", "v1.htm\\a.html", "notes.txt", "V1.HTM\\A.HTML"}));
        EXPECT_EQ(rec.status, "File count : 4");
        // The folder v1.htm is asked for and skipped; the picture is never read.
        ExpectReads(access.reads,
                    {"user-data\\index.htm", "user-data\\v1.htm", "user-data\\v1.htm\\a.html", "user-data\\notes.txt",
                     "user-data\\V1.HTM\\A.HTML", "user-data\\other.htm"},
                    threads);
        // Positions of lines 0,1,2,4,5,6 of 7, then the reset.
        EXPECT_EQ(rec.progress, (std::vector<int>{0, 17, 33, 67, 83, 100, 0}));
        EXPECT_EQ(access.live, 0);
    }
    EXPECT_EQ(rec.selects, 2);
}

// Folding covers only a to z. "caf\xc3\xa9" matches notes.txt byte for byte, but its upper-case
// form does not. "table" finds other.htm, so markup inside tags is searched as well.
TEST_F(FullTextSearch, CaseSensitiveAndAsciiOnlyFolding) {
    struct Case {
        const char* text;
        bool caseSensitive;
        QStringList links;
    };
    const Case cases[] = {
        {"HELLO", true, {"notes.txt"}},
        {"Hello", true, {"index.htm"}},
        {"hELLo", false, {"index.htm", "v1.htm\\a.html", "notes.txt", "V1.HTM\\A.HTML"}},
        {"caf\xc3\xa9", false, {"notes.txt"}},
        {"CAF\xc3\x89", false, {}},
        {"table", false, {"other.htm"}},
    };
    for (const Case& c : cases) {
        req.Text = QString::fromUtf8(c.text);
        req.CaseSensitive = c.caseSensitive;
        search.Run(req, rec.View());
        EXPECT_EQ(rec.links, c.links) << c.text;
    }
}

// The text goes into the status verbatim, with %2 and quotes intact. The count is 7 because every
// line is counted, including the folder and the picture. The list is cleared once.
TEST_F(FullTextSearch, NoMatchStatusCountsEveryLine) {
    req.Text = "absent %2 \"q\"";
    auto out = search.Run(req, rec.View());
    EXPECT_EQ(out.Kind, TSearchOutcome::Done);
    EXPECT_TRUE(rec.links.isEmpty());
    EXPECT_EQ(rec.clears, 1);
    EXPECT_EQ(rec.status, "No match found for - \"absent %2 \"q\"\". Searched in [approximately] : 7 files.");
}

// Only SearchLinks are read, in their order. missing.htm is asked for but gives no result and no
// error, and captions still come from the tree. With no links nothing is read, and the status
// reports 0 files.
TEST_F(FullTextSearch, SearchInResultReadsOnlyTheLastResults) {
    req.Text = "hello";
    req.SearchInResult = true;
    req.SearchLinks = {"notes.txt", "index.htm", "missing.htm"};
    for (unsigned threads : {1u, 4u}) {
        search.Threads = threads;
        access.reads.clear();
        search.Run(req, rec.View());
        ExpectReads(access.reads, {"user-data\\notes.txt", "user-data\\index.htm", "user-data\\missing.htm"}, threads);
        EXPECT_EQ(rec.links, (QStringList{"notes.txt", "index.htm"}));
        EXPECT_EQ(rec.captions, (QStringList{"Notes", "Start"}));
    }

    req.SearchLinks.clear();
    access.reads.clear();
    search.Run(req, rec.View());
    EXPECT_TRUE(access.reads.empty());
    EXPECT_EQ(rec.status, "No match found for - \"hello\". Searched in [approximately] : 0 files.");
}

// A link missing from the tree is shown as its own caption and link, as given. Its forward slash
// becomes a backslash for the read, so of the two stored spellings only the backslash one is read.
TEST_F(FullTextSearch, LinkNotInTheTreeIsItsOwnCaption) {
    book.Add("user-data\\extra/page.htm", "hello");
    book.Add("user-data\\extra\\page.htm", "hello");
    req.Text = "hello";
    req.SearchInResult = true;
    req.SearchLinks = {"extra/page.htm"};
    search.Run(req, rec.View());
    EXPECT_EQ(access.reads, (std::vector<std::string>{"user-data\\extra\\page.htm"}));
    EXPECT_EQ(rec.captions, (QStringList{"extra/page.htm"}));
    EXPECT_EQ(rec.links, (QStringList{"extra/page.htm"}));
}

// An empty text, or empty tree lists, give NotRun. Results, clear count and progress stay as they
// were, and the status ends empty.
TEST_F(FullTextSearch, NothingHappensWithoutTextOrBook) {
    rec.captions = {"old"};
    req.Text = "";
    EXPECT_EQ(search.Run(req, rec.View()).Kind, TSearchOutcome::NotRun);
    req.Text = "hello";
    req.MainCaptions.clear();
    req.MainLinks.clear();
    EXPECT_EQ(search.Run(req, rec.View()).Kind, TSearchOutcome::NotRun);
    EXPECT_EQ(rec.status, "");
    EXPECT_EQ(rec.captions, QStringList{"old"});
    EXPECT_EQ(rec.clears, 0);
    EXPECT_TRUE(rec.progress.empty());
}

// A book that is not complete gives InvalidBook and a status that names the file. A damaged entry
// table gives Failed and carries its message in the outcome. Neither run clears the old results or
// moves the progress.
TEST_F(FullTextSearch, InvalidBookAndFailedOpenKeepTheOldResults) {
    req.Text = "hello";
    book.complete = false;
    EXPECT_EQ(search.Run(req, rec.View()).Kind, TSearchOutcome::InvalidBook);
    EXPECT_EQ(rec.status, "/books/b.hhf is not valid HHFS file.");
    book.complete = true;
    book.damaged = true;
    auto out = search.Run(req, rec.View());
    EXPECT_EQ(out.Kind, TSearchOutcome::Failed);
    EXPECT_EQ(out.ErrorMessage, "Entry table is corrupted.");
    EXPECT_EQ(rec.status, "");
    EXPECT_EQ(rec.clears, 0);
    EXPECT_TRUE(rec.progress.empty());
}

// The run ends at the corrupt notes.txt. The two hits before it stay listed, the status is
// emptied, the progress goes back to 0, and no reader stays open.
TEST_F(FullTextSearch, ReadErrorEndsTheSearchResetsProgressAndFreesTheSource) {
    book.corrupt = {"user-data\\notes.txt"};
    req.Text = "hello";
    auto out = search.Run(req, rec.View());
    EXPECT_EQ(out.Kind, TSearchOutcome::Failed);
    EXPECT_EQ(out.ErrorMessage, "MD5 check failed for user-data\\notes.txt");
    EXPECT_EQ(rec.links, (QStringList{"index.htm", "v1.htm\\a.html"}));
    EXPECT_EQ(rec.status, "");
    EXPECT_EQ(rec.progress.back(), 0);
    EXPECT_EQ(access.live, 0);
    EXPECT_FALSE(search.Running());
}

// After the first result the pump empties the lists and stops the search. The run must add
// nothing, set no status and select nothing after that point, apart from resetting the progress to
// 0.
TEST_F(FullTextSearch, StopFromThePumpEndsWithoutTouchingTheNewState) {
    req.Text = "hello";
    rec.onPump = [&] {
        if (rec.links.size() == 1) {
            // The window closes the book: lists emptied, search told to stop.
            rec.captions.clear();
            rec.links.clear();
            rec.status = "closed";
            search.Stop();
        }
    };
    auto out = search.Run(req, rec.View());
    EXPECT_EQ(out.Kind, TSearchOutcome::Stopped);
    EXPECT_TRUE(rec.links.isEmpty());
    EXPECT_EQ(rec.status, "closed");
    EXPECT_EQ(rec.selects, 0);
    EXPECT_EQ(rec.progress.back(), 0);
    EXPECT_EQ(access.live, 0);
    EXPECT_FALSE(search.Running());
    // A later search runs normally.
    rec.onPump = nullptr;
    EXPECT_EQ(search.Run(req, rec.View()).Kind, TSearchOutcome::Done);
}

// A Run started from the second pump returns Busy and never touches its own view. The outer run
// still finds all 4 pages.
TEST_F(FullTextSearch, SecondStartWhileRunningIsIgnored) {
    req.Text = "hello";
    TSearchOutcome inner;
    Recorder other;
    rec.onPump = [&] {
        if (rec.pumps == 2) inner = search.Run(req, other.View());
    };
    auto out = search.Run(req, rec.View());
    EXPECT_EQ(inner.Kind, TSearchOutcome::Busy);
    EXPECT_EQ(other.status, "untouched");
    EXPECT_EQ(other.clears, 0);
    EXPECT_EQ(out.Kind, TSearchOutcome::Done);
    EXPECT_EQ(rec.links.size(), 4);
}

TEST(SearchHelpers, PageExtensionAndProgress) {
    struct Case {
        const char* link;
        bool page;
    };
    // Only .htm, .html, .txt and .shtml count, in any case, and only on the last path part. A
    // forward slash also splits parts, so "dir.txt/file" is not a page, and a bare "htm" has no
    // extension.
    const Case cases[] = {{"a.htm", true}, {"a.HTML", true}, {"dir\\b.Txt", true}, {"x.shtml", true},
                          {"html\\pic.png", false}, {"htm", false}, {"v1.htm\\sub", false}, {"a.pdf", false},
                          {"dir.txt/file", false}, {"", false}};
    for (const Case& c : cases) EXPECT_EQ(HasPageExtension(c.link), c.page) << c.link;
    // 5 lines: positions 0, 25, 50, 75, 100; 9 lines: 12.5 rounds to 12, 37.5 to 38.
    EXPECT_EQ(SearchProgressPosition(1, 5), 25);
    EXPECT_EQ(SearchProgressPosition(4, 5), 100);
    // Position i of n lines is round(i*100/(n-1)). Both ties go to the even neighbour: 12.5
    // becomes 12 and 37.5 becomes 38.
    EXPECT_EQ(SearchProgressPosition(1, 9), 12);
    EXPECT_EQ(SearchProgressPosition(3, 9), 38);
}

// With one line there is no span to divide over, so the only progress call is the final reset.
TEST_F(FullTextSearch, OneLineListNeverMovesTheProgress) {
    req.Text = "hello";
    req.SearchInResult = true;
    req.SearchLinks = {"index.htm"};
    search.Run(req, rec.View());
    EXPECT_EQ(rec.progress, (std::vector<int>{0}));  // only the reset
    EXPECT_EQ(rec.links, QStringList{"index.htm"});
}

// A fast search shows its results and progress in batches, at most every
// 50 ms and once at the end, so that the list is not repainted per page.
TEST_F(FullTextSearch, ResultsAndProgressReachTheViewInBatches) {
    for (int n = 0; n < 12; ++n) {
        const std::string link = "p" + std::to_string(n) + ".htm";
        // Every third page, p2, p5, p8 and p11, holds no hit. With the fixture's four hits that
        // gives 12 matches.
        book.Add("user-data\\" + link, n % 3 == 2 ? "nothing" : "hello");
        req.MainLinks << QString::fromStdString(link);
        req.MainCaptions << QString::fromStdString(link);
    }
    req.Text = "hello";
    struct Case {
        std::int64_t step;  // ms between pages
        std::vector<std::string> log;
    };
    // 19 lines, all but line 3 page links; at 20 ms a page, every third
    // page link is shown (lines 0, 4, 7, 10 ...), with the hits before it.
    const Case cases[] = {
        {0, {"progress 0", "add index.htm", "add v1.htm\\a.html", "add notes.txt", "add V1.HTM\\A.HTML",
             "add p0.htm", "add p1.htm", "add p3.htm", "add p4.htm", "add p6.htm", "add p7.htm", "add p9.htm",
             "add p10.htm", "progress 100", "progress 0", "status File count : 12"}},
        {20, {"progress 0",
              "add index.htm", "add v1.htm\\a.html", "progress 22",
              "add notes.txt", "add V1.HTM\\A.HTML", "progress 39",
              "add p0.htm", "add p1.htm", "progress 56",
              "add p3.htm", "add p4.htm", "progress 72",
              "add p6.htm", "add p7.htm", "progress 89",
              "add p9.htm", "add p10.htm", "progress 100", "progress 0", "status File count : 12"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        TSearchView v = rec.View();
        v.SetProgress = [&](int p) { log.push_back("progress " + std::to_string(p)); };
        v.AddResult = [&](const QString&, const QString& l) { log.push_back("add " + l.toStdString()); };
        v.SetStatus = [&](const QString& t) {
            // Empty statuses are left out of the log, so only the final count shows.
            if (!t.isEmpty()) log.push_back("status " + t.toStdString());
        };
        search.Clock = [t = std::int64_t{0}, step = c.step]() mutable { return t += step; };
        EXPECT_EQ(search.Run(req, v).Kind, TSearchOutcome::Done);
        EXPECT_EQ(log, c.log) << "step " << c.step;
    }
}

// Each page is fed in every piece size from 1 up to one past its length, where the last size is a
// single piece. The search text arrives already upper-cased when case folding is on. An empty text
// never matches, and an empty page feeds nothing.
TEST(PageScan, FindsTheTextHoweverThePageIsCut) {
    struct Case {
        const char* page;
        const char* text;  // as the search hands it: folded unless case sensitive
        bool caseSensitive;
        bool found;
    };
    const Case cases[] = {
        {"abcdef", "cde", true, true},
        {"abcdef", "abc", true, true},
        {"abcdef", "def", true, true},
        {"abcdef", "abcdef", true, true},
        {"abcde", "abcdef", true, false},
        {"abab c", "abc", true, false},         // a start that fails at the seam
        {"aaaab", "aab", true, true},           // the match starts inside an earlier try
        {"xyzHeLLo", "HELLO", false, true},
        {"xyzHeLLo", "HELLO", true, false},
        {"caf\xc3\xa9", "CAF\xc3\x89", false, false},  // only a to z fold
        {"abc", "", true, false},
        {"", "a", true, false},
    };
    for (const Case& c : cases) {
        const std::string page = c.page, text = c.text;
        for (std::size_t piece = 1; piece <= page.size() + 1; ++piece) {
            std::string bytes = page;
            TPageScan scan(text, c.caseSensitive);
            for (std::size_t at = 0; at < bytes.size(); at += piece)
                scan.Feed(bytes.data() + at, std::min(piece, bytes.size() - at));
            EXPECT_EQ(scan.Found(), c.found) << c.page << " / " << c.text << " in pieces of " << piece;
        }
    }
}

namespace {

// Every call the view gets, and the outcome, as one log.
std::vector<std::string> SearchLog(TFullTextSearch& search, const TSearchRequest& request, int stopAtPump) {
    std::vector<std::string> log;
    int pumps = 0;
    TSearchView v;
    v.SetStatus = [&](const QString& s) { log.push_back("status " + s.toStdString()); };
    v.SetProgress = [&](int p) { log.push_back("progress " + std::to_string(p)); };
    v.ProcessMessages = [&] {
        if (++pumps == stopAtPump) search.Stop();
    };
    v.ClearResults = [&] { log.push_back("clear"); };
    v.AddResult = [&](const QString& c, const QString& l) { log.push_back("add " + c.toStdString() + " " + l.toStdString()); };
    v.SelectSearchText = [&] { log.push_back("select"); };
    const TSearchOutcome out = search.Run(request, v);
    log.push_back("outcome " + std::to_string(out.Kind) + " " + std::to_string(out.Matches) + " " +
                  out.ErrorMessage.toStdString());
    return log;
}

}  // namespace

// However many threads read the pages, the view sees the same calls in the
// same order, and a failure or a stop ends the search at the same page.
TEST_F(FullTextSearch, ThePoolShowsWhatOneThreadShows) {
    for (int n = 0; n < 60; ++n) {
        // Pages whose n % 7 == 3 are .txt, and those whose n % 11 == 5 are never added, so their
        // reads find nothing. Padding of n*37 % 300 bytes varies each page's length. Only
        // multiples of 3 hold "hello": 20 of them, minus the absent p27, gives 19, plus the
        // fixture's 4, for 23.
        const std::string link = "p" + std::to_string(n) + (n % 7 == 3 ? ".txt" : ".htm");
        if (n % 11 != 5) book.Add("user-data\\" + link, std::string(static_cast<std::size_t>(n * 37 % 300), 'x') +
                                                            (n % 3 == 0 ? "hello" : "hel lo"));
        // Each page line is followed by a picture line that is never read.
        req.MainLinks << QString::fromStdString(link) << QString::fromStdString("pic" + std::to_string(n) + ".png");
        req.MainCaptions << QString::fromStdString("Page " + std::to_string(n)) << "Picture";
    }
    req.Text = "hello";
    search.Clock = [t = std::int64_t{0}]() mutable { return t += 20; };
    struct Case {
        const char* what;
        std::vector<std::string> corrupt;
        int stopAtPump;
        std::string outcome;  // how the log ends: kind, matches, message
    };
    const std::string done = "outcome " + std::to_string(TSearchOutcome::Done) + " ";
    const std::string failed = "outcome " + std::to_string(TSearchOutcome::Failed) + " ";
    const std::string stopped = "outcome " + std::to_string(TSearchOutcome::Stopped) + " ";
    // A damaged p41 leaves the 13 page hits below it plus the 4 fixture hits, 17 in all. A damaged
    // index.htm, read first, leaves 0.
    const Case cases[] = {
        {"whole", {}, 0, done + "23 "},
        {"a damaged page", {"user-data\\p41.htm"}, 0, failed + "17 MD5 check failed for user-data\\p41.htm"},
        {"the first page damaged", {"user-data\\index.htm"}, 0, failed + "0 MD5 check failed for user-data\\index.htm"},
        {"stopped", {}, 33, stopped},
    };
    for (const Case& c : cases) {
        book.corrupt = c.corrupt;
        std::vector<std::string> one;
        for (unsigned threads : {1u, 2u, 3u, 8u}) {
            search.Threads = threads;
            // The clock is reset for each thread count, so batching matches the one-thread run.
            search.Clock = [t = std::int64_t{0}]() mutable { return t += 20; };
            const std::vector<std::string> log = SearchLog(search, req, c.stopAtPump);
            if (threads == 1) {
                one = log;
                EXPECT_EQ(log.back().substr(0, c.outcome.size()), c.outcome) << c.what;
            } else {
                EXPECT_EQ(log, one) << c.what << ", " << threads << " threads";
            }
            EXPECT_EQ(access.live, 0);
            EXPECT_FALSE(search.Running());
        }
    }
}

namespace {

// Counts the pages being read at once. Until two were, each read waits for
// another to start (or for a long time), so that threads which read at once
// are seen doing so.
struct Overlap {
    std::mutex m;
    std::condition_variable changed;
    int inside = 0, most = 0;
    void Read() {
        std::unique_lock<std::mutex> lock(m);
        most = std::max(most, ++inside);
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(10), [&] { return most >= 2; });
        --inside;
    }
};

// Only ScanUnchecked does work. It blocks in Overlap::Read, then hands over the single piece "a
// page", so every page matches the text "page".
class OverlapReader : public BookReader {
public:
    explicit OverlapReader(Overlap& overlap) : overlap_(overlap) {}
    std::int32_t Count() const override { return 0; }
    std::string Name(std::int32_t) const override { return {}; }
    std::int32_t Find(const std::string&) const override { return -1; }
    std::string ReadEntry(const std::string&) override { return {}; }
    bool ScanUnchecked(const std::string&, const TPiece& piece) override {
        overlap_.Read();
        std::string page = "a page";
        piece(page.data(), page.size());
        return true;
    }
    void ExtractTo(std::int32_t, plat::TStream&) override {}

private:
    Overlap& overlap_;
};

// Accepts any file at offset 0. Every reader it opens shares the one Overlap.
class OverlapAccess : public BookAccess {
public:
    bool CheckFile(const std::string&, std::int64_t& offset) override {
        offset = 0;
        return true;
    }
    std::unique_ptr<BookReader> Open(const std::string&, std::int64_t) override {
        return std::make_unique<OverlapReader>(overlap);
    }
    Overlap overlap;
};

}  // namespace

// The view is value-initialized with no callbacks set, and the run must still finish. Four matches
// and a peak of 2 show that two pages were being read at the same moment.
TEST(FullTextSearchPool, PagesAreReadOnSeveralThreadsAtOnce) {
    OverlapAccess book;
    TFullTextSearch search(book);
    search.Threads = 2;
    TSearchRequest request;
    request.Text = "page";
    request.BookFileName = "b.hhf";
    request.MainLinks = {"a.htm", "b.htm", "c.htm", "d.htm"};
    request.MainCaptions = request.MainLinks;
    const TSearchOutcome out = search.Run(request, {});
    EXPECT_EQ(out.Kind, TSearchOutcome::Done);
    EXPECT_EQ(out.Matches, 4);
    EXPECT_EQ(book.overlap.most, 2);
}
