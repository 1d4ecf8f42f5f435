// Back, Forward and the History list driven through the window's actions.
#include <QTabWidget>
#include <QToolButton>

#include "test_nav_support.h"

namespace viewer::testing {
namespace {

// NavTest fixture adding a check that the three Back controls and the three Forward controls agree
// after each step.
class HistoryWin : public NavTest {
protected:
    // The button, the menu item, the page pop-up item and the key are one command.
    void ExpectBackForward(bool back, bool forward, const char* where) {
        // The trace names the step, since six checks share one failure site.
        SCOPED_TRACE(where);
        EXPECT_EQ(form->SpeedBack()->isEnabled(), back);
        EXPECT_EQ(form->MenuItem12()->isEnabled(), back);
        EXPECT_EQ(form->MenuItem31()->isEnabled(), back);
        EXPECT_EQ(form->SpeedForward()->isEnabled(), forward);
        EXPECT_EQ(form->MenuItem13()->isEnabled(), forward);
        EXPECT_EQ(form->MenuItem32()->isEnabled(), forward);
    }
};

// The window replay of the history unit test: the tab keeps folder\b.htm with its backslash while
// the list shows folder/b.htm.
TEST_F(HistoryWin, BackTwiceThenANewPageIsInsertedAfterThePosition) {
    StartNav();  // the homepage A is recorded
    ExpectBackForward(false, false, "homepage only");
    KeyOnNode(NodeB);
    KeyOnNode(NodeC);
    EXPECT_EQ(HistoryItems(), (QStringList{"c.htm", "folder/b.htm", "a.htm"}));
    EXPECT_EQ(form->HtmlPanel1()->TabHistory().History, (QStringList{"a.htm", "folder\\b.htm", "c.htm"}));
    ExpectBackForward(true, false, "A B C");

    // Back runs first through the button, then the menu item, so each route is exercised.
    QTest::mouseClick(form->SpeedBack(), Qt::LeftButton);
    EXPECT_EQ(Shown(), "folder\\b.htm");
    ExpectBackForward(true, true, "back once");
    form->MenuItem12()->trigger();
    EXPECT_EQ(Shown(), "a.htm");
    EXPECT_EQ(form->HtmlPanel1()->TabHistory().NavIndex, 0);
    // At entry 0 every Back route turns off while Forward stays on.
    ExpectBackForward(false, true, "back twice");
    // Disabled Back does nothing, from the menu or the pop-up.
    form->MenuItem12()->trigger();
    form->MenuItem31()->trigger();
    EXPECT_EQ(Shown(), "a.htm");

    // Opening D at entry 0 inserts it after A, keeping B and C ahead of it, and NavIndex moves to
    // 1.
    DoubleClickNode(NodeD);
    EXPECT_EQ(Shown(), "d.htm");
    EXPECT_EQ(form->HtmlPanel1()->TabHistory().History, (QStringList{"a.htm", "d.htm", "folder\\b.htm", "c.htm"}));
    EXPECT_EQ(form->HtmlPanel1()->TabHistory().NavIndex, 1);
    ExpectBackForward(true, false, "D recorded");
    EXPECT_EQ(HistoryItems(), (QStringList{"d.htm", "c.htm", "folder/b.htm", "a.htm"}));

    form->MenuItem31()->trigger();  // page pop-up Back
    EXPECT_EQ(Shown(), "a.htm");
    ExpectBackForward(false, true, "back to A");
    // Forward walks D, B, C in turn through the button, the menu item and the pop-up item.
    QTest::mouseClick(form->SpeedForward(), Qt::LeftButton);
    EXPECT_EQ(Shown(), "d.htm");
    ExpectBackForward(true, true, "forward to D");
    form->MenuItem13()->trigger();
    EXPECT_EQ(Shown(), "folder\\b.htm");
    ExpectBackForward(true, true, "forward to B");
    form->MenuItem32()->trigger();
    EXPECT_EQ(Shown(), "c.htm");
    ExpectBackForward(true, false, "forward to C");
    // Forward at the last entry leaves c.htm shown.
    form->MenuItem13()->trigger();
    EXPECT_EQ(Shown(), "c.htm");
    // Back and Forward record nothing.
    EXPECT_EQ(form->HtmlPanel1()->TabHistory().History.size(), 4);
    // ListBox4 mirrors the list, one row per item.
    EXPECT_EQ(form->ListBox4()->count(), 4);
}

// Revisiting a page appends to the tab but leaves its row where it was.
TEST_F(HistoryWin, APageVisitedAgainKeepsItsPlaceInTheList) {
    StartNav();
    KeyOnNode(NodeB);
    KeyOnNode(NodeA);
    EXPECT_EQ(HistoryItems(), (QStringList{"folder/b.htm", "a.htm"}));
    EXPECT_EQ(form->HtmlPanel1()->TabHistory().History, (QStringList{"a.htm", "folder\\b.htm", "a.htm"}));
    // Letter case: one item in the list, two entries in the tab.
    form->OpenHTMLFile("A.HTM", true);
    EXPECT_EQ(HistoryItems(), (QStringList{"folder/b.htm", "a.htm"}));
    EXPECT_EQ(form->HtmlPanel1()->TabHistory().History.size(), 4);
}

TEST_F(HistoryWin, TheListReopensItsPagesAndShowsThemInTheStatusBar) {
    StartNav();
    KeyOnNode(NodeB);
    KeyOnNode(NodeC);
    // Selecting row 1 puts that item's path in the status bar before anything opens.
    form->ListBox4()->setCurrentRow(1);
    EXPECT_EQ(form->StatusText(), "folder/b.htm");
    // Double-clicking the row opens the page as a new tab entry, but the list still holds three
    // rows since the page is listed already.
    DoubleClickRow(form->ListBox4(), 1);
    EXPECT_EQ(Shown(), "folder\\b.htm");
    EXPECT_EQ(form->HtmlPanel1()->TabHistory().History.size(), 4);
    EXPECT_EQ(form->ListBox4()->count(), 3);
}

TEST_F(HistoryWin, ASelectedItemLeavesTheStatusToThePagesLoadedAfterIt) {
    StartNav();
    KeyOnNode(NodeB);
    // TabSheet6 is made current before the row's rect is taken and clicked.
    form->PageControl1()->setCurrentWidget(form->TabSheet6());
    const QRect row = form->ListBox4()->visualItemRect(form->ListBox4()->item(1));
    QTest::mouseClick(form->ListBox4()->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    ASSERT_EQ(form->StatusText(), "a.htm");
    // Each new page adds a row above the selected one.
    KeyOnNode(NodeC);
    // Each load puts the page's title in the status bar, whether the page is new, listed already
    // or reached by a link.
    EXPECT_EQ(form->StatusText(), "Page C");
    form->OpenHTMLFile("a.htm", true);  // listed already
    EXPECT_EQ(form->StatusText(), "Page A");
    ClickLink(form->HtmlPanel1(), "x.htm");
    EXPECT_EQ(Shown(), "x.htm");
    EXPECT_EQ(form->StatusText(), "Page X");
    EXPECT_EQ(HistoryItems(), (QStringList{"x.htm", "c.htm", "folder/b.htm", "a.htm"}));
    // The selection itself still goes to the status bar.
    QTest::mouseClick(form->ListBox4()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      form->ListBox4()->visualItemRect(form->ListBox4()->item(2)).center());
    EXPECT_EQ(form->StatusText(), "folder/b.htm");
}

// From C, Back reaches the homepage A since B was never opened here; a second Alt+Left finds Back
// off and changes nothing.
TEST_F(HistoryWin, AltLeftAndAltRightRunBackAndForward) {
    StartNav();
    KeyOnNode(NodeC);
    form->activateWindow();
    QTest::keyClick(form.get(), Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(Shown(), "a.htm");
    QTest::keyClick(form.get(), Qt::Key_Left, Qt::AltModifier);  // disabled: nothing
    EXPECT_EQ(Shown(), "a.htm");
    QTest::keyClick(form.get(), Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(Shown(), "c.htm");
}

TEST_F(HistoryWin, CloseFileEmptiesBothHistories) {
    StartNav();
    KeyOnNode(NodeC);
    // MenuItem5 closes the book, emptying the list, the tab's entries and ListBox4 and disabling
    // MenuItem12, MenuItem11 and SpeedButton4.
    form->MenuItem5()->trigger();
    EXPECT_EQ(form->ListBox4()->count(), 0);
    EXPECT_TRUE(form->PageHistory().Items().isEmpty());
    EXPECT_TRUE(form->HtmlPanel1()->TabHistory().History.isEmpty());
    EXPECT_FALSE(form->MenuItem12()->isEnabled());
    EXPECT_FALSE(form->MenuItem11()->isEnabled());
    EXPECT_FALSE(form->SpeedButton4()->isEnabled());
    // The next book starts its list afresh.
    form->OpenFN(BookPath("nav.hhf"));
    // Reopening records only the homepage, so nothing of the closed book's list returns.
    EXPECT_EQ(HistoryItems(), QStringList{"a.htm"});
}

}  // namespace
}  // namespace viewer::testing
