/*
 * Runs the main window. It chooses a source folder, loads and edits its contents tree, chooses
 * icons, index and homepage, and builds a book on a worker thread. FormCreate makes a work folder
 * that also holds the Qt settings, and FormDestroy removes it after clearing the tree.
 * Button1Click lists the files, stages the build and starts TMyThread. While Build_ is set, the
 * inputs are disabled and closing is refused; MyThreadTerminate later deletes the thread and
 * reports the result. Most handlers go through Run, so exceptions end in an error box.
 */
#include "maker/ui/unit1.h"

#include <QAction>
#include <QComboBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <exception>

#include "maker/core/build.h"
#include "maker/core/contents.h"
#include "maker/core/icons.h"
#include "maker/core/keywordindex.h"
#include "maker/core/staging.h"
#include "maker/core/workfolder.h"
#include "maker/ui/homepage.h"
#include "maker/ui/indexeditor.h"
#include "maker/ui/widgets.h"
#include "qtui/settingsfolder.h"

namespace maker {

TForm1::TForm1(Prompts& prompts, QWidget* parent) : QWidget(parent), prompts_(prompts) {
    setObjectName("Form1");
    setWindowTitle(SAppTitle);
    // The widgets must exist before FormCreate, which sets up only data.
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
    // The Qt settings go into the work folder, so they are removed along with it.
    qtui::KeepQtSettingsIn(WorkFolder_);
}

void TForm1::FormDestroy() {
    // The links live in the items, so clearing the tree releases them.
    TreeView1_->clear();
    settings_.Clear();
    FileList_.clear();
    // The work folder is removed only after the tree is cleared, and WorkFolder_ is emptied so the
    // old path is not used again.
    workFolder_.Remove();
    WorkFolder_.clear();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == TreeView1_ && event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Auto-repeated releases are ignored, so a held key acts once.
        if (!key->isAutoRepeat()) TreeView1KeyUp(key->key(), key->modifiers());
    } else if (watched == Edit1_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            QChar c('\r');
            Edit1KeyPress(c);
            // Edit1KeyPress nulls the key when the rename took place. The Enter is then consumed,
            // and the edit never sees it.
            if (c.isNull()) return true;
        }
    } else if (watched == Label6_ && event->type() == QEvent::MouseButtonRelease) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) Label6Click();
    } else if (watched == Label12_ && event->type() == QEvent::MouseButtonRelease) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) Label12Click();
    }
    // All other events, and those handled above but not consumed, pass on to the base filter.
    return QWidget::eventFilter(watched, event);
}

void TForm1::Run(const std::function<void()>& handler) { Guard(prompts_, this, handler); }

void TForm1::ShowPicture(QLabel* image, const QImage& picture) {
    // A null picture empties the label rather than showing an empty pixmap.
    if (picture.isNull())
        image->clear();
    else
        image->setPixmap(QPixmap::fromImage(FitIcon(picture)));
}

void TForm1::GetDirectories(QTreeWidget* tree, const QString& folder, QTreeWidgetItem* parentNode, bool includeFiles) {
    TreeView1_->AddFolder(tree, folder, parentNode, includeFiles, WorkFolder_);
}

void TForm1::LoadTree(const QString& folder, bool dirFirst) { TreeView1_->Load(folder, dirFirst, WorkFolder_); }

void TForm1::BitBtn1Click() {
    Run([this] {
        QString folder = prompts_.SelectFolder(this, SSelectFolderCaption, LastFolder_);
        if (folder.isEmpty()) return;
        // The folder is stored with a trailing "/", while LoadFolder gets it without one.
        QString withSlash = folder.endsWith('/') ? folder : folder + "/";
        Edit1SelDir_->setText(withSlash);
        // The name is filled in from the folder only when the user has left it empty.
        if (Edit2_->text().isEmpty()) Edit2_->setText(QString::fromStdString(FolderOwnName(folder.toStdString())));
        LastFolder_ = withSlash;
        // Rebuilds the tree images before the new tree is loaded.
        BitBtn5Click();
        bool refresh = MenuItem1_->isChecked();
        // With MenuItem1 checked, the window is hidden while the tree loads. It is then shown,
        // events are processed once, and it is restored and brought to the front.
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
        // A tree with edits is reloaded only after the user answers Yes.
        if (TreeView1_->Edited() && !prompts_.Question(this, SReloadDiscardsEdits)) return;
        LoadFolder(folder);
    });
}

void TForm1::LoadFolder(const QString& folder) {
    // Settings tied to the folder are kept when the same folder is reloaded, and dropped for any
    // other folder.
    if (!TreeView1_->CameFrom(folder)) DropFolderSettings();
    LoadTree(folder, !RadioButton1_->isChecked());
}

void TForm1::DropFolderSettings() {
    RemoveStagedIndex(WorkFolder_);
    settings_.DropFolderLinks();
    ShowIndexChoice();
    // The index box's tooltip shows its current text. The homepage box loses its tooltip because
    // its picked links are gone.
    ComboBox1_->setToolTip(ComboBox1_->currentText());
    ShowHomepageChoice();
    ComboBox2_->setToolTip(QString());
}

void TForm1::MenuItem1Click() {
    // The two menu items act as a pair of radio choices: checking one unchecks the other.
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
    // The old picture is emptied before loading, so a failing LoadPicture leaves no picture rather
    // than the previous one. Cancelling the dialog keeps the old picture.
    picture = QImage();
    image->clear();
    picture = LoadPicture(file);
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
        // The tree drops its images before Set rebuilds the list they came from, and takes the new
        // list afterwards.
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
    // A refused rename keeps both the key and the text, so Enter reaches the edit as usual.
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
    // Signals are blocked so that rebuilding the list and setting the index do not run the box's
    // change handlers.
    QSignalBlocker quiet(ComboBox2_);
    const QStringList items = HomepageItems() + settings_.Homepage.Picked();
    // Only items after the longest common prefix are replaced. With Blank, Select, Make Index Like
    // Start Page, a, b shown and a, c picked, same becomes 4, so b is removed and c is added.
    int same = 0;
    while (same < ComboBox2_->count() && same < items.size() && ComboBox2_->itemText(same) == items[same]) ++same;
    while (ComboBox2_->count() > same) ComboBox2_->removeItem(ComboBox2_->count() - 1);
    for (int i = same; i < items.size(); ++i) ComboBox2_->addItem(items[i]);
    ComboBox2_->setCurrentIndex(HomepageItemOf(settings_.Homepage));
}

void TForm1::ShowIndexChoice() {
    QSignalBlocker quiet(ComboBox1_);
    // The fixed list is refilled only when its count differs from IndexItems.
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
    // With finished disconnected first, MyThreadTerminate does not run when the worker ends, and
    // Build_ is left set.
    disconnect(Build_, &QThread::finished, this, &TForm1::MyThreadTerminate);
    Build_->Stop();
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (Build_) {
        // Closing is refused while a build runs, since the worker uses the work folder.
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
        // A second click during a build does nothing.
        if (Build_) return;
        const QString folder = Edit1SelDir_->text();
        // A build needs a loaded tree and a folder that IsValidSourceFolder accepts.
        if (TreeView1_->topLevelItemCount() == 0 || !IsValidSourceFolder(folder.toStdString())) {
            prompts_.Message(this, SInvalidDirectory);
            return;
        }
        GifConverterMissing_ = false;
        // BookFileName_ is cleared before the dialog, so a cancelled save leaves it empty.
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
        // With a blocking queued connection, the worker waits in Progress until the label and the
        // bar show the percentage.
        connect(Build_, &TMyThread::Progress, this, &TForm1::ShowProgress, Qt::BlockingQueuedConnection);
        connect(Build_, &QThread::finished, this, &TForm1::MyThreadTerminate);
        // Inputs are disabled before the thread starts, so nothing the worker reads can change
        // under it.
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
    // Waiting makes sure the thread has fully returned before its result is read.
    Build_->wait();
    const BuildResult result = Build_->Result();
    const std::string makerFolder = Build_->Job().MakerFolder;
    // The result and the maker folder are copied first, because the thread object is deleted later
    // from the event loop.
    Build_->deleteLater();
    // Clearing Build_ lets the window close and a new build start.
    Build_ = nullptr;
    SetBuilding(false);
    GifConverterMissing_ = result.GifConverterMissing;
    Run([&] {
        std::vector<std::string> messages = BuildMessages(result, makerFolder);
        // The first message is the main one: a message box on success and an error box on failure.
        // The others follow as plain messages after the progress display is reset.
        if (result.Ok) prompts_.Message(this, QString::fromStdString(messages.front()));
        else prompts_.Error(this, QString::fromStdString(messages.front()));
        ProgressBar1_->setValue(0);
        Label7_->clear();
        for (std::size_t i = 1; i < messages.size(); ++i) prompts_.Message(this, QString::fromStdString(messages[i]));
    });
}

}  // namespace maker
