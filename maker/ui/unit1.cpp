#include "maker/ui/unit1.h"


#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <exception>

#include "book/entries.h"
#include "maker/core/build.h"
#include "maker/core/contents.h"
#include "maker/core/icons.h"
#include "maker/core/keywordindex.h"
#include "maker/core/workfolder.h"
#include "platform/exceptions.h"
#include "platform/filestream.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/savefile.h"
#include "maker/ui/widgets.h"

namespace maker {

namespace {

constexpr int kLinkRole = Qt::UserRole;
constexpr int kImageIndexRole = Qt::UserRole + 1;
constexpr int kDefaultItemHeight = 15;

const QStringList kHomepageItems = {"Blank", "Select", "Make Index Like Start Page"};
const QStringList kIndexItems = {"No Index", "Set"};

class ItemHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(kDefaultItemHeight);
        return s;
    }
};

QWidget* Panel(const char* name, QWidget* parent) { return Make<QWidget>(name, parent); }

int IndexInParent(QTreeWidget* tree, QTreeWidgetItem* node) {
    QTreeWidgetItem* parent = node->parent();
    return parent ? parent->indexOfChild(node) : tree->indexOfTopLevelItem(node);
}

int SiblingCount(QTreeWidget* tree, QTreeWidgetItem* node) {
    QTreeWidgetItem* parent = node->parent();
    return parent ? parent->childCount() : tree->topLevelItemCount();
}

QTreeWidgetItem* SiblingAt(QTreeWidget* tree, QTreeWidgetItem* node, int index) {
    QTreeWidgetItem* parent = node->parent();
    return parent ? parent->child(index) : tree->topLevelItem(index);
}

using ExpandedStates = std::vector<std::pair<QTreeWidgetItem*, bool>>;

void SaveExpanded(QTreeWidgetItem* node, ExpandedStates& out) {
    out.emplace_back(node, node->isExpanded());
    for (int i = 0; i < node->childCount(); ++i) SaveExpanded(node->child(i), out);
}

// Taking an item out of the tree forgets the expanded state of its subtree.
void MoveInFrontOf(QTreeWidget* tree, QTreeWidgetItem* node, int index) {
    ExpandedStates states;
    SaveExpanded(node, states);
    QTreeWidgetItem* parent = node->parent();
    if (parent) {
        parent->takeChild(parent->indexOfChild(node));
        parent->insertChild(index, node);
    } else {
        tree->takeTopLevelItem(tree->indexOfTopLevelItem(node));
        tree->insertTopLevelItem(index, node);
    }
    for (auto& [item, expanded] : states) item->setExpanded(expanded);
}

void PreOrder(QTreeWidgetItem* node, const std::function<void(QTreeWidgetItem*)>& visit) {
    visit(node);
    for (int i = 0; i < node->childCount(); ++i) PreOrder(node->child(i), visit);
}

void EachNode(QTreeWidget* tree, const std::function<void(QTreeWidgetItem*)>& visit) {
    for (int i = 0; i < tree->topLevelItemCount(); ++i) PreOrder(tree->topLevelItem(i), visit);
}

void AddNodes(QTreeWidget* tree, QTreeWidgetItem* parent, const std::vector<TScanNode>& nodes,
              const std::function<void(QTreeWidgetItem*)>& decorate) {
    for (const TScanNode& n : nodes) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, QString::fromStdString(n.Caption));
        item->setData(0, kLinkRole, QByteArray::fromStdString(n.Link));
        item->setData(0, kImageIndexRole, n.ImageIndex());
        decorate(item);
        AddNodes(tree, item, n.Children, decorate);
    }
}

plat::TTreeNodeData NodeData(const QTreeWidgetItem* node) {
    plat::TTreeNodeData d;
    d.Caption = node->text(0).toStdString();
    d.ImageIndex = d.SelectedIndex = TForm1::NodeImageIndex(node);
    d.Expanded = node->childCount() > 0 && node->isExpanded();
    d.Children.reserve(static_cast<std::size_t>(node->childCount()));
    for (int i = 0; i < node->childCount(); ++i) d.Children.push_back(NodeData(node->child(i)));
    return d;
}

// One folder whatever the spelling (a trailing "/", "." parts, a link to it).
bool SameFolder(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty()) return a.isEmpty() && b.isEmpty();
    const QFileInfo fa(a), fb(b);
    const QString ca = fa.canonicalFilePath(), cb = fb.canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty()) return ca == cb;
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

class OverrideCursor {
public:
    OverrideCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~OverrideCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

TForm1::TForm1(Prompts& prompts, QWidget* parent) : QWidget(parent), prompts_(prompts) {
    setObjectName("Form1");
    setWindowTitle(SAppTitle);
    BuildLayout();
    FormCreate();
}

TForm1::~TForm1() {
    // The worker uses the work folder: let it finish (its progress calls
    // need this thread) before anything is deleted.
    while (Build && !Build->wait(20)) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    FormDestroy();
}

void TForm1::FormCreate() {
    AboutText.clear();
    IndexKeywords.clear();
    IndexLinks.clear();
    FileList.clear();
    workFolder_ = CreateWorkFolder();
    WorkFolder = QString::fromStdString(workFolder_.Path());
}

void TForm1::FormDestroy() {
    // The links live in the items, so clearing the tree releases them.
    TreeView1->clear();
    AboutText.clear();
    IndexKeywords.clear();
    IndexLinks.clear();
    FileList.clear();
    workFolder_.Remove();
    WorkFolder.clear();
}

void TForm1::BuildLayout() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Top panel.
    QWidget* top = Panel("Panel1", this);
    top->setFixedHeight(66);
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(8, 4, 8, 4);
    Label10 = Make<QLabel>("Label10", top, "Select A\nDirectory");
    Edit1SelDir = Make<QLineEdit>("Edit1SelDir", top);
    BitBtn1 = Make<QPushButton>("BitBtn1", top, "...");
    BitBtn1->setToolTip(qtui::DisplayText("Select A Directory Having html Files.\r\nRightclick for Refresh option."));
    BitBtn1->setFixedWidth(32);
    BitBtn1->setContextMenuPolicy(Qt::CustomContextMenu);
    Label11 = Make<QLabel>("Label11", top, "Clear All");
    SpeedButton2 = Make<QToolButton>("SpeedButton2", top);
    SpeedButton2->setAutoRaise(true);
    SpeedButton2->setIcon(style()->standardIcon(QStyle::SP_DialogResetButton));
    topRow->addWidget(Label10);
    topRow->addWidget(Edit1SelDir, 1);
    topRow->addWidget(BitBtn1);
    topRow->addSpacing(8);
    topRow->addWidget(Label11);
    topRow->addWidget(SpeedButton2);
    outer->addWidget(top);

    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    outer->addLayout(middle, 1);

    // Left column.
    QWidget* left = Panel("Panel2", this);
    left->setFixedWidth(99);
    auto* leftCol = new QVBoxLayout(left);
    leftCol->setContentsMargins(6, 4, 6, 4);
    leftCol->setSpacing(3);
    RadioButton2 = Make<QRadioButton>("RadioButton2", left, "DirFirst");
    RadioButton2->setChecked(true);
    RadioButton1 = Make<QRadioButton>("RadioButton1", left, "FileFirst");
    ReloadGlyph = BuiltInReloadGlyph();
    BitBtn3 = Make<QPushButton>("BitBtn3", left, "Re&load");
    BitBtn3->setIcon(QIcon(QPixmap::fromImage(ReloadGlyph)));
    BitBtn3->setToolTip("Arrange showing files or folder first.");
    SpeedButtonMoveUp = Make<QToolButton>("SpeedButtonMoveUp", left);
    SpeedButtonMoveUp->setArrowType(Qt::UpArrow);
    SpeedButton2MoveDown = Make<QToolButton>("SpeedButton2MoveDown", left);
    SpeedButton2MoveDown->setArrowType(Qt::DownArrow);
    SpeedButton3 = Make<QToolButton>("SpeedButton3", left);
    SpeedButton3->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    Label8 = Make<QLabel>("Label8", left, qtui::DisplayText("Remove File\r\nExtension"));
    SpeedButton1 = Make<QToolButton>("SpeedButton1", left);
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    auto* moves = new QHBoxLayout;
    moves->addWidget(SpeedButtonMoveUp);
    moves->addWidget(SpeedButton2MoveDown);
    moves->addWidget(SpeedButton3);
    leftCol->addWidget(RadioButton2);
    leftCol->addWidget(RadioButton1);
    leftCol->addWidget(BitBtn3);
    leftCol->addLayout(moves);
    leftCol->addWidget(Label8);
    leftCol->addWidget(SpeedButton1);
    leftCol->addStretch(1);
    middle->addWidget(left);

    // Centre: the tree fills it above the rename box.
    QWidget* centre = Panel("Panel3", this);
    auto* centreCol = new QVBoxLayout(centre);
    centreCol->setContentsMargins(2, 2, 4, 2);
    centreCol->setSpacing(0);
    TreeView1 = Make<QTreeWidget>("TreeView1", centre);
    TreeView1->setHeaderHidden(true);
    TreeView1->setColumnCount(1);
    TreeView1->setUniformRowHeights(true);
    TreeView1->setItemDelegate(new ItemHeightDelegate(TreeView1));
    TreeView1->setIconSize(QSize(plat::kImageSize, plat::kImageSize));
    TreeView1->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setMinimumSize(60, 60);
    GroupBox1 = Make<QGroupBox>("GroupBox1", centre, "Rename");
    GroupBox1->setFixedHeight(58);
    auto* renameRow = new QHBoxLayout(GroupBox1);
    renameRow->setContentsMargins(6, 2, 6, 4);
    Edit1 = Make<QLineEdit>("Edit1", GroupBox1);
    Label6 = Make<QLabel>("Label6", GroupBox1, "?");
    QFont underlined = Label6->font();
    underlined.setUnderline(true);
    Label6->setFont(underlined);
    Label6->setStyleSheet("color: blue;");
    Label6->setCursor(Qt::PointingHandCursor);
    renameRow->addWidget(Edit1, 1);
    renameRow->addWidget(Label6);
    centreCol->addWidget(TreeView1, 1);
    centreCol->addWidget(GroupBox1);
    middle->addWidget(centre, 1);

    // Right column.
    QWidget* right = Panel("Panel4", this);
    right->setFixedWidth(182);
    auto* grid = new QGridLayout(right);
    grid->setContentsMargins(4, 4, 6, 4);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(3);
    Label9 = Make<QLabel>("Label9", right, "Title");
    Edit2 = Make<QLineEdit>("Edit2", right);
    Label1 = Make<QLabel>("Label1", right, "Homepage");
    ComboBox2 = Make<QComboBox>("ComboBox2", right);
    ComboBox2->addItems(kHomepageItems);
    ComboBox2->setCurrentIndex(0);
    ComboBox2->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    Label4 = Make<QLabel>("Label4", right, "Index");
    ComboBox1 = Make<QComboBox>("ComboBox1", right);
    ComboBox1->addItems(kIndexItems);
    ComboBox1->setCurrentIndex(0);
    ComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    Label2 = Make<QLabel>("Label2", right, "Select Folder Icon");
    Image1 = Make<QLabel>("Image1", right);
    BitBtn2 = Make<QPushButton>("BitBtn2", right, "...");
    Label3 = Make<QLabel>("Label3", right, "Select File Icon");
    Image2 = Make<QLabel>("Image2", right);
    BitBtn4 = Make<QPushButton>("BitBtn4", right, "...");
    BitBtn5 = Make<QPushButton>("BitBtn5", right, "Set");
    BitBtn5->setFlat(true);
    BitBtn5->setToolTip("Set image on treeview.");
    Label5 = Make<QLabel>("Label5", right, "About Button Text");
    BitBtn6 = Make<QPushButton>("BitBtn6", right, "...");
    Label12 = Make<QLabel>("Label12", right, "About");
    Label12->setCursor(Qt::PointingHandCursor);
    Label12->setStyleSheet("color: blue;");
    for (QLabel* image : {Image1, Image2}) {
        image->setFixedSize(20, 20);
        image->setAlignment(Qt::AlignCenter);
    }
    for (QPushButton* b : {BitBtn2, BitBtn4, BitBtn6}) b->setFixedWidth(28);
    grid->addWidget(Label9, 0, 0);
    grid->addWidget(Edit2, 0, 1, 1, 2);
    grid->addWidget(Label1, 1, 0);
    grid->addWidget(ComboBox2, 1, 1, 1, 2);
    grid->addWidget(Label4, 2, 0);
    grid->addWidget(ComboBox1, 2, 1, 1, 2);
    auto iconRow = [&](int row, QLabel* label, QLabel* image, QPushButton* button) {
        auto* h = new QHBoxLayout;
        h->addWidget(label, 1);
        h->addWidget(image);
        h->addWidget(button);
        grid->addLayout(h, row, 0, 1, 3);
    };
    iconRow(3, Label2, Image1, BitBtn2);
    iconRow(4, Label3, Image2, BitBtn4);
    grid->addWidget(BitBtn5, 5, 0, 1, 3);
    auto* aboutRow = new QHBoxLayout;
    aboutRow->addWidget(Label5, 1);
    aboutRow->addWidget(BitBtn6);
    grid->addLayout(aboutRow, 6, 0, 1, 3);
    grid->addWidget(Label12, 7, 0, 1, 3);
    grid->setRowStretch(8, 1);
    grid->setColumnStretch(1, 1);
    middle->addWidget(right);

    // Bottom panel.
    QWidget* bottom = Panel("Panel5", this);
    bottom->setFixedHeight(42);
    auto* bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(8, 6, 8, 6);
    ProgressBar1 = Make<QProgressBar>("ProgressBar1", bottom);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    Label7 = Make<QLabel>("Label7", bottom);
    Label7->setMinimumWidth(36);
    Button1 = Make<QPushButton>("Button1", bottom, "&Make");
    BitBtn7 = Make<QPushButton>("BitBtn7", bottom, "E&xit");
    bottomRow->addWidget(ProgressBar1, 1);
    bottomRow->addWidget(Label7);
    bottomRow->addWidget(Button1);
    bottomRow->addWidget(BitBtn7);
    outer->addWidget(bottom);

    // Menus and dialogs.
    PopupMenu1 = Make<QMenu>("PopupMenu1", this);
    refreshGroup_ = new QActionGroup(this);
    refreshGroup_->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    MenuItem1 = new QAction("Refresh on load", refreshGroup_);
    MenuItem1->setObjectName("MenuItem1");
    MenuItem2 = new QAction("No Refresh", refreshGroup_);
    MenuItem2->setObjectName("MenuItem2");
    for (QAction* a : {MenuItem1, MenuItem2}) {
        a->setCheckable(true);
        a->setChecked(false);
        PopupMenu1->addAction(a);
    }
    OpenPictureDialog1.Title = "Open existing file";
    OpenPictureDialog1.Filters = {
        {"Graphic (*.tga;*.pbm;*.pgm;*.ppm;*.jpeg;*.jpg;*.jpeg;*.jpg;*.ico;*.ppm;*.pgm;*.pbm;*.png;*.xpm;*.bmp)",
         {"*.tga", "*.pbm", "*.pgm", "*.ppm", "*.jpeg", "*.jpg", "*.jpeg", "*.jpg", "*.ico", "*.ppm", "*.pgm", "*.pbm",
          "*.png", "*.xpm", "*.bmp"}},
        {"TGA Image File (*.tga)", {"*.tga"}},
        {"PNM Image File (*.pbm)", {"*.pbm"}},
    };
    SaveDialog1.Title = "Save file as";
    SaveDialog1.DefaultExt = ".hhf";
    SaveDialog1.Filters = {{"html help file (*.hhf)", {"*.hhf"}}};

    FolderPicture = BuiltInFolderPicture();
    PagePicture = BuiltInPagePicture();
    ShowPicture(Image1, FolderPicture);
    ShowPicture(Image2, PagePicture);

    // Handlers.
    connect(BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
    connect(BitBtn1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(BitBtn1->mapToGlobal(at)); });
    connect(BitBtn3, &QPushButton::clicked, this, &TForm1::BitBtn3Click);
    connect(MenuItem1, &QAction::triggered, this, &TForm1::MenuItem1Click);
    connect(MenuItem2, &QAction::triggered, this, &TForm1::MenuItem2Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm1::BitBtn2Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TForm1::BitBtn4Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TForm1::BitBtn5Click);
    connect(SpeedButtonMoveUp, &QToolButton::clicked, this, &TForm1::SpeedButtonMoveUpClick);
    connect(SpeedButton2MoveDown, &QToolButton::clicked, this, &TForm1::SpeedButton2MoveDownClick);
    connect(SpeedButton3, &QToolButton::clicked, this, &TForm1::SpeedButton3Click);
    connect(SpeedButton1, &QToolButton::clicked, this, &TForm1::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TForm1::SpeedButton2Click);
    connect(BitBtn7, &QPushButton::clicked, this, &TForm1::BitBtn7Click);
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(ComboBox2, &QComboBox::activated, this, &TForm1::ComboBox2Change);
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TForm1::ComboBox1Change);
    connect(ComboBox1, &QComboBox::activated, this, &TForm1::ComboBox1Select);
    connect(BitBtn6, &QPushButton::clicked, this, &TForm1::BitBtn6Click);
    Label12->installEventFilter(this);
    TreeView1->installEventFilter(this);
    Edit1->installEventFilter(this);
    Label6->installEventFilter(this);

    resize(462, 389);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(462 / 2, 389 / 2));
    BitBtn1->setFocus();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == TreeView1 && event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat()) TreeView1KeyUp(key->key(), key->modifiers());
    } else if (watched == Edit1 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            QChar c('\r');
            Edit1KeyPress(c);
            if (c.isNull()) return true;
        }
    } else if (watched == Label6 && event->type() == QEvent::MouseButtonRelease) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) Label6Click();
    } else if (watched == Label12 && event->type() == QEvent::MouseButtonRelease) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) Label12Click();
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::Run(const std::function<void()>& handler) { Guard(prompts_, this, handler); }

QByteArray TForm1::NodeLink(const QTreeWidgetItem* node) { return node->data(0, kLinkRole).toByteArray(); }

int TForm1::NodeImageIndex(const QTreeWidgetItem* node) { return node->data(0, kImageIndexRole).toInt(); }

QTreeWidgetItem* TForm1::SelectedNode() const {
    QTreeWidgetItem* current = TreeView1->currentItem();
    if (current && current->isSelected()) return current;
    QList<QTreeWidgetItem*> selected = TreeView1->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

void TForm1::ApplyIcon(QTreeWidgetItem* node) const {
    int index = NodeImageIndex(node);
    if (index >= 0 && static_cast<std::size_t>(index) < TreeIcons.size())
        node->setIcon(0, TreeIcons[static_cast<std::size_t>(index)]);
    else
        node->setIcon(0, QIcon());
}

void TForm1::ApplyTreeIcons() {
    EachNode(TreeView1, [this](QTreeWidgetItem* n) { ApplyIcon(n); });
}

void TForm1::ShowPicture(QLabel* image, const QImage& picture) {
    if (picture.isNull())
        image->clear();
    else
        image->setPixmap(QPixmap::fromImage(FitIcon(picture)));
}

void TForm1::GetDirectories(QTreeWidget* tree, const QString& folder, QTreeWidgetItem* parentNode, bool includeFiles) {
    std::vector<TScanNode> nodes;
    auto decorate = [this](QTreeWidgetItem* n) { ApplyIcon(n); };
    try {
        ScanFolder(folder.toStdString(), includeFiles, nodes, {WorkFolder.toStdString()});
    } catch (...) {
        AddNodes(tree, parentNode, nodes, decorate);
        throw;
    }
    AddNodes(tree, parentNode, nodes, decorate);
}

void TForm1::LoadTree(const QString& folder, bool dirFirst) {
    std::vector<TScanNode> nodes;
    std::exception_ptr failure;
    {
        OverrideCursor hourglass;
        TreeView1->setUpdatesEnabled(false);
        TreeView1->clear();
        TreeFolder = folder;
        TreeEdited = false;
        try {
            ScanFolder(folder.toStdString(), true, nodes, {WorkFolder.toStdString()});
        } catch (...) {
            failure = std::current_exception();
        }
        SortScanNodes(nodes, dirFirst);
        AddNodes(TreeView1, nullptr, nodes, [this](QTreeWidgetItem* n) { ApplyIcon(n); });
        TreeView1->setUpdatesEnabled(true);
    }
    if (failure) std::rethrow_exception(failure);
    if (TreeView1->topLevelItemCount() > 0) TreeView1->setCurrentItem(TreeView1->topLevelItem(0));
}

std::vector<plat::TTreeNodeData> TForm1::TreeNodeData() const {
    std::vector<plat::TTreeNodeData> out;
    out.reserve(static_cast<std::size_t>(TreeView1->topLevelItemCount()));
    for (int i = 0; i < TreeView1->topLevelItemCount(); ++i) out.push_back(NodeData(TreeView1->topLevelItem(i)));
    return out;
}

QStringList TForm1::TreeLinks() const {
    QStringList links;
    EachNode(TreeView1, [&](QTreeWidgetItem* n) { links << QString::fromUtf8(NodeLink(n)); });
    return links;
}

plat::TTreeViewBounds TForm1::TreeBounds() const {
    QRect g = TreeView1->geometry();
    return {g.x(), g.y(), g.width(), g.height()};
}

std::vector<plat::TImage16> TForm1::TreeImageData() const {
    std::vector<plat::TImage16> out;
    for (const QImage& image : TreeImages) out.push_back(ToImage16(image));
    return out;
}

void TForm1::BitBtn1Click() {
    Run([this] {
        QString folder = prompts_.SelectFolder(this, SSelectFolderCaption, LastFolder);
        if (folder.isEmpty()) return;
        QString withSlash = folder.endsWith('/') ? folder : folder + "/";
        Edit1SelDir->setText(withSlash);
        if (Edit2->text().isEmpty()) Edit2->setText(QString::fromStdString(FolderOwnName(folder.toStdString())));
        LastFolder = withSlash;
        BitBtn5Click();
        bool refresh = MenuItem1->isChecked();
        if (refresh) hide();
        LoadFolder(folder);
        if (refresh) {
            show();
            QCoreApplication::processEvents();
            showNormal();
            raise();
            activateWindow();
        }
        TreeView1->setFocus();
    });
}

void TForm1::BitBtn3Click() {
    Run([this] {
        QString folder = Edit1SelDir->text();
        if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
            prompts_.Message(this, SSelectDirectoryFirst);
            return;
        }
        if (TreeEdited && !prompts_.Question(this, SReloadDiscardsEdits)) return;
        LoadFolder(folder);
    });
}

void TForm1::LoadFolder(const QString& folder) {
    if (!SameFolder(TreeFolder, folder)) DropFolderSettings();
    LoadTree(folder, !RadioButton1->isChecked());
}

void TForm1::DropFolderSettings() {
    RemoveStagedIndex(WorkFolder);
    IndexKeywords.clear();
    IndexLinks.clear();
    ResetIndexChoice();
    ComboBox1->setToolTip(ComboBox1->currentText());
    ResetHomepageChoice();
    ComboBox2->setToolTip(QString());
}

void TForm1::MenuItem1Click() {
    MenuItem1->setChecked(true);
    MenuItem2->setChecked(false);
}

void TForm1::MenuItem2Click() {
    MenuItem2->setChecked(true);
    MenuItem1->setChecked(false);
}

void TForm1::PickPicture(QImage& picture, QLabel* image) {
    OpenPictureDialog1.Title = SSelectImageTitle;
    QString file = prompts_.OpenPicture(this, OpenPictureDialog1);
    if (file.isEmpty()) return;
    picture = QImage();
    image->clear();
    QImageReader reader(file);
    QImage loaded = reader.read();
    if (loaded.isNull())
        throw plat::Exception(plat::Format("Cannot load the picture \"%s\": %s",
                                           {file.toStdString(), reader.errorString().toStdString()}));
    picture = loaded;
    ShowPicture(image, picture);
}

void TForm1::BitBtn2Click() {
    Run([this] { PickPicture(FolderPicture, Image1); });
}

void TForm1::BitBtn4Click() {
    Run([this] { PickPicture(PagePicture, Image2); });
}

void TForm1::BitBtn5Click() {
    Run([this] {
        TreeImages.clear();
        TreeIcons.clear();
        ApplyTreeIcons();
        std::vector<QImage> images{FitIcon(FolderPicture), FitIcon(PagePicture), FitIcon(ReloadGlyph)};
        TreeImages = std::move(images);
        for (const QImage& image : TreeImages) TreeIcons.emplace_back(QPixmap::fromImage(image));
        ApplyTreeIcons();
        TreeView1->viewport()->update();
    });
}

void TForm1::TreeView1KeyUp(int key, Qt::KeyboardModifiers) {
    if (key == Qt::Key_Space) Edit1->setFocus();
}

void TForm1::Edit1KeyPress(QChar& key) {
    if (key != QChar('\r')) return;
    QTreeWidgetItem* node = SelectedNode();
    if (!node) return;
    key = QChar();
    node->setText(0, Edit1->text());
    TreeEdited = true;
    Edit1->clear();
    TreeView1->setFocus();
}

void TForm1::SpeedButtonMoveUpClick() {
    Run([this] {
        QTreeWidgetItem* node = SelectedNode();
        if (TreeView1->topLevelItemCount() == 0 || !node) return;
        int index = IndexInParent(TreeView1, node);
        if (index <= 0) return;
        MoveInFrontOf(TreeView1, node, index - 1);
        TreeEdited = true;
        TreeView1->setCurrentItem(node);
        TreeView1->setFocus();
    });
}

void TForm1::SpeedButton2MoveDownClick() {
    Run([this] {
        QTreeWidgetItem* node = SelectedNode();
        if (TreeView1->topLevelItemCount() == 0 || !node) return;
        int index = IndexInParent(TreeView1, node);
        if (index + 1 >= SiblingCount(TreeView1, node)) return;
        MoveInFrontOf(TreeView1, SiblingAt(TreeView1, node, index + 1), index);
        TreeEdited = true;
        TreeView1->setCurrentItem(node);
        TreeView1->setFocus();
    });
}

void TForm1::SpeedButton3Click() {
    Run([this] {
        if (QTreeWidgetItem* node = SelectedNode()) {
            delete node;
            TreeEdited = true;
        }
    });
}

void TForm1::SpeedButton1Click() {
    Run([this] {
        EachNode(TreeView1, [this](QTreeWidgetItem* n) {
            if (NodeImageIndex(n) != bookfile::PageImageIndex) return;
            const QString stripped = QString::fromStdString(RemoveFileExtension(n->text(0).toStdString()));
            if (stripped == n->text(0)) return;
            n->setText(0, stripped);
            TreeEdited = true;
        });
    });
}

void TForm1::ResetHomepageChoice() {
    QSignalBlocker quiet(ComboBox2);
    ComboBox2->clear();
    ComboBox2->addItems(kHomepageItems);
    ComboBox2->setCurrentIndex(0);
}

void TForm1::ResetIndexChoice() {
    QSignalBlocker quiet(ComboBox1);
    ComboBox1->clear();
    ComboBox1->addItems(kIndexItems);
    ComboBox1->setCurrentIndex(0);
}

void TForm1::SpeedButton2Click() {
    Run([this] {
        TreeView1->setUpdatesEnabled(false);
        TreeView1->clear();
        TreeView1->setUpdatesEnabled(true);
        TreeFolder.clear();
        TreeEdited = false;
        Edit1SelDir->clear();
        Edit1->clear();
        Edit2->clear();
        ResetHomepageChoice();
        ResetIndexChoice();
        AboutText.clear();
        IndexKeywords.clear();
        IndexLinks.clear();
        FileList.clear();
    });
}

void TForm1::Label6Click() {
    Run([this] { prompts_.Message(this, SRenameHelp); });
}

void TForm1::BitBtn7Click() { close(); }

void TForm1::EndBySignal() {
    if (!Build) return;
    disconnect(Build, &QThread::finished, this, &TForm1::MyThreadTerminate);
    Build->Stop();
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (Build) {
        event->ignore();
        prompts_.Message(this, SBuildRunning);
        return;
    }
    QWidget::closeEvent(event);
}

void TForm1::SetBuilding(bool building) {
    // Everything that would change what the worker reads, or delete it.
    for (QWidget* w : std::vector<QWidget*>{Button1, SpeedButton2, ComboBox1, ComboBox2, BitBtn6, BitBtn1, BitBtn3,
                                            Edit1SelDir})
        w->setEnabled(!building);
}

void TForm1::StageComponents() {
    const std::string work = WorkFolder.toStdString();
    const std::string tree = work + bookfile::StagedName(bookfile::TreeEntry),
                      images = work + bookfile::StagedName(bookfile::ImageListEntry);
    plat::DeleteFile(tree);
    {
        plat::TSaveFile out(tree, false);
        plat::WriteTreeViewResource(out.Stream(), TreeBounds(), TreeNodeData());
        out.Commit();
    }
    plat::DeleteFile(images);
    plat::TSaveFile out(images, false);
    plat::WriteImageListResource(out.Stream(), TreeImageData());
    out.Commit();
}

void TForm1::Button1Click() {
    Run([this] {
        if (Build) return;
        const QString folder = Edit1SelDir->text();
        if (TreeView1->topLevelItemCount() == 0 || !IsValidSourceFolder(folder.toStdString())) {
            prompts_.Message(this, SInvalidDirectory);
            return;
        }
        GifConverterMissing = false;
        BookFileName.clear();
        QString path = prompts_.SaveFile(this, SaveDialog1);
        if (path.isEmpty()) return;
        BookFileName = path;

        BuildJob job;
        {
            OverrideCursor wait;
            FileList.clear();
            ListFilesRecursive(job.Files, folder.toStdString(), "*", {WorkFolder.toStdString()}, &job.LeftOut);
            for (const std::string& f : job.Files) FileList << QString::fromStdString(f);
        }
        // A book without its image list cannot be opened: a tree loaded by
        // Reload alone gets the current icons.
        if (!HasTreeImages()) BitBtn5Click();
        StageComponents();
        std::string homepage;
        const bool hasHomepage = ComboBox2->currentIndex() >= HomepageFirstLink;
        if (hasHomepage) homepage = ComboBox2->currentText().toStdString();
        std::vector<std::string> about, links;
        for (const QString& line : AboutText) about.push_back(line.toStdString());
        for (const QString& link : TreeLinks()) links.push_back(link.toStdString());
        StageTextFiles(WorkFolder.toStdString(), links, hasHomepage ? &homepage : nullptr, about);

        job.SourceFolder = folder.toStdString();
        job.BookPath = BookFileName.toStdString();
        job.Title = Edit2->text().toStdString();
        job.HomepageChoice = ComboBox2->currentIndex();
        job.IndexChoice = ComboBox1->currentIndex();
        job.WorkFolder = WorkFolder.toStdString();
        TakeConverterPlaces(job);

        Build = new TMyThread(std::move(job), this);
        connect(Build, &TMyThread::Progress, this, &TForm1::ShowProgress, Qt::BlockingQueuedConnection);
        connect(Build, &QThread::finished, this, &TForm1::MyThreadTerminate);
        SetBuilding(true);
        Build->start();
    });
}

void TForm1::ShowProgress(int percent) {
    Label7->setText(QString::number(percent) + "%");
    ProgressBar1->setValue(percent);
}

void TForm1::MyThreadTerminate() {
    if (!Build) return;
    Build->wait();
    const BuildResult result = Build->Result();
    const std::string makerFolder = Build->Job().MakerFolder;
    Build->deleteLater();
    Build = nullptr;
    SetBuilding(false);
    GifConverterMissing = result.GifConverterMissing;
    Run([&] {
        std::vector<std::string> messages = BuildMessages(result, makerFolder);
        if (result.Ok) prompts_.Message(this, QString::fromStdString(messages.front()));
        else prompts_.Error(this, QString::fromStdString(messages.front()));
        ProgressBar1->setValue(0);
        Label7->clear();
        for (std::size_t i = 1; i < messages.size(); ++i) prompts_.Message(this, QString::fromStdString(messages[i]));
    });
}

}  // namespace maker
