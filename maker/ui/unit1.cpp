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
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <exception>

#include "book/entries.h"
#include "maker/core/build.h"
#include "maker/core/contents.h"
#include "maker/core/icons.h"
#include "maker/core/keywordindex.h"
#include "maker/core/staging.h"
#include "maker/core/workfolder.h"
#include "platform/exceptions.h"
#include "platform/filestream.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/savefile.h"
#include "maker/ui/homepage.h"
#include "maker/ui/indexeditor.h"
#include "maker/ui/widgets.h"
#include "qtui/settingsfolder.h"

namespace maker {

namespace {

QWidget* Panel(const char* name, QWidget* parent) { return Make<QWidget>(name, parent); }

// One folder whatever the spelling (a trailing "/", "." parts, a link to it).
bool SameFolder(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty()) return a.isEmpty() && b.isEmpty();
    const QFileInfo fa(a), fb(b);
    const QString ca = fa.canonicalFilePath(), cb = fb.canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty()) return ca == cb;
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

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
    while (Build_ && !Build_->wait(20)) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    FormDestroy();
}

void TForm1::FormCreate() {
    settings_.Clear();
    FileList_.clear();
    workFolder_ = CreateWorkFolder();
    WorkFolder_ = QString::fromStdString(workFolder_.Path());
    qtui::KeepQtSettingsIn(WorkFolder_);
}

void TForm1::FormDestroy() {
    // The links live in the items, so clearing the tree releases them.
    TreeView1_->clear();
    settings_.Clear();
    FileList_.clear();
    workFolder_.Remove();
    WorkFolder_.clear();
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
    Label10_ = Make<QLabel>("Label10", top, "Select A\nDirectory");
    Edit1SelDir_ = Make<QLineEdit>("Edit1SelDir", top);
    BitBtn1_ = Make<QPushButton>("BitBtn1", top, "...");
    BitBtn1_->setToolTip(qtui::DisplayText("Select A Directory Having html Files.\r\nRightclick for Refresh option."));
    BitBtn1_->setFixedWidth(32);
    BitBtn1_->setContextMenuPolicy(Qt::CustomContextMenu);
    Label11_ = Make<QLabel>("Label11", top, "Clear All");
    SpeedButton2_ = Make<QToolButton>("SpeedButton2", top);
    SpeedButton2_->setAutoRaise(true);
    SpeedButton2_->setIcon(style()->standardIcon(QStyle::SP_DialogResetButton));
    topRow->addWidget(Label10_);
    topRow->addWidget(Edit1SelDir_, 1);
    topRow->addWidget(BitBtn1_);
    topRow->addSpacing(8);
    topRow->addWidget(Label11_);
    topRow->addWidget(SpeedButton2_);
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
    RadioButton2_ = Make<QRadioButton>("RadioButton2", left, "DirFirst");
    RadioButton2_->setChecked(true);
    RadioButton1_ = Make<QRadioButton>("RadioButton1", left, "FileFirst");
    ReloadGlyph_ = BuiltInReloadGlyph();
    BitBtn3_ = Make<QPushButton>("BitBtn3", left, "Re&load");
    BitBtn3_->setIcon(QIcon(QPixmap::fromImage(ReloadGlyph_)));
    BitBtn3_->setToolTip("Arrange showing files or folder first.");
    SpeedButtonMoveUp_ = Make<QToolButton>("SpeedButtonMoveUp", left);
    SpeedButtonMoveUp_->setArrowType(Qt::UpArrow);
    SpeedButton2MoveDown_ = Make<QToolButton>("SpeedButton2MoveDown", left);
    SpeedButton2MoveDown_->setArrowType(Qt::DownArrow);
    SpeedButton3_ = Make<QToolButton>("SpeedButton3", left);
    SpeedButton3_->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    Label8_ = Make<QLabel>("Label8", left, qtui::DisplayText("Remove File\r\nExtension"));
    SpeedButton1_ = Make<QToolButton>("SpeedButton1", left);
    SpeedButton1_->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    auto* moves = new QHBoxLayout;
    moves->addWidget(SpeedButtonMoveUp_);
    moves->addWidget(SpeedButton2MoveDown_);
    moves->addWidget(SpeedButton3_);
    leftCol->addWidget(RadioButton2_);
    leftCol->addWidget(RadioButton1_);
    leftCol->addWidget(BitBtn3_);
    leftCol->addLayout(moves);
    leftCol->addWidget(Label8_);
    leftCol->addWidget(SpeedButton1_);
    leftCol->addStretch(1);
    middle->addWidget(left);

    // Centre: the tree fills it above the rename box.
    QWidget* centre = Panel("Panel3", this);
    auto* centreCol = new QVBoxLayout(centre);
    centreCol->setContentsMargins(2, 2, 4, 2);
    centreCol->setSpacing(0);
    TreeView1_ = Make<TContentsTree>("TreeView1", centre);
    GroupBox1_ = Make<QGroupBox>("GroupBox1", centre, "Rename");
    GroupBox1_->setFixedHeight(58);
    auto* renameRow = new QHBoxLayout(GroupBox1_);
    renameRow->setContentsMargins(6, 2, 6, 4);
    Edit1_ = Make<QLineEdit>("Edit1", GroupBox1_);
    Label6_ = Make<QLabel>("Label6", GroupBox1_, "?");
    QFont underlined = Label6_->font();
    underlined.setUnderline(true);
    Label6_->setFont(underlined);
    Label6_->setStyleSheet("color: blue;");
    Label6_->setCursor(Qt::PointingHandCursor);
    renameRow->addWidget(Edit1_, 1);
    renameRow->addWidget(Label6_);
    centreCol->addWidget(TreeView1_, 1);
    centreCol->addWidget(GroupBox1_);
    middle->addWidget(centre, 1);

    // Right column.
    QWidget* right = Panel("Panel4", this);
    right->setFixedWidth(182);
    auto* grid = new QGridLayout(right);
    grid->setContentsMargins(4, 4, 6, 4);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(3);
    Label9_ = Make<QLabel>("Label9", right, "Title");
    Edit2_ = Make<QLineEdit>("Edit2", right);
    Label1_ = Make<QLabel>("Label1", right, "Homepage");
    ComboBox2_ = Make<QComboBox>("ComboBox2", right);
    ComboBox2_->addItems(HomepageItems());
    ComboBox2_->setCurrentIndex(0);
    ComboBox2_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    Label4_ = Make<QLabel>("Label4", right, "Index");
    ComboBox1_ = Make<QComboBox>("ComboBox1", right);
    ComboBox1_->addItems(IndexItems());
    ComboBox1_->setCurrentIndex(0);
    ComboBox1_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    Label2_ = Make<QLabel>("Label2", right, "Select Folder Icon");
    Image1_ = Make<QLabel>("Image1", right);
    BitBtn2_ = Make<QPushButton>("BitBtn2", right, "...");
    Label3_ = Make<QLabel>("Label3", right, "Select File Icon");
    Image2_ = Make<QLabel>("Image2", right);
    BitBtn4_ = Make<QPushButton>("BitBtn4", right, "...");
    BitBtn5_ = Make<QPushButton>("BitBtn5", right, "Set");
    BitBtn5_->setFlat(true);
    BitBtn5_->setToolTip("Set image on treeview.");
    Label5_ = Make<QLabel>("Label5", right, "About Button Text");
    BitBtn6_ = Make<QPushButton>("BitBtn6", right, "...");
    Label12_ = Make<QLabel>("Label12", right, "About");
    Label12_->setCursor(Qt::PointingHandCursor);
    Label12_->setStyleSheet("color: blue;");
    for (QLabel* image : {Image1_, Image2_}) {
        image->setFixedSize(20, 20);
        image->setAlignment(Qt::AlignCenter);
    }
    for (QPushButton* b : {BitBtn2_, BitBtn4_, BitBtn6_}) b->setFixedWidth(28);
    grid->addWidget(Label9_, 0, 0);
    grid->addWidget(Edit2_, 0, 1, 1, 2);
    grid->addWidget(Label1_, 1, 0);
    grid->addWidget(ComboBox2_, 1, 1, 1, 2);
    grid->addWidget(Label4_, 2, 0);
    grid->addWidget(ComboBox1_, 2, 1, 1, 2);
    auto iconRow = [&](int row, QLabel* label, QLabel* image, QPushButton* button) {
        auto* h = new QHBoxLayout;
        h->addWidget(label, 1);
        h->addWidget(image);
        h->addWidget(button);
        grid->addLayout(h, row, 0, 1, 3);
    };
    iconRow(3, Label2_, Image1_, BitBtn2_);
    iconRow(4, Label3_, Image2_, BitBtn4_);
    grid->addWidget(BitBtn5_, 5, 0, 1, 3);
    auto* aboutRow = new QHBoxLayout;
    aboutRow->addWidget(Label5_, 1);
    aboutRow->addWidget(BitBtn6_);
    grid->addLayout(aboutRow, 6, 0, 1, 3);
    grid->addWidget(Label12_, 7, 0, 1, 3);
    grid->setRowStretch(8, 1);
    grid->setColumnStretch(1, 1);
    middle->addWidget(right);

    // Bottom panel.
    QWidget* bottom = Panel("Panel5", this);
    bottom->setFixedHeight(42);
    auto* bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(8, 6, 8, 6);
    ProgressBar1_ = Make<QProgressBar>("ProgressBar1", bottom);
    ProgressBar1_->setRange(0, 100);
    ProgressBar1_->setValue(0);
    ProgressBar1_->setTextVisible(false);
    Label7_ = Make<QLabel>("Label7", bottom);
    Label7_->setMinimumWidth(36);
    Button1_ = Make<QPushButton>("Button1", bottom, "&Make");
    BitBtn7_ = Make<QPushButton>("BitBtn7", bottom, "E&xit");
    bottomRow->addWidget(ProgressBar1_, 1);
    bottomRow->addWidget(Label7_);
    bottomRow->addWidget(Button1_);
    bottomRow->addWidget(BitBtn7_);
    outer->addWidget(bottom);

    // Menus and dialogs.
    PopupMenu1_ = Make<QMenu>("PopupMenu1", this);
    refreshGroup_ = new QActionGroup(this);
    refreshGroup_->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    MenuItem1_ = new QAction("Refresh on load", refreshGroup_);
    MenuItem1_->setObjectName("MenuItem1");
    MenuItem2_ = new QAction("No Refresh", refreshGroup_);
    MenuItem2_->setObjectName("MenuItem2");
    for (QAction* a : {MenuItem1_, MenuItem2_}) {
        a->setCheckable(true);
        a->setChecked(false);
        PopupMenu1_->addAction(a);
    }
    OpenPictureDialog1_.Title = "Open existing file";
    OpenPictureDialog1_.Filters = {
        {"Graphic (*.tga;*.pbm;*.pgm;*.ppm;*.jpeg;*.jpg;*.jpeg;*.jpg;*.ico;*.ppm;*.pgm;*.pbm;*.png;*.xpm;*.bmp)",
         {"*.tga", "*.pbm", "*.pgm", "*.ppm", "*.jpeg", "*.jpg", "*.jpeg", "*.jpg", "*.ico", "*.ppm", "*.pgm", "*.pbm",
          "*.png", "*.xpm", "*.bmp"}},
        {"TGA Image File (*.tga)", {"*.tga"}},
        {"PNM Image File (*.pbm)", {"*.pbm"}},
    };
    SaveDialog1_.Title = "Save file as";
    SaveDialog1_.DefaultExt = ".hhf";
    SaveDialog1_.Filters = {{"html help file (*.hhf)", {"*.hhf"}}};

    settings_.Icons = TBookIcons::BuiltIn();
    ShowPicture(Image1_, settings_.Icons.FolderPicture);
    ShowPicture(Image2_, settings_.Icons.PagePicture);

    // Handlers.
    connect(BitBtn1_, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
    connect(BitBtn1_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1_->popup(BitBtn1_->mapToGlobal(at)); });
    connect(BitBtn3_, &QPushButton::clicked, this, &TForm1::BitBtn3Click);
    connect(MenuItem1_, &QAction::triggered, this, &TForm1::MenuItem1Click);
    connect(MenuItem2_, &QAction::triggered, this, &TForm1::MenuItem2Click);
    connect(BitBtn2_, &QPushButton::clicked, this, &TForm1::BitBtn2Click);
    connect(BitBtn4_, &QPushButton::clicked, this, &TForm1::BitBtn4Click);
    connect(BitBtn5_, &QPushButton::clicked, this, &TForm1::BitBtn5Click);
    connect(SpeedButtonMoveUp_, &QToolButton::clicked, this, &TForm1::SpeedButtonMoveUpClick);
    connect(SpeedButton2MoveDown_, &QToolButton::clicked, this, &TForm1::SpeedButton2MoveDownClick);
    connect(SpeedButton3_, &QToolButton::clicked, this, &TForm1::SpeedButton3Click);
    connect(SpeedButton1_, &QToolButton::clicked, this, &TForm1::SpeedButton1Click);
    connect(SpeedButton2_, &QToolButton::clicked, this, &TForm1::SpeedButton2Click);
    connect(BitBtn7_, &QPushButton::clicked, this, &TForm1::BitBtn7Click);
    connect(Button1_, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Edit2_, &QLineEdit::textChanged, this, [this](const QString& title) { settings_.Title = title; });
    connect(ComboBox2_, &QComboBox::activated, this, &TForm1::ComboBox2Change);
    connect(ComboBox1_, &QComboBox::currentIndexChanged, this, &TForm1::ComboBox1Change);
    connect(ComboBox1_, &QComboBox::activated, this, &TForm1::ComboBox1Select);
    connect(BitBtn6_, &QPushButton::clicked, this, &TForm1::BitBtn6Click);
    Label12_->installEventFilter(this);
    TreeView1_->installEventFilter(this);
    Edit1_->installEventFilter(this);
    Label6_->installEventFilter(this);

    resize(462, 389);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(462 / 2, 389 / 2));
    BitBtn1_->setFocus();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == TreeView1_ && event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat()) TreeView1KeyUp(key->key(), key->modifiers());
    } else if (watched == Edit1_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            QChar c('\r');
            Edit1KeyPress(c);
            if (c.isNull()) return true;
        }
    } else if (watched == Label6_ && event->type() == QEvent::MouseButtonRelease) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) Label6Click();
    } else if (watched == Label12_ && event->type() == QEvent::MouseButtonRelease) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) Label12Click();
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::Run(const std::function<void()>& handler) { Guard(prompts_, this, handler); }

void TForm1::ShowPicture(QLabel* image, const QImage& picture) {
    if (picture.isNull())
        image->clear();
    else
        image->setPixmap(QPixmap::fromImage(FitIcon(picture)));
}

void TForm1::GetDirectories(QTreeWidget* tree, const QString& folder, QTreeWidgetItem* parentNode, bool includeFiles) {
    std::vector<TScanNode> nodes;
    try {
        ScanFolder(folder.toStdString(), includeFiles, nodes, {WorkFolder_.toStdString()});
    } catch (...) {
        TreeView1_->AddNodes(tree, parentNode, nodes);
        throw;
    }
    TreeView1_->AddNodes(tree, parentNode, nodes);
}

void TForm1::LoadTree(const QString& folder, bool dirFirst) { TreeView1_->Load(folder, dirFirst, WorkFolder_); }

void TForm1::BitBtn1Click() {
    Run([this] {
        QString folder = prompts_.SelectFolder(this, SSelectFolderCaption, LastFolder_);
        if (folder.isEmpty()) return;
        QString withSlash = folder.endsWith('/') ? folder : folder + "/";
        Edit1SelDir_->setText(withSlash);
        if (Edit2_->text().isEmpty()) Edit2_->setText(QString::fromStdString(FolderOwnName(folder.toStdString())));
        LastFolder_ = withSlash;
        BitBtn5Click();
        bool refresh = MenuItem1_->isChecked();
        if (refresh) hide();
        LoadFolder(folder);
        if (refresh) {
            show();
            QCoreApplication::processEvents();
            showNormal();
            raise();
            activateWindow();
        }
        TreeView1_->setFocus();
    });
}

void TForm1::BitBtn3Click() {
    Run([this] {
        QString folder = Edit1SelDir_->text();
        if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
            prompts_.Message(this, SSelectDirectoryFirst);
            return;
        }
        if (TreeView1_->Edited() && !prompts_.Question(this, SReloadDiscardsEdits)) return;
        LoadFolder(folder);
    });
}

void TForm1::LoadFolder(const QString& folder) {
    if (!SameFolder(TreeView1_->Folder(), folder)) DropFolderSettings();
    LoadTree(folder, !RadioButton1_->isChecked());
}

void TForm1::DropFolderSettings() {
    RemoveStagedIndex(WorkFolder_);
    settings_.DropFolderLinks();
    ShowIndexChoice();
    ComboBox1_->setToolTip(ComboBox1_->currentText());
    ShowHomepageChoice();
    ComboBox2_->setToolTip(QString());
}

void TForm1::MenuItem1Click() {
    MenuItem1_->setChecked(true);
    MenuItem2_->setChecked(false);
}

void TForm1::MenuItem2Click() {
    MenuItem2_->setChecked(true);
    MenuItem1_->setChecked(false);
}

void TForm1::PickPicture(QImage& picture, QLabel* image) {
    OpenPictureDialog1_.Title = SSelectImageTitle;
    QString file = prompts_.OpenPicture(this, OpenPictureDialog1_);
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
    Run([this] { PickPicture(settings_.Icons.FolderPicture, Image1_); });
}

void TForm1::BitBtn4Click() {
    Run([this] { PickPicture(settings_.Icons.PagePicture, Image2_); });
}

void TForm1::BitBtn5Click() {
    Run([this] {
        settings_.Icons.TreeImages.clear();
        TreeView1_->SetImages({});
        settings_.Icons.Set();
        TreeView1_->SetImages(settings_.Icons.TreeImages);
    });
}

void TForm1::TreeView1KeyUp(int key, Qt::KeyboardModifiers) {
    if (key == Qt::Key_Space) Edit1_->setFocus();
}

void TForm1::Edit1KeyPress(QChar& key) {
    if (key != QChar('\r')) return;
    if (!TreeView1_->RenameSelected(Edit1_->text())) return;
    key = QChar();
    Edit1_->clear();
    TreeView1_->setFocus();
}

void TForm1::SpeedButtonMoveUpClick() {
    Run([this] { TreeView1_->MoveSelectedUp(); });
}

void TForm1::SpeedButton2MoveDownClick() {
    Run([this] { TreeView1_->MoveSelectedDown(); });
}

void TForm1::SpeedButton3Click() {
    Run([this] { TreeView1_->DeleteSelected(); });
}

void TForm1::SpeedButton1Click() {
    Run([this] { TreeView1_->RemoveFileExtensions(); });
}

void TForm1::ShowHomepageChoice() {
    QSignalBlocker quiet(ComboBox2_);
    const QStringList items = HomepageItems() + settings_.Homepage.Picked();
    int same = 0;
    while (same < ComboBox2_->count() && same < items.size() && ComboBox2_->itemText(same) == items[same]) ++same;
    while (ComboBox2_->count() > same) ComboBox2_->removeItem(ComboBox2_->count() - 1);
    for (int i = same; i < items.size(); ++i) ComboBox2_->addItem(items[i]);
    ComboBox2_->setCurrentIndex(HomepageItemOf(settings_.Homepage));
}

void TForm1::ShowIndexChoice() {
    QSignalBlocker quiet(ComboBox1_);
    if (ComboBox1_->count() != IndexItems().size()) {
        ComboBox1_->clear();
        ComboBox1_->addItems(IndexItems());
    }
    ComboBox1_->setCurrentIndex(settings_.IndexOn ? IndexItemSet : IndexItemNone);
}

void TForm1::SpeedButton2Click() {
    Run([this] {
        TreeView1_->Clear();
        Edit1SelDir_->clear();
        Edit1_->clear();
        settings_.Clear();
        Edit2_->clear();
        ShowHomepageChoice();
        ShowIndexChoice();
        FileList_.clear();
    });
}

void TForm1::Label6Click() {
    Run([this] { prompts_.Message(this, SRenameHelp); });
}

void TForm1::BitBtn7Click() { close(); }

void TForm1::EndBySignal() {
    if (!Build_) return;
    disconnect(Build_, &QThread::finished, this, &TForm1::MyThreadTerminate);
    Build_->Stop();
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (Build_) {
        event->ignore();
        prompts_.Message(this, SBuildRunning);
        return;
    }
    QWidget::closeEvent(event);
}

void TForm1::SetBuilding(bool building) {
    // Everything that would change what the worker reads, or delete it.
    for (QWidget* w : std::vector<QWidget*>{Button1_, SpeedButton2_, ComboBox1_, ComboBox2_, BitBtn6_, BitBtn1_, BitBtn3_,
                                            Edit1SelDir_})
        w->setEnabled(!building);
}

void TForm1::Button1Click() {
    Run([this] {
        if (Build_) return;
        const QString folder = Edit1SelDir_->text();
        if (TreeView1_->topLevelItemCount() == 0 || !IsValidSourceFolder(folder.toStdString())) {
            prompts_.Message(this, SInvalidDirectory);
            return;
        }
        GifConverterMissing_ = false;
        BookFileName_.clear();
        QString path = prompts_.SaveFile(this, SaveDialog1_);
        if (path.isEmpty()) return;
        BookFileName_ = path;

        BuildJob job;
        {
            OverrideCursor wait;
            FileList_.clear();
            job = ListBuildFiles(folder.toStdString(), WorkFolder_.toStdString());
            for (const std::string& f : job.Files) FileList_ << QString::fromStdString(f);
        }
        // A book without its image list cannot be opened: a tree loaded by
        // Reload alone gets the current icons.
        if (settings_.Icons.TreeImages.empty()) BitBtn5Click();
        StageBuild(job, BookFileName_.toStdString(), TreeView1_->Staged(), settings_);

        Build_ = new TMyThread(std::move(job), this);
        connect(Build_, &TMyThread::Progress, this, &TForm1::ShowProgress, Qt::BlockingQueuedConnection);
        connect(Build_, &QThread::finished, this, &TForm1::MyThreadTerminate);
        SetBuilding(true);
        Build_->start();
    });
}

void TForm1::ShowProgress(int percent) {
    Label7_->setText(QString::number(percent) + "%");
    ProgressBar1_->setValue(percent);
}

void TForm1::MyThreadTerminate() {
    if (!Build_) return;
    Build_->wait();
    const BuildResult result = Build_->Result();
    const std::string makerFolder = Build_->Job().MakerFolder;
    Build_->deleteLater();
    Build_ = nullptr;
    SetBuilding(false);
    GifConverterMissing_ = result.GifConverterMissing;
    Run([&] {
        std::vector<std::string> messages = BuildMessages(result, makerFolder);
        if (result.Ok) prompts_.Message(this, QString::fromStdString(messages.front()));
        else prompts_.Error(this, QString::fromStdString(messages.front()));
        ProgressBar1_->setValue(0);
        Label7_->clear();
        for (std::size_t i = 1; i < messages.size(); ++i) prompts_.Message(this, QString::fromStdString(messages[i]));
    });
}

}  // namespace maker
