/*
 * Builds and runs the viewer's main window TForm1: a menu bar and two pop-ups, a button bar, a
 * side panel of five tabs beside the page tabs, a find bar and a status text. WireCommands
 * connects every command in one table, and Guard shows in a box whatever a handler throws. A book
 * opens through OpenFN, LoadBook and ApplyBook, then its home page. A page goes through
 * OpenHTMLFile, OpenCandidates and LoadPage into a fresh TSimpleHtml handed to a panel. While that
 * page lays out, its images and style sheets come back through HTMLGetImageX and
 * HTMLGetStyleSheet, sharing the one reader ImageReader keeps for an event-loop pass.
 */
#include "mainwindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWindow>

#include "book/link.h"
#include "platform/files.h"
#include "platform/text.h"
#include "qtui/guard.h"
#include "qtui/settingsfolder.h"
#include "qtui/stdtext.h"
#include "viewer/core/caption.h"
#include "viewer/core/charset.h"
#include "viewer/core/messages.h"
#include "viewer/core/pageload_image.h"
#include "viewer/core/pageload_markup.h"
#include "viewer/core/textpage.h"
#include "viewer/ui/pagetabs.h"
#include "viewer/ui/panels.h"

namespace viewer {

using qtui::Q;
using qtui::S;

namespace {

// Name prefix of this instance's temporary folder. The same prefix is used to clear stale folders
// and to create the new one.
constexpr const char* kTempFolderPrefix = "internal";

// Creates an action owned by owner, with its object name set; an empty shortcut leaves it without
// one.
QAction* Action(QObject* owner, const char* name, const QString& caption,
                const QKeySequence& shortcut = QKeySequence()) {
    auto* a = new QAction(caption, owner);
    a->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty()) a->setShortcut(shortcut);
    return a;
}

// Builds a flat toolbar button with the style's standard glyph and its caption under it.
QToolButton* SpeedButton(QWidget* parent, const char* name, const QString& caption, QStyle::StandardPixmap glyph,
                         const QString& hint = QString()) {
    auto* b = Named(new QToolButton(parent), name);
    b->setText(caption);
    b->setIcon(parent->style()->standardIcon(glyph));
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // 58 wide, or as wide as its caption needs in this desktop's font.
    b->setMinimumSize(58, 54);
    // The button bar is 56 pixels high with a 1-pixel margin at top and bottom, so 54 is the most
    // a button can take.
    b->setMaximumHeight(54);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (!hint.isEmpty()) b->setToolTip(hint);
    return b;
}

// An empty 2-pixel-wide widget used as a gap between button groups.
QWidget* Separator(QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setFixedWidth(2);
    return w;
}

}  // namespace

// Gives the title alone, "Title - note" for a simplified page, or the note alone when a simplified
// page has no title.
QString PageStatus(const TSimpleHtml& document) {
    if (!document.Simplified()) return document.Title();
    const QString note = QString::fromLatin1(SPageSimplified);
    return document.Title().isEmpty() ? note : document.Title() + QStringLiteral(" - ") + note;
}

// ------------------------------------------------------------ construction

TForm1::TForm1(BookAccess& access, Prompts& prompts, QWidget* parent)
    : QMainWindow(parent), access_(access), prompts_(prompts) {
    setObjectName(QStringLiteral("Form1"));
    SetCaption(QString::fromLatin1(ApplicationTitle));
    // Prompts get this window as parent before anything can show a dialog.
    prompts_.SetParent(this);
    // Menus come first because BuildLayout adds MenuItem58_ and MenuItem59_ to the side lists and
    // connects PopupNewTab_.
    BuildMenus();
    BuildLayout();

    // The placeholder is the find button's glyph.
    placeholder_ = SpeedButton14()->icon().pixmap(16, 16).toImage();
    if (placeholder_.isNull()) {
        placeholder_ = QImage(16, 16, QImage::Format_ARGB32);
        placeholder_.fill(Qt::gray);
    }

    // Placed once the layout exists, since the size depends on the side panel's minimum width and
    // the splitter handle.
    PlaceOnScreen();
    // What killed viewers left goes before a number is taken.
    plat::RemoveStaleInstanceFolders(plat::SystemTempFolder(), kTempFolderPrefix);
    // The new folder's path is kept in TempDir_, and Qt's settings are redirected there.
    TempFolder_ = plat::TInstanceFolder(plat::SystemTempFolder(), kTempFolderPrefix);
    TempDir_ = TempFolder_.Path();
    qtui::KeepQtSettingsIn(QString::fromStdString(TempDir_));
    SetupSearch();
    SetupNav();
    SetupView();
    // Wiring comes last: the table reads every sender, including SpeedButton10() from the
    // bookmarks tab built in BuildLayout.
    WireCommands();
}

// Each entry pairs one sender with one handler. One handler can serve several senders: the Find
// menu item and the Find button both run SpeedButton3Click.
void TForm1::WireCommands() {
    // Every command, from a menu, a pop-up or a button, runs its handler
    // inside the one guard.
    const struct {
        QObject* sender;
        void (TForm1::*handler)();
    } commands[] = {
        // File
        {MenuItem3_, &TForm1::MenuItem3Click},
        {MenuItem5_, &TForm1::MenuItem5Click},
        {MenuItem43_, &TForm1::MenuItem43Click},
        {MenuItem21_, &TForm1::MenuItem21Click},
        {MenuItem14_, &TForm1::MenuItem14Click},
        {MenuItem34_, &TForm1::MenuItem34Click},
        {MenuItem4_, &TForm1::MenuItem4Click},
        // Edit
        {MenuItem33_, &TForm1::MenuItem33Click},
        {MenuItem9_, &TForm1::MenuItem9Click},
        {MenuItem6_, &TForm1::SpeedButton3Click},
        {MenuItem8_, &TForm1::MenuItem8Click},
        {MenuItem23_, &TForm1::MenuItem23Click},
        {MenuItem15_, &TForm1::MenuItem15Click},
        {MenuItem39_, &TForm1::MenuItem39Click},
        {MenuItem49_, &TForm1::MenuItem49Click},
        // Navigate (the toolbar's Home, Back, Forward, Previous, Next and
        // Bookmark buttons run these actions), Help
        {MenuItem11_, &TForm1::SpeedButton4Click},
        {MenuItem12_, &TForm1::SpeedBackClick},
        {MenuItem13_, &TForm1::SpeedForwardClick},
        {MenuItem27_, &TForm1::SpeedButton10Click},
        {MenuItem29_, &TForm1::SpeedButton12Click},
        {MenuItem30_, &TForm1::SpeedButton13Click},
        {MenuItem22_, &TForm1::MenuItem22Click},
        // The page pop-up (its Back, Forward, Previous and Next run the Navigate actions)
        {MenuItem40_, &TForm1::CloseCurrentTab},
        {MenuItem41_, &TForm1::MenuItem41Click},
        {MenuItem45_, &TForm1::MenuItem45Click},
        {MenuItem46_, &TForm1::MenuItem46Click},
        {MenuItem20_, &TForm1::MenuItem20Click},
        {MenuItem18_, &TForm1::MenuItem18Click},
        {MenuItem55_, &TForm1::MenuItem55Click},
        // The list pop-up
        {MenuItem42_, &TForm1::MenuItem42Click},
        {MenuItem44_, &TForm1::MenuItem44Click},
        {MenuItem58_, &TForm1::MenuItem58Click},
        {MenuItem59_, &TForm1::MenuItem59Click},
        {MenuItem52_, &TForm1::MenuItem52Click},
        {MenuItem51_, &TForm1::MenuItem51Click},
        {MenuItem53_, &TForm1::MenuItem53Click},
        {MenuItem57_, &TForm1::MenuItem57Click},
        // Buttons of their own (the find bar's and the side tabs' handle theirs)
        {SpeedButton1_, &TForm1::SpeedButton1Click},
        {SpeedButton3_, &TForm1::SpeedButton3Click},
        {SpeedButton2_, &TForm1::SpeedButton2Click},
        {Arrow2_, &TForm1::Arrow2Click},
        {SpeedButton10(), &TForm1::SpeedButton10Click},
        // Another page tab shown
        {PageControlHtml_, &TForm1::PageControlHtmlChange},
    };
    for (const auto& c : commands) {
        // The handler is captured by value, so each connection runs its own entry after the table
        // is gone.
        auto run = [this, handler = c.handler] { Guard([&] { (this->*handler)(); }); };
        // The sender's type picks the signal: an action's triggered, a tab widget's currentChanged
        // with its index dropped, or otherwise a button's clicked.
        if (auto* action = qobject_cast<QAction*>(c.sender)) connect(action, &QAction::triggered, this, run);
        else if (auto* tabs = qobject_cast<QTabWidget*>(c.sender)) connect(tabs, &QTabWidget::currentChanged, this, run);
        else connect(qobject_cast<QAbstractButton*>(c.sender), &QAbstractButton::clicked, this, run);
    }
}

// Without these disconnects, signals the side tabs emit during teardown would reach a form already
// partly destroyed.
TForm1::~TForm1() {
    // Its controls still get events while the base classes take them down.
    for (TSideTab* tab : SideTabs()) tab->disconnect(this);
    PageControlHtml_->CloseAll();
    // The instance's temporary folder goes last, after every tab that might use it is closed.
    TempFolder_.Remove();
}

// If the side tabs need 250 pixels and the handle is 3, the width is max(591, 250 + 3 + 380) = 633
// and the height 426. Both are cut to the available area less the frame. The splitter then gives
// 250 to the side and 633 - 250 - 3 = 380 to the page.
void TForm1::PlaceOnScreen() {
    // 591 x 426, widened so that the page keeps its 380 pixels beside a side
    // panel as wide as its five tabs need; never larger than the screen.
    const int side = std::max(208, PageControl1_->minimumSizeHint().width());
    QSize size(std::max(591, side + Splitter1_->handleWidth() + 380), 426);
    QScreen* s = screen() ? screen() : QApplication::primaryScreen();
    const QRect available = s ? s->availableGeometry() : QRect();
    // The frame is known once the window exists, on some platforms only once shown.
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QSize framed(frame.left() + frame.right(), frame.top() + frame.bottom());
    if (available.isValid()) size = size.boundedTo(available.size() - framed);
    resize(size);
    Splitter1_->setSizes({side, size.width() - side - Splitter1_->handleWidth()});
    // Centres using the framed size, so the frame, not just the client area, sits in the middle of
    // the available area.
    if (available.isValid()) move(available.center() - QRect(QPoint(), size + framed).center());
}

// Runs only on the first show, when frame margins that were unknown at construction may now be
// known. The window is placed again only if its frame then sticks out of the available area.
void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (placed_) return;
    placed_ = true;
    const QScreen* s = screen();
    if (s && !s->availableGeometry().contains(frameGeometry())) PlaceOnScreen();
}

void TForm1::BuildMenus() {
    MainMenu1_ = Named(new QMenuBar(this), "MainMenu1");
    setMenuBar(MainMenu1_);

    QMenu* file = MainMenu1_->addMenu(QStringLiteral("&File"));
    MenuItem3_ = Action(this, "MenuItem3", "Open File", QKeySequence(Qt::CTRL | Qt::Key_O));
    MenuItem5_ = Action(this, "MenuItem5", "Close File");
    MenuItem43_ = Action(this, "MenuItem43", "Save Page [with image]", QKeySequence(Qt::CTRL | Qt::Key_S));
    MenuItem21_ = Action(this, "MenuItem21", "Print Preview");
    MenuItem14_ = Action(this, "MenuItem14", "Print", QKeySequence(Qt::CTRL | Qt::Key_P));
    MenuItem34_ = Action(this, "MenuItem34", "Extract Complete File");
    MenuItem4_ = Action(this, "MenuItem4", "E&xit");
    file->addActions({MenuItem3_, MenuItem5_, MenuItem43_, MenuItem21_, MenuItem14_, MenuItem34_, MenuItem4_});

    QMenu* edit = MainMenu1_->addMenu(QStringLiteral("&Edit"));
    MenuItem33_ = Action(this, "MenuItem33", "Select All", QKeySequence(Qt::CTRL | Qt::Key_A));
    MenuItem9_ = Action(this, "MenuItem9", "Copy", QKeySequence(Qt::CTRL | Qt::Key_C));
    MenuItem6_ = Action(this, "MenuItem6", "Find", QKeySequence(Qt::CTRL | Qt::Key_F));
    MenuItem8_ = Action(this, "MenuItem8", "Clear Find", QKeySequence(Qt::CTRL | Qt::Key_L));
    MenuItem23_ = Action(this, "MenuItem23", "Hide Content Panel", QKeySequence(Qt::Key_F3));
    MenuItem15_ = Action(this, "MenuItem15", "Hide Buttonbar", QKeySequence(Qt::Key_F4));
    MenuItem39_ = Action(this, "MenuItem39", "Hide Viewer");
    MenuItem49_ = Action(this, "MenuItem49", "Viewer Background Colour");
    edit->addActions({MenuItem33_, MenuItem9_, MenuItem6_, MenuItem8_});
    edit->addSeparator();
    edit->addActions({MenuItem23_, MenuItem15_, MenuItem39_});
    edit->addSeparator();
    edit->addAction(MenuItem49_);

    QMenu* nav = MainMenu1_->addMenu(QStringLiteral("&Navigate"));
    MenuItem11_ = Action(this, "MenuItem11", "Home");
    MenuItem12_ = Action(this, "MenuItem12", "Back");
    MenuItem13_ = Action(this, "MenuItem13", "Forward");
    MenuItem27_ = Action(this, "MenuItem27", "Bookmark", QKeySequence(Qt::CTRL | Qt::Key_D));
    MenuItem29_ = Action(this, "MenuItem29", "Previous");
    MenuItem30_ = Action(this, "MenuItem30", "Next");
    // Kept in the Navigate menu but never visible.
    MenuItem35_ = Action(this, "MenuItem35", "HtmlPanelMove");
    MenuItem35_->setVisible(false);
    nav->addActions({MenuItem11_, MenuItem12_, MenuItem13_});
    nav->addSeparator();
    nav->addAction(MenuItem27_);
    nav->addSeparator();
    nav->addActions({MenuItem29_, MenuItem30_, MenuItem35_});

    QMenu* help = MainMenu1_->addMenu(QStringLiteral("&Help"));
    MenuItem22_ = Action(this, "MenuItem22", "About Lorvane Viewer");
    help->addAction(MenuItem22_);

    // The page pop-up has actions of its own, separate from the main menu's Back, Forward,
    // Bookmark, Previous and Next.
    PopupMenu2_ = Named(new QMenu(this), "PopupMenu2");
    MenuItem40_ = Action(this, "MenuItem40", "Close Tab");
    MenuItem41_ = Action(this, "MenuItem41", "Open Link In New Tab");
    MenuItem45_ = Action(this, "MenuItem45", "Save Link As");
    MenuItem46_ = Action(this, "MenuItem46", "Save Image As");
    MenuItem20_ = Action(this, "MenuItem20", "Select All");
    MenuItem18_ = Action(this, "MenuItem18", "Copy");
    MenuItem31_ = Action(this, "MenuItem31", "Back");
    MenuItem32_ = Action(this, "MenuItem32", "Forward");
    MenuItem19_ = Action(this, "MenuItem19", "Bookmark");
    MenuItem24_ = Action(this, "MenuItem24", "Previous");
    MenuItem25_ = Action(this, "MenuItem25", "Next");
    MenuItem55_ = Action(this, "MenuItem55", "Background Color");
    PopupMenu2_->addActions({MenuItem40_, MenuItem41_, MenuItem45_, MenuItem46_, MenuItem20_, MenuItem18_});
    PopupMenu2_->addSeparator();
    PopupMenu2_->addActions({MenuItem31_, MenuItem32_});
    PopupMenu2_->addSeparator();
    PopupMenu2_->addAction(MenuItem19_);
    PopupMenu2_->addSeparator();
    PopupMenu2_->addActions({MenuItem24_, MenuItem25_});
    PopupMenu2_->addSeparator();
    PopupMenu2_->addAction(MenuItem55_);

    PopupNewTab_ = Named(new QMenu(this), "PopupNewTab");
    MenuItem42_ = Action(this, "MenuItem42", "Open in new tab");
    MenuItem44_ = Action(this, "MenuItem44", "Save File");
    // Ctrl+Y and Ctrl+Z are later restricted to the side lists by BuildLayout.
    MenuItem58_ = Action(this, "MenuItem58", "Search In Items", QKeySequence(Qt::CTRL | Qt::Key_Y));
    MenuItem59_ = Action(this, "MenuItem59", "Clear Search", QKeySequence(Qt::CTRL | Qt::Key_Z));
    MenuItem52_ = Action(this, "MenuItem52", "No Treeview Image");
    MenuItem51_ = Action(this, "MenuItem51", "Background Colour");
    MenuItem53_ = Action(this, "MenuItem53", "Font");
    MenuItem57_ = Action(this, "MenuItem57", "Hide Panel");
    PopupNewTab_->addActions({MenuItem42_, MenuItem44_, MenuItem58_, MenuItem59_});
    PopupNewTab_->addSeparator();
    PopupNewTab_->addActions({MenuItem52_, MenuItem51_, MenuItem53_});
    PopupNewTab_->addSeparator();
    PopupNewTab_->addAction(MenuItem57_);

    // Shortcuts given at start, from their texts.
    MenuItem11_->setShortcut(QKeySequence::fromString(QStringLiteral("Alt+Home")));
    MenuItem12_->setShortcut(QKeySequence::fromString(QStringLiteral("Alt+Left")));
    MenuItem13_->setShortcut(QKeySequence::fromString(QStringLiteral("Alt+Right")));
    MenuItem29_->setShortcut(QKeySequence::fromString(QStringLiteral("Alt+DOWN")));
    MenuItem30_->setShortcut(QKeySequence::fromString(QStringLiteral("Alt+UP")));
}

// Stacks the button bar, the splitter with the side panel and page tabs, the find bar and the
// status bar top to bottom. Only the splitter stretches.
void TForm1::BuildLayout() {
    auto* central = new QWidget(this);
    auto* main = new QVBoxLayout(central);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    setCentralWidget(central);

    // Button bar.
    Panel1_ = Named(new QWidget(central), "Panel1");
    Panel1_->setFixedHeight(56);
    auto* bar = new QHBoxLayout(Panel1_);
    bar->setContentsMargins(1, 1, 1, 1);
    bar->setSpacing(0);
    SpeedButton1_ = SpeedButton(Panel1_, "SpeedButton1", "Hide", QStyle::SP_ArrowLeft, "Hide Content Panel.");
    SpeedButton3_ = SpeedButton(Panel1_, "SpeedButton3", "Find", QStyle::SP_FileDialogContentsView, "Find in page.");
    SpeedButton4_ = SpeedButton(Panel1_, "SpeedButton4", "Home", QStyle::SP_DirHomeIcon);
    SpeedBack_ = SpeedButton(Panel1_, "SpeedBack", "Back", QStyle::SP_ArrowBack);
    SpeedForward_ = SpeedButton(Panel1_, "SpeedForward", "Forward", QStyle::SP_ArrowForward);
    SpeedButton12_ = SpeedButton(Panel1_, "SpeedButton12", "Previous", QStyle::SP_ArrowUp, "Previous page in the bundle.");
    SpeedButton13_ = SpeedButton(Panel1_, "SpeedButton13", "Next", QStyle::SP_ArrowDown, "Next page in the bundle.");
    SpeedButton8_ = SpeedButton(Panel1_, "SpeedButton8", "Bookmark", QStyle::SP_DialogSaveButton);
    SpeedButton2_ = SpeedButton(Panel1_, "SpeedButton2", "About", QStyle::SP_MessageBoxInformation);
    // An 18-pixel column at the bar's right end holds the arrow that hides the button bar.
    Panel2_ = Named(new QWidget(Panel1_), "Panel2");
    Panel2_->setFixedWidth(18);
    auto* p2 = new QVBoxLayout(Panel2_);
    p2->setContentsMargins(0, 0, 0, 0);
    Arrow2_ = Named(new QToolButton(Panel2_), "Arrow2");
    Arrow2_->setArrowType(Qt::RightArrow);
    Arrow2_->setAutoRaise(true);
    Arrow2_->setToolTip(QStringLiteral("Hide Buttonbar.\nPress F4."));
    p2->addWidget(Arrow2_);
    bar->addWidget(SpeedButton1_);
    bar->addWidget(SpeedButton3_);
    bar->addWidget(Separator(Panel1_));
    bar->addWidget(SpeedButton4_);
    bar->addWidget(SpeedBack_);
    bar->addWidget(SpeedForward_);
    bar->addWidget(Separator(Panel1_));
    bar->addWidget(SpeedButton12_);
    bar->addWidget(SpeedButton13_);
    bar->addWidget(Separator(Panel1_));
    bar->addWidget(SpeedButton8_);
    // The stretch pushes the About button and the arrow to the right edge.
    bar->addStretch(1);
    bar->addWidget(SpeedButton2_);
    bar->addWidget(Panel2_);
    main->addWidget(Panel1_);

    // Side panel and page area.
    Splitter1_ = Named(new QSplitter(Qt::Horizontal, central), "Splitter1");
    Splitter1_->setHandleWidth(3);
    // Neither side can be dragged to nothing, which keeps the side panel and the page area both
    // visible.
    Splitter1_->setChildrenCollapsible(false);
    PageControl1_ = Named(new QTabWidget(Splitter1_), "PageControl1");
    PageControl1_->setFont(PixelFont(11));
    // All five tabs in sight: the panel is as wide as their captions need.
    PageControl1_->tabBar()->setUsesScrollButtons(false);
    PageControl1_->tabBar()->setElideMode(Qt::ElideNone);

    contents_ = new TContentsTab;
    PageControl1_->addTab(contents_, QStringLiteral("Content"));
    index_ = new TIndexTab;
    PageControl1_->addTab(index_, QStringLiteral("Index"));
    // The search tab is given the book access, BookFileName_ and the contents tab.
    search_ = new TSearchTab(access_, BookFileName_, *contents_);
    PageControl1_->addTab(search_, QStringLiteral("Search"));
    bookmarks_ = new TBookmarksTab;
    PageControl1_->addTab(bookmarks_, QStringLiteral("Bookmark"));
    history_ = new THistoryTab(PageHistory_);
    PageControl1_->addTab(history_, QStringLiteral("History"));

    // The contents tree and the four lists share the PopupNewTab_ context menu, and each also gets
    // its search shortcuts.
    for (QWidget* w : std::initializer_list<QWidget*>{TreeView1(), ListBox1(), ListBox2(), ListBox3(), ListBox4()}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint& pos) { PopupNewTab_->popup(w->mapToGlobal(pos)); });
        // The list pop-up's shortcuts work where the pop-up belongs.
        for (QAction* a : {MenuItem58_, MenuItem59_}) w->addAction(a);
    }
    // Widget shortcuts fire only while that list has focus, so Ctrl+Y and Ctrl+Z do nothing in the
    // page area.
    MenuItem58_->setShortcutContext(Qt::WidgetShortcut);
    MenuItem59_->setShortcutContext(Qt::WidgetShortcut);

    // The page tabs call WirePanel for each panel they create. The filter sends the tabs' keys
    // through eventFilter.
    PageControlHtml_ = new TPageTabs(Splitter1_, [this](HtmlPanel* panel) { WirePanel(panel); });
    PageControlHtml_->installEventFilter(this);

    Splitter1_->addWidget(PageControl1_);
    Splitter1_->addWidget(PageControlHtml_);
    // On resize the side panel keeps its width and the page area takes the change.
    Splitter1_->setStretchFactor(0, 0);
    Splitter1_->setStretchFactor(1, 1);
    main->addWidget(Splitter1_, 1);

    findBar_ = new TFindBar(central);
    main->addWidget(findBar_);

    StatusBar1_ = Named(new QStatusBar(this), "StatusBar1");
    setStatusBar(StatusBar1_);
    StatusBar1_->setSizeGripEnabled(true);
    // One simple text; menu hints passing over the bar do not wipe it.
    statusText_ = Named(new QLabel(StatusBar1_), "StatusText");
    statusText_->setTextFormat(Qt::PlainText);
    StatusBar1_->addWidget(statusText_, 1);

    TreeView1()->setFocus();
}

void TForm1::ShowPageError(const QString& file, const QString& error) {
    // "\r" separates the file line from the error line in the box.
    prompts_.Error(QStringLiteral("Unable to open HTML file"),
                   QStringLiteral("HTML File: ") + file + QStringLiteral("\rTError: ") + error);
}

void TForm1::WirePanel(HtmlPanel* panel) {
    // Panels start in the application font. Each page's own font is set separately in NewDocument.
    panel->setFont(QApplication::font());
    panel->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(panel, &HtmlPanel::HotClick, this, &TForm1::HtmlPanel1HotClick);
    connect(panel, &HtmlPanel::Clicked, this, &TForm1::HtmlPanel1Click);
    connect(panel, &QWidget::customContextMenuRequested, this, [this, panel](const QPoint& pos) {
        // The point is converted to viewport coordinates, where anchorAt works, so HotHref names
        // the link under the right-click. The panel and point are remembered for the pop-up's
        // handlers.
        const QPoint at = panel->viewport()->mapFrom(panel, pos);
        panel->SetHotPosition(at);
        PopupMenu2Panel_ = panel;
        PopupMenu2Pos_ = at;
        PopupMenu2_->popup(panel->mapToGlobal(pos));
    });
    // Scroll keys in the panel go through eventFilter too.
    panel->installEventFilter(this);
}

// ------------------------------------------------------------ start-up

void TForm1::FormCreate(const QString& argument) {
    Guard([&] {
        // A blank page is shown and painted before an argument is opened, so a slow or failing
        // open leaves a drawn window behind.
        AboutBlankOrStream();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // A missing file, a folder or a mistyped path gets the warning Open File gives.
        if (!argument.isEmpty()) OpenFN(S(argument));
    });
}

void TForm1::Guard(const std::function<void()>& fn) {
    // A handler's exception message is shown in an exception box; SUnknownException is the text
    // when no message is available.
    qtui::Guard(
        fn, [this](const QString& text) { prompts_.ExceptionBox(text); }, QString::fromLatin1(SUnknownException));
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses and releases are filtered; everything else goes on to the base class.
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return QMainWindow::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    // Any modifier other than the keypad flag lets the key through, so Alt+Left and the other
    // shortcuts still work.
    if (mods != Qt::NoModifier) return false;
    std::optional<HtmlPanel::Scroll> action;
    switch (key->key()) {
    case Qt::Key_PageUp: action = HtmlPanel::Scroll::PageUp; break;
    case Qt::Key_PageDown: action = HtmlPanel::Scroll::PageDown; break;
    case Qt::Key_End: action = HtmlPanel::Scroll::End; break;
    case Qt::Key_Home: action = HtmlPanel::Scroll::Home; break;
    case Qt::Key_Left: action = HtmlPanel::Scroll::Left; break;
    case Qt::Key_Right: action = HtmlPanel::Scroll::Right; break;
    case Qt::Key_Up: action = HtmlPanel::Scroll::Up; break;
    case Qt::Key_Down: action = HtmlPanel::Scroll::Down; break;
    default: return false;
    }
    // The press scrolls the active panel, including repeated presses while a key is held. Both
    // press and release are consumed, so the panel never moves its own text cursor on these keys.
    if (event->type() == QEvent::KeyPress)
        if (HtmlPanel* p = ActivePanel()) p->ScrollBy(*action);
    return true;
}

// ------------------------------------------------------------ helpers

HtmlPanel* TForm1::ActivePanel() const { return PageControlHtml_->ActivePanel(); }

QString TForm1::StatusText() const { return statusText_->text(); }

void TForm1::SetStatus(const QString& text) { statusText_->setText(text); }

void TForm1::SetCaption(const QString& caption) {
    // caption_ keeps the caption as given; the title bar shows it as ShownCaption formats it.
    caption_ = caption;
    setWindowTitle(ShownCaption(caption));
}

QImage TForm1::PlaceholderImage() const { return placeholder_; }

QTreeWidgetItem* TForm1::TreeItemAt(int index) const { return contents_->TreeItemAt(index); }

// The caller owns the returned document. Its callbacks call back into this form.
TSimpleHtml* TForm1::NewDocument(const std::string& pageLink) {
    auto* doc = new TSimpleHtml;
    doc->PageLink = pageLink;
    // The panel's family at the size a page starts from.
    QFont font = HtmlPanel1()->font();
    // The first panel's family at the point size the TSimpleHtml constructor derived.
    font.setPointSizeF(doc->defaultFont().pointSizeF());
    doc->setDefaultFont(font);
    doc->OnGetImage = [this](TSimpleHtml& d, const QString& src) { return HTMLGetImageX(d, src); };
    doc->OnGetStyleSheet = [this](TSimpleHtml& d, const QString& href) { return HTMLGetStyleSheet(d, href); };
    return doc;
}

// ------------------------------------------------------------ opening a book

void TForm1::MenuItem3Click() {
    auto file = prompts_.OpenFile(QStringLiteral("Open existing file"), QStringLiteral("html help file (*.hhf)"));
    // A cancelled dialog returns with the current book still open.
    if (!file) return;
    // What closing the last book raises is shown, and the new one opens all the same.
    Guard([&] { CloseBook(); });
    OpenFN(S(*file));
}

void TForm1::MenuItem5Click() {
    CloseBook();
}

// The search is stopped and the image reader dropped before anything they might use is torn down.
void TForm1::CloseBook() {
    StopSearch();
    imageReader_.reset();
    PageControlHtml_->CloseOpenedTabs();
    // Lets pending non-input events run after the extra tabs close, before the first panel is
    // reset.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    HtmlPanel1()->TabHistory().Reset();
    // The blank page is loaded into the active panel, so the first tab is made current first.
    PageControlHtml_->setCurrentIndex(0);
    AboutBlankOrStream();
    InfoList_.clear();
    HomePage_.clear();
    for (TSideTab* tab : SideTabs()) tab->CloseBook();
    LabeledEditFind()->clear();
    findBar_->SetPageLink({});
    BookFileName_.clear();
    SetStatus(QStringLiteral("Open a file."));
    PageHistory_.Clear();
    UpdateCommands();
}

void TForm1::OpenFN(const std::string& fileName) {
    StopSearch();
    imageReader_.reset();
    // Read before BookFileName_ is cleared, so a NotValid file closes the previous book only if
    // one was open.
    bool wasOpen = !BookFileName_.empty();
    BookFileName_.clear();
    TempFolder_.Empty();
    BookModel model;
    OpenStatus status;
    try {
        // LoadBook fills model. An exception leaves no book open and a plain caption, then goes on
        // to the caller's Guard.
        status = LoadBook(access_, fileName, model);
    } catch (...) {
        CloseBook();
        SetCaption(QString::fromLatin1(ApplicationTitle));
        throw;
    }
    // An invalid file gets a warning. Any other failure gets a plain message and closes whatever
    // is open.
    if (status == OpenStatus::NotValid) {
        if (wasOpen) CloseBook();
        // No book is open now: the caption of the one Open File closed goes too.
        SetCaption(QString::fromLatin1(ApplicationTitle));
        prompts_.Warning(Q(OpenStatusText(status, fileName)));
        return;
    }
    if (status != OpenStatus::Ok) {
        prompts_.ShowMessage(Q(OpenStatusText(status, fileName)));
        CloseBook();
        SetCaption(QString::fromLatin1(ApplicationTitle));
        return;
    }
    ApplyBook(model);
}

void TForm1::ApplyBook(BookModel& model) {
    // What the previous book left in the window goes first.
    if (!contents_->MainLinks().empty() || TreeView1()->topLevelItemCount() > 0) CloseBook();
    SetCaption(model.caption ? Q(*model.caption) : QString::fromLatin1(ApplicationTitle));
    index_->OpenBook(model);
    HomePage_ = model.homePage;
    InfoList_ = std::move(model.about);
    contents_->OpenBook(model);
    // Set before OpenBookNav and the home page, because page loading and the image reader open the
    // book by this name.
    BookFileName_ = S(AbsoluteBookFileName(Q(model.fileName)));
    OpenBookNav();
    if (!HomePage_.empty()) OpenHTMLFile(HomePage_, true, nullptr);
    if (!Bookmarks().Notice().isEmpty()) SetStatus(Bookmarks().Notice());
    // Emptied again once the home page is shown.
    TempFolder_.Empty();
}

void TForm1::MenuItem4Click() { close(); }

// ------------------------------------------------------------ page loading

void TForm1::OpenHTMLFile(const std::string& link, bool addToHistory, HtmlPanel* targetPanel) {
    OpenCandidates(PageLinkCandidates(link), link, addToHistory, targetPanel);
}

void TForm1::OpenCandidates(const LinkCandidates& candidates, const std::string& link, bool addToHistory,
                            HtmlPanel* targetPanel) {
    // Runs the Hide Viewer command while the page tabs are hidden.
    if (PageControlHtml_->isHidden()) MenuItem39Click();
    HtmlPanel* p = ActivePanel();
    if (!p) return;
    const QString remembered = PageControlHtml_->TabCaption(p);
    PageControlHtml_->SetTabCaption(p, QStringLiteral("Loading.."));
    bool shown = false;
    // Whenever no page ends up shown, the tab's remembered caption is put back on leaving. This
    // covers every early return and any exception. It holds references, so remembered and shown
    // are declared before it and outlive it.
    struct Restore {
        TForm1* form;
        HtmlPanel* panel;
        const QString& caption;
        bool& shown;
        ~Restore() {
            if (!shown) form->PageControlHtml_->SetTabCaption(panel, caption);
        }
    } restore{this, p, remembered, shown};
    // Paint "Loading.." without letting the user's input run into this call.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    // Relative links resolve against the active panel's current file.
    TPageLoad page = LoadPage(access_, BookFileName_, candidates, p->CurrentFile());
    switch (page.Kind) {
    case TPageLoad::NotValid: prompts_.Warning(Q(page.Message)); return;
    // The page is already shown: only its anchor is scrolled to, and the caption is put back.
    case TPageLoad::Shown: p->ScrollToAnchor(Q(page.Anchor)); return;
    case TPageLoad::Missing: SetStatus(Q(page.Message)); return;
    case TPageLoad::Nothing: return;
    case TPageLoad::SaveOffer: {
        auto dest = prompts_.SaveFile(Q(page.SaveTitle()), Q(page.SaveName()));
        if (dest) page.SaveTo(S(*dest));
        return;
    }
    // A text entry is converted and shown in the active panel, not in targetPanel.
    case TPageLoad::Text:
        findBar_->SetPageLink(link);
        if (!ProcessTxt(page.Entry)) return;
        shown = true;
        p->SetCurrentFile(page.Link);
        if (addToHistory) MakeHistory(page.Link);
        return;
    case TPageLoad::Html: break;
    }

    if (page.Error) {
        ShowPageError(Q(link), Q(*page.Error));
        findBar_->SetPageLink({});
        return;
    }
    // A link clicked in a panel loads into that panel; otherwise the active panel gets the page.
    HtmlPanel* t = targetPanel ? targetPanel : p;
    try {
        findBar_->SetPageLink(link);
        // A throw from LoadFromBytes frees the document here; it is released only into
        // SetDocument.
        std::unique_ptr<TSimpleHtml> doc(NewDocument(page.Link));
        doc->LoadFromBytes(page.Bytes);
        QString title = doc->Title();
        // The title first: images report into the status bar as they load.
        SetStatus(PageStatus(*doc));
        t->SetDocument(doc.release());
        t->SetCurrentFile(page.Link);
        shown = true;
        // The tab caption shows at most the first 10 characters of the title.
        PageControlHtml_->SetTabCaption(t, title.left(10));
        if (addToHistory) MakeHistory(page.Link);
        findBar_->PageShown();
        // The anchor is scrolled to only after the document is in the panel.
        t->ScrollToAnchor(Q(page.Anchor));
    } catch (const std::exception& e) {
        ShowPageError(Q(link), QString::fromUtf8(e.what()));
        findBar_->SetPageLink({});
    }
}

bool TForm1::ProcessTxt(const std::string& entryName) {
    const TTextPage page = LoadTextPage(access_, BookFileName_, entryName);
    // With no HTML the reason goes to the status bar and nothing changes in the panel.
    if (!page.Html) {
        SetStatus(Q(page.Status));
        return false;
    }
    return AboutBlankOrStream(&*page.Html);
}

// With html null the blank page is shown and the panel's current file cleared. With html given,
// the caller sets the current file.
bool TForm1::AboutBlankOrStream(const std::string* html) {
    HtmlPanel* p = ActivePanel();
    if (!p) return false;
    try {
        std::unique_ptr<TSimpleHtml> doc(NewDocument(std::string()));
        doc->LoadFromBytes(html ? *html : BlankPageHtml());
        findBar_->PageShown();
        QString title = doc->Title();
        SetStatus(PageStatus(*doc));
        p->SetDocument(doc.release());
        if (!html) p->SetCurrentFile({});
        PageControlHtml_->SetTabCaption(p, title.left(10));
        return true;
    } catch (const std::exception& e) {
        ShowPageError(QStringLiteral("About:Blank"), QString::fromUtf8(e.what()));
        return false;
    }
}

// ------------------------------------------------------------ links and images

void TForm1::HtmlPanel1HotClick(viewer::HtmlPanel* panel, const QString& href) {
    Guard([&] {
        if (!panel || href.isEmpty()) return;
        const std::string raw = S(href);
        // Script links are never run; they only note so in the status bar.
        if (IsScriptReference(raw)) {
            SetStatus(QString::fromLatin1(SScriptsNotRun));
            return;
        }
        const std::string decoded = UrlDecode(raw);
        // The raw and decoded forms are both checked, so a percent-encoded external address is
        // caught too. Its decoded form is copied to the clipboard, not opened.
        if (IsExternalReference(raw) || IsExternalReference(decoded)) {
            QApplication::clipboard()->setText(Q(decoded));
            SetStatus(QStringLiteral("Address copied to clipboard."));
            return;
        }
        // Candidates resolve against the clicked panel's file. An in-page reference only scrolls
        // that panel.
        LinkCandidates c = ReferenceCandidates(raw, panel->CurrentFile());
        if (c.inPage) {
            panel->ScrollToAnchor(Q(c.anchor));
            return;
        }
        if (c.tries.empty()) return;
        // The clicked panel's tab is made current first, because OpenCandidates sets its caption
        // and loads through the active panel.
        if (PageControlHtml_->currentWidget() != panel->parentWidget())
            PageControlHtml_->setCurrentWidget(panel->parentWidget());
        OpenCandidates(c, raw, true, panel);
    });
}

void TForm1::HtmlPanel1Click(viewer::HtmlPanel* panel) {
    // Gives the page keyboard focus on any click, so the scroll keys apply to it.
    if (panel) panel->setFocus(Qt::MouseFocusReason);
}

QVariant TForm1::HTMLGetImageX(TSimpleHtml& document, const QString& src) {
    // Called while the page is laid out or painted: nothing may escape, and
    // nothing modal is shown from here.
    try {
        BookReader* reader = ImageReader();
        if (!reader) return {};
        FoundLink found = FindImageEntry(*reader, ReferenceCandidates(S(src), document.PageLink));
        // The status bar keeps the page's title: a missing image is shown,
        // not reported.
        if (!found.exists) return placeholder_;
        std::string bytes = reader->ReadEntry(found.link);
        QImage image = DecodePageImage(bytes);
        if (image.isNull()) return {};
        return image;
    } catch (...) {
        return {};
    }
}

BookReader* TForm1::ImageReader() {
    // An engaged but empty reader means opening has already failed during this pass; null is
    // returned without trying again.
    if (imageReader_) return imageReader_->get();
    // Freed once the current layout or paint is over: no reader stays open
    // between the user's actions. A book that cannot be read now (another
    // program is replacing it) is asked for once a pass, not once a picture.
    imageReader_.emplace();
    // A 0 ms single shot fires on the next pass of the event loop, after the current layout or
    // paint has finished.
    QTimer::singleShot(0, this, [this] { imageReader_.reset(); });
    try {
        *imageReader_ = OpenBookFor(access_, BookFileName_, TBookUse::PageResource);
        // The failure reason replaces the page's title in the status bar, once for the whole pass.
        if (!*imageReader_) SetStatus(Q(NotValidBookText(TBookUse::PageResource, BookFileName_)));
    } catch (const std::exception& e) {
        SetStatus(QString::fromUtf8(e.what()));
    }
    return imageReader_->get();
}

QString TForm1::HTMLGetStyleSheet(TSimpleHtml& document, const QString& href) {
    try {
        BookReader* reader = ImageReader();
        if (!reader) return {};
        // Resolves the href against the page's own link. A missing sheet or any failure gives an
        // empty sheet rather than an error.
        FoundLink found = FindPageLink(*reader, ReferenceCandidates(S(href), document.PageLink));
        if (!found.exists) return {};
        // The found link goes to PrepareStyleSheet along with the decoded text.
        return PrepareStyleSheet(DecodePageBytes(reader->ReadEntry(bookfile::BookLink(found.link).EntryName()), false), found.link);
    } catch (...) {
        return {};
    }
}


// ------------------------------------------------------------ the panels' controls

QTabWidget* TForm1::PageControlHtml() const { return PageControlHtml_; }
// These accessors hand out controls owned by the page tabs, the side tabs and the find bar.
QWidget* TForm1::TabSheet5() const { return PageControlHtml_->TabSheet5(); }
HtmlPanel* TForm1::HtmlPanel1() const { return PageControlHtml_->HtmlPanel1(); }
QWidget* TForm1::TabSheet1() const { return contents_; }
QTreeWidget* TForm1::TreeView1() const { return contents_->TreeView1(); }
QWidget* TForm1::TabSheet2() const { return index_; }
QLineEdit* TForm1::LabeledEdit1() const { return index_->LabeledEdit1(); }
QListWidget* TForm1::ListBox1() const { return index_->ListBox1(); }
QToolButton* TForm1::SpeedButton5() const { return index_->SpeedButton5(); }
QWidget* TForm1::TabSheet3() const { return search_; }
QLineEdit* TForm1::LabeledEdit2() const { return search_->LabeledEdit2(); }
QToolButton* TForm1::SpeedButton7() const { return search_->SpeedButton7(); }
QLabel* TForm1::Label1() const { return search_->Label1(); }
QListWidget* TForm1::ListBox2() const { return search_->ListBox2(); }
QToolButton* TForm1::SpeedButton6() const { return search_->SpeedButton6(); }
QProgressBar* TForm1::ProgressBar1() const { return search_->ProgressBar1(); }
QWidget* TForm1::TabSheet4() const { return bookmarks_; }
QToolButton* TForm1::SpeedButton10() const { return bookmarks_->SpeedButton10(); }
QToolButton* TForm1::SpeedButton9() const { return bookmarks_->SpeedButton9(); }
QListWidget* TForm1::ListBox3() const { return bookmarks_->ListBox3(); }
QToolButton* TForm1::SpeedButton11() const { return bookmarks_->SpeedButton11(); }
QWidget* TForm1::TabSheet6() const { return history_; }
QListWidget* TForm1::ListBox4() const { return history_->ListBox4(); }
QWidget* TForm1::PanelFind() const { return findBar_; }
QToolButton* TForm1::Arrow1() const { return findBar_->Arrow1(); }
QLabel* TForm1::Label2() const { return findBar_->Label2(); }
QLabel* TForm1::Label3() const { return findBar_->Label3(); }
QLineEdit* TForm1::LabeledEditFind() const { return findBar_->LabeledEditFind(); }
QToolButton* TForm1::SpeedButton14() const { return findBar_->SpeedButton14(); }
QCheckBox* TForm1::CheckBox1() const { return findBar_->CheckBox1(); }
QMenu* TForm1::PopupMenu1() const { return search_->PopupMenu1(); }
QAction* TForm1::MenuItem16() const { return search_->MenuItem16(); }
QAction* TForm1::MenuItem17() const { return search_->MenuItem17(); }

// These views read data held by the side tabs and the find bar; they are valid only while those
// widgets exist.
const std::vector<QImage>& TForm1::TreeImages() const { return contents_->TreeImages(); }
const std::vector<QIcon>& TForm1::TreeIcons() const { return contents_->TreeIcons(); }
const std::string& TForm1::TreeStream() const { return contents_->TreeStream(); }
const std::string& TForm1::CurrentLink() const { return findBar_->PageLink(); }
const TLinkList& TForm1::MainLinks() const { return contents_->MainLinks(); }
const QStringList& TForm1::IndexLinks() const { return index_->IndexLinks(); }
const QStringList& TForm1::SearchLinks() const { return search_->SearchLinks(); }
const TBookmarkStore& TForm1::Bookmarks() const { return bookmarks_->Bookmarks(); }
TFullTextSearch* TForm1::Search() const { return search_->Search(); }
const TFindInPage& TForm1::Finder() const { return findBar_->Finder(); }

}  // namespace viewer
