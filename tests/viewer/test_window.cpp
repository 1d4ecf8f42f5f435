// The main window: its components, start-up, shut-down and key rules.
#include <QAction>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <filesystem>

#include "platform/files.h"
#include "test_window_support.h"

namespace viewer::testing {
namespace {

// No members of its own. The tests use WindowTest's temporary folder, fake book access and
// scripted prompts as they are.
class Window : public WindowTest {};

// Started with no argument, the window has one "Blank" tab and no book. A find is pending, Home,
// Back and Forward are disabled, and the find bar is hidden.
TEST_F(Window, StartsBlankWithItsComponents) {
    Start();
    EXPECT_EQ(form->windowTitle(), "Lorvane Viewer v1.1");
    EXPECT_EQ(form->PageControlHtml()->count(), 1);
    EXPECT_EQ(TabText(0), "Blank");
    EXPECT_EQ(form->StatusText(), "Blank");
    EXPECT_EQ(form->ActivePanel(), form->HtmlPanel1());
    EXPECT_TRUE(form->HtmlPanel1()->CurrentFile().empty());
    EXPECT_TRUE(form->Finder().FindPending());
    EXPECT_FALSE(form->SpeedButton4()->isEnabled());
    EXPECT_FALSE(form->SpeedBack()->isEnabled());
    EXPECT_FALSE(form->SpeedForward()->isEnabled());
    EXPECT_TRUE(form->PanelFind()->isHidden());
    EXPECT_TRUE(form->BookFileName().empty());

    QStringList sideTabs;
    for (int i = 0; i < form->PageControl1()->count(); ++i) sideTabs << form->PageControl1()->tabText(i);
    EXPECT_EQ(sideTabs, (QStringList{"Content", "Index", "Search", "Bookmark", "History"}));

    // Each component is found by object name. Renaming a widget or menu in the window breaks this
    // lookup, and the test reports which name is missing.
    for (const char* name :
         {"Panel1", "Panel2", "Arrow2", "TreeView1", "LabeledEdit1", "ListBox1", "SpeedButton5", "LabeledEdit2",
          "SpeedButton7", "Label1", "ListBox2", "SpeedButton6", "ProgressBar1", "SpeedButton10", "SpeedButton9",
          "ListBox3", "SpeedButton11", "ListBox4", "Splitter1", "PageControlHtml", "TabSheet5", "HtmlPanel1",
          "PanelFind", "Arrow1", "Label2", "Label3", "LabeledEditFind", "SpeedButton14", "CheckBox1",
          "StatusBar1", "PopupMenu1", "PopupMenu2", "PopupNewTab"})
        EXPECT_NE(form->findChild<QObject*>(name), nullptr) << name;

    struct Button {
        const char* name;
        const char* caption;
        const char* hint;
    };
    // An empty hint means the button has no tooltip at all.
    for (const Button& b : {Button{"SpeedButton1", "Hide", "Hide Content Panel."},
                            Button{"SpeedButton3", "Find", "Find in page."}, Button{"SpeedButton4", "Home", ""},
                            Button{"SpeedBack", "Back", ""}, Button{"SpeedForward", "Forward", ""},
                            Button{"SpeedButton12", "Previous", "Previous page in the bundle."},
                            Button{"SpeedButton13", "Next", "Next page in the bundle."},
                            Button{"SpeedButton8", "Bookmark", ""}, Button{"SpeedButton2", "About", ""}}) {
        auto* w = form->findChild<QToolButton*>(b.name);
        ASSERT_NE(w, nullptr) << b.name;
        EXPECT_EQ(w->text(), b.caption);
        EXPECT_EQ(w->toolTip(), b.hint);
    }
    EXPECT_EQ(form->Arrow2()->toolTip(), "Hide Buttonbar.\nPress F4.");
    EXPECT_EQ(form->CheckBox1()->text(), "Backward");
}

// Checks each QAction's text and shortcut, looked up by object name. QKeySequence::toString gives
// portable text such as "Ctrl+O", and it is empty when no shortcut is set.
TEST_F(Window, MenuCommandsHaveTheirCaptionsAndShortcuts) {
    Start();
    struct Item {
        const char* name;
        const char* caption;
        const char* shortcut;
    };
    const Item items[] = {
        {"MenuItem3", "Open File", "Ctrl+O"},
        {"MenuItem5", "Close File", ""},
        {"MenuItem43", "Save Page [with image]", "Ctrl+S"},
        {"MenuItem21", "Print Preview", ""},
        {"MenuItem14", "Print", "Ctrl+P"},
        {"MenuItem34", "Extract Complete File", ""},
        {"MenuItem4", "E&xit", ""},
        {"MenuItem33", "Select All", "Ctrl+A"},
        {"MenuItem9", "Copy", "Ctrl+C"},
        {"MenuItem6", "Find", "Ctrl+F"},
        {"MenuItem8", "Clear Find", "Ctrl+L"},
        {"MenuItem23", "Hide Content Panel", "F3"},
        {"MenuItem15", "Hide Buttonbar", "F4"},
        {"MenuItem39", "Hide Viewer", ""},
        {"MenuItem49", "Viewer Background Colour", ""},
        {"MenuItem11", "Home", "Alt+Home"},
        {"MenuItem12", "Back", "Alt+Left"},
        {"MenuItem13", "Forward", "Alt+Right"},
        {"MenuItem27", "Bookmark", "Ctrl+D"},
        {"MenuItem29", "Previous", "Alt+Down"},
        {"MenuItem30", "Next", "Alt+Up"},
        {"MenuItem22", "About Lorvane Viewer", ""},
        {"MenuItem16", "Case Sensitive", ""},
        {"MenuItem17", "Search In Result", ""},
        {"MenuItem40", "Close Tab", ""},
        {"MenuItem41", "Open Link In New Tab", ""},
        {"MenuItem45", "Save Link As", ""},
        {"MenuItem46", "Save Image As", ""},
        {"MenuItem20", "Select All", ""},
        {"MenuItem18", "Copy", ""},
        {"MenuItem31", "Back", ""},
        {"MenuItem32", "Forward", ""},
        {"MenuItem19", "Bookmark", ""},
        {"MenuItem24", "Previous", ""},
        {"MenuItem25", "Next", ""},
        {"MenuItem55", "Background Color", ""},
        {"MenuItem42", "Open in new tab", ""},
        {"MenuItem44", "Save File", ""},
        {"MenuItem58", "Search In Items", "Ctrl+Y"},
        {"MenuItem59", "Clear Search", "Ctrl+Z"},
        {"MenuItem52", "No Treeview Image", ""},
        {"MenuItem51", "Background Colour", ""},
        {"MenuItem53", "Font", ""},
        {"MenuItem57", "Hide Panel", ""},
    };
    for (const Item& i : items) {
        auto* a = form->findChild<QAction*>(i.name);
        ASSERT_NE(a, nullptr) << i.name;
        EXPECT_EQ(a->text(), i.caption) << i.name;
        EXPECT_EQ(a->shortcut().toString(), i.shortcut) << i.name;
    }
    // MenuItem35 is created but not visible.
    auto* hidden = form->findChild<QAction*>("MenuItem35");
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->isVisible());
}

// ctest runs this on the default screen, on a narrow one and in a real X window.
TEST_F(Window, OpensWideEnoughForThePageBesideTheSidePanel) {
    // The window must open inside the available screen area. The side panel must be at least 208
    // px wide and no narrower than its own minimum size hint.
    Start();
    form->SpeedButton3Click();  // the find bar takes no width from the page
    QCoreApplication::processEvents();
    const QRect screen = form->screen()->availableGeometry();
    const int side = form->PageControl1()->width();
    EXPECT_GE(side, form->PageControl1()->minimumSizeHint().width());
    EXPECT_GE(side, 208);
    EXPECT_TRUE(screen.contains(form->frameGeometry())) << screen.width() << " x " << screen.height();
    // frame is the width the window frame adds around the client area.
    const int frame = form->frameGeometry().width() - form->width();
    // The screen is roomy enough when the frame, the side panel, 3 px, and a 380 px page all fit.
    // For example, with a 10 px frame and a 208 px side panel, that needs at least 601 px of
    // available width.
    if (screen.width() - frame >= side + 3 + 380) {
        EXPECT_GE(form->PageControlHtml()->width(), 380);
        EXPECT_GE(form->centralWidget()->width(), 591);
    } else {
        // As wide as the screen, and the page takes all the side panel leaves.
        EXPECT_EQ(form->frameGeometry().width(), screen.width());
        // On a narrow screen the page gets everything except the side panel and the same 3 px.
        EXPECT_EQ(form->PageControlHtml()->width(), form->width() - side - 3);
    }
}

// Each window gets its own folder under TEMP, numbered in creation order (internal0, internal1)
// and readable only by its owner. Destroying one window removes its folder and leaves the other
// window's folder in place.
TEST_F(Window, EachWindowHasItsOwnTemporaryFolder) {
    auto first = std::make_unique<TForm1>(access, prompts);
    auto second = std::make_unique<TForm1>(access, prompts);
    EXPECT_EQ(first->TempDir(), tempRoot + "/internal0/");
    EXPECT_EQ(second->TempDir(), tempRoot + "/internal1/");
    // Masking with perms::all drops the set-id and sticky bits, so only the nine rwx bits are
    // compared with 0700.
    EXPECT_EQ(std::filesystem::status(first->TempDir()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    std::string firstDir = first->TempDir();
    first.reset();
    EXPECT_FALSE(std::filesystem::exists(firstDir));
    EXPECT_TRUE(std::filesystem::exists(second->TempDir()));
}

// A tab added from outside, holding an HtmlPanel, must be freed by Exit followed by destroying the
// form. The QPointer turns null once the panel is deleted.
TEST_F(Window, ExitWithSeveralTabsFreesThemAndTheFolder) {
    Start();
    auto* sheet = new QWidget;
    auto* extra = new HtmlPanel(sheet);
    form->PageControlHtml()->addTab(sheet, "Tabsheet0");
    QPointer<HtmlPanel> watch(extra);
    std::string dir = form->TempDir();
    form->MenuItem4()->trigger();
    form.reset();
    EXPECT_TRUE(watch.isNull());
    EXPECT_FALSE(std::filesystem::exists(dir));
}

// A long page in the main panel, focus in it.
class Keys : public WindowTest {
protected:
    // Builds a 300-paragraph page so the vertical scroll bar has range. The home-page entry is
    // removed from the book before start-up. A click at (5, 5) in the viewport gives the panel
    // focus for the key tests.
    void SetUp() override {
        WindowTest::SetUp();
        FakeFile book = SampleBook();
        std::string body;
        for (int i = 0; i < 300; ++i) body += "<p>line " + std::to_string(i) + "</p>";
        book.Add("user-data\\long.htm", "<html><head><title>Long</title></head><body>" + body + "</body></html>");
        book.Remove("###INTERNAL\\homepage");
        AddBook("book.hhf", book);
        Start(QString::fromStdString(BookPath("book.hhf")));
        form->OpenHTMLFile("long.htm", true);
        panel = form->HtmlPanel1();
        QTest::mouseClick(panel->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        ASSERT_TRUE(panel->hasFocus());
    }
    HtmlPanel* panel = nullptr;
};

// Counts the key presses that reach it. It returns false for every event, so it never blocks any.
class KeySpy : public QObject {
public:
    int seen = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        int key = static_cast<QKeyEvent*>(e)->key();
        // The modifier keys themselves arrive as key presses too.
        if (key != Qt::Key_Control && key != Qt::Key_Shift) ++seen;
        return false;
    }
};

// Home, End, Down and the page keys must scroll the panel's viewport without taking focus away.
// PageDown followed by PageUp returns exactly to the one-line offset.
TEST_F(Keys, NavigationKeysScrollThePageWithoutModifiers) {
    QScrollBar* v = panel->verticalScrollBar();
    ASSERT_GT(v->maximum(), 0);
    QTest::keyClick(panel, Qt::Key_End);
    EXPECT_EQ(v->value(), v->maximum());
    QTest::keyClick(panel, Qt::Key_Home);
    EXPECT_EQ(v->value(), 0);
    QTest::keyClick(panel, Qt::Key_Down);
    int step = v->value();
    EXPECT_GT(step, 0);
    QTest::keyClick(panel, Qt::Key_PageDown);
    EXPECT_GT(v->value(), step);
    QTest::keyClick(panel, Qt::Key_PageUp);
    EXPECT_EQ(v->value(), step);
    EXPECT_TRUE(panel->hasFocus());
}

// Qt runs the most recently installed event filter first. Installing the form's filter again after
// the spy's makes the form filter before the spy. A plain Down is consumed by the form, while
// Ctrl+Down and Shift+End pass on, so the spy counts 2.
TEST_F(Keys, KeysWithCtrlReachTheControl) {
    // A spy that runs after the window's filter sees only what it passes on.
    KeySpy spy;
    panel->removeEventFilter(form.get());
    panel->installEventFilter(&spy);
    panel->installEventFilter(form.get());
    QTest::keyClick(panel, Qt::Key_Down);
    EXPECT_EQ(spy.seen, 0);
    QTest::keyClick(panel, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(panel, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(spy.seen, 2);
    panel->removeEventFilter(&spy);
}

// With focus in the tree, End and Down move in the tree only. The page's scroll bar stays at 0.
TEST_F(Keys, ArrowsOutsideThePageAreaLeaveItAlone) {
    form->TreeView1()->setFocus();
    form->TreeView1()->setCurrentItem(form->TreeView1()->topLevelItem(0));
    QScrollBar* v = panel->verticalScrollBar();
    QTest::keyClick(form->TreeView1(), Qt::Key_End);
    QTest::keyClick(form->TreeView1(), Qt::Key_Down);
    EXPECT_EQ(v->value(), 0);
}

}  // namespace
}  // namespace viewer::testing
