// The viewer's main window TForm1: layout, start-up and shut-down, opening
// and closing a book, page loading, links and images.
#pragma once

#include <QMainWindow>
#include <QIcon>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "viewer/core/bookmark.h"
#include "viewer/core/extract.h"
#include "viewer/core/findinpage.h"
#include "viewer/core/history.h"
#include "viewer/core/indexsearch.h"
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

inline constexpr const char* ApplicationTitle = "Lorvane Viewer v1.1";
inline constexpr const char* SPageSimplified =
    "Page simplified to be shown: it nests too deeply or runs too long without a break.";

// The status text once a page is shown: its title, and whether it was simplified.
QString PageStatus(const TSimpleHtml& document);

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // access and prompts must outlive the window.
    TForm1(BookAccess& access, Prompts& prompts, QWidget* parent = nullptr);
    ~TForm1() override;

    // Start-up after the window exists: the blank page, then the book named
    // by the argument, when it is an existing file.
    void FormCreate(const QString& argument);

    // ------------------------------------------------------ components
    QMenuBar* MainMenu1;
    QWidget* Panel1;
    QToolButton *SpeedButton1, *SpeedButton3, *SpeedButton4, *SpeedBack, *SpeedForward, *SpeedButton12,
        *SpeedButton13, *SpeedButton8, *SpeedButton2;
    QWidget* Panel2;
    QToolButton* Arrow2;
    QSplitter* Splitter1;
    QTabWidget* PageControl1;
    QWidget *TabSheet1, *TabSheet2, *TabSheet3, *TabSheet4, *TabSheet6;
    QTreeWidget* TreeView1;
    QLineEdit* LabeledEdit1;
    QListWidget* ListBox1;
    QToolButton* SpeedButton5;
    QLineEdit* LabeledEdit2;
    QToolButton* SpeedButton7;
    QLabel* Label1;
    QListWidget* ListBox2;
    QToolButton* SpeedButton6;
    QProgressBar* ProgressBar1;
    QToolButton *SpeedButton10, *SpeedButton9, *SpeedButton11;
    QListWidget* ListBox3;
    QListWidget* ListBox4;
    QTabWidget* PageControlHtml;
    QWidget* TabSheet5;
    HtmlPanel* HtmlPanel1;
    QWidget* PanelFind;
    QToolButton* Arrow1;
    QLabel *Label2, *Label3;
    QLineEdit* LabeledEditFind;
    QToolButton* SpeedButton14;
    QCheckBox* CheckBox1;
    QStatusBar* StatusBar1;
    QMenu *PopupMenu1, *PopupMenu2, *PopupNewTab;

    QAction *MenuItem3, *MenuItem5, *MenuItem43, *MenuItem21, *MenuItem14, *MenuItem34, *MenuItem4;
    QAction *MenuItem33, *MenuItem9, *MenuItem6, *MenuItem8, *MenuItem23, *MenuItem15, *MenuItem39, *MenuItem49;
    QAction *MenuItem11, *MenuItem12, *MenuItem13, *MenuItem27, *MenuItem29, *MenuItem30, *MenuItem35;
    QAction* MenuItem22;
    QAction *MenuItem16, *MenuItem17;
    QAction *MenuItem40, *MenuItem41, *MenuItem45, *MenuItem46, *MenuItem20, *MenuItem18, *MenuItem31,
        *MenuItem32, *MenuItem19, *MenuItem24, *MenuItem25, *MenuItem55;
    QAction *MenuItem42, *MenuItem44, *MenuItem58, *MenuItem59, *MenuItem52, *MenuItem51, *MenuItem53,
        *MenuItem57;

    // ------------------------------------------------------ fields
    std::string BookFileName;
    std::string TempDir;
    std::string HomePage;
    std::string CurrentLink;
    QString ItemSearchText1, ItemSearchText2, ItemSearchText3, ItemSearchText4;
    bool ItemSearchOn1 = false, ItemSearchOn2 = false, ItemSearchOn3 = false, ItemSearchOn4 = false;
    std::vector<QImage> TreeImages;
    std::vector<QIcon> TreeIcons;  // made once per book from TreeImages; every node shares them
    std::string TreeStream;
    std::vector<std::string> MainLinks;
    std::vector<std::string> InfoList;
    std::vector<std::string> IndexLinks;
    std::vector<std::string> SearchLinks;
    std::vector<std::string> BookmarkList;
    QStringList ImageSources;
    bool InNewTab = false;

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
    TPageHistory PageHistory;
    TPageOrder PageOrder;
    TIndexSearch IndexSearch;
    TBookmarkStore Bookmarks;
    // Absolute pre-order index of a tree item; -1 for none.
    int TreeItemIndex(QTreeWidgetItem* item) const;
    void OpenInNewTab(const std::string& link);
    // An extra tab, made the active one, with nothing loaded yet.
    HtmlPanel* NewTab();
    void CloseCurrentTab();
    void UpdateBackForwardBtn();
public slots:
    void TreeView1DblClick();
    void SpeedButton5Click();
    void ListBox1SelectionChange();
    void SpeedButton4Click();
    void SpeedButton12Click();
    void SpeedButton13Click();
    void SpeedBackClick();
    void SpeedForwardClick();
    void ListBox4DblClick();
    void ListBox4SelectionChange();
    void MenuItem41Click();
    void MenuItem42Click();
    void PopupMenu2Popup();
    void PageControlHtmlChange();
    void SpeedButton10Click();
    void SpeedButton9Click();
    void SpeedButton11Click();
    void ListBox3SelectionChange();

private:
    void SetupNav();
    // Book opened (after BookFileName and MainLinks are set) and closed.
    void OpenBookNav();
    void CloseBookNav();
    void SyncNavActions();
    void ShowPageStep(const TPageStep& step);
    void ShowBookmarkResult(const TBookmarkStore::TResult& result);
    bool NavKeyFilter(QObject* watched, QEvent* event);
    // Calls back into this window: freed first when the window goes.
    QObject* NavFilter = nullptr;
    // ---- full-text search, find in page, search in items, saving, extraction
public:
    void SetupSearch();
    // A book is closed or another opened: a running search stops.
    void StopSearch();
    void SpeedButton3Click();
    void Arrow1Click();
    void FindIt();
    void Rotate();
    void ProcToSearch(const QByteArray& page);
    // Scrolls panel to find hit n (from 1) of the result page it shows, as
    // to an anchor: the hit's line at the top.
    void ScrollToFindHit(HtmlPanel* panel, int hit);
    void MenuItem8Click();
    void SpeedButton7Click();
    void SpeedButton6Click();
    void Label1MouseUp(const QPoint& pos);
    void ListBox2SelectionChange();
    void MenuItem58Click();
    void MenuItem59Click();
    std::string SaveThisFile(const std::string& entryName);
    void MenuItem43Click();
    void MenuItem44Click();
    void MenuItem45Click();
    void MenuItem46Click();
    void MenuItem34Click();
    // The list painted by draw handler n (1 to 4), and its highlight state.
    QListWidget* ItemList(int n) const;
    bool& ItemSearchOn(int n);
    QString& ItemSearchText(int n);
    std::unique_ptr<TFullTextSearch> Search;
    // Find in page: whether the next find builds a result page, and the hits.
    const TFindInPage& Finder() const { return finder_; }
    // Where the page pop-up was asked for, in the viewport of the panel that
    // got it: its commands act on what was right-clicked, not on what lies
    // under the menu item when it is picked.
    QPointer<HtmlPanel> PopupMenu2Panel;
    QPoint PopupMenu2Pos;

private:
    TFindInPage finder_;
    // The hit positions of the result page last walked.
    QPointer<QTextDocument> findHitsDocument_;
    std::vector<int> findHits_;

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
    TForm2* Form2 = nullptr;
    // What the colour and font dialogs show next: the last confirmed choice.
    QColor ColorDialog1Color = QColor(Qt::white);
    QFont FontDialog1Font;

private:
    void SetupView();
    void ShowAboutBox(bool bookText);
    std::shared_ptr<QPrinter> printer1_;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenus();
    void BuildLayout();
    void WirePanel(HtmlPanel* panel);
    void CloseBook();
    void ApplyBook(BookModel& model);
    void MakeTreeIcons();
    // Tree items for nodes below parent (nil: top level), with the shared icons.
    void AddTreeNodes(QTreeWidgetItem* parent, const std::vector<TreeNodeData>& nodes);
    void OpenCandidates(const LinkCandidates& candidates, const std::string& link, bool addToHistory,
                        HtmlPanel* targetPanel);
    bool ShowDocument(HtmlPanel* panel, std::string_view bytes, const std::string& pageLink);
    void SetStatus(const QString& text);
    void SetCaption(const QString& caption);
    void SetTabCaption(HtmlPanel* panel, const QString& caption);
    QString TabCaption(HtmlPanel* panel) const;
    TSimpleHtml* NewDocument(const std::string& pageLink);
    // One reader serves the image requests of one layout pass.
    BookReader* ImageReader();

    std::unique_ptr<BookReader> imageReader_;

    BookAccess& access_;
    Prompts& prompts_;
    QImage placeholder_;
    QLabel* statusText_ = nullptr;
    QString caption_;
};

}  // namespace viewer
