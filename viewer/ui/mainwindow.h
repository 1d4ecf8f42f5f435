// The viewer's main window TForm1: layout, start-up and shut-down, opening
// and closing a book, page loading, links and images.
#pragma once

#include <QMainWindow>
#include <QIcon>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/instancefolder.h"
#include "viewer/core/bookmark.h"
#include "viewer/core/findinpage.h"
#include "viewer/core/history.h"
#include "viewer/core/loadpage.h"
#include "viewer/core/openbook.h"
#include "viewer/core/pageorder.h"
#include "viewer/core/search.h"
#include "viewer/core/pageload.h"
#include "viewer/ui/htmlpanel.h"
#include "viewer/ui/prompts.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QMenuBar;
class QPrinter;
class QProgressBar;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace viewer {

class TForm2;
class TContentsTab;
class TIndexTab;
class TSearchTab;
class TBookmarksTab;
class THistoryTab;
class TFindBar;
class TSideTab;
class TPageTabs;

inline constexpr const char* ApplicationTitle = "Lorvane Viewer v1.1";
inline constexpr const char* SPageSimplified =
    "Page simplified to be shown: it nests too deeply or runs too long without a break.";
// A javascript: link was followed: the viewer runs no scripts.
inline constexpr const char* SScriptsNotRun = "Scripts are not run.";

// The status text once a page is shown: its title, and whether it was simplified.
QString PageStatus(const TSimpleHtml& document);

class TForm1 : public QMainWindow {
    Q_OBJECT
    // Tests and benchmarks set up states no command reaches.
    friend struct TForm1Probe;
public:
    // access and prompts must outlive the window.
    TForm1(BookAccess& access, Prompts& prompts, QWidget* parent = nullptr);
    ~TForm1() override;

    // Start-up after the window exists: the blank page, then the book named
    // by the argument, when it is an existing file.
    void FormCreate(const QString& argument);

    // ------------------------------------------------------ components (built once, owned by Qt)
    QMenuBar* MainMenu1() const { return MainMenu1_; }
    QWidget* Panel1() const { return Panel1_; }
    QToolButton* SpeedButton1() const { return SpeedButton1_; }
    QToolButton* SpeedButton3() const { return SpeedButton3_; }
    QToolButton* SpeedButton4() const { return SpeedButton4_; }
    QToolButton* SpeedBack() const { return SpeedBack_; }
    QToolButton* SpeedForward() const { return SpeedForward_; }
    QToolButton* SpeedButton12() const { return SpeedButton12_; }
    QToolButton* SpeedButton13() const { return SpeedButton13_; }
    QToolButton* SpeedButton8() const { return SpeedButton8_; }
    QToolButton* SpeedButton2() const { return SpeedButton2_; }
    QWidget* Panel2() const { return Panel2_; }
    QToolButton* Arrow2() const { return Arrow2_; }
    QSplitter* Splitter1() const { return Splitter1_; }
    QTabWidget* PageControl1() const { return PageControl1_; }
    QWidget* TabSheet1() const;
    QWidget* TabSheet2() const;
    QWidget* TabSheet3() const;
    QWidget* TabSheet4() const;
    QWidget* TabSheet6() const;
    QTreeWidget* TreeView1() const;
    QLineEdit* LabeledEdit1() const;
    QListWidget* ListBox1() const;
    QToolButton* SpeedButton5() const;
    QLineEdit* LabeledEdit2() const;
    QToolButton* SpeedButton7() const;
    QLabel* Label1() const;
    QListWidget* ListBox2() const;
    QToolButton* SpeedButton6() const;
    QProgressBar* ProgressBar1() const;
    QToolButton* SpeedButton10() const;
    QToolButton* SpeedButton9() const;
    QToolButton* SpeedButton11() const;
    QListWidget* ListBox3() const;
    QListWidget* ListBox4() const;
    QTabWidget* PageControlHtml() const;
    QWidget* TabSheet5() const;
    HtmlPanel* HtmlPanel1() const;
    QWidget* PanelFind() const;
    QToolButton* Arrow1() const;
    QLabel* Label2() const;
    QLabel* Label3() const;
    QLineEdit* LabeledEditFind() const;
    QToolButton* SpeedButton14() const;
    QCheckBox* CheckBox1() const;
    QStatusBar* StatusBar1() const { return StatusBar1_; }
    QMenu* PopupMenu1() const;
    QMenu* PopupMenu2() const { return PopupMenu2_; }
    QMenu* PopupNewTab() const { return PopupNewTab_; }
    QAction* MenuItem3() const { return MenuItem3_; }
    QAction* MenuItem5() const { return MenuItem5_; }
    QAction* MenuItem43() const { return MenuItem43_; }
    QAction* MenuItem21() const { return MenuItem21_; }
    QAction* MenuItem14() const { return MenuItem14_; }
    QAction* MenuItem34() const { return MenuItem34_; }
    QAction* MenuItem4() const { return MenuItem4_; }
    QAction* MenuItem33() const { return MenuItem33_; }
    QAction* MenuItem9() const { return MenuItem9_; }
    QAction* MenuItem6() const { return MenuItem6_; }
    QAction* MenuItem8() const { return MenuItem8_; }
    QAction* MenuItem23() const { return MenuItem23_; }
    QAction* MenuItem15() const { return MenuItem15_; }
    QAction* MenuItem39() const { return MenuItem39_; }
    QAction* MenuItem49() const { return MenuItem49_; }
    QAction* MenuItem11() const { return MenuItem11_; }
    QAction* MenuItem12() const { return MenuItem12_; }
    QAction* MenuItem13() const { return MenuItem13_; }
    QAction* MenuItem27() const { return MenuItem27_; }
    QAction* MenuItem29() const { return MenuItem29_; }
    QAction* MenuItem30() const { return MenuItem30_; }
    QAction* MenuItem35() const { return MenuItem35_; }
    QAction* MenuItem22() const { return MenuItem22_; }
    QAction* MenuItem16() const;
    QAction* MenuItem17() const;
    QAction* MenuItem40() const { return MenuItem40_; }
    QAction* MenuItem41() const { return MenuItem41_; }
    QAction* MenuItem45() const { return MenuItem45_; }
    QAction* MenuItem46() const { return MenuItem46_; }
    QAction* MenuItem20() const { return MenuItem20_; }
    QAction* MenuItem18() const { return MenuItem18_; }
    QAction* MenuItem31() const { return MenuItem31_; }
    QAction* MenuItem32() const { return MenuItem32_; }
    QAction* MenuItem19() const { return MenuItem19_; }
    QAction* MenuItem24() const { return MenuItem24_; }
    QAction* MenuItem25() const { return MenuItem25_; }
    QAction* MenuItem55() const { return MenuItem55_; }
    QAction* MenuItem42() const { return MenuItem42_; }
    QAction* MenuItem44() const { return MenuItem44_; }
    QAction* MenuItem58() const { return MenuItem58_; }
    QAction* MenuItem59() const { return MenuItem59_; }
    QAction* MenuItem52() const { return MenuItem52_; }
    QAction* MenuItem51() const { return MenuItem51_; }
    QAction* MenuItem53() const { return MenuItem53_; }
    QAction* MenuItem57() const { return MenuItem57_; }

    // ------------------------------------------------------ the open book
    const std::string& BookFileName() const { return BookFileName_; }
    const std::string& TempDir() const { return TempDir_; }
    const std::string& HomePage() const { return HomePage_; }
    // The link of the page last loaded, as find's result page is titled.
    const std::string& CurrentLink() const;
    const std::vector<QImage>& TreeImages() const;
    const std::vector<QIcon>& TreeIcons() const;
    const std::string& TreeStream() const;
    const TLinkList& MainLinks() const;
    const std::vector<std::string>& InfoList() const { return InfoList_; }
    const QStringList& IndexLinks() const;
    const QStringList& SearchLinks() const;

    // ------------------------------------------------------ operations
    HtmlPanel* ActivePanel() const;
    void OpenFN(const std::string& fileName);
    void OpenHTMLFile(const std::string& link, bool addToHistory, HtmlPanel* targetPanel = nullptr);
    // The text page's HTML shown in the active panel; false when it was not.
    bool ProcessTxt(const std::string& entryName);
    // html, or the blank page without it; false when it could not be shown.
    bool AboutBlankOrStream(const std::string* html = nullptr);
    void MakeHistory(const std::string& link);
    // An image or style request of a shown document.
    QVariant HTMLGetImageX(TSimpleHtml& document, const QString& src);
    QString HTMLGetStyleSheet(TSimpleHtml& document, const QString& href);
    // The picture shown for an image the book does not hold.
    QImage PlaceholderImage() const;
    QString StatusText() const;
    // The window's caption as the book's title gives it, line ends kept; the
    // title bar shows it without them.
    QString Caption() const { return caption_; }
    // The tree item whose absolute (pre-order) index is index.
    QTreeWidgetItem* TreeItemAt(int index) const;

    // Runs fn; an exception that leaves it is shown in a message box.
    void Guard(const std::function<void()>& fn);

public slots:
    void MenuItem3Click();
    void MenuItem5Click();
    void MenuItem4Click();
    void MenuItem39Click();
    void HtmlPanel1HotClick(viewer::HtmlPanel* panel, const QString& href);
    void HtmlPanel1Click(viewer::HtmlPanel* panel);

    // ------------------------------------------------------ navigation, page tabs, history, bookmarks
public:
    const TPageHistory& PageHistory() const { return PageHistory_; }
    const TBookmarkStore& Bookmarks() const;
    void OpenInNewTab(const std::string& link);
    // An extra tab, made the active one, with nothing loaded yet.
    HtmlPanel* NewTab();
    void CloseCurrentTab();
    void UpdateBackForwardBtn();
public slots:
    void SpeedButton4Click();
    void SpeedButton12Click();
    void SpeedButton13Click();
    void SpeedBackClick();
    void SpeedForwardClick();
    void MenuItem41Click();
    void MenuItem42Click();
    void PopupMenu2Popup();
    void PageControlHtmlChange();
    void SpeedButton10Click();

private:
    void SetupNav();
    // The side tabs, in their order on the panel.
    std::array<TSideTab*, 5> SideTabs() const;
    // The side tab whose item control is control; null for none.
    TSideTab* ItemSearchTab(const QWidget* control) const;
    // Book opened (after BookFileName and the tabs are set) and closed.
    void OpenBookNav();
    // The one place that sets which of Home, Back and Forward can run.
    void UpdateCommands();
    void StepHistory(QString (TPageHistory::*step)(TTabHistory&));
    // The one place that carries out what a tab or a command picked.
    void ShowPageStep(const TPageStep& step);
    // ---- full-text search, find in page, search in items, saving, extraction
public:
    void SetupSearch();
    // A book is closed or another opened: a running search stops.
    void StopSearch();
    // Find: the find bar shown, its edit focused.
    void SpeedButton3Click();
    // The find bar's result page in the active panel.
    void ProcToSearch(const QByteArray& page);
    void MenuItem8Click();
    void MenuItem58Click();
    void MenuItem59Click();
    std::string SaveThisFile(const std::string& entryName);
    void MenuItem43Click();
    void MenuItem44Click();
    void MenuItem45Click();
    void MenuItem46Click();
    void MenuItem34Click();
    // Side-panel list n (1 to 4: Index, search results, bookmarks, History).
    QListWidget* ItemList(int n) const;
    // The running or last search; tests set its clock.
    TFullTextSearch* Search() const;
    // Find in page: whether the next find builds a result page, and the hits.
    const TFindInPage& Finder() const;

private:
    // Where the page pop-up was asked for, in the viewport of the panel that
    // got it: its commands act on what was right-clicked, not on what lies
    // under the menu item when it is picked.
    QPointer<HtmlPanel> PopupMenu2Panel_;
    QPoint PopupMenu2Pos_;

public:
    // ------------------------------------------------------ view settings, printing, about box
public slots:
    void SpeedButton1Click();
    void MenuItem23Click();
    void MenuItem57Click();
    void MenuItem15Click();
    void Arrow2Click();
    void MenuItem49Click();
    void MenuItem55Click();
    void MenuItem51Click();
    void MenuItem53Click();
    void MenuItem52Click();
    void MenuItem18Click();
    void MenuItem9Click();
    void MenuItem20Click();
    void MenuItem33Click();
    void MenuItem14Click();
    void MenuItem21Click();
    void MenuItem22Click();
    void SpeedButton2Click();

public:
    // The print dialog preset to fromPage..toPage, then the active panel's pages.
    void DoPrint(int fromPage, int toPage);
    // The printer of the print commands, made when first asked for.
    QPrinter& Printer1();
    // The about box while it is shown; null otherwise.
    TForm2* Form2() const { return Form2_; }
    // What the colour and font dialogs show next: the last confirmed choice.
    QColor ColorDialog1Color() const { return ColorDialog1Color_; }
    QFont FontDialog1Font() const { return FontDialog1Font_; }

private:
    void SetupView();
    void ShowAboutBox(bool bookText);
    std::shared_ptr<QPrinter> printer1_;
    TForm2* Form2_ = nullptr;
    QColor ColorDialog1Color_ = QColor(Qt::white);
    QFont FontDialog1Font_;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildMenus();
    // Connects every command to its handler.
    void WireCommands();
    void BuildLayout();
    void PlaceOnScreen();
    void WirePanel(HtmlPanel* panel);
    void CloseBook();
    void ApplyBook(BookModel& model);
    void OpenCandidates(const LinkCandidates& candidates, const std::string& link, bool addToHistory,
                        HtmlPanel* targetPanel);
    bool ShowDocument(HtmlPanel* panel, std::string_view bytes, const std::string& pageLink);
    void SetStatus(const QString& text);
    // A page that could not be shown: file as the message names it.
    void ShowPageError(const QString& file, const QString& error);
    void SetCaption(const QString& caption);
    TSimpleHtml* NewDocument(const std::string& pageLink);
    // One reader serves the image requests of one layout pass; nil (the
    // status says why) when the book cannot be read now.
    BookReader* ImageReader();

    // Empty until a pass asks; then the pass's reader, nil when it failed.
    std::optional<std::unique_ptr<BookReader>> imageReader_;


    // ---- components
    TContentsTab* contents_ = nullptr;
    TIndexTab* index_ = nullptr;
    TSearchTab* search_ = nullptr;
    TBookmarksTab* bookmarks_ = nullptr;
    THistoryTab* history_ = nullptr;
    TFindBar* findBar_ = nullptr;
    QMenuBar* MainMenu1_ = nullptr;
    QWidget* Panel1_ = nullptr;
    QToolButton* SpeedButton1_ = nullptr;
    QToolButton* SpeedButton3_ = nullptr;
    QToolButton* SpeedButton4_ = nullptr;
    QToolButton* SpeedBack_ = nullptr;
    QToolButton* SpeedForward_ = nullptr;
    QToolButton* SpeedButton12_ = nullptr;
    QToolButton* SpeedButton13_ = nullptr;
    QToolButton* SpeedButton8_ = nullptr;
    QToolButton* SpeedButton2_ = nullptr;
    QWidget* Panel2_ = nullptr;
    QToolButton* Arrow2_ = nullptr;
    QSplitter* Splitter1_ = nullptr;
    QTabWidget* PageControl1_ = nullptr;
    TPageTabs* PageControlHtml_ = nullptr;
    QStatusBar* StatusBar1_ = nullptr;
    QMenu* PopupMenu2_ = nullptr;
    QMenu* PopupNewTab_ = nullptr;
    QAction* MenuItem3_ = nullptr;
    QAction* MenuItem5_ = nullptr;
    QAction* MenuItem43_ = nullptr;
    QAction* MenuItem21_ = nullptr;
    QAction* MenuItem14_ = nullptr;
    QAction* MenuItem34_ = nullptr;
    QAction* MenuItem4_ = nullptr;
    QAction* MenuItem33_ = nullptr;
    QAction* MenuItem9_ = nullptr;
    QAction* MenuItem6_ = nullptr;
    QAction* MenuItem8_ = nullptr;
    QAction* MenuItem23_ = nullptr;
    QAction* MenuItem15_ = nullptr;
    QAction* MenuItem39_ = nullptr;
    QAction* MenuItem49_ = nullptr;
    QAction* MenuItem11_ = nullptr;
    QAction* MenuItem12_ = nullptr;
    QAction* MenuItem13_ = nullptr;
    QAction* MenuItem27_ = nullptr;
    QAction* MenuItem29_ = nullptr;
    QAction* MenuItem30_ = nullptr;
    QAction* MenuItem35_ = nullptr;
    QAction* MenuItem22_ = nullptr;
    QAction* MenuItem40_ = nullptr;
    QAction* MenuItem41_ = nullptr;
    QAction* MenuItem45_ = nullptr;
    QAction* MenuItem46_ = nullptr;
    QAction* MenuItem20_ = nullptr;
    QAction* MenuItem18_ = nullptr;
    QAction* MenuItem31_ = nullptr;
    QAction* MenuItem32_ = nullptr;
    QAction* MenuItem19_ = nullptr;
    QAction* MenuItem24_ = nullptr;
    QAction* MenuItem25_ = nullptr;
    QAction* MenuItem55_ = nullptr;
    QAction* MenuItem42_ = nullptr;
    QAction* MenuItem44_ = nullptr;
    QAction* MenuItem58_ = nullptr;
    QAction* MenuItem59_ = nullptr;
    QAction* MenuItem52_ = nullptr;
    QAction* MenuItem51_ = nullptr;
    QAction* MenuItem53_ = nullptr;
    QAction* MenuItem57_ = nullptr;

    // ---- the open book
    std::string BookFileName_;
    plat::TInstanceFolder TempFolder_;  // held while the window lives
    std::string TempDir_;               // its path
    std::string HomePage_;
    std::vector<std::string> InfoList_;
    TPageHistory PageHistory_;

    BookAccess& access_;
    Prompts& prompts_;
    QImage placeholder_;
    bool placed_ = false;
    QLabel* statusText_ = nullptr;
    QString caption_;
};

}  // namespace viewer
