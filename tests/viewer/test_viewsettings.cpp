// View settings: panels, tree and list colours and font, tree icons, copy and
// select all, and the page background on screen.
#include <QAction>
#include <QClipboard>
#include <QListWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "test_window_support.h"

namespace viewer::testing {
namespace {

// Fixture for the view-setting tests. Each test opens the sample book, or a variant of it, in an
// active window. The page-background override is put back after every test.
class ViewSettings : public WindowTest {
protected:
    // PageBackgroundOverride and PageBackgroundColor are read with no window, so they outlive the
    // form. Switching the override off here keeps one test's colour from reaching the next test's
    // pages.
    void TearDown() override {
        SetPageBackgroundColor(false, QColor(0, 0, 0));
        WindowTest::TearDown();
    }
    // Registers the book as book.hhf and starts the window with its path. It then activates the
    // window, so later key clicks reach it. Prompts raised during start-up are cleared, so each
    // test counts only the dialogs its own commands open.
    void OpenBook(FakeFile book) {
        AddBook("book.hhf", std::move(book));
        Start(QString::fromStdString(BookPath("book.hhf")));
        ASSERT_EQ(form->BookFileName(), BookPath("book.hhf"));
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        prompts.Clear();
    }
    // The tree and the four lists that the colour and font commands change together. The index
    // order must stay fixed, because TreeAndListColourAndFont compares each widget with the value
    // saved at the same index.
    std::vector<QWidget*> TreeAndLists() const {
        return {form->TreeView1(), form->ListBox1(), form->ListBox2(), form->ListBox3(), form->ListBox4()};
    }
    // Processing events after the click lets queued layout and visibility changes finish before
    // the caller checks captions.
    void Key(Qt::Key key) {
        QTest::keyClick(form.get(), key);
        QCoreApplication::processEvents();
    }
};

// Runs a fixed sequence of panel toggles and checks the whole panel state after each one. Each
// caption names the action it would take next, so "Hide" goes with a shown side panel and "Show
// Buttonbar" with a hidden bar.
TEST_F(ViewSettings, PanelTogglesKeepTheCaptionsRight) {
    OpenBook(SampleBook());
    // Expected state after a step: whether the side panel is shown, the SpeedButton1 and
    // MenuItem23 captions, whether the bar is shown, and the MenuItem15 caption.
    struct Step {
        const char* what;
        std::function<void()> act;
        bool sideShown;
        const char* button;
        const char* menu23;
        bool barShown;
        const char* menu15;
    };
    // Each row depends on the state the rows before it left. F3, the button and Hide Panel flip
    // only the side panel, while F4 and the arrow flip only the bar. For example, "arrow" hides
    // the bar that "F4 again" had just shown, and the side panel stays hidden.
    const Step steps[] = {
        {"F3", [&] { Key(Qt::Key_F3); }, false, "Show", "Show Content Panel", true, "Hide Buttonbar"},
        {"F3 again", [&] { Key(Qt::Key_F3); }, true, "Hide", "Hide Content Panel", true, "Hide Buttonbar"},
        {"button", [&] { QTest::mouseClick(form->SpeedButton1(), Qt::LeftButton); }, false, "Show",
         "Show Content Panel", true, "Hide Buttonbar"},
        {"Hide Panel", [&] { form->MenuItem57()->trigger(); }, true, "Hide", "Hide Content Panel", true,
         "Hide Buttonbar"},
        {"F4", [&] { Key(Qt::Key_F4); }, true, "Hide", "Hide Content Panel", false, "Show Buttonbar"},
        // The bar's button is hidden now, F3 still reaches it.
        {"F3 without bar", [&] { Key(Qt::Key_F3); }, false, "Show", "Show Content Panel", false, "Show Buttonbar"},
        {"F4 again", [&] { Key(Qt::Key_F4); }, false, "Show", "Show Content Panel", true, "Hide Buttonbar"},
        {"arrow", [&] { QTest::mouseClick(form->Arrow2(), Qt::LeftButton); }, false, "Show", "Show Content Panel",
         false, "Show Buttonbar"},
        {"F4 after arrow", [&] { Key(Qt::Key_F4); }, false, "Show", "Show Content Panel", true, "Hide Buttonbar"},
        {"F3 last", [&] { Key(Qt::Key_F3); }, true, "Hide", "Hide Content Panel", true, "Hide Buttonbar"},
    };
    // The step name is streamed into every failure, so a mismatch points at the row that caused
    // it.
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(!form->PageControl1()->isHidden(), s.sideShown) << s.what;
        EXPECT_EQ(form->SpeedButton1()->text(), s.button) << s.what;
        EXPECT_EQ(form->MenuItem23()->text(), s.menu23) << s.what;
        EXPECT_EQ(!form->Panel1()->isHidden(), s.barShown) << s.what;
        EXPECT_EQ(form->MenuItem15()->text(), s.menu15) << s.what;
    }
}

// Hiding the viewer must leave F3 and the status bar working. Showing it again returns to the page
// it had. Opening a page while hidden shows the viewer and resets the caption.
TEST_F(ViewSettings, HiddenViewerLeavesTheRestWorkingAndAPageLoadShowsIt) {
    OpenBook(SampleBook());
    form->StatusBar1()->showMessage(QString());
    form->MenuItem39()->trigger();
    ASSERT_TRUE(form->PageControlHtml()->isHidden());
    EXPECT_EQ(form->MenuItem39()->text(), "Show Viewer");
    Key(Qt::Key_F3);
    EXPECT_TRUE(form->PageControl1()->isHidden());
    Key(Qt::Key_F3);
    EXPECT_FALSE(form->PageControl1()->isHidden());
    EXPECT_TRUE(form->StatusBar1()->isVisible());
    form->MenuItem39()->trigger();
    EXPECT_FALSE(form->PageControlHtml()->isHidden());
    EXPECT_EQ(form->MenuItem39()->text(), "Hide Viewer");
    EXPECT_EQ(form->HtmlPanel1()->CurrentFile(), "intro.htm");

    form->MenuItem39()->trigger();
    ASSERT_TRUE(form->PageControlHtml()->isHidden());
    form->OpenHTMLFile("chapter/one.htm", true);
    EXPECT_FALSE(form->PageControlHtml()->isHidden());
    EXPECT_EQ(form->MenuItem39()->text(), "Hide Viewer");
    // The page is asked for as "chapter/one.htm", but the panel reports the path with a backslash.
    EXPECT_EQ(form->HtmlPanel1()->CurrentFile(), "chapter\\one.htm");
}

TEST_F(ViewSettings, TreeAndListColourAndFont) {
    OpenBook(SampleBook());
    std::vector<QColor> bases;
    std::vector<QFont> fonts;
    for (QWidget* w : TreeAndLists()) {
        bases.push_back(w->palette().color(QPalette::Base));
        fonts.push_back(w->font());
    }
    const QFont pageFont = form->HtmlPanel1()->font();
    // Opens are counted so the test can prove that cancelled dialogs do not re-read any page.
    const int opens = access.opens;

    // Cancelled: nothing changes, no page is read again.
    form->MenuItem51()->trigger();
    // No colour or font is queued in prompts, so all three dialogs come back cancelled. The order
    // of the triggers fixes the order of the recorded prompts checked below.
    form->MenuItem53()->trigger();
    form->MenuItem49()->trigger();
    // One prompt per command, in order: MenuItem51 asks for a colour, MenuItem53 for a font, and
    // MenuItem49 for a colour.
    EXPECT_EQ(prompts.shown.size(), 3u);
    EXPECT_EQ(prompts.shown[0].kind, "color");
    EXPECT_EQ(prompts.shown[0].caption, "Select color");
    EXPECT_EQ(prompts.shown[1].kind, "font");
    EXPECT_EQ(prompts.shown[1].caption, "Select a font");
    EXPECT_EQ(prompts.shown[2].kind, "color");
    for (std::size_t i = 0; i < TreeAndLists().size(); ++i) {
        EXPECT_EQ(TreeAndLists()[i]->palette().color(QPalette::Base), bases[i]) << i;
        EXPECT_EQ(TreeAndLists()[i]->font(), fonts[i]) << i;
    }
    // A cancelled MenuItem49 must not switch the page-background override on.
    EXPECT_FALSE(PageBackgroundOverride);
    EXPECT_EQ(access.opens, opens);

    // One colour and one font are queued, and the next two triggers use them in that order. The
    // font is set to 23 px italic so it differs from the application font in ways the comparison
    // will see.
    const QColor chosen(10, 200, 30);
    QFont big = QApplication::font();
    big.setPixelSize(23);
    big.setItalic(true);
    prompts.colors.push_back(chosen);
    prompts.fonts.push_back(big);
    form->MenuItem51()->trigger();
    form->MenuItem53()->trigger();
    for (QWidget* w : TreeAndLists()) {
        EXPECT_EQ(w->palette().color(QPalette::Base), chosen) << w->objectName().toStdString();
        EXPECT_EQ(w->font(), big) << w->objectName().toStdString();
    }
    // The font command reaches only the tree and the lists, not the page. The list colour command
    // leaves the page background alone.
    EXPECT_EQ(form->HtmlPanel1()->font(), pageFont);
    EXPECT_FALSE(PageBackgroundOverride);
}

// Clearing the tree's icons must be harmless on an empty tree. On a loaded tree it clears each
// icon and both image indexes, and reopening the book restores them.
TEST_F(ViewSettings, NoTreeviewImage) {
    Start();
    form->MenuItem52()->trigger();  // an empty tree: nothing to do
    EXPECT_EQ(form->TreeView1()->topLevelItemCount(), 0);

    AddBook("book.hhf", SampleBook());
    form->OpenFN(BookPath("book.hhf"));
    int withIcon = 0, total = 0;
    for (QTreeWidgetItemIterator it(form->TreeView1()); *it; ++it, ++total)
        if (!(*it)->icon(0).isNull()) ++withIcon;
    // SampleBook's tree has four nodes: Introduction, Chapter, its child One, and Notes. Every one
    // of them has an image.
    ASSERT_EQ(total, 4);
    ASSERT_EQ(withIcon, 4);
    form->MenuItem52()->trigger();
    for (QTreeWidgetItemIterator it(form->TreeView1()); *it; ++it) {
        EXPECT_TRUE((*it)->icon(0).isNull());
        // Both image roles are set to -1, so nothing repaints the icon from a stored index.
        EXPECT_EQ((*it)->data(0, Qt::UserRole).toInt(), -1);
        EXPECT_EQ((*it)->data(0, Qt::UserRole + 1).toInt(), -1);
    }
    // Reading the tree again brings them back.
    form->MenuItem5()->trigger();
    form->OpenFN(BookPath("book.hhf"));
    EXPECT_FALSE(form->TreeItemAt(0)->icon(0).isNull());
}

// Copying must turn non-breaking spaces into plain blanks. With no selection, Copy must leave the
// clipboard and the status text as they were.
TEST_F(ViewSettings, SelectAllAndCopyGiveBlanksForNonBreakingSpaces) {
    FakeFile book = SampleBook();
    book.Remove("user-data\\intro.htm");
    book.Add("user-data\\intro.htm",
             "<html><head><title>Intro</title></head><body><p>a&nbsp;b&nbsp;&nbsp;c d</p></body></html>");
    OpenBook(book);
    QClipboard* clipboard = QApplication::clipboard();

    // Nothing selected: clipboard and status bar stay.
    clipboard->setText("kept");
    // A sentinel text and the current status prove that Copy with nothing selected changes
    // neither.
    const QString status = form->StatusText();
    form->MenuItem9()->trigger();
    EXPECT_EQ(clipboard->text(), "kept");
    EXPECT_EQ(form->StatusText(), status);

    form->MenuItem33()->trigger();
    EXPECT_EQ(form->StatusText(), "All Selected!!");
    EXPECT_TRUE(form->HtmlPanel1()->textCursor().hasSelection());
    form->MenuItem9()->trigger();
    EXPECT_EQ(form->StatusText(), "Copied to clipboard!!");
    // Each U+00A0 becomes one blank, so the pair gives two and the ordinary space stays as it is:
    // "a b  c d".
    EXPECT_EQ(clipboard->text(), "a b  c d");
    EXPECT_FALSE(clipboard->text().contains(QChar(0xA0)));

    // The pop-up's items run the same code.
    clipboard->setText("other");
    // MenuItem18 is the pop-up's Copy. A sentinel in the clipboard shows that it copies the
    // selection again.
    form->HtmlPanel1()->selectAll();
    form->MenuItem18()->trigger();
    EXPECT_EQ(clipboard->text(), "a b  c d");
}

// The on-screen background override must replace both a bgcolor and a background image, in the
// active tab and in other tabs. Switching it off brings back the page's own background.
TEST_F(ViewSettings, PageBackgroundOverridesColourAndImageOnScreen) {
    const QColor magenta(255, 0, 255), green(0, 255, 0), teal(0, 128, 128), navy(0, 0, 128);
    FakeFile book = SampleBook();
    book.Remove("user-data\\intro.htm");
    book.Add("user-data\\intro.htm",
             "<html><head><title>Intro</title></head><body bgcolor=\"#ff00ff\"><p>x</p></body></html>");
    book.Remove("user-data\\chapter\\one.htm");
    book.Add("user-data\\chapter\\one.htm",
             "<html><head><title>One</title></head><body background=\"tile.png\"><p>y</p></body></html>");
    book.Add("user-data\\chapter\\tile.png", SolidPng(8, 8, green));
    OpenBook(book);
    HtmlPanel* panel = form->HtmlPanel1();
    // The pixel thresholds are fractions of the main panel's viewport area: over half for the
    // active page, over a quarter for the other tab.
    const int area = panel->viewport()->width() * panel->viewport()->height();
    ASSERT_GT(CountPixels(panel, magenta), area / 2);
    // A second tab on the image page; the first one stays active.
    form->OpenInNewTab("chapter/one.htm");
    ASSERT_EQ(form->PageControlHtml()->count(), 2);
    form->PageControlHtml()->setCurrentIndex(0);
    QCoreApplication::processEvents();
    auto* other = form->PageControlHtml()->widget(1)->findChild<HtmlPanel*>();
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(other->CurrentFile(), "chapter\\one.htm");
    ASSERT_EQ(form->ActivePanel(), panel);
    // The green tile proves that the image page paints its own background before the override.
    ASSERT_GT(CountPixels(other, green), area / 4);

    prompts.colors.push_back(teal);
    // Setting the colour re-reads the active page once. The count is compared before and after.
    const int reads = access.ReadsOf("user-data\\intro.htm");
    form->MenuItem49()->trigger();
    EXPECT_TRUE(PageBackgroundOverride);
    EXPECT_EQ(PageBackgroundColor, teal);
    EXPECT_EQ(access.ReadsOf("user-data\\intro.htm"), reads + 1);  // read again, as Clear Find does
    EXPECT_EQ(panel->CurrentFile(), "intro.htm");
    // Reloading with the new colour adds no history entry. The history still holds only the intro
    // page.
    EXPECT_EQ(panel->TabHistory().History, QStringList{"intro.htm"});
    EXPECT_GT(CountPixels(panel, teal), area / 2);
    EXPECT_EQ(CountPixels(panel, magenta), 0);
    // The other tab shows it when it is next painted.
    EXPECT_GT(CountPixels(other, teal), area / 4);
    EXPECT_EQ(CountPixels(other, green), 0);

    // Navigating after the override keeps it in force: the tile page now paints teal instead of
    // green.
    form->OpenHTMLFile("chapter/one.htm", true);
    QCoreApplication::processEvents();
    EXPECT_GT(CountPixels(panel, teal), area / 2);
    EXPECT_EQ(CountPixels(panel, green), 0);

    // A later choice only changes the colour; the page pop-up's item is the same command.
    prompts.colors.push_back(navy);
    // With the override already on, MenuItem55 takes the next queued colour, navy, and only the
    // colour changes.
    form->MenuItem55()->trigger();
    EXPECT_GT(CountPixels(panel, navy), area / 2);
    EXPECT_EQ(CountPixels(panel, teal), 0);

    // Without the override the page's own background is back.
    SetPageBackgroundColor(false, navy);
    // The panel is still on chapter/one.htm, so with the override off its green tile fills the
    // viewport again.
    EXPECT_GT(CountPixels(panel, green), area / 2);
}

}  // namespace
}  // namespace viewer::testing
