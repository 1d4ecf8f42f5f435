// Contents tree, keyword index, Home, Previous and Next through the window.
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>

#include "test_nav_support.h"

namespace viewer::testing {
namespace {

// NavBook's tree order is A, Folder, B, C, D, Empty; Next and Previous follow it and pass over
// folder nodes.
class Nav : public NavTest {};

TEST_F(Nav, NextAndPreviousWalkTheTreeSkippingFolders) {
    StartNav();
    ASSERT_EQ(Shown(), "a.htm");
    // SpeedButton13 is another Next: from a.htm it passes over Folder to folder\b.htm.
    QTest::mouseClick(form->SpeedButton13(), Qt::LeftButton);
    EXPECT_EQ(Shown(), "folder\\b.htm");
    form->MenuItem30()->trigger();  // Navigate > Next
    EXPECT_EQ(Shown(), "c.htm");
    form->MenuItem25()->trigger();  // page pop-up Next
    EXPECT_EQ(Shown(), "d.htm");
    EXPECT_TRUE(prompts.shown.empty());
    // Only a folder follows D.
    form->MenuItem30()->trigger();
    EXPECT_EQ(prompts.Texts("message"), QStringList{"This is the last page."});
    EXPECT_EQ(Shown(), "d.htm");

    prompts.Clear();
    form->MenuItem29()->trigger();  // Navigate > Previous
    EXPECT_EQ(Shown(), "c.htm");
    // SpeedButton12 steps back from c.htm to folder\b.htm; the pop-up Previous then passes over
    // Folder to a.htm.
    QTest::mouseClick(form->SpeedButton12(), Qt::LeftButton);
    form->MenuItem24()->trigger();  // page pop-up Previous
    EXPECT_EQ(Shown(), "a.htm");
    EXPECT_TRUE(prompts.shown.empty());
    form->MenuItem29()->trigger();
    EXPECT_EQ(prompts.Texts("message"), QStringList{"This is the first page."});
    EXPECT_EQ(Shown(), "a.htm");
}

TEST_F(Nav, APageOutsideTheTreeCountsAsBeforeTheFirst) {
    StartNav();
    // x.htm is reached only through the link in a.htm. It has no tree node, so Previous reports
    // the first page and Next opens a.htm.
    ClickLink(form->HtmlPanel1(), "x.htm");
    ASSERT_EQ(Shown(), "x.htm");
    form->MenuItem29()->trigger();
    EXPECT_EQ(prompts.Texts("message"), QStringList{"This is the first page."});
    form->MenuItem30()->trigger();
    EXPECT_EQ(Shown(), "a.htm");
}

TEST_F(Nav, TheCurrentPageIsFoundWithoutRegardToLetterCase) {
    StartNav();
    // The shown file keeps the case it was opened with; Next still finds its node c.htm and moves
    // to d.htm.
    form->OpenHTMLFile("C.HTM", true);
    ASSERT_EQ(Shown(), "C.HTM");
    form->MenuItem30()->trigger();
    EXPECT_EQ(Shown(), "d.htm");
}

TEST_F(Nav, NextBeforeAnyPageOpensTheFirstPage) {
    // Without a homepage nothing is shown at start, which counts as before the first page.
    StartNav(false);
    EXPECT_TRUE(Shown().empty());
    form->MenuItem29()->trigger();
    EXPECT_EQ(prompts.Texts("message"), QStringList{"This is the first page."});
    form->MenuItem30()->trigger();
    EXPECT_EQ(Shown(), "a.htm");
}

TEST_F(Nav, HomeIsOneCommandEnabledOnlyWithAHomepage) {
    StartNav(false);
    EXPECT_FALSE(form->SpeedButton4()->isEnabled());
    EXPECT_FALSE(form->MenuItem11()->isEnabled());
    // Triggering the disabled Home item shows nothing.
    form->MenuItem11()->trigger();
    EXPECT_TRUE(Shown().empty());

    // MenuItem5 closes the book; opening home.hhf, which has a homepage, enables both Home
    // controls.
    form->MenuItem5()->trigger();
    AddBook("home.hhf", NavBook(true));
    form->OpenFN(BookPath("home.hhf"));
    EXPECT_TRUE(form->SpeedButton4()->isEnabled());
    EXPECT_TRUE(form->MenuItem11()->isEnabled());
    KeyOnNode(NodeD);
    ASSERT_EQ(Shown(), "d.htm");
    QTest::mouseClick(form->SpeedButton4(), Qt::LeftButton);
    EXPECT_EQ(Shown(), "a.htm");
    KeyOnNode(NodeC);
    form->activateWindow();
    // Alt+Home reaches the same Home command as the button.
    QTest::keyClick(form.get(), Qt::Key_Home, Qt::AltModifier);
    EXPECT_EQ(Shown(), "a.htm");
    // Closing the book disables Home again.
    form->MenuItem5()->trigger();
    EXPECT_FALSE(form->SpeedButton4()->isEnabled());
    EXPECT_FALSE(form->MenuItem11()->isEnabled());
}

TEST_F(Nav, EnterAndSpaceOpenPagesAndAreConsumedOnFolders) {
    StartNav(false);
    QSignalSpy activated(form->TreeView1(), &QTreeWidget::activated);
    // Return and Space on page nodes open their pages.
    KeyOnNode(NodeC, Qt::Key_Return);
    EXPECT_EQ(Shown(), "c.htm");
    KeyOnNode(NodeB, Qt::Key_Space);
    EXPECT_EQ(Shown(), "folder\\b.htm");
    // Return and Enter on folder nodes open nothing. The unchanged activated count shows that
    // these keys were consumed before the tree saw them.
    KeyOnNode(NodeFolder, Qt::Key_Return);
    KeyOnNode(NodeEmpty, Qt::Key_Enter);
    EXPECT_EQ(Shown(), "folder\\b.htm");
    EXPECT_EQ(activated.count(), 0);  // the tree never saw the keys
    // Double-clicking a folder node opens nothing either and raises no prompt.
    DoubleClickNode(NodeEmpty);
    EXPECT_EQ(Shown(), "folder\\b.htm");
    EXPECT_TRUE(prompts.shown.empty());
    activated.clear();

    // Without a selected node the key goes on to the tree.
    form->TreeView1()->setCurrentItem(form->TreeItemAt(NodeD));
    // With the current item kept but the selection cleared, the tree gets the key and emits
    // activated, yet no page opens.
    form->TreeView1()->clearSelection();
    QTest::keyClick(form->TreeView1(), Qt::Key_Return);
    EXPECT_EQ(activated.count(), 1);
    EXPECT_EQ(Shown(), "folder\\b.htm");
}

TEST_F(Nav, AFolderNamedHtmlIsHandedToTheLoader) {
    FakeFile book = NavBook(false);
    book.Remove("###INTERNAL\\mainlink");
    // The mainlink of the folder node (index 1) becomes "Html". A matching "user-data\\Html" entry
    // exists, so the loader receives it and makes exactly one save offer.
    book.Add("###INTERNAL\\mainlink", "a.htm\r\nHtml\r\nHtml/b.htm\r\nc.htm\r\nd.htm\r\nempty\r\n");
    book.Add("user-data\\Html", "not a page");
    AddBook("html.hhf", book);
    Start(QString::fromStdString(BookPath("html.hhf")));
    prompts.Clear();
    KeyOnNode(NodeFolder);
    // The loader offers a file without a page extension for saving.
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].kind, "save");
    EXPECT_EQ(prompts.shown[0].caption, "Save the file : Html on disk?");
}

class NavIndex : public NavTest {
protected:
    // Showing the index tab must focus LabeledEdit1; the ASSERT stops the test before keys go to
    // another widget.
    void Type(const QString& text) {
        form->PageControl1()->setCurrentWidget(form->TabSheet2());
        ASSERT_EQ(form->focusWidget(), form->LabeledEdit1());
        QTest::keyClicks(form->LabeledEdit1(), text);
    }
    // Returns the first selected row, or -1 when no row is selected.
    int Selected() const {
        for (int i = 0; i < form->ListBox1()->count(); ++i)
            if (form->ListBox1()->item(i)->isSelected()) return i;
        return -1;
    }
};

TEST_F(NavIndex, TypingSelectsTheFirstKeywordInAnyLetterCase) {
    StartNav(false);
    // The keywords are Apple, aBout, ABc, Manual, Readme. "ab" first matches aBout in row 1, and
    // "abC" then matches ABc in row 2, with case ignored both times.
    Type("ab");
    EXPECT_EQ(Selected(), 1);  // aBout, before ABc
    EXPECT_EQ(form->LabeledEdit1()->text(), "ab");  // the typed text stays
    Type("C");
    EXPECT_EQ(Selected(), 2);
    // Clearing the edit keeps the selection; so does a text without a match.
    form->LabeledEdit1()->selectAll();
    QTest::keyClick(form->LabeledEdit1(), Qt::Key_Backspace);
    EXPECT_EQ(form->LabeledEdit1()->text(), "");
    EXPECT_EQ(Selected(), 2);
    // After the edit was cleared, "zz" matches no keyword, and row 2 stays selected.
    Type("zz");
    EXPECT_EQ(Selected(), 2);
    EXPECT_TRUE(Shown().empty());

    // Enter in the edit displays the keyword's page and selects the edit's text.
    form->LabeledEdit1()->clear();
    Type("ab");
    // "ab" selects row 1, and Return displays indexlinks[1], c.htm.
    QTest::keyClick(form->LabeledEdit1(), Qt::Key_Return);
    EXPECT_EQ(Shown(), "c.htm");
    EXPECT_EQ(form->LabeledEdit1()->selectedText(), "ab");
}

TEST_F(NavIndex, ANonPageLinkGoesToTheStatusBarOnly) {
    StartNav(false);
    // Row 3 is Manual, whose link is manual.pdf.
    form->ListBox1()->setCurrentRow(3);
    // Selecting from the list shows the keyword.
    EXPECT_EQ(form->LabeledEdit1()->text(), "Manual");
    EXPECT_EQ(form->StatusText(), "Manual");
    // SpeedButton5 displays the selected keyword. A link that is neither .htm* nor .txt only sets
    // the status text: no prompt and no page.
    QTest::mouseClick(form->SpeedButton5(), Qt::LeftButton);
    EXPECT_EQ(form->StatusText(), "Selected file \"manual.pdf\" is not *.htm* or *.txt file.");
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(form->LabeledEdit1()->selectedText(), "Manual");

    form->ListBox1()->setFocus();
    // Row 4 links readme.TXT, which opens as text even though its extension is in capitals.
    form->ListBox1()->setCurrentRow(4);
    QTest::keyClick(form->ListBox1(), Qt::Key_Return);
    EXPECT_EQ(Shown(), "readme.TXT");
    DoubleClickRow(form->ListBox1(), 2);
    EXPECT_EQ(Shown(), "d.htm");
}

TEST_F(NavIndex, DisplayWithoutASelectionOpensNothing) {
    StartNav(false);
    // With no row selected, Display opens nothing and says nothing.
    QTest::mouseClick(form->SpeedButton5(), Qt::LeftButton);
    EXPECT_TRUE(Shown().empty());
    EXPECT_TRUE(prompts.shown.empty());
}

}  // namespace
}  // namespace viewer::testing

namespace viewer::testing {
namespace {

TEST_F(Nav, ShowingASidePanelTabFocusesItsMainControl) {
    StartNav();
    struct Case {
        QWidget* sheet;
        QWidget* focused;
    };
    const Case cases[] = {{form->TabSheet2(), form->LabeledEdit1()},
                          {form->TabSheet3(), form->LabeledEdit2()},
                          {form->TabSheet4(), form->ListBox3()},
                          {form->TabSheet1(), form->TreeView1()}};
    // Each index, search and bookmark tab hands focus to its main control, and the contents tab
    // hands it to the tree.
    for (const Case& c : cases) {
        form->PageControl1()->setCurrentWidget(c.sheet);
        EXPECT_EQ(form->focusWidget(), c.focused) << c.sheet->objectName().toStdString();
    }
}

}  // namespace
}  // namespace viewer::testing
