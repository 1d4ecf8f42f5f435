#include "mainwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileInfo>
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
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "book/entries.h"
#include "platform/files.h"
#include "platform/text.h"
#include "qtui/guard.h"
#include "viewer/core/caption.h"
#include "viewer/core/charset.h"
#include "viewer/core/pageload_image.h"
#include "viewer/core/pageload_markup.h"
#include "viewer/core/textpage.h"

namespace viewer {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

QFont PixelFont(int pixels) {
    QFont f = QApplication::font();
    f.setPixelSize(pixels);
    return f;
}

template <typename T>
T* Named(T* object, const char* name) {
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

QAction* Action(QObject* owner, const char* name, const QString& caption,
                const QKeySequence& shortcut = QKeySequence()) {
    auto* a = new QAction(caption, owner);
    a->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty()) a->setShortcut(shortcut);
    return a;
}

QToolButton* SpeedButton(QWidget* parent, const char* name, const QString& caption, QStyle::StandardPixmap glyph,
                         const QString& hint = QString()) {
    auto* b = Named(new QToolButton(parent), name);
    b->setText(caption);
    b->setIcon(parent->style()->standardIcon(glyph));
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // 58 wide, or as wide as its caption needs in this desktop's font.
    b->setMinimumSize(58, 54);
    b->setMaximumHeight(54);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (!hint.isEmpty()) b->setToolTip(hint);
    return b;
}

QWidget* Separator(QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setFixedWidth(2);
    return w;
}

QListWidget* OwnerDrawnList(QWidget* parent, const char* name) {
    auto* l = Named(new QListWidget(parent), name);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setUniformItemSizes(true);
    return l;
}

// A contents-tree item that keeps its two image indexes and its icon in
// fields of its own: a book's tree can have tens of thousands of nodes, and
// the base item's list of role values costs several allocations per node.
// What these roles hold, and the change signals, are as the base gives them.
class TTreeNodeItem final : public QTreeWidgetItem {
public:
    explicit TTreeNodeItem(QTreeWidgetItem* parent) : QTreeWidgetItem(parent, UserType) {}
    explicit TTreeNodeItem(QTreeWidget* tree) : QTreeWidgetItem(tree, UserType) {}

    QVariant data(int column, int role) const override {
        if (const QVariant* v = Field(column, role)) return *v;
        return QTreeWidgetItem::data(column, role);
    }

    void setData(int column, int role, const QVariant& value) override {
        QVariant* v = Field(column, role);
        if (!v) {
            QTreeWidgetItem::setData(column, role, value);
            return;
        }
        if (v->isValid() == value.isValid() && *v == value) return;
        *v = value;
        emitDataChanged();
    }

private:
    QVariant* Field(int column, int role) {
        if (column != 0) return nullptr;
        switch (role) {
        case Qt::UserRole: return &image_;
        case Qt::UserRole + 1: return &selected_;
        case Qt::DecorationRole: return &icon_;
        default: return nullptr;
        }
    }
    const QVariant* Field(int column, int role) const { return const_cast<TTreeNodeItem*>(this)->Field(column, role); }

    QVariant image_, selected_, icon_;
};

}  // namespace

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
    prompts_.SetParent(this);
    BuildMenus();
    BuildLayout();

    // The placeholder is the find button's glyph.
    placeholder_ = SpeedButton14->icon().pixmap(16, 16).toImage();
    if (placeholder_.isNull()) {
        placeholder_ = QImage(16, 16, QImage::Format_ARGB32);
        placeholder_.fill(Qt::gray);
    }

    resize(591, 426);
    if (QScreen* screen = QApplication::primaryScreen()) {
        QRect r = screen->availableGeometry();
        move(r.center() - rect().center());
    }
    TempDir = plat::CreateNumberedFolder(plat::SystemTempFolder(), "internal");
    SetupSearch();
    SetupNav();
    SetupView();
}

TForm1::~TForm1() {
    // Its controls still get events while the base classes take them down.
    delete NavFilter;
    // Tabs from the last to the first: panel, then sheet.
    while (PageControlHtml->count() > 0) {
        int last = PageControlHtml->count() - 1;
        QWidget* sheet = PageControlHtml->widget(last);
        PageControlHtml->removeTab(last);
        delete sheet;
    }
    try {
        plat::RemoveTree(TempDir);
    } catch (...) {
        // Nothing can be reported once the window is going.
    }
}

void TForm1::BuildMenus() {
    MainMenu1 = Named(new QMenuBar(this), "MainMenu1");
    setMenuBar(MainMenu1);

    QMenu* file = MainMenu1->addMenu(QStringLiteral("&File"));
    MenuItem3 = Action(this, "MenuItem3", "Open File", QKeySequence(Qt::CTRL | Qt::Key_O));
    MenuItem5 = Action(this, "MenuItem5", "Close File");
    MenuItem43 = Action(this, "MenuItem43", "Save Page [with image]", QKeySequence(Qt::CTRL | Qt::Key_S));
    MenuItem21 = Action(this, "MenuItem21", "Print Preview");
    MenuItem14 = Action(this, "MenuItem14", "Print", QKeySequence(Qt::CTRL | Qt::Key_P));
    MenuItem34 = Action(this, "MenuItem34", "Extract Complete File");
    MenuItem4 = Action(this, "MenuItem4", "E&xit");
    file->addActions({MenuItem3, MenuItem5, MenuItem43, MenuItem21, MenuItem14, MenuItem34, MenuItem4});

    QMenu* edit = MainMenu1->addMenu(QStringLiteral("&Edit"));
    MenuItem33 = Action(this, "MenuItem33", "Select All", QKeySequence(Qt::CTRL | Qt::Key_A));
    MenuItem9 = Action(this, "MenuItem9", "Copy", QKeySequence(Qt::CTRL | Qt::Key_C));
    MenuItem6 = Action(this, "MenuItem6", "Find", QKeySequence(Qt::CTRL | Qt::Key_F));
    MenuItem8 = Action(this, "MenuItem8", "Clear Find", QKeySequence(Qt::CTRL | Qt::Key_L));
    MenuItem23 = Action(this, "MenuItem23", "Hide Content Panel", QKeySequence(Qt::Key_F3));
    MenuItem15 = Action(this, "MenuItem15", "Hide Buttonbar", QKeySequence(Qt::Key_F4));
    MenuItem39 = Action(this, "MenuItem39", "Hide Viewer");
    MenuItem49 = Action(this, "MenuItem49", "Viewer Background Colour");
    edit->addActions({MenuItem33, MenuItem9, MenuItem6, MenuItem8});
    edit->addSeparator();
    edit->addActions({MenuItem23, MenuItem15, MenuItem39});
    edit->addSeparator();
    edit->addAction(MenuItem49);

    QMenu* nav = MainMenu1->addMenu(QStringLiteral("&Navigate"));
    MenuItem11 = Action(this, "MenuItem11", "Home");
    MenuItem12 = Action(this, "MenuItem12", "Back");
    MenuItem13 = Action(this, "MenuItem13", "Forward");
    MenuItem27 = Action(this, "MenuItem27", "Bookmark", QKeySequence(Qt::CTRL | Qt::Key_D));
    MenuItem29 = Action(this, "MenuItem29", "Previous");
    MenuItem30 = Action(this, "MenuItem30", "Next");
    MenuItem35 = Action(this, "MenuItem35", "HtmlPanelMove");
    MenuItem35->setVisible(false);
    nav->addActions({MenuItem11, MenuItem12, MenuItem13});
    nav->addSeparator();
    nav->addAction(MenuItem27);
    nav->addSeparator();
    nav->addActions({MenuItem29, MenuItem30, MenuItem35});

    QMenu* help = MainMenu1->addMenu(QStringLiteral("&Help"));
    MenuItem22 = Action(this, "MenuItem22", "About Lorvane Viewer");
    help->addAction(MenuItem22);

    PopupMenu1 = Named(new QMenu(this), "PopupMenu1");
    MenuItem16 = Action(this, "MenuItem16", "Case Sensitive");
    MenuItem17 = Action(this, "MenuItem17", "Search In Result");
    MenuItem16->setCheckable(true);
    MenuItem17->setCheckable(true);
    PopupMenu1->addActions({MenuItem16, MenuItem17});

    PopupMenu2 = Named(new QMenu(this), "PopupMenu2");
    MenuItem40 = Action(this, "MenuItem40", "Close Tab");
    MenuItem41 = Action(this, "MenuItem41", "Open Link In New Tab");
    MenuItem45 = Action(this, "MenuItem45", "Save Link As");
    MenuItem46 = Action(this, "MenuItem46", "Save Image As");
    MenuItem20 = Action(this, "MenuItem20", "Select All");
    MenuItem18 = Action(this, "MenuItem18", "Copy");
    MenuItem31 = Action(this, "MenuItem31", "Back");
    MenuItem32 = Action(this, "MenuItem32", "Forward");
    MenuItem19 = Action(this, "MenuItem19", "Bookmark");
    MenuItem24 = Action(this, "MenuItem24", "Previous");
    MenuItem25 = Action(this, "MenuItem25", "Next");
    MenuItem55 = Action(this, "MenuItem55", "Background Color");
    PopupMenu2->addActions({MenuItem40, MenuItem41, MenuItem45, MenuItem46, MenuItem20, MenuItem18});
    PopupMenu2->addSeparator();
    PopupMenu2->addActions({MenuItem31, MenuItem32});
    PopupMenu2->addSeparator();
    PopupMenu2->addAction(MenuItem19);
    PopupMenu2->addSeparator();
    PopupMenu2->addActions({MenuItem24, MenuItem25});
    PopupMenu2->addSeparator();
    PopupMenu2->addAction(MenuItem55);

    PopupNewTab = Named(new QMenu(this), "PopupNewTab");
    MenuItem42 = Action(this, "MenuItem42", "Open in new tab");
    MenuItem44 = Action(this, "MenuItem44", "Save File");
    MenuItem58 = Action(this, "MenuItem58", "Search In Items", QKeySequence(Qt::CTRL | Qt::Key_Y));
    MenuItem59 = Action(this, "MenuItem59", "Clear Search", QKeySequence(Qt::CTRL | Qt::Key_Z));
    MenuItem52 = Action(this, "MenuItem52", "No Treeview Image");
    MenuItem51 = Action(this, "MenuItem51", "Background Colour");
    MenuItem53 = Action(this, "MenuItem53", "Font");
    MenuItem57 = Action(this, "MenuItem57", "Hide Panel");
    PopupNewTab->addActions({MenuItem42, MenuItem44, MenuItem58, MenuItem59});
    PopupNewTab->addSeparator();
    PopupNewTab->addActions({MenuItem52, MenuItem51, MenuItem53});
    PopupNewTab->addSeparator();
    PopupNewTab->addAction(MenuItem57);

    // Shortcuts given at start, from their texts.
    MenuItem11->setShortcut(QKeySequence::fromString(QStringLiteral("Alt+Home")));
    MenuItem12->setShortcut(QKeySequence::fromString(QStringLiteral("Alt+Left")));
    MenuItem13->setShortcut(QKeySequence::fromString(QStringLiteral("Alt+Right")));
    MenuItem29->setShortcut(QKeySequence::fromString(QStringLiteral("Alt+DOWN")));
    MenuItem30->setShortcut(QKeySequence::fromString(QStringLiteral("Alt+UP")));

    connect(MenuItem3, &QAction::triggered, this, &TForm1::MenuItem3Click);
    connect(MenuItem5, &QAction::triggered, this, &TForm1::MenuItem5Click);
    connect(MenuItem4, &QAction::triggered, this, &TForm1::MenuItem4Click);
    connect(MenuItem39, &QAction::triggered, this, &TForm1::MenuItem39Click);
}

void TForm1::BuildLayout() {
    auto* central = new QWidget(this);
    auto* main = new QVBoxLayout(central);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    setCentralWidget(central);

    // Button bar.
    Panel1 = Named(new QWidget(central), "Panel1");
    Panel1->setFixedHeight(56);
    auto* bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(1, 1, 1, 1);
    bar->setSpacing(0);
    SpeedButton1 = SpeedButton(Panel1, "SpeedButton1", "Hide", QStyle::SP_ArrowLeft, "Hide Content Panel.");
    SpeedButton3 = SpeedButton(Panel1, "SpeedButton3", "Find", QStyle::SP_FileDialogContentsView, "Find in page.");
    SpeedButton4 = SpeedButton(Panel1, "SpeedButton4", "Home", QStyle::SP_DirHomeIcon);
    SpeedBack = SpeedButton(Panel1, "SpeedBack", "Back", QStyle::SP_ArrowBack);
    SpeedForward = SpeedButton(Panel1, "SpeedForward", "Forward", QStyle::SP_ArrowForward);
    SpeedButton12 = SpeedButton(Panel1, "SpeedButton12", "Previous", QStyle::SP_ArrowUp, "Previous page in the bundle.");
    SpeedButton13 = SpeedButton(Panel1, "SpeedButton13", "Next", QStyle::SP_ArrowDown, "Next page in the bundle.");
    SpeedButton8 = SpeedButton(Panel1, "SpeedButton8", "Bookmark", QStyle::SP_DialogSaveButton);
    SpeedButton2 = SpeedButton(Panel1, "SpeedButton2", "About", QStyle::SP_MessageBoxInformation);
    SpeedButton4->setEnabled(false);
    SpeedBack->setEnabled(false);
    SpeedForward->setEnabled(false);
    Panel2 = Named(new QWidget(Panel1), "Panel2");
    Panel2->setFixedWidth(18);
    auto* p2 = new QVBoxLayout(Panel2);
    p2->setContentsMargins(0, 0, 0, 0);
    Arrow2 = Named(new QToolButton(Panel2), "Arrow2");
    Arrow2->setArrowType(Qt::RightArrow);
    Arrow2->setAutoRaise(true);
    Arrow2->setToolTip(QStringLiteral("Hide Buttonbar.\nPress F4."));
    p2->addWidget(Arrow2);
    bar->addWidget(SpeedButton1);
    bar->addWidget(SpeedButton3);
    bar->addWidget(Separator(Panel1));
    bar->addWidget(SpeedButton4);
    bar->addWidget(SpeedBack);
    bar->addWidget(SpeedForward);
    bar->addWidget(Separator(Panel1));
    bar->addWidget(SpeedButton12);
    bar->addWidget(SpeedButton13);
    bar->addWidget(Separator(Panel1));
    bar->addWidget(SpeedButton8);
    bar->addStretch(1);
    bar->addWidget(SpeedButton2);
    bar->addWidget(Panel2);
    main->addWidget(Panel1);

    // Side panel and page area.
    Splitter1 = Named(new QSplitter(Qt::Horizontal, central), "Splitter1");
    Splitter1->setHandleWidth(3);
    Splitter1->setChildrenCollapsible(false);
    PageControl1 = Named(new QTabWidget(Splitter1), "PageControl1");
    PageControl1->setFont(PixelFont(11));
    // All five tabs in sight: the panel is as wide as their captions need.
    PageControl1->tabBar()->setUsesScrollButtons(false);
    PageControl1->tabBar()->setElideMode(Qt::ElideNone);

    TabSheet1 = Named(new QWidget, "TabSheet1");
    auto* l1 = new QVBoxLayout(TabSheet1);
    l1->setContentsMargins(2, 2, 2, 2);
    TreeView1 = Named(new QTreeWidget(TabSheet1), "TreeView1");
    TreeView1->setHeaderHidden(true);
    TreeView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    TreeView1->setRootIsDecorated(true);
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    l1->addWidget(TreeView1);
    PageControl1->addTab(TabSheet1, QStringLiteral("Content"));

    TabSheet2 = Named(new QWidget, "TabSheet2");
    auto* l2 = new QVBoxLayout(TabSheet2);
    l2->setContentsMargins(2, 2, 2, 2);
    l2->addWidget(new QLabel(QStringLiteral("Enter Keyword"), TabSheet2));
    LabeledEdit1 = Named(new QLineEdit(TabSheet2), "LabeledEdit1");
    l2->addWidget(LabeledEdit1);
    ListBox1 = OwnerDrawnList(TabSheet2, "ListBox1");
    l2->addWidget(ListBox1);
    SpeedButton5 = Named(new QToolButton(TabSheet2), "SpeedButton5");
    SpeedButton5->setText(QStringLiteral("Display"));
    l2->addWidget(SpeedButton5, 0, Qt::AlignRight);
    PageControl1->addTab(TabSheet2, QStringLiteral("Index"));

    TabSheet3 = Named(new QWidget, "TabSheet3");
    auto* l3 = new QVBoxLayout(TabSheet3);
    l3->setContentsMargins(2, 2, 2, 2);
    l3->addWidget(new QLabel(QStringLiteral("Enter Keyword"), TabSheet3));
    auto* searchRow = new QHBoxLayout;
    LabeledEdit2 = Named(new QLineEdit(TabSheet3), "LabeledEdit2");
    SpeedButton7 = Named(new QToolButton(TabSheet3), "SpeedButton7");
    SpeedButton7->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    searchRow->addWidget(LabeledEdit2);
    searchRow->addWidget(SpeedButton7);
    l3->addLayout(searchRow);
    Label1 = Named(new QLabel(QStringLiteral("Option"), TabSheet3), "Label1");
    QFont lf = Label1->font();
    lf.setUnderline(true);
    Label1->setFont(lf);
    Label1->setStyleSheet(QStringLiteral("color: blue"));
    Label1->setCursor(Qt::PointingHandCursor);
    l3->addWidget(Label1);
    ListBox2 = OwnerDrawnList(TabSheet3, "ListBox2");
    l3->addWidget(ListBox2);
    SpeedButton6 = Named(new QToolButton(TabSheet3), "SpeedButton6");
    SpeedButton6->setText(QStringLiteral("Display"));
    l3->addWidget(SpeedButton6, 0, Qt::AlignRight);
    ProgressBar1 = Named(new QProgressBar(TabSheet3), "ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    l3->addWidget(ProgressBar1);
    PageControl1->addTab(TabSheet3, QStringLiteral("Search"));

    TabSheet4 = Named(new QWidget, "TabSheet4");
    auto* l4 = new QVBoxLayout(TabSheet4);
    l4->setContentsMargins(2, 2, 2, 2);
    auto* bmRow = new QHBoxLayout;
    SpeedButton10 = Named(new QToolButton(TabSheet4), "SpeedButton10");
    SpeedButton10->setText(QStringLiteral("Add"));
    SpeedButton9 = Named(new QToolButton(TabSheet4), "SpeedButton9");
    SpeedButton9->setText(QStringLiteral("Remove"));
    bmRow->addWidget(SpeedButton10);
    bmRow->addWidget(SpeedButton9);
    bmRow->addStretch(1);
    l4->addLayout(bmRow);
    ListBox3 = OwnerDrawnList(TabSheet4, "ListBox3");
    l4->addWidget(ListBox3);
    SpeedButton11 = Named(new QToolButton(TabSheet4), "SpeedButton11");
    SpeedButton11->setText(QStringLiteral("Display"));
    l4->addWidget(SpeedButton11, 0, Qt::AlignRight);
    PageControl1->addTab(TabSheet4, QStringLiteral("Bookmark"));

    TabSheet6 = Named(new QWidget, "TabSheet6");
    auto* l6 = new QVBoxLayout(TabSheet6);
    l6->setContentsMargins(2, 2, 2, 2);
    ListBox4 = OwnerDrawnList(TabSheet6, "ListBox4");
    ListBox4->setFont(PixelFont(10));
    l6->addWidget(ListBox4);
    PageControl1->addTab(TabSheet6, QStringLiteral("History"));

    for (QWidget* w : std::initializer_list<QWidget*>{TreeView1, ListBox1, ListBox2, ListBox3, ListBox4}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint& pos) { PopupNewTab->popup(w->mapToGlobal(pos)); });
        // The list pop-up's shortcuts work where the pop-up belongs.
        for (QAction* a : {MenuItem58, MenuItem59}) w->addAction(a);
    }
    MenuItem58->setShortcutContext(Qt::WidgetShortcut);
    MenuItem59->setShortcutContext(Qt::WidgetShortcut);

    PageControlHtml = Named(new QTabWidget(Splitter1), "PageControlHtml");
    PageControlHtml->setFont(PixelFont(11));
    TabSheet5 = Named(new QWidget, "TabSheet5");
    auto* l5 = new QVBoxLayout(TabSheet5);
    l5->setContentsMargins(0, 0, 0, 0);
    HtmlPanel1 = Named(new HtmlPanel(TabSheet5), "HtmlPanel1");
    l5->addWidget(HtmlPanel1);
    PageControlHtml->addTab(TabSheet5, QStringLiteral("MainViewer"));
    WirePanel(HtmlPanel1);
    PageControlHtml->installEventFilter(this);

    Splitter1->addWidget(PageControl1);
    Splitter1->addWidget(PageControlHtml);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({208, 380});
    main->addWidget(Splitter1, 1);

    // Find bar.
    PanelFind = Named(new QWidget(central), "PanelFind");
    PanelFind->setFixedHeight(34);
    auto* fb = new QHBoxLayout(PanelFind);
    fb->setContentsMargins(2, 1, 2, 1);
    Arrow1 = Named(new QToolButton(PanelFind), "Arrow1");
    Arrow1->setArrowType(Qt::DownArrow);
    Arrow1->setAutoRaise(true);
    Arrow1->setCursor(Qt::PointingHandCursor);
    Label2 = Named(new QLabel(QStringLiteral("Press Ctrl+L to clear find result.\nPress Esc to close."), PanelFind),
                   "Label2");
    Label2->setFont(PixelFont(10));
    Label3 = Named(new QLabel(QStringLiteral("Find"), PanelFind), "Label3");
    LabeledEditFind = Named(new QLineEdit(PanelFind), "LabeledEditFind");
    SpeedButton14 = Named(new QToolButton(PanelFind), "SpeedButton14");
    SpeedButton14->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    SpeedButton14->setIconSize(QSize(16, 16));
    CheckBox1 = Named(new QCheckBox(QStringLiteral("Backward"), PanelFind), "CheckBox1");
    fb->addWidget(Arrow1);
    fb->addWidget(Label2);
    fb->addWidget(Label3);
    fb->addWidget(LabeledEditFind, 1);
    fb->addWidget(SpeedButton14);
    fb->addWidget(CheckBox1);
    PanelFind->hide();
    main->addWidget(PanelFind);

    StatusBar1 = Named(new QStatusBar(this), "StatusBar1");
    setStatusBar(StatusBar1);
    StatusBar1->setSizeGripEnabled(true);
    // One simple text; menu hints passing over the bar do not wipe it.
    statusText_ = Named(new QLabel(StatusBar1), "StatusText");
    statusText_->setTextFormat(Qt::PlainText);
    StatusBar1->addWidget(statusText_, 1);

    TreeView1->setFocus();
}

void TForm1::WirePanel(HtmlPanel* panel) {
    panel->setFont(QApplication::font());
    panel->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(panel, &HtmlPanel::HotClick, this, &TForm1::HtmlPanel1HotClick);
    connect(panel, &HtmlPanel::Clicked, this, &TForm1::HtmlPanel1Click);
    connect(panel, &QWidget::customContextMenuRequested, this, [this, panel](const QPoint& pos) {
        const QPoint at = panel->viewport()->mapFrom(panel, pos);
        panel->SetHotPosition(at);
        PopupMenu2Panel = panel;
        PopupMenu2Pos = at;
        PopupMenu2->popup(panel->mapToGlobal(pos));
    });
    panel->installEventFilter(this);
}

// ------------------------------------------------------------ start-up

void TForm1::FormCreate(const QString& argument) {
    Guard([&] {
        AboutBlankOrStream();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (!argument.isEmpty() && QFileInfo(argument).isFile()) OpenFN(S(argument));
    });
}

void TForm1::Guard(const std::function<void()>& fn) {
    qtui::Guard(
        fn, [this](const QString& text) { prompts_.ExceptionBox(text); }, QString::fromLatin1(SUnknownException));
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return QMainWindow::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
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
    if (event->type() == QEvent::KeyPress)
        if (HtmlPanel* p = ActivePanel()) p->ScrollBy(*action);
    return true;
}

// ------------------------------------------------------------ helpers

HtmlPanel* TForm1::ActivePanel() const {
    QWidget* sheet = PageControlHtml->currentWidget();
    if (!sheet) return nullptr;
    return sheet->findChild<HtmlPanel*>(QString(), Qt::FindDirectChildrenOnly);
}

QString TForm1::StatusText() const { return statusText_->text(); }

void TForm1::SetStatus(const QString& text) { statusText_->setText(text); }

void TForm1::SetCaption(const QString& caption) {
    caption_ = caption;
    setWindowTitle(ShownCaption(caption));
}

void TForm1::SetTabCaption(HtmlPanel* panel, const QString& caption) {
    if (!panel) return;
    int i = PageControlHtml->indexOf(panel->parentWidget());
    if (i < 0) return;
    PageControlHtml->setTabText(i, LiteralMnemonicText(ShownCaption(caption)));
    PageControlHtml->tabBar()->setTabData(i, caption);
}

QString TForm1::TabCaption(HtmlPanel* panel) const {
    if (!panel) return {};
    int i = PageControlHtml->indexOf(panel->parentWidget());
    if (i < 0) return {};
    const QVariant caption = PageControlHtml->tabBar()->tabData(i);
    return caption.isValid() ? caption.toString() : PageControlHtml->tabText(i);
}

QImage TForm1::PlaceholderImage() const { return placeholder_; }

QTreeWidgetItem* TForm1::TreeItemAt(int index) const {
    if (index < 0) return nullptr;
    int k = 0;
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it, ++k)
        if (k == index) return *it;
    return nullptr;
}

TSimpleHtml* TForm1::NewDocument(const std::string& pageLink) {
    auto* doc = new TSimpleHtml;
    doc->PageLink = pageLink;
    doc->setDefaultFont(HtmlPanel1->font());
    doc->OnGetImage = [this](TSimpleHtml& d, const QString& src) { return HTMLGetImageX(d, src); };
    doc->OnGetStyleSheet = [this](TSimpleHtml& d, const QString& href) { return HTMLGetStyleSheet(d, href); };
    return doc;
}

// ------------------------------------------------------------ opening a book

void TForm1::MenuItem3Click() {
    Guard([&] {
        auto file = prompts_.OpenFile(QStringLiteral("Open existing file"), QStringLiteral("html help file (*.hhf)"));
        if (!file) return;
        MenuItem5Click();
        OpenFN(S(*file));
    });
}

void TForm1::MenuItem5Click() {
    Guard([&] { CloseBook(); });
}

void TForm1::CloseBook() {
    StopSearch();
    imageReader_.reset();
    while (PageControlHtml->count() > 1) {
        int last = PageControlHtml->count() - 1;
        QWidget* sheet = PageControlHtml->widget(last);
        PageControlHtml->removeTab(last);
        delete sheet;
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    HtmlPanel1->TabHistory().Reset();
    PageControlHtml->setCurrentIndex(0);
    AboutBlankOrStream();
    TreeView1->clear();
    InfoList.clear();
    HomePage.clear();
    SpeedBack->setEnabled(false);
    SpeedForward->setEnabled(false);
    SpeedButton4->setEnabled(false);
    LabeledEdit1->clear();
    LabeledEdit2->clear();
    LabeledEditFind->clear();
    ListBox1->clear();
    ListBox2->clear();
    ListBox3->clear();
    ListBox4->clear();
    BookmarkList.clear();
    MainLinks.clear();
    IndexLinks.clear();
    SearchLinks.clear();
    CurrentLink.clear();
    BookFileName.clear();
    ItemSearchOn1 = ItemSearchOn2 = ItemSearchOn3 = ItemSearchOn4 = false;
    SetStatus(QStringLiteral("Open a file."));
    CloseBookNav();
}

void TForm1::OpenFN(const std::string& fileName) {
    StopSearch();
    imageReader_.reset();
    bool wasOpen = !BookFileName.empty();
    BookFileName.clear();
    plat::EmptyFolder(TempDir);
    BookModel model;
    OpenStatus status;
    try {
        status = LoadBook(access_, fileName, model);
    } catch (...) {
        CloseBook();
        TreeImages.clear();
        TreeIcons.clear();
        TreeStream.clear();
        SetCaption(QString::fromLatin1(ApplicationTitle));
        throw;
    }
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
        TreeImages.clear();
        TreeIcons.clear();
        TreeStream.clear();
        SetCaption(QString::fromLatin1(ApplicationTitle));
        return;
    }
    ApplyBook(model);
}

void TForm1::ApplyBook(BookModel& model) {
    // What the previous book left in the window goes first.
    if (!MainLinks.empty() || TreeView1->topLevelItemCount() > 0) CloseBook();
    SetCaption(model.caption ? Q(*model.caption) : QString::fromLatin1(ApplicationTitle));
    ListBox1->clear();
    for (const auto& k : model.indexItems) ListBox1->addItem(Q(k));
    IndexLinks = std::move(model.indexLinks);
    HomePage = model.homePage;
    SpeedButton4->setEnabled(!HomePage.empty());
    InfoList = std::move(model.about);

    TreeImages = std::move(model.treeImages);
    MakeTreeIcons();
    TreeView1->setUpdatesEnabled(false);
    TreeView1->clear();
    AddTreeNodes(nullptr, model.tree);
    TreeView1->setUpdatesEnabled(true);
    TreeStream = std::move(model.treeBytes);
    MainLinks = std::move(model.mainLinks);
    BookFileName = S(AbsoluteBookFileName(Q(model.fileName)));
    OpenBookNav();
    if (!HomePage.empty()) OpenHTMLFile(HomePage, true, nullptr);
    if (!Bookmarks.Notice().isEmpty()) SetStatus(Bookmarks.Notice());
    plat::EmptyFolder(TempDir);
}

void TForm1::MakeTreeIcons() {
    TreeIcons.clear();
    for (const QImage& image : TreeImages) TreeIcons.emplace_back(QPixmap::fromImage(image));
}

void TForm1::AddTreeNodes(QTreeWidgetItem* parent, const std::vector<TreeNodeData>& nodes) {
    for (const auto& n : nodes) {
        auto* item = parent ? new TTreeNodeItem(parent) : new TTreeNodeItem(TreeView1);
        item->setText(0, Q(n.caption));
        item->setData(0, Qt::UserRole, n.imageIndex);
        item->setData(0, Qt::UserRole + 1, n.selectedIndex);
        if (n.imageIndex >= 0 && static_cast<std::size_t>(n.imageIndex) < TreeIcons.size())
            item->setIcon(0, TreeIcons[static_cast<std::size_t>(n.imageIndex)]);
        AddTreeNodes(item, n.children);
        item->setExpanded(n.expanded);
    }
}

void TForm1::MenuItem4Click() { close(); }

void TForm1::MenuItem39Click() {
    Guard([&] {
        if (MenuItem39->text() == QStringLiteral("Hide Viewer")) {
            MenuItem39->setText(QStringLiteral("Show Viewer"));
            PageControlHtml->hide();
        } else {
            MenuItem39->setText(QStringLiteral("Hide Viewer"));
            PageControlHtml->show();
        }
    });
}

// ------------------------------------------------------------ page loading

void TForm1::OpenHTMLFile(const std::string& link, bool addToHistory, HtmlPanel* targetPanel) {
    OpenCandidates(PageLinkCandidates(link), link, addToHistory, targetPanel);
}

void TForm1::OpenCandidates(const LinkCandidates& candidates, const std::string& link, bool addToHistory,
                            HtmlPanel* targetPanel) {
    if (PageControlHtml->isHidden()) MenuItem39Click();
    HtmlPanel* p = ActivePanel();
    if (!p) return;
    const QString remembered = TabCaption(p);
    SetTabCaption(p, QStringLiteral("Loading.."));
    bool shown = false;
    struct Restore {
        TForm1* form;
        HtmlPanel* panel;
        const QString& caption;
        bool& shown;
        ~Restore() {
            if (!shown) form->SetTabCaption(panel, caption);
        }
    } restore{this, p, remembered, shown};
    // Paint "Loading.." without letting the user's input run into this call.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    std::int64_t offset = -1;
    if (BookFileName.empty() || !access_.CheckFile(BookFileName, offset)) {
        prompts_.Warning(QStringLiteral("Not a valid HHFS file."));
        return;
    }
    auto reader = access_.Open(BookFileName, offset);
    FoundLink found = FindPageLink(*reader, candidates);
    if (p->CurrentFile == found.link) {
        p->ScrollToAnchor(Q(found.anchor));
        return;
    }
    const std::string entry = ContentEntry(found.link);

    switch (PageKindOf(entry)) {
    case PageKind::Text: {
        reader.reset();
        CurrentLink = link;
        if (!ProcessTxt(entry)) return;
        shown = true;
        p->CurrentFile = found.link;
        if (addToHistory) MakeHistory(found.link);
        return;
    }
    case PageKind::Other: {
        if (!found.exists) return;
        const std::string name = LinkFileName(entry);
        auto dest = prompts_.SaveFile(Q("Save the file : " + name + " on disk?"), Q(name));
        if (!dest) return;
        reader->ExtractTo(entry, S(*dest));
        return;
    }
    case PageKind::Html: break;
    }

    if (!found.exists) {
        SetStatus(Q("Can not find the requested file: " + entry));
        return;
    }
    HtmlPanel* t = targetPanel ? targetPanel : p;
    try {
        std::string bytes = reader->ReadEntry(entry);
        reader.reset();
        CurrentLink = link;
        std::unique_ptr<TSimpleHtml> doc(NewDocument(found.link));
        doc->LoadFromBytes(bytes);
        QString title = doc->Title();
        // The title first: images report into the status bar as they load.
        SetStatus(PageStatus(*doc));
        t->SetDocument(doc.release());
        t->CurrentFile = found.link;
        shown = true;
        SetTabCaption(t, title.left(10));
        if (addToHistory) MakeHistory(found.link);
        finder_.PageShown();
        t->ScrollToAnchor(Q(found.anchor));
    } catch (const std::exception& e) {
        prompts_.Error(QStringLiteral("Unable to open HTML file"),
                       Q("HTML File: " + link + "\rTError: " + e.what()));
        CurrentLink.clear();
    }
}

bool TForm1::ProcessTxt(const std::string& entryName) {
    std::int64_t offset = -1;
    if (!access_.CheckFile(BookFileName, offset)) {
        SetStatus(Q(BookFileName + " is not valid HHFS file."));
        return false;
    }
    std::string e = entryName;
    for (char& c : e)
        if (c == '/') c = '\\';
    auto reader = access_.Open(BookFileName, offset);
    if (!reader->EntryExists(e)) {
        std::string shown = e.rfind(bookfile::UserDataPrefix, 0) == 0 ? e.substr(bookfile::UserDataPrefix.size()) : e;
        SetStatus(Q("File not found: " + shown));
        return false;
    }
    std::string bytes = reader->ReadEntry(e);
    reader.reset();
    std::string html = TextPageHtml(LinkFileName(e), S(DecodePageBytes(bytes, false)));
    return AboutBlankOrStream(&html);
}

bool TForm1::AboutBlankOrStream(const std::string* html) {
    HtmlPanel* p = ActivePanel();
    if (!p) return false;
    try {
        std::unique_ptr<TSimpleHtml> doc(NewDocument(std::string()));
        doc->LoadFromBytes(html ? *html : BlankPageHtml());
        finder_.PageShown();
        QString title = doc->Title();
        SetStatus(PageStatus(*doc));
        p->SetDocument(doc.release());
        if (!html) p->CurrentFile.clear();
        SetTabCaption(p, title.left(10));
        return true;
    } catch (const std::exception& e) {
        prompts_.Error(QStringLiteral("Unable to open HTML file"),
                       QStringLiteral("HTML File: About:Blank\rTError: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

// ------------------------------------------------------------ links and images

void TForm1::HtmlPanel1HotClick(viewer::HtmlPanel* panel, const QString& href) {
    Guard([&] {
        if (!panel || href.isEmpty()) return;
        const std::string raw = S(href);
        const std::string decoded = UrlDecode(raw);
        if (IsExternalReference(raw) || IsExternalReference(decoded)) {
            QApplication::clipboard()->setText(Q(decoded));
            SetStatus(QStringLiteral("Address copied to clipboard."));
            return;
        }
        LinkCandidates c = ReferenceCandidates(raw, panel->CurrentFile);
        if (c.inPage) {
            panel->ScrollToAnchor(Q(c.anchor));
            return;
        }
        if (c.tries.empty()) return;
        if (PageControlHtml->currentWidget() != panel->parentWidget())
            PageControlHtml->setCurrentWidget(panel->parentWidget());
        OpenCandidates(c, raw, true, panel);
    });
}

void TForm1::HtmlPanel1Click(viewer::HtmlPanel* panel) {
    if (panel) panel->setFocus(Qt::MouseFocusReason);
}

QVariant TForm1::HTMLGetImageX(TSimpleHtml& document, const QString& src) {
    // Called while the page is laid out or painted: nothing may escape, and
    // nothing modal is shown from here.
    try {
        BookReader* reader = ImageReader();
        if (!reader) {
            SetStatus(QStringLiteral("Not a valid HHFS file"));
            return {};
        }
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
    if (imageReader_) return imageReader_.get();
    std::int64_t offset = -1;
    if (BookFileName.empty() || !access_.CheckFile(BookFileName, offset)) return nullptr;
    imageReader_ = access_.Open(BookFileName, offset);
    // Freed once the current layout or paint is over: no reader stays open
    // between the user's actions.
    QTimer::singleShot(0, this, [this] { imageReader_.reset(); });
    return imageReader_.get();
}

QString TForm1::HTMLGetStyleSheet(TSimpleHtml& document, const QString& href) {
    try {
        BookReader* reader = ImageReader();
        if (!reader) return {};
        FoundLink found = FindPageLink(*reader, ReferenceCandidates(S(href), document.PageLink));
        if (!found.exists) return {};
        return PrepareStyleSheet(DecodePageBytes(reader->ReadEntry(ContentEntry(found.link)), false), found.link);
    } catch (...) {
        return {};
    }
}

}  // namespace viewer
