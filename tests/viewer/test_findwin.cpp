// Find in page through the window's find bar and Edit menu.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "test_searchwin_support.h"

namespace viewer::testing {
namespace {

// Fixture whose Open starts a two-page book on page.htm and whose Find clicks SpeedButton3, sets
// the find text and presses Return. Every search in these tests therefore runs through the find
// edit's Return key.
class FindWin : public BookWindowTest {
protected:
    // page.htm carries the body under the caption Page; other.htm gives the history a second entry
    // to navigate to.
    void Open(const std::string& body) {
        StartOnBook(FlatBook({{"Page", "page.htm", Html("Page", body)}, {"Other", "other.htm", Html("Other", "<p>x</p>")}}));
    }
    // The text is set before Return so the search runs on it; Return with the text already set
    // instead steps to the next hit, as the walking tests show.
    void Find(const QString& text) {
        form->SpeedButton3()->click();
        form->LabeledEditFind()->setText(text);
        QTest::keyClick(form->LabeledEditFind(), Qt::Key_Return);
    }
    // Counts hit positions in the document the panel shows, so the view is checked against
    // MatchCount rather than trusting the finder alone.
    int Hits() const { return static_cast<int>(FindHitPositions(*form->HtmlPanel1()->Document()).size()); }
};

// Matches count words that hold the find text, ignoring letter case: banana holds an twice yet
// counts 1, and The theory of them with the gives 3.
struct FindCase {
    const char* body;
    const char* find;
    int matches;
};

TEST_F(FindWin, CountsTheWordsThatHoldTheText) {
    const FindCase cases[] = {
        {"<p>The theory of them</p>", "the", 3},
        {"<p>banana</p>", "an", 1},
        {"<p>pip top a</p>", "p", 2},
        {"<p>say nbsp twice nbsp</p>", "nbsp", 2},
        {"<p>fish &amp; chips</p>", "&", 1},
        {"<p>bread and cobra</p><p>line two</p>", "br", 2},
        {"<p>bread</p><p>cobra</p>", "br", 1},  // a line break is no blank: one word
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.find);
        Open(c.body);
        Find(QString::fromLatin1(c.find));
        // No prompt was shown, unlike the Not Found case further down.
        EXPECT_TRUE(prompts.shown.empty());
        EXPECT_EQ(form->Finder().MatchCount(), c.matches);
        // A fresh search starts its walk at hit 1, and FindPending clears once a search has run.
        EXPECT_EQ(form->Finder().MatchIndex(), 1);
        EXPECT_FALSE(form->Finder().FindPending());
        EXPECT_EQ(Hits(), c.matches);
        // The status holds the count, then two spaces before found in page: 2 matches gives 2
        // Matches  found in page: page.htm.
        EXPECT_EQ(form->StatusText(), QString::number(c.matches) + " Matches  found in page: page.htm");
        // The page text survives: no entity or tag was split by an anchor.
        QString plain = form->HtmlPanel1()->toPlainText();
        EXPECT_FALSE(plain.contains("&nbsp")) << plain.toStdString();
        EXPECT_FALSE(plain.contains("<")) << plain.toStdString();
        EXPECT_FALSE(plain.contains("&amp;")) << plain.toStdString();
        // Drop the window so the next case's Open starts from a new one.
        form.reset();
    }
}

// The result page writes each hit as the find text was typed: The becomes the, so the plain text
// holds the three times and no The.
TEST_F(FindWin, TheFoundWordShowsTheFindTextAsTyped) {
    Open("<p>The theory of them</p>");
    Find("the");
    const QString doc = form->HtmlPanel1()->Document()->toPlainText();
    EXPECT_EQ(doc.count("the"), 3) << doc.toStdString();
    EXPECT_FALSE(doc.contains("The"));
    // The window caption keeps the book title with its CR LF.
    EXPECT_EQ(form->Caption(), "Test Book\r\n");
    // The tab keeps the real page's caption and history.
    EXPECT_EQ(TabText(0), "Page");
    EXPECT_EQ(form->HtmlPanel1()->TabHistory().History, QStringList{"page.htm"});
}

// A text holding a blank never lies inside one word, so it finds 0 matches, yet no Not Found
// prompt appears and the result page's title starts with the found-in-page text.
TEST_F(FindWin, ATextWithABlankShowsTheResultPageWithoutHits) {
    Open("<p>one two</p>");
    Find("e t");
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(form->Finder().MatchCount(), 0);
    EXPECT_TRUE(form->StatusText().startsWith("0 Matches "));
    EXPECT_TRUE(form->HtmlPanel1()->Title().startsWith(" found in page: page.htm"));
    // Walking with no hits stays in range.
    QTest::keyClick(form->LabeledEditFind(), Qt::Key_Return);
    // With no hits the walk reports 0 of 0 instead of stepping to 1.
    EXPECT_EQ(form->StatusText(), "Match # 0 of 0");
    EXPECT_EQ(form->Finder().MatchIndex(), 0);
}

TEST_F(FindWin, NotFoundLeavesThePageAndStaysReady) {
    Open("<p>one two</p>");
    Find("zebra");
    // A failed search leaves the page as it was and FindPending true, so the next Return searches
    // again.
    EXPECT_EQ(prompts.Texts("message"), QStringList{"Not Found."});
    EXPECT_TRUE(form->Finder().FindPending());
    EXPECT_EQ(form->HtmlPanel1()->Title(), "Page");
    prompts.Clear();
    // An empty text takes the same Not Found path.
    Find("");
    EXPECT_EQ(prompts.Texts("message"), QStringList{"Not Found."});
    // The line breaks of the result page are not page text.
    form.reset();
    Open("<p>one</p><p>two</p>");
    prompts.Clear();
    Find("br");
    EXPECT_EQ(prompts.Texts("message"), QStringList{"Not Found."});
}

// Each Return after Find steps one hit on and wraps from the last to the first: 2, 3, 1, 2 for
// three hits.
TEST_F(FindWin, EnterWalksForwardAndBackwardWithWrapping) {
    Open("<p>The theory of them</p>");
    Find("the");
    QStringList forward;
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(form->LabeledEditFind(), Qt::Key_Return);
        forward << form->StatusText();
    }
    EXPECT_EQ(forward, (QStringList{"Match # 2 of 3", "Match # 3 of 3", "Match # 1 of 3", "Match # 2 of 3"}));

    // MenuItem8 clears the find, as the reload test shows with FindPending set again, so the
    // second Find starts anew at hit 1.
    form->MenuItem8()->trigger();
    Find("the");
    form->CheckBox1()->setChecked(true);
    QStringList backward;
    for (int i = 0; i < 4; ++i) {
        // With CheckBox1 checked each SpeedButton14 click steps back, and from hit 1 it wraps
        // first to the last: 3, 2, 1, 3.
        form->SpeedButton14()->click();
        backward << QString::number(form->Finder().MatchIndex());
    }
    EXPECT_EQ(backward, (QStringList{"3", "2", "1", "3"}));
}

TEST_F(FindWin, EveryStepOfTheWalkBringsItsHitToTheTop) {
    std::string body;
    // Hits sit at paragraphs 50, 150 and 250 of 300, far enough apart that each needs its own
    // scroll position.
    for (int n = 0; n < 300; ++n) body += n % 100 == 50 ? "<p>an alpha here</p>" : "<p>filler line</p>";
    Open(body);
    Find("alpha");
    ASSERT_EQ(form->Finder().MatchCount(), 3);
    HtmlPanel* panel = form->HtmlPanel1();
    const std::vector<int> hits = FindHitPositions(*panel->document());
    ASSERT_EQ(hits.size(), 3u);
    std::vector<int> tops;
    for (int step = 0; step < 4; ++step) {
        if (step > 0) QTest::keyClick(form->LabeledEditFind(), Qt::Key_Return);
        QTextCursor at(panel->document());
        // MatchIndex is 1-based, hence the minus one into hits.
        at.setPosition(hits[static_cast<std::size_t>(form->Finder().MatchIndex() - 1)]);
        const QRect r = panel->cursorRect(at);
        EXPECT_TRUE(panel->viewport()->rect().contains(r)) << "hit " << form->Finder().MatchIndex();
        // At the top, as an anchor is shown, unless the page ends first.
        if (panel->verticalScrollBar()->value() < panel->verticalScrollBar()->maximum()) {
            EXPECT_LT(r.top(), r.height()) << "hit " << form->Finder().MatchIndex();
        }
        tops.push_back(panel->verticalScrollBar()->value());
    }
    // Scroll rises over the first three hits; the fourth step wraps back to hit 1 and its scroll.
    EXPECT_LT(tops[0], tops[1]);
    EXPECT_LT(tops[1], tops[2]);
    EXPECT_EQ(tops[3], tops[0]);
}

TEST_F(FindWin, ANewTextWalksTheOldHitsUntilClearFind) {
    Open("<p>The theory of them, and other words</p>");
    Find("the");
    // The, theory, them and other give 4.
    EXPECT_EQ(form->Finder().MatchCount(), 4);
    Find("words");
    // While a find is shown a new text does not search: Return steps the old hits from 1 to 2.
    EXPECT_EQ(form->StatusText(), "Match # 2 of 4");
    // Ctrl+L clears the find and brings back the page, so the next Return searches words and finds
    // 1.
    QTest::keyClick(form->LabeledEditFind(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(form->Finder().FindPending());
    EXPECT_EQ(form->HtmlPanel1()->Title(), "Page");
    QTest::keyClick(form->LabeledEditFind(), Qt::Key_Return);
    EXPECT_EQ(form->Finder().MatchCount(), 1);
    EXPECT_EQ(form->StatusText(), "1 Matches  found in page: page.htm");
}

TEST_F(FindWin, ClearFindReloadsTheEntryAtTheNavigationPosition) {
    Open("<p>The theory</p>");
    form->OpenHTMLFile("other.htm", true, nullptr);
    ASSERT_EQ(form->HtmlPanel1()->TabHistory().History, (QStringList{"page.htm", "other.htm"}));
    // Back: the history part leaves the tab navigating at entry 0.
    form->HtmlPanel1()->TabHistory().Navigating = true;
    form->HtmlPanel1()->TabHistory().NavIndex = 0;
    form->OpenHTMLFile("page.htm", false, nullptr);
    Find("the");
    ASSERT_FALSE(form->Finder().FindPending());
    // Clearing reloads the entry at NavIndex 0, page.htm, without recording it, so History keeps
    // its two entries.
    form->MenuItem8()->trigger();
    EXPECT_EQ(form->HtmlPanel1()->Title(), "Page");
    EXPECT_EQ(form->HtmlPanel1()->CurrentFile(), "page.htm");
    EXPECT_TRUE(form->Finder().FindPending());
    EXPECT_EQ(form->HtmlPanel1()->TabHistory().History, (QStringList{"page.htm", "other.htm"}));
}

TEST_F(FindWin, TheClipboardIsLeftAsItWas) {
    Open("<p>The theory</p>");
    QApplication::clipboard()->setText("kept text");
    Find("the");
    // Two matches confirm the search ran before the clipboard is checked.
    ASSERT_EQ(form->Finder().MatchCount(), 2);
    EXPECT_EQ(QApplication::clipboard()->text(), "kept text");
}

TEST_F(FindWin, EscHidesTheBarAndCtrlFShowsItWithTheOldText) {
    Open("<p>x</p>");
    Find("abc");
    EXPECT_TRUE(form->PanelFind()->isVisible());
    // Esc hides the bar; MenuItem6 shows it again with the last text kept.
    QTest::keyClick(form->LabeledEditFind(), Qt::Key_Escape);
    EXPECT_FALSE(form->PanelFind()->isVisible());
    form->MenuItem6()->trigger();
    EXPECT_TRUE(form->PanelFind()->isVisible());
    EXPECT_EQ(form->LabeledEditFind()->text(), "abc");
}

}  // namespace
}  // namespace viewer::testing
