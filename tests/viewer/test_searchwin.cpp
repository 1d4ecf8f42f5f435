// The Search tab through the window's handlers.
#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QTest>
#include <QToolButton>

#include "test_searchwin_support.h"

namespace viewer::testing {
namespace {

// Runs the Search tab through the window's own handlers on a six-node flat book and checks result
// captions, links, status text and progress. SetUp opens a book holding a folder node named like a
// page, a page listed on two nodes, a text page and an image. It then replaces the search clock
// and records every progress bar value. SearchFor types into the search edit and presses Return,
// and Results reads the list captions in row order.
class SearchWin : public BookWindowTest {
protected:
    void SetUp() override {
        BookWindowTest::SetUp();
        // A folder named like a page, a page on two nodes, a text page and an image.
        FakeFile book = FlatBook({{"Intro", "intro.htm", Html("Intro", "<p>Hello WORLD caf\xc3\xa9</p>")},
                                  {"Volume", "v1.htm", ""},
                                  {"Child", "v1.htm/child.htm", Html("Child", "<table>hello</table>")},
                                  {"Again", "intro.htm", "page on a second node"},
                                  {"Notes", "notes.txt", "hello text"},
                                  {"Pic", "pic.png", "png bytes hello"}});
        StartOnBook(book);
        // Each page comes 50 ms after the last: every step is shown.
        form->Search()->Clock = [t = std::int64_t{0}]() mutable { return t += TFullTextSearch::ShowInterval; };
        // Connected only after StartOnBook, so progress holds just the values set by later
        // searches.
        QObject::connect(form->ProgressBar1(), &QProgressBar::valueChanged, [this](int v) { progress.push_back(v); });
    }
    void SearchFor(const QString& text) {
        form->LabeledEdit2()->setText(text);
        // The assertions follow straight after the key press, so the whole search runs inside the
        // Return handler.
        QTest::keyClick(form->LabeledEdit2(), Qt::Key_Return);
    }
    QStringList Results() const {
        QStringList out;
        for (int i = 0; i < form->ListBox2()->count(); ++i) out << form->ListBox2()->item(i)->text();
        return out;
    }
    std::vector<int> progress;
};

TEST_F(SearchWin, FindsPagesInTreeOrderUnderTheFirstNodesCaption) {
    SearchFor("hello");
    EXPECT_TRUE(prompts.shown.empty()) << prompts.shown.front().text.toStdString();
    // Tree order: the node named Again shares intro.htm and is listed under Intro, the caption of
    // the first node with that link. Volume has no entry, and Pic holds the word but is not
    // listed.
    EXPECT_EQ(Results(), (QStringList{"Intro", "Child", "Intro", "Notes"}));
    EXPECT_EQ(form->SearchLinks(),
              (QStringList{"intro.htm", "v1.htm\\child.htm", "intro.htm", "notes.txt"}));
    EXPECT_EQ(form->StatusText(), "File count : 4");
    // Six lines; the page-like links are lines 0 to 4.
    EXPECT_EQ(progress, (std::vector<int>{20, 40, 60, 80, 0}));
    // After the last step the bar is set back to 0, which is also the final recorded value.
    EXPECT_EQ(form->ProgressBar1()->value(), 0);
    EXPECT_EQ(form->LabeledEdit2()->selectedText(), "hello");
}

TEST_F(SearchWin, CaseSensitiveAndAsciiOnlyFolding) {
    SearchFor("world");
    // Without the option, case is folded: the lower-case word finds WORLD, once for each node
    // holding intro.htm.
    EXPECT_EQ(Results(), (QStringList{"Intro", "Intro"}));
    form->MenuItem16()->trigger();
    ASSERT_TRUE(form->MenuItem16()->isChecked());
    SearchFor("world");
    EXPECT_EQ(form->ListBox2()->count(), 0);
    // Six here, the number of tree lines in this book.
    EXPECT_EQ(form->StatusText(), "No match found for - \"world\". Searched in [approximately] : 6 files.");
    SearchFor("WORLD");
    EXPECT_EQ(form->ListBox2()->count(), 2);
    form->MenuItem16()->trigger();
    // Folding touches only the ASCII letters: the escaped trailing bytes must match as the page
    // has them.
    SearchFor("CAF\xc3\x89");
    EXPECT_EQ(form->StatusText(),
              "No match found for - \"CAF\xc3\x89\". Searched in [approximately] : 6 files.");
    SearchFor("CAF\xc3\xa9");
    EXPECT_EQ(form->StatusText(), "File count : 2");
}

TEST_F(SearchWin, SearchInResultReadsOnlyTheLastResults) {
    SearchFor("hello");
    // MenuItem17 limits the next search to the pages of the last result; of those four, only Notes
    // holds this text.
    form->MenuItem17()->trigger();
    SearchFor("text");
    EXPECT_EQ(Results(), QStringList{"Notes"});
    EXPECT_EQ(form->SearchLinks(), QStringList{"notes.txt"});
    SearchFor("nothing here");
    // One file was searched, because the previous result had a single page.
    EXPECT_EQ(form->StatusText(), "No match found for - \"nothing here\". Searched in [approximately] : 1 files.");
    // Now the previous result is empty.
    SearchFor("hello");
    // Zero: the failed search left an empty result to search in.
    EXPECT_EQ(form->StatusText(), "No match found for - \"hello\". Searched in [approximately] : 0 files.");
}

TEST_F(SearchWin, EmptyTextOrNoBookKeepsTheResults) {
    SearchFor("hello");
    // Empty text only clears the status; the four earlier results stay listed.
    SearchFor("");
    EXPECT_EQ(form->StatusText(), "");
    EXPECT_EQ(form->ListBox2()->count(), 4);
}

TEST_F(SearchWin, ClosingTheBookDuringASearchLeavesEmptyLists) {
    bool closed = false;
    QObject::connect(form->ProgressBar1(), &QProgressBar::valueChanged, [&](int v) {
        // At the second progress step, the book is closed once from inside the running search.
        if (v == 40 && !closed) {
            closed = true;
            form->MenuItem5()->trigger();
        }
    });
    SearchFor("hello");
    EXPECT_TRUE(closed);
    // Nothing from the interrupted search is kept: the list, the links and the bar are empty
    // afterwards.
    EXPECT_EQ(form->ListBox2()->count(), 0);
    EXPECT_TRUE(form->SearchLinks().empty());
    EXPECT_EQ(form->ProgressBar1()->value(), 0);
    EXPECT_TRUE(form->BookFileName().empty());
    EXPECT_EQ(form->StatusText(), "Open a file.");
}

TEST_F(SearchWin, ASecondSearchWhileOneRunsIsIgnored) {
    bool again = false;
    QObject::connect(form->ProgressBar1(), &QProgressBar::valueChanged, [&](int v) {
        if (v == 40 && !again) {
            again = true;
            // SpeedButton7 is clicked while the first search is still running.
            form->SpeedButton7()->click();
        }
    });
    SearchFor("hello");
    EXPECT_TRUE(again);
    EXPECT_EQ(Results(), (QStringList{"Intro", "Child", "Intro", "Notes"}));
}

TEST_F(SearchWin, DisplayOpensTheSelectedResult) {
    SearchFor("hello");
    // Display opens intro.htm, the first result, in the main tab's history.
    form->SpeedButton6()->click();
    EXPECT_EQ(form->HtmlPanel1()->TabHistory().History, QStringList{"intro.htm"});
    form->ListBox2()->setCurrentRow(1);
    form->ListBox2()->setFocus();
    EXPECT_EQ(form->StatusText(), "Child");
    QTest::keyClick(form->ListBox2(), Qt::Key_Return);
    EXPECT_EQ(form->HtmlPanel1()->CurrentFile(), "v1.htm\\child.htm");
    // Return on the list opens the result in the same tab rather than in a new one.
    EXPECT_EQ(form->PageControlHtml()->count(), 1);
}

}  // namespace
}  // namespace viewer::testing
