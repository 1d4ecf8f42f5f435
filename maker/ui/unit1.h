// The maker's main window: its components, and the handlers that hand each
// control's work on to the contents tree (TContentsTree), the book settings,
// the other windows and Make's core calls. The layout is in
// unit1_layout.cpp, the handlers that open other windows in
// unit1_settings.cpp.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "maker/core/booksettings.h"
#include "maker/core/buildthread.h"
#include "maker/ui/contentstree.h"
#include "maker/ui/prompts.h"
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

    // The contents tree from folder, and the nodes of one folder added under
    // parentNode of tree (none: its top level).
    void LoadTree(const QString& folder, bool dirFirst);
    void GetDirectories(QTreeWidget* tree, const QString& folder, QTreeWidgetItem* parentNode, bool includeFiles);

    // ------------------------------------------------------ components (built once, owned by Qt)
    // Top panel.
    QLabel* Label10() const { return Label10_; }
    QLineEdit* Edit1SelDir() const { return Edit1SelDir_; }
    QPushButton* BitBtn1() const { return BitBtn1_; }
    QLabel* Label11() const { return Label11_; }
    QToolButton* SpeedButton2() const { return SpeedButton2_; }
    // Left column.
    QRadioButton* RadioButton2() const { return RadioButton2_; }
    QRadioButton* RadioButton1() const { return RadioButton1_; }
    QPushButton* BitBtn3() const { return BitBtn3_; }
    QToolButton* SpeedButtonMoveUp() const { return SpeedButtonMoveUp_; }
    QToolButton* SpeedButton2MoveDown() const { return SpeedButton2MoveDown_; }
    QToolButton* SpeedButton3() const { return SpeedButton3_; }
    QLabel* Label8() const { return Label8_; }
    QToolButton* SpeedButton1() const { return SpeedButton1_; }
    // Centre.
    TContentsTree* TreeView1() const { return TreeView1_; }
    QGroupBox* GroupBox1() const { return GroupBox1_; }
    QLineEdit* Edit1() const { return Edit1_; }
    QLabel* Label6() const { return Label6_; }
    // Right column.
    QLabel* Label9() const { return Label9_; }
    QLineEdit* Edit2() const { return Edit2_; }
    QLabel* Label1() const { return Label1_; }
    QComboBox* ComboBox2() const { return ComboBox2_; }
    QLabel* Label4() const { return Label4_; }
    QComboBox* ComboBox1() const { return ComboBox1_; }
    QLabel* Label2() const { return Label2_; }
    QLabel* Image1() const { return Image1_; }
    QPushButton* BitBtn2() const { return BitBtn2_; }
    QLabel* Label3() const { return Label3_; }
    QLabel* Image2() const { return Image2_; }
    QPushButton* BitBtn4() const { return BitBtn4_; }
    QPushButton* BitBtn5() const { return BitBtn5_; }
    QLabel* Label5() const { return Label5_; }
    QPushButton* BitBtn6() const { return BitBtn6_; }
    QLabel* Label12() const { return Label12_; }
    // Bottom panel.
    QProgressBar* ProgressBar1() const { return ProgressBar1_; }
    QLabel* Label7() const { return Label7_; }
    QPushButton* Button1() const { return Button1_; }
    QPushButton* BitBtn7() const { return BitBtn7_; }
    // Menus and dialogs.
    QMenu* PopupMenu1() const { return PopupMenu1_; }
    QAction* MenuItem1() const { return MenuItem1_; }
    QAction* MenuItem2() const { return MenuItem2_; }
    const TFileDialogSpec& OpenPictureDialog1() const { return OpenPictureDialog1_; }
    const TFileDialogSpec& SaveDialog1() const { return SaveDialog1_; }

    // ------------------------------------------------------ state
    // The book's settings as the window shows them; Make copies them into
    // the build.
    const TBookSettings& Settings() const { return settings_; }
    const QString& LastFolder() const { return LastFolder_; }
    const QString& BookFileName() const { return BookFileName_; }
    const QString& WorkFolder() const { return WorkFolder_; }  // with a trailing "/"
    const QStringList& FileList() const { return FileList_; }
    bool GifConverterMissing() const { return GifConverterMissing_; }
    // The running build, or none; it owns the staged files and the book.
    TMyThread* Build() const { return Build_; }
    // The Reload button's glyph, which is also the tree's marker image.
    const QImage& ReloadGlyph() const { return ReloadGlyph_; }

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
    // Homepage, index, about text and the about box (unit1_settings.cpp).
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
    // The components by region, in the window's order, then the menus and
    // dialogs and the handlers' connections (unit1_layout.cpp).
    void BuildLayout();
    QWidget* BuildTopPanel();
    QWidget* BuildLeftColumn();
    QWidget* BuildCentre();
    QWidget* BuildRightColumn();
    QWidget* BuildBottomPanel();
    void BuildMenusAndDialogs();
    void ConnectHandlers();
    void PickPicture(QImage& picture, QLabel* image);
    void ShowPicture(QLabel* image, const QImage& picture);
    // The index and the picked homepages hold links into the tree's folder:
    // a tree from another folder drops them (title and about text stay).
    void DropFolderSettings();
    void LoadFolder(const QString& folder);
    void Run(const std::function<void()>& handler);
    void SetBuilding(bool building);

    // The homepage and index boxes show the settings' choices.
    void ShowHomepageChoice();
    void ShowIndexChoice();

    // Top panel.
    QLabel* Label10_ = nullptr;
    QLineEdit* Edit1SelDir_ = nullptr;
    QPushButton* BitBtn1_ = nullptr;
    QLabel* Label11_ = nullptr;
    QToolButton* SpeedButton2_ = nullptr;
    // Left column.
    QRadioButton* RadioButton2_ = nullptr;
    QRadioButton* RadioButton1_ = nullptr;
    QPushButton* BitBtn3_ = nullptr;
    QToolButton* SpeedButtonMoveUp_ = nullptr;
    QToolButton* SpeedButton2MoveDown_ = nullptr;
    QToolButton* SpeedButton3_ = nullptr;
    QLabel* Label8_ = nullptr;
    QToolButton* SpeedButton1_ = nullptr;
    // Centre.
    TContentsTree* TreeView1_ = nullptr;
    QGroupBox* GroupBox1_ = nullptr;
    QLineEdit* Edit1_ = nullptr;
    QLabel* Label6_ = nullptr;
    // Right column.
    QLabel* Label9_ = nullptr;
    QLineEdit* Edit2_ = nullptr;
    QLabel* Label1_ = nullptr;
    QComboBox* ComboBox2_ = nullptr;
    QLabel* Label4_ = nullptr;
    QComboBox* ComboBox1_ = nullptr;
    QLabel* Label2_ = nullptr;
    QLabel* Image1_ = nullptr;
    QPushButton* BitBtn2_ = nullptr;
    QLabel* Label3_ = nullptr;
    QLabel* Image2_ = nullptr;
    QPushButton* BitBtn4_ = nullptr;
    QPushButton* BitBtn5_ = nullptr;
    QLabel* Label5_ = nullptr;
    QPushButton* BitBtn6_ = nullptr;
    QLabel* Label12_ = nullptr;
    // Bottom panel.
    QProgressBar* ProgressBar1_ = nullptr;
    QLabel* Label7_ = nullptr;
    QPushButton* Button1_ = nullptr;
    QPushButton* BitBtn7_ = nullptr;
    // Menus and dialogs.
    QMenu* PopupMenu1_ = nullptr;
    QAction* MenuItem1_ = nullptr;
    QAction* MenuItem2_ = nullptr;
    TFileDialogSpec OpenPictureDialog1_;
    TFileDialogSpec SaveDialog1_;

    TBookSettings settings_;
    QString LastFolder_;
    QString BookFileName_;
    QString WorkFolder_;
    QStringList FileList_;
    bool GifConverterMissing_ = false;
    TMyThread* Build_ = nullptr;
    QImage ReloadGlyph_;

    Prompts& prompts_;
    QActionGroup* refreshGroup_;
    plat::TInstanceFolder workFolder_;  // WorkFolder, held while the window lives
};

}  // namespace maker
