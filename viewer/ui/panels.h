// The side panel's five tabs and the find bar. Each tab builds its controls,
// handles them and keeps the state behind them; what it picks it hands to
// the window as a step (open a link, here or in a new tab; a message; a
// status text), which the window carries out in one place.
#pragma once

#include <QIcon>
#include <QPointer>
#include <QTextDocument>
#include <QImage>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "viewer/core/bookmark.h"
#include "viewer/core/findinpage.h"
#include "viewer/core/indexsearch.h"
#include "viewer/core/itemsearch.h"
#include "viewer/core/openbook.h"
#include "viewer/core/pageorder.h"
#include "viewer/core/search.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace viewer {

class BookAccess;
class HtmlPanel;
class TPageHistory;

// What the tabs share: the step they ask for, and the guard their handlers run in.
class TSideTab : public QWidget {
    Q_OBJECT
public:
    // Runs a handler; whatever escapes it is shown, not thrown on.
    using TGuard = std::function<void(const std::function<void()>&)>;

    explicit TSideTab(QWidget* parent = nullptr) : QWidget(parent) {}
    // Its controls may still send events while the base class frees them.
    ~TSideTab() override;
    void SetGuard(TGuard guard) { guard_ = std::move(guard); }

    // The tree or list whose pop-up opens a selection in a new tab; null for none.
    virtual QWidget* ItemControl() const = 0;
    // Its selection opened in the active tab, or in a new one.
    virtual void OpenSelected(bool newTab) = 0;
    // The tab was shown: its main control gets the focus.
    virtual void TabShown() {}
    // The book is closed: the tab shows and keeps nothing of it.
    virtual void CloseBook() = 0;
    // Search In Items on ItemControl, once the dialog gave text: marks and
    // selects the matches; answers the message to show (empty for none).
    virtual QString SearchItems(const QString& text) = 0;
    // Clear Search on ItemControl.
    virtual void ClearSearch() = 0;

signals:
    void Step(const viewer::TPageStep& step);

protected:
    void Guarded(const std::function<void()>& fn) {
        if (guard_) guard_(fn);
        else fn();
    }
    void ShowStatus(const QString& text) { emit Step({TPageStep::Status, {}, text}); }
    // link opened here or, for newTab, in a tab of its own.
    void OpenLink(const QString& link, bool newTab) {
        emit Step({newTab ? TPageStep::OpenInNewTab : TPageStep::Open, link, {}});
    }

private:
    TGuard guard_;
};

// A tab whose item control is a list: it highlights what Search In Items
// found, painting the list itself while highlighting is on.
class TListTab : public TSideTab {
    Q_OBJECT
public:
    explicit TListTab(QWidget* parent = nullptr) : TSideTab(parent) {}
    const TListHighlight& Highlight() const { return itemSearch_.Highlight(); }
    QString SearchItems(const QString& text) override;
    void ClearSearch() override;

protected:
    // Called once, with the list the tab made: it gets the highlighting draw handler.
    void SetItemList(QListWidget* list);
    // The book closed: the list paints plainly again.
    void ClearHighlight() { itemSearch_.Clear(); }

private:
    QListWidget* itemList_ = nullptr;
    TListSearch itemSearch_;
};

// The book's contents tree, its pictures and one link per node.
class TContentsTab : public TSideTab {
    Q_OBJECT
    friend struct TForm1Probe;
public:
    explicit TContentsTab(QWidget* parent = nullptr);
    ~TContentsTab() override;
    QTreeWidget* TreeView1() const { return tree_; }

    // Takes the tree, its pictures, its stored bytes and its links out of model.
    void OpenBook(BookModel& model);
    void CloseBook() override;

    const TPageOrder& PageOrder() const { return order_; }
    const TLinkList& MainLinks() const { return order_.MainLinks(); }
    const std::vector<QImage>& TreeImages() const { return images_; }
    const std::vector<QIcon>& TreeIcons() const { return icons_; }
    const std::string& TreeStream() const { return stream_; }

    // The item whose absolute (pre-order) index is index; null for none.
    QTreeWidgetItem* TreeItemAt(int index) const;
    // Absolute pre-order index of item; -1 for none.
    int TreeItemIndex(QTreeWidgetItem* item) const;
    // The captions of all nodes, in absolute index order.
    QStringList Captions() const;
    // The link of the current node when it is selected, for saving.
    std::optional<std::string> SelectedLink() const;

    // Search In Items on the tree: marks, selects and shows the matches.
    QString SearchItems(const QString& text) override;
    // Clear Search: the stored tree again, as when the book was opened.
    void ClearSearch() override;
    // No Treeview Image.
    void HideImages();

    QWidget* ItemControl() const override;
    void OpenSelected(bool newTab) override;
    void TabShown() override;

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    QTreeWidgetItem* SelectedNode() const;
    // The tree again from stream_, whose bytes its items point into.
    void ShowNodes();
    // The next node with all of its children; joined to parent when there is one.
    QTreeWidgetItem* MakeTreeNode(TreeEntryReader& nodes, int depth, QTreeWidgetItem* parent,
                                  std::vector<QTreeWidgetItem*>& expanded) const;

    QTreeWidget* tree_;
    TPageOrder order_;
    std::vector<QImage> images_;
    std::vector<QIcon> icons_;  // made once per book from images_; every node shares them
    std::string stream_;  // the tree entry; changed only while the tree holds no item
};

// The keyword index: a keyword box above its list, one link per keyword.
class TIndexTab : public TListTab {
    Q_OBJECT
public:
    explicit TIndexTab(QWidget* parent = nullptr);
    QLineEdit* LabeledEdit1() const { return keyword_; }
    QListWidget* ListBox1() const { return list_; }
    QToolButton* SpeedButton5() const { return display_; }

    // Takes the keywords and their links out of model.
    void OpenBook(BookModel& model);
    void CloseBook() override;
    const QStringList& IndexLinks() const { return links_; }

    QWidget* ItemControl() const override;
    void OpenSelected(bool newTab) override;
    void TabShown() override;

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void SelectionChanged();

    QLineEdit* keyword_;
    QListWidget* list_;
    QToolButton* display_;
    QStringList links_;
    TIndexSearch search_;
};

// The full-text search: keyword, options link, results and progress.
class TSearchTab : public TListTab {
    Q_OBJECT
    friend struct TForm1Probe;
public:
    // access, bookFileName (the open book's, empty while none is open) and
    // contents must outlive the tab.
    TSearchTab(BookAccess& access, const std::string& bookFileName, const TContentsTab& contents,
               QWidget* parent = nullptr);
    QLineEdit* LabeledEdit2() const { return keyword_; }
    QToolButton* SpeedButton7() const { return search_; }
    QLabel* Label1() const { return options_; }
    QListWidget* ListBox2() const { return results_; }
    QToolButton* SpeedButton6() const { return display_; }
    QProgressBar* ProgressBar1() const { return progress_; }
    QMenu* PopupMenu1() const { return PopupMenu1_; }
    QAction* MenuItem16() const { return MenuItem16_; }
    QAction* MenuItem17() const { return MenuItem17_; }

    // Searches the book's pages for the keyword; results replace the list.
    void Run();
    // A book is closed or another opened: a running search stops.
    void Stop();
    void CloseBook() override;
    // The running or last search; tests set its clock.
    TFullTextSearch* Search() const { return Search_.get(); }
    // One link per result, parallel to the list.
    const QStringList& SearchLinks() const { return links_; }

    QWidget* ItemControl() const override;
    void OpenSelected(bool newTab) override;
    void TabShown() override;

signals:
    // The search could not run to its end: the message for the exception box.
    void Failed(const QString& message);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;

    const std::string& bookFileName_;
    const TContentsTab& contents_;
    std::unique_ptr<TFullTextSearch> Search_;
    QLineEdit* keyword_;
    QToolButton* search_;
    QLabel* options_;
    QListWidget* results_;
    QToolButton* display_;
    QProgressBar* progress_;
    QMenu* PopupMenu1_;
    QAction* MenuItem16_;
    QAction* MenuItem17_;
    QStringList links_;
};

// The bookmarks of the open book.
class TBookmarksTab : public TListTab {
    Q_OBJECT
public:
    explicit TBookmarksTab(QWidget* parent = nullptr);
    QToolButton* SpeedButton10() const { return add_; }
    QToolButton* SpeedButton9() const { return remove_; }
    QListWidget* ListBox3() const { return list_; }
    QToolButton* SpeedButton11() const { return display_; }

    // Raises as TBookmarkStore::Open.
    void OpenBook(const QString& bookFileName);
    void CloseBook() override;
    const TBookmarkStore& Bookmarks() const { return store_; }
    // Bookmarks the page shown (Add, the toolbar's Bookmark, Navigate > Bookmark).
    void AddPage(const QString& currentFile, const TContentsTab& contents);

    QWidget* ItemControl() const override;
    void OpenSelected(bool newTab) override;
    void TabShown() override;

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void Remove();
    void ShowBookmarks();
    void ShowResult(const TBookmarkStore::TResult& result);

    QToolButton* add_;
    QToolButton* remove_;
    QListWidget* list_;
    QToolButton* display_;
    TBookmarkStore store_;
};

// The pages seen while the book is open, newest first.
class THistoryTab : public TListTab {
    Q_OBJECT
public:
    // history must outlive the tab.
    explicit THistoryTab(const TPageHistory& history, QWidget* parent = nullptr);
    QListWidget* ListBox4() const { return list_; }

    // The history recorded a page: a page it lists for the first time joins the top.
    void Recorded();
    void CloseBook() override;

    QWidget* ItemControl() const override;
    void OpenSelected(bool newTab) override;

private:
    const TPageHistory& history_;
    QListWidget* list_;
};

// Find in page, below the pages; hidden until asked for. It keeps what find
// found and handles its own keys and buttons; what it shows, it shows
// through the window.
class TFindBar : public QWidget {
public:
    struct THost {
        std::function<HtmlPanel*()> ActivePanel;
        std::function<void(const QString&)> ShowMessage;
        std::function<QString()> Status;
        std::function<void(const QString&)> SetStatus;
        // The result page in the active panel, its status set; ResultShown is called once it is loaded.
        std::function<void(const QByteArray&)> ShowResultPage;
        // Runs a handler; whatever escapes it is shown, not thrown on.
        std::function<void(const std::function<void()>&)> Guard;
    };

    explicit TFindBar(QWidget* parent = nullptr);
    void SetHost(THost host) { host_ = std::move(host); }
    QToolButton* Arrow1() const { return close_; }
    QLabel* Label2() const { return hint_; }
    QLabel* Label3() const { return caption_; }
    QLineEdit* LabeledEditFind() const { return text_; }
    QToolButton* SpeedButton14() const { return find_; }
    QCheckBox* CheckBox1() const { return backward_; }

    // Find (the toolbar's button, Edit > Find): the bar shown, its edit focused.
    void Open();
    void Close();
    // Enter in the edit, the find button: a result page, or the next hit on it.
    void FindIt();
    // The next hit of the result page shown, whatever the edit holds now.
    void Rotate();
    // Scrolls panel to find hit n (from 1) of the result page it shows, as
    // to an anchor: the hit's line at the top.
    void ScrollToFindHit(HtmlPanel* panel, int hit);
    // The link of the page last loaded, empty when its load failed: the
    // result page is titled by its file name.
    void SetPageLink(const std::string& link) { pageLink_ = link; }
    const std::string& PageLink() const { return pageLink_; }
    // Page loading showed a page; the result page was loaded.
    void PageShown() { finder_.PageShown(); }
    void ResultShown() { finder_.ResultShown(); }
    // Whether the next find builds a result page, and the hits.
    const TFindInPage& Finder() const { return finder_; }

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void Guarded(const std::function<void()>& fn);

    THost host_;
    TFindInPage finder_;
    std::string pageLink_;
    // The hit positions of the result page last walked.
    QPointer<QTextDocument> findHitsDocument_;
    std::vector<int> findHits_;
    QToolButton* close_;
    QLabel* hint_;
    QLabel* caption_;
    QLineEdit* text_;
    QToolButton* find_;
    QCheckBox* backward_;
};

// object, named as the tests and the style find it.
template <typename T>
T* Named(T* object, const char* name) {
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

// The application font at a pixel size (the side tabs and the find hint use
// the small ones).
QFont PixelFont(int pixels);

}  // namespace viewer
