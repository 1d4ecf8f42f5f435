// The maker's main window: source folder, contents tree and its editing,
// book settings, and the Make and Exit buttons.
#pragma once

#include <QIcon>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

#include "maker/core/buildthread.h"
#include "maker/ui/prompts.h"
#include "platform/component.h"
#include "platform/instancefolder.h"

class QAction;
class QActionGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace maker {

inline constexpr const char* SAppTitle = "Lorvane Maker";
inline constexpr const char* SRenameHelp = "Select an item on the treeview.\rPress Spacebar to start edit.\rWhen done press Enter.";
inline constexpr const char* SSelectDirectoryFirst = "Please Select A Directory First.";
inline constexpr const char* SSelectFolderCaption = "Select a directory to convert";
inline constexpr const char* SBuildRunning = "A book is being built. Please wait until it has finished.";
inline constexpr const char* SSelectImageTitle = "Select An Image (Preferable 16 X 16)";
inline constexpr const char* SReloadDiscardsEdits =
    "Reload discards your changes to the contents tree. Reload anyway?";

class TForm1 : public QWidget {
    Q_OBJECT

public:
    // Runs FormCreate; raises when the work folder cannot be made.
    explicit TForm1(Prompts& prompts, QWidget* parent = nullptr);
    // Runs FormDestroy.
    ~TForm1() override;

    Prompts& UserPrompts() { return prompts_; }

    // Before the program ends on SIGTERM, SIGHUP or SIGINT as on Exit: a
    // running build stops before its next file, keeping the earlier book,
    // and its result is shown to nobody.
    void EndBySignal();

    void LoadTree(const QString& folder, bool dirFirst);
    void GetDirectories(QTreeWidget* tree, const QString& folder, QTreeWidgetItem* parentNode, bool includeFiles);

    // What Make reads from the tree: the nodes as the book's tree entry holds
    // them, the links in depth-first order (line k belongs to node k), the
    // tree's bounds, and the image list's pixels (empty without an image list).
    std::vector<plat::TTreeNodeData> TreeNodeData() const;
    QStringList TreeLinks() const;
    plat::TTreeViewBounds TreeBounds() const;
    std::vector<plat::TImage16> TreeImageData() const;
    bool HasTreeImages() const { return !TreeImages.empty(); }

    // A node's NodeLink ("\"-separated, UTF-8) and image index.
    static QByteArray NodeLink(const QTreeWidgetItem* node);
    static int NodeImageIndex(const QTreeWidgetItem* node);
    QTreeWidgetItem* SelectedNode() const;

    // Top panel.
    QLabel* Label10;
    QLineEdit* Edit1SelDir;
    QPushButton* BitBtn1;
    QLabel* Label11;
    QToolButton* SpeedButton2;
    // Left column.
    QRadioButton* RadioButton2;
    QRadioButton* RadioButton1;
    QPushButton* BitBtn3;
    QToolButton* SpeedButtonMoveUp;
    QToolButton* SpeedButton2MoveDown;
    QToolButton* SpeedButton3;
    QLabel* Label8;
    QToolButton* SpeedButton1;
    // Centre.
    QTreeWidget* TreeView1;
    QGroupBox* GroupBox1;
    QLineEdit* Edit1;
    QLabel* Label6;
    // Right column.
    QLabel* Label9;
    QLineEdit* Edit2;
    QLabel* Label1;
    QComboBox* ComboBox2;
    QLabel* Label4;
    QComboBox* ComboBox1;
    QLabel* Label2;
    QLabel* Image1;
    QPushButton* BitBtn2;
    QLabel* Label3;
    QLabel* Image2;
    QPushButton* BitBtn4;
    QPushButton* BitBtn5;
    QLabel* Label5;
    QPushButton* BitBtn6;
    QLabel* Label12;
    // Bottom panel.
    QProgressBar* ProgressBar1;
    QLabel* Label7;
    QPushButton* Button1;
    QPushButton* BitBtn7;
    // Menus and dialogs.
    QMenu* PopupMenu1;
    QAction* MenuItem1;
    QAction* MenuItem2;
    TFileDialogSpec OpenPictureDialog1;
    TFileDialogSpec SaveDialog1;

    // State the window owns.
    QString LastFolder;
    QString BookFileName;
    QString WorkFolder;  // with a trailing "/"
    std::vector<QImage> TreeImages;  // 16 x 16 each; empty until the first Set
    std::vector<QIcon> TreeIcons;    // one per image, shared by every node
    QStringList AboutText;
    QStringList IndexKeywords;
    QStringList IndexLinks;
    QStringList FileList;
    bool GifConverterMissing = false;
    // The folder the tree was last loaded from, and whether the tree was
    // edited since.
    QString TreeFolder;
    bool TreeEdited = false;
    // The running build, or none; it owns the staged files and the book.
    TMyThread* Build = nullptr;
    // The pictures behind Image1 and Image2, and the Reload button's glyph.
    QImage FolderPicture;
    QImage PagePicture;
    QImage ReloadGlyph;

public slots:
    void BitBtn1Click();
    void BitBtn3Click();
    void MenuItem1Click();
    void MenuItem2Click();
    void BitBtn2Click();
    void BitBtn4Click();
    void BitBtn5Click();
    void TreeView1KeyUp(int key, Qt::KeyboardModifiers shift);
    // Clears key when it was taken.
    void Edit1KeyPress(QChar& key);
    void SpeedButtonMoveUpClick();
    void SpeedButton2MoveDownClick();
    void SpeedButton3Click();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void Label6Click();
    // Homepage, index and about text; defined beside their windows in
    // homepage.cpp, indexeditor.cpp, abouttext.cpp and aboutbox.cpp.
    void ComboBox2Change();
    void ComboBox1Change();
    void ComboBox1Select();
    void BitBtn6Click();
    void Label12Click();
    void BitBtn7Click();
    // Make: the book build is wired in here.
    void Button1Click();
    // The worker's progress (run on the GUI thread while the worker waits)
    // and its termination event.
    void ShowProgress(int percent);
    void MyThreadTerminate();

protected:
    // While a build runs the window refuses to close.
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormDestroy();
    void BuildLayout();
    void PickPicture(QImage& picture, QLabel* image);
    void ShowPicture(QLabel* image, const QImage& picture);
    void ApplyTreeIcons();
    void ApplyIcon(QTreeWidgetItem* node) const;
    void ResetHomepageChoice();
    void ResetIndexChoice();
    // The index and the picked homepages hold links into the tree's folder:
    // a tree from another folder drops them (title and about text stay).
    void DropFolderSettings();
    void LoadFolder(const QString& folder);
    void Run(const std::function<void()>& handler);
    void StageComponents();
    void SetBuilding(bool building);

    Prompts& prompts_;
    QActionGroup* refreshGroup_;
    plat::TInstanceFolder workFolder_;  // WorkFolder, held while the window lives
};

}  // namespace maker
