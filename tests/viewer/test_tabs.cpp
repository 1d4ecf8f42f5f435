// Page tabs: opening from links and lists, names, closing, and the Back and
// Forward state following the active tab.
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>

#include "test_nav_support.h"
#include "tests/viewer/formprobe.h"

namespace viewer::testing {
namespace {

// Drives page tabs over the navigation book. Sheet and PanelOf reach a tab's page widget and the
// HtmlPanel that is its direct child. NewTabFromTree shows the tree sheet, focuses and selects a
// node, and triggers MenuItem42, the open-in-new-tab command that the index, history and search
// lists also use. Tests cover tab and panel names and closing the main and extra tabs. They also
// cover Back and Forward following the active tab, MenuItem41 on the link under the hot position,
// and closing the file.
class Tabs : public NavTest {
protected:
    QWidget* Sheet(int i) const { return form->PageControlHtml()->widget(i); }
    HtmlPanel* PanelOf(int i) const {
        return Sheet(i)->findChild<HtmlPanel*>(QString(), Qt::FindDirectChildrenOnly);
    }
    void NewTabFromTree(int node) {
        form->PageControl1()->setCurrentWidget(form->TabSheet1());
        form->TreeView1()->setFocus();
        form->TreeView1()->setCurrentItem(form->TreeItemAt(node));
        form->MenuItem42()->trigger();
    }
};

TEST_F(Tabs, OpenInNewTabFromTheTreeNamesTabsByTheCountOpen) {
    StartNav();
    NewTabFromTree(NodeC);
    ASSERT_EQ(form->PageControlHtml()->count(), 2);
    // The first extra tab and its panel are numbered 0.
    EXPECT_EQ(Sheet(1)->objectName(), "Tabsheet0");
    EXPECT_EQ(PanelOf(1)->objectName(), "HTMLPanel0");
    EXPECT_EQ(form->PageControlHtml()->currentIndex(), 1);
    EXPECT_EQ(PanelOf(1)->CurrentFile(), "c.htm");
    EXPECT_EQ(PanelOf(1)->TabHistory().History, QStringList{"c.htm"});
    EXPECT_EQ(TabText(1), "Page C");
    // Opening the new tab leaves the main tab's history untouched.
    EXPECT_EQ(form->HtmlPanel1()->TabHistory().History, QStringList{"a.htm"});
    NewTabFromTree(NodeFolder);  // folders open nothing
    EXPECT_EQ(form->PageControlHtml()->count(), 2);

    NewTabFromTree(NodeD);
    ASSERT_EQ(form->PageControlHtml()->count(), 3);
    EXPECT_EQ(Sheet(2)->objectName(), "Tabsheet1");
    // Close Tabsheet0 while Tabsheet1 stays open: the next tab is numbered 1 again.
    form->PageControlHtml()->setCurrentIndex(1);
    // MenuItem40 closes the active tab.
    form->MenuItem40()->trigger();
    ASSERT_EQ(form->PageControlHtml()->count(), 2);
    EXPECT_EQ(Sheet(1)->objectName(), "Tabsheet1");
    NewTabFromTree(NodeB);
    ASSERT_EQ(form->PageControlHtml()->count(), 3);
    // Worked case: with Tabsheet0 closed one extra tab is open, so the new tab is numbered 1 and
    // repeats the name Tabsheet1.
    EXPECT_EQ(Sheet(2)->objectName(), "Tabsheet1");
    EXPECT_EQ(form->PageControlHtml()->currentIndex(), 2);
    // Paths in folders come back with a backslash.
    EXPECT_EQ(PanelOf(2)->CurrentFile(), "folder\\b.htm");
    EXPECT_EQ(PanelOf(1)->CurrentFile(), "d.htm");
    EXPECT_EQ(PanelOf(1)->TabHistory().History, QStringList{"d.htm"});
}

TEST_F(Tabs, ClosingTheMainTabResetsItToTheBlankPage) {
    StartNav();
    KeyOnNode(NodeB);
    NewTabFromTree(NodeC);
    form->PageControlHtml()->setCurrentIndex(0);
    // Back is available before the close, after the move to B.
    ASSERT_TRUE(form->MenuItem12()->isEnabled());
    form->MenuItem40()->trigger();
    EXPECT_EQ(form->PageControlHtml()->count(), 2);
    // The main tab is not removed: it stays first, named Blank, with no history.
    EXPECT_EQ(TabText(0), "Blank");
    EXPECT_TRUE(form->HtmlPanel1()->TabHistory().History.isEmpty());
    EXPECT_FALSE(form->HtmlPanel1()->TabHistory().Navigating);
    EXPECT_FALSE(form->SpeedBack()->isEnabled());
    EXPECT_FALSE(form->SpeedForward()->isEnabled());
    EXPECT_FALSE(form->MenuItem12()->isEnabled());
    // The History list and the other tab keep theirs.
    EXPECT_EQ(HistoryItems(), (QStringList{"c.htm", "folder/b.htm", "a.htm"}));
    EXPECT_EQ(PanelOf(1)->TabHistory().History, QStringList{"c.htm"});
    // The page shown before can be opened again in the reset tab.
    KeyOnNode(NodeB);
    EXPECT_EQ(Shown(), "folder\\b.htm");
    // Loading a page names the reset tab after that page again.
    EXPECT_EQ(TabText(0), "Page B");
}

TEST_F(Tabs, BackAndForwardFollowTheActiveTab) {
    StartNav();
    KeyOnNode(NodeB);
    KeyOnNode(NodeC);
    form->MenuItem12()->trigger();  // main tab at B: both enabled
    NewTabFromTree(NodeD);        // new tab: one entry, Back off
    EXPECT_FALSE(form->SpeedBack()->isEnabled());
    EXPECT_FALSE(form->SpeedForward()->isEnabled());
    form->PageControlHtml()->setCurrentIndex(0);
    // Returning to the main tab reads its history again, so both buttons come back.
    EXPECT_TRUE(form->SpeedBack()->isEnabled());
    EXPECT_TRUE(form->SpeedForward()->isEnabled());
    // The current link is the active tab's page, B, not D from the other tab.
    EXPECT_EQ(form->CurrentLink(), "folder\\b.htm");
    // The pop-up items follow when the menu opens as well.
    form->MenuItem31()->setEnabled(false);
    form->PopupMenu2()->popup(form->mapToGlobal(QPoint(50, 50)));
    form->PopupMenu2()->close();
    // Opening PopupMenu2 refreshes its Back and Forward items from the active tab, which undoes
    // the manual disable.
    EXPECT_TRUE(form->MenuItem31()->isEnabled());
    EXPECT_TRUE(form->MenuItem32()->isEnabled());
    // MenuItem13 goes forward in the main tab only.
    form->MenuItem13()->trigger();
    EXPECT_EQ(Shown(), "c.htm");
    EXPECT_EQ(PanelOf(1)->CurrentFile(), "d.htm");
}

TEST_F(Tabs, ATabWithAnEmptyHistoryLeavesTheButtonsAndBackOnlyDisablesItself) {
    StartNav();
    KeyOnNode(NodeB);
    ASSERT_TRUE(form->SpeedBack()->isEnabled());
    // A tab whose first page fails to load keeps its name and an empty history.
    form->OpenInNewTab("missing.htm");
    ASSERT_EQ(form->PageControlHtml()->count(), 2);
    // With no page loaded, the tab keeps its sheet name as its caption.
    EXPECT_EQ(TabText(1), "Tabsheet0");
    EXPECT_TRUE(PanelOf(1)->TabHistory().History.isEmpty());
    // Switching to an empty-history tab leaves the buttons as the main tab set them.
    EXPECT_TRUE(form->SpeedBack()->isEnabled());
    QTest::mouseClick(form->SpeedBack(), Qt::LeftButton);
    // Back in that tab finds no entry, so it disables itself and changes neither the page nor the
    // tab.
    EXPECT_FALSE(form->SpeedBack()->isEnabled());
    EXPECT_EQ(form->PageControlHtml()->currentIndex(), 1);
    EXPECT_EQ(form->HtmlPanel1()->CurrentFile(), "folder\\b.htm");
}

TEST_F(Tabs, OpenLinkInNewTabResolvesAgainstThePageAndDropsTheFragment) {
    FakeFile book = NavBook(false);
    book.Add("user-data\\guide\\chapter1.htm",
             NavPage("Chapter 1", "<p>plain text</p><a href=\"chapter2.htm#s3\">two</a> <a href=\"/sub/p.htm\">sub</a> "
                      "<a href=\"http://example.org/a.htm\">web</a>"));
    book.Add("user-data\\guide\\chapter2.htm", NavPage("Chapter 2"));
    book.Add("user-data\\guide\\sub\\p.htm", NavPage("Sub page"));
    book.Add("user-data\\sub\\p.htm", NavPage("Top sub page"));
    AddBook("guide.hhf", book);
    Start(QString::fromStdString(BookPath("guide.hhf")));
    form->OpenHTMLFile("guide\\chapter1.htm", true);
    HtmlPanel* main = form->HtmlPanel1();

    main->SetHotPosition(QPoint(2, 2));  // over no link
    // With no link under the hot position, no tab is opened.
    form->MenuItem41()->trigger();
    EXPECT_EQ(form->PageControlHtml()->count(), 1);

    main->SetHotPosition(LinkPosition(main, "chapter2.htm#s3"));
    form->MenuItem41()->trigger();
    ASSERT_EQ(form->PageControlHtml()->count(), 2);
    EXPECT_EQ(form->PageControlHtml()->currentIndex(), 1);
    // The link is resolved against guide, the folder of the page, and #s3 is dropped.
    EXPECT_EQ(PanelOf(1)->CurrentFile(), "guide\\chapter2.htm");
    EXPECT_EQ(TabText(1), "Chapter 2");
    EXPECT_EQ(main->CurrentFile(), "guide\\chapter1.htm");

    // A leading separator counts from the book's top, as for a click.
    form->PageControlHtml()->setCurrentIndex(0);
    // Both sub\p.htm and guide\sub\p.htm exist, so the result shows which base was used.
    main->SetHotPosition(LinkPosition(main, "/sub/p.htm"));
    form->MenuItem41()->trigger();
    ASSERT_EQ(form->PageControlHtml()->count(), 3);
    EXPECT_EQ(PanelOf(2)->CurrentFile(), "sub\\p.htm");

    // A web address is taken as a book path: the tab stays, named, without a page.
    form->PageControlHtml()->setCurrentIndex(0);
    main->SetHotPosition(LinkPosition(main, "http://example.org/a.htm"));
    form->MenuItem41()->trigger();
    ASSERT_EQ(form->PageControlHtml()->count(), 4);
    // Two extra tabs are already open, so this one is numbered 2.
    EXPECT_EQ(TabText(3), "Tabsheet2");
    EXPECT_TRUE(PanelOf(3)->CurrentFile().empty());
    // The address is joined to the page's folder as if it were a relative path.
    EXPECT_EQ(form->StatusText(), "Can not find the requested file: user-data\\guide\\http:\\example.org\\a.htm");
}

TEST_F(Tabs, OpenInNewTabFromTheListsAndAHiddenPageArea) {
    StartNav();
    // Index: a keyword with a page opens a tab; one without opens none.
    form->PageControl1()->setCurrentWidget(form->TabSheet2());
    form->ListBox1()->setFocus();
    // Row 3 links to a PDF, which is neither an htm nor a txt file, so only the status changes and
    // no tab opens.
    form->ListBox1()->setCurrentRow(3);
    form->MenuItem42()->trigger();
    EXPECT_EQ(form->PageControlHtml()->count(), 1);
    EXPECT_EQ(form->StatusText(), "Selected file \"manual.pdf\" is not *.htm* or *.txt file.");
    form->ListBox1()->setCurrentRow(1);
    form->MenuItem42()->trigger();
    ASSERT_EQ(form->PageControlHtml()->count(), 2);
    EXPECT_EQ(PanelOf(1)->CurrentFile(), "c.htm");
    // Display opens in the active tab again.
    form->ListBox1()->setCurrentRow(0);
    // SpeedButton5 shows the index row in the active tab, replacing c.htm with a.htm.
    form->SpeedButton5()->click();
    EXPECT_EQ(form->PageControlHtml()->count(), 2);
    EXPECT_EQ(PanelOf(1)->CurrentFile(), "a.htm");

    // History list, with the page area hidden first.
    form->MenuItem39()->trigger();
    ASSERT_TRUE(form->PageControlHtml()->isHidden());
    form->PageControl1()->setCurrentWidget(form->TabSheet6());
    form->ListBox4()->setFocus();
    form->ListBox4()->setCurrentRow(form->ListBox4()->count() - 1);  // a.htm
    form->MenuItem42()->trigger();
    // Opening a tab shows the hidden page area again.
    EXPECT_FALSE(form->PageControlHtml()->isHidden());
    ASSERT_EQ(form->PageControlHtml()->count(), 3);
    EXPECT_EQ(PanelOf(2)->CurrentFile(), "a.htm");

    // Any other control opens nothing, and leaves Display opening in the active tab.
    form->LabeledEdit1()->setFocus();
    form->MenuItem42()->trigger();
    EXPECT_EQ(form->PageControlHtml()->count(), 3);
    form->ListBox1()->setCurrentRow(1);
    form->SpeedButton5()->click();
    // After the ignored command, Display still uses the active tab, which is the third.
    EXPECT_EQ(form->PageControlHtml()->count(), 3);
    EXPECT_EQ(PanelOf(2)->CurrentFile(), "c.htm");
}

TEST_F(Tabs, OpenInNewTabFromTheSearchResults) {
    StartNav();
    form->ListBox2()->addItem("Page D");
    // The probe fills the result links directly, pairing row 0 with d.htm.
    TForm1Probe::SearchLinks(*form) = {"d.htm"};
    form->PageControl1()->setCurrentWidget(form->TabSheet3());
    form->ListBox2()->setFocus();
    form->ListBox2()->setCurrentRow(0);
    form->MenuItem42()->trigger();
    ASSERT_EQ(form->PageControlHtml()->count(), 2);
    EXPECT_EQ(PanelOf(1)->CurrentFile(), "d.htm");
    EXPECT_EQ(form->HtmlPanel1()->CurrentFile(), "a.htm");
    // Display from the results opens in the active tab, so no tab is added.
    form->SpeedButton6()->click();
    EXPECT_EQ(form->PageControlHtml()->count(), 2);
}

TEST_F(Tabs, CloseFileFreesTheExtraTabs) {
    StartNav();
    NewTabFromTree(NodeC);
    NewTabFromTree(NodeD);
    form->MenuItem5()->trigger();
    // Closing the file removes every extra tab and leaves only the main one.
    EXPECT_EQ(form->PageControlHtml()->count(), 1);
    EXPECT_FALSE(form->SpeedBack()->isEnabled());
}

}  // namespace
}  // namespace viewer::testing
