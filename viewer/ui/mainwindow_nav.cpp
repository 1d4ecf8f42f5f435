// The main window's navigation: contents tree, index, Home, Previous and
// Next; each tab's history with Back and Forward and the History list; page
// tabs; bookmarks.
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include "mainwindow.h"
#include "viewer/core/links.h"

namespace viewer {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

QStringList ToList(const std::vector<std::string>& v) {
    QStringList out;
    out.reserve(static_cast<qsizetype>(v.size()));
    for (const auto& s : v) out.append(Q(s));
    return out;
}

class FilterFn : public QObject {
public:
    FilterFn(QObject* parent, std::function<bool(QObject*, QEvent*)> fn) : QObject(parent), fn_(std::move(fn)) {}
    bool eventFilter(QObject* watched, QEvent* event) override { return fn_(watched, event); }

private:
    std::function<bool(QObject*, QEvent*)> fn_;
};

int FirstSelected(const QListWidget* list) {
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected()) return i;
    return -1;
}

QTreeWidgetItem* SelectedNode(const QTreeWidget* tree) {
    QTreeWidgetItem* item = tree->currentItem();
    if (item && item->isSelected()) return item;
    const auto selected = tree->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

bool IsEnter(const QKeyEvent* key) { return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter; }

// The button runs the menu item's action and follows its enabled state, so
// the button, the item and its key are one command.
void ShareAction(QToolButton* button, QAction* action) {
    action->setEnabled(button->isEnabled());
    QObject::connect(button, &QToolButton::clicked, action, &QAction::trigger);
    QObject::connect(action, &QAction::enabledChanged, button, &QWidget::setEnabled);
}

void SyncBookmarkLists(TForm1& f) {
    const QStringList& lines = f.Bookmarks.Lines();
    f.BookmarkList.clear();
    f.BookmarkList.reserve(static_cast<std::size_t>(lines.size()));
    for (const QString& l : lines) f.BookmarkList.push_back(S(l));
    const QStringList& captions = f.Bookmarks.Captions();
    if (f.ListBox3->count() + 1 == captions.size()) {
        f.ListBox3->addItem(captions.last());
        return;
    }
    f.ListBox3->clear();
    f.ListBox3->addItems(captions);
}

}  // namespace

void TForm1::SetupNav() {
    ShareAction(SpeedButton4, MenuItem11);
    ShareAction(SpeedBack, MenuItem12);
    ShareAction(SpeedForward, MenuItem13);
    ShareAction(SpeedButton12, MenuItem29);
    ShareAction(SpeedButton13, MenuItem30);
    ShareAction(SpeedButton8, MenuItem27);
    connect(MenuItem11, &QAction::triggered, this, &TForm1::SpeedButton4Click);
    connect(MenuItem12, &QAction::triggered, this, &TForm1::SpeedBackClick);
    connect(MenuItem13, &QAction::triggered, this, &TForm1::SpeedForwardClick);
    connect(MenuItem29, &QAction::triggered, this, &TForm1::SpeedButton12Click);
    connect(MenuItem30, &QAction::triggered, this, &TForm1::SpeedButton13Click);
    connect(MenuItem27, &QAction::triggered, this, &TForm1::SpeedButton10Click);
    // The page pop-up's items run the shared actions, which do nothing while disabled.
    connect(MenuItem31, &QAction::triggered, MenuItem12, &QAction::trigger);
    connect(MenuItem32, &QAction::triggered, MenuItem13, &QAction::trigger);
    connect(MenuItem24, &QAction::triggered, MenuItem29, &QAction::trigger);
    connect(MenuItem25, &QAction::triggered, MenuItem30, &QAction::trigger);

    connect(MenuItem40, &QAction::triggered, this, [this] { Guard([this] { CloseCurrentTab(); }); });
    connect(MenuItem41, &QAction::triggered, this, &TForm1::MenuItem41Click);
    connect(MenuItem42, &QAction::triggered, this, &TForm1::MenuItem42Click);
    connect(PopupMenu2, &QMenu::aboutToShow, this, &TForm1::PopupMenu2Popup);
    connect(PageControlHtml, &QTabWidget::currentChanged, this, &TForm1::PageControlHtmlChange);

    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, &TForm1::TreeView1DblClick);
    connect(SpeedButton5, &QToolButton::clicked, this, &TForm1::SpeedButton5Click);
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &TForm1::SpeedButton5Click);
    connect(ListBox1, &QListWidget::itemSelectionChanged, this, &TForm1::ListBox1SelectionChange);
    connect(ListBox4, &QListWidget::itemDoubleClicked, this, &TForm1::ListBox4DblClick);
    connect(ListBox4, &QListWidget::itemSelectionChanged, this, &TForm1::ListBox4SelectionChange);
    connect(SpeedButton10, &QToolButton::clicked, this, &TForm1::SpeedButton10Click);
    connect(SpeedButton9, &QToolButton::clicked, this, &TForm1::SpeedButton9Click);
    connect(SpeedButton11, &QToolButton::clicked, this, &TForm1::SpeedButton11Click);
    connect(ListBox3, &QListWidget::itemDoubleClicked, this, &TForm1::SpeedButton11Click);
    connect(ListBox3, &QListWidget::itemSelectionChanged, this, &TForm1::ListBox3SelectionChange);

    // Showing a side-panel tab gives its main control the focus.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        QWidget* sheet = PageControl1->widget(index);
        if (sheet == TabSheet1) TreeView1->setFocus();
        else if (sheet == TabSheet2) LabeledEdit1->setFocus();
        else if (sheet == TabSheet3) LabeledEdit2->setFocus();
        else if (sheet == TabSheet4) ListBox3->setFocus();
    });

    NavFilter = new FilterFn(this, [this](QObject* w, QEvent* e) { return NavKeyFilter(w, e); });
    for (QObject* o : std::initializer_list<QObject*>{TreeView1, LabeledEdit1, ListBox1, ListBox3})
        o->installEventFilter(NavFilter);
    SyncNavActions();
}

bool TForm1::NavKeyFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const bool press = event->type() == QEvent::KeyPress;
    if (watched == LabeledEdit1 && !press) {
        // Every key release, whatever the key: select the first keyword that
        // begins with the text; without a match the selection stays.
        Guard([&] {
            int i = IndexSearch.Find(LabeledEdit1->text());
            if (i >= 0 && i < ListBox1->count()) ListBox1->setCurrentRow(i);
        });
        return false;
    }
    if (!press) return false;
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    if (watched == TreeView1) {
        if (!IsEnter(key) && key->key() != Qt::Key_Space) return false;
        // Consumed on folders too; without a selected node the tree gets the key.
        if (!SelectedNode(TreeView1)) return false;
        TreeView1DblClick();
        return true;
    }
    if (!IsEnter(key)) return false;
    if (watched == LabeledEdit1 || watched == ListBox1) SpeedButton5Click();
    else if (watched == ListBox3) SpeedButton11Click();
    else return false;
    return true;
}

void TForm1::SyncNavActions() {
    MenuItem12->setEnabled(PageHistory.BackEnabled());
    MenuItem13->setEnabled(PageHistory.ForwardEnabled());
    MenuItem31->setEnabled(MenuItem12->isEnabled());
    MenuItem32->setEnabled(MenuItem13->isEnabled());
}

void TForm1::WithTabHistory(HtmlPanel* panel, const std::function<void(TTabHistory&)>& fn) {
    TTabHistory h;
    h.History = std::move(panel->History);
    h.LastIndex = panel->LastIndex;
    h.NavIndex = panel->NavIndex;
    h.Navigating = panel->Navigating;
    struct Back {
        HtmlPanel* p;
        TTabHistory& h;
        ~Back() {
            p->History = std::move(h.History);
            p->LastIndex = h.LastIndex;
            p->NavIndex = h.NavIndex;
            p->Navigating = h.Navigating;
        }
    } back{panel, h};
    fn(h);
}

int TForm1::TreeItemIndex(QTreeWidgetItem* item) const {
    if (!item) return -1;
    int k = 0;
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it, ++k)
        if (*it == item) return k;
    return -1;
}

void TForm1::ShowPageStep(const TPageStep& step) {
    switch (step.kind) {
    case TPageStep::Nothing: return;
    case TPageStep::Open: OpenHTMLFile(S(step.link), true, nullptr); return;
    case TPageStep::OpenInNewTab: OpenInNewTab(S(step.link)); return;
    case TPageStep::Message: prompts_.ShowMessage(step.text); return;
    case TPageStep::Status: SetStatus(step.text); return;
    }
}

void TForm1::OpenBookNav() {
    PageOrder.SetMainLinks(ToList(MainLinks));
    QStringList keywords;
    keywords.reserve(ListBox1->count());
    for (int i = 0; i < ListBox1->count(); ++i) keywords.append(ListBox1->item(i)->text());
    IndexSearch.SetItems(keywords);
    MenuItem11->setEnabled(!HomePage.empty());
    try {
        Bookmarks.Open(Q(BookFileName));
    } catch (...) {
        CloseBook();
        throw;
    }
    SyncBookmarkLists(*this);
}

void TForm1::CloseBookNav() {
    PageHistory.Clear();
    PageOrder.SetMainLinks({});
    IndexSearch.Clear();
    Bookmarks.Close();
    InNewTab = false;
    MenuItem11->setEnabled(!HomePage.empty());
    SyncNavActions();
}

// ------------------------------------------------------------ contents, index, page order

void TForm1::TreeView1DblClick() {
    Guard([&] { ShowPageStep(PageOrder.OpenNode(TreeItemIndex(SelectedNode(TreeView1)))); });
}

void TForm1::SpeedButton5Click() {
    Guard([&] {
        struct Done {
            TForm1* f;
            ~Done() {
                f->InNewTab = false;
                f->LabeledEdit1->selectAll();
            }
        } done{this};
        TPageStep step = IndexDisplayStep(ToList(IndexLinks), FirstSelected(ListBox1), InNewTab);
        InNewTab = false;
        ShowPageStep(step);
    });
}

void TForm1::ListBox1SelectionChange() {
    // While the user types, the incremental selection leaves the typed text alone.
    if (focusWidget() == LabeledEdit1) return;
    int i = FirstSelected(ListBox1);
    if (i < 0) return;
    const QString text = ListBox1->item(i)->text();
    LabeledEdit1->setText(text);
    SetStatus(text);
}

void TForm1::SpeedButton4Click() {
    Guard([&] {
        TPageStep step = HomeStep(Q(HomePage));
        if (step.kind == TPageStep::Nothing) MenuItem11->setEnabled(false);
        ShowPageStep(step);
    });
}

void TForm1::SpeedButton12Click() {
    Guard([&] {
        HtmlPanel* p = ActivePanel();
        ShowPageStep(PageOrder.Previous(p ? Q(p->CurrentFile) : QString()));
    });
}

void TForm1::SpeedButton13Click() {
    Guard([&] {
        HtmlPanel* p = ActivePanel();
        ShowPageStep(PageOrder.Next(p ? Q(p->CurrentFile) : QString()));
    });
}

// ------------------------------------------------------------ history

void TForm1::MakeHistory(const std::string& link) {
    HtmlPanel* panel = ActivePanel();
    if (!panel) return;
    panel->CurrentFile = link;
    const qsizetype listed = PageHistory.Items().size();
    WithTabHistory(panel, [&](TTabHistory& h) { PageHistory.MakeHistory(h, Q(link)); });
    if (PageHistory.Items().size() > listed) ListBox4->insertItem(0, PageHistory.Items().first());
    SyncNavActions();
}

void TForm1::SpeedBackClick() {
    Guard([&] {
        HtmlPanel* p = ActivePanel();
        if (!p) return;
        QString link;
        WithTabHistory(p, [&](TTabHistory& h) { link = PageHistory.Back(h); });
        SyncNavActions();
        if (!link.isEmpty()) OpenHTMLFile(S(link), false, nullptr);
    });
}

void TForm1::SpeedForwardClick() {
    Guard([&] {
        HtmlPanel* p = ActivePanel();
        if (!p) return;
        QString link;
        WithTabHistory(p, [&](TTabHistory& h) { link = PageHistory.Forward(h); });
        SyncNavActions();
        if (!link.isEmpty()) OpenHTMLFile(S(link), false, nullptr);
    });
}

void TForm1::UpdateBackForwardBtn() {
    HtmlPanel* p = ActivePanel();
    if (!p || p->History.isEmpty()) return;
    WithTabHistory(p, [&](TTabHistory& h) { PageHistory.UpdateBackForwardBtn(h); });
    CurrentLink = S(PageHistory.CurrentLink());
    SyncNavActions();
}

void TForm1::ListBox4DblClick() {
    Guard([&] {
        int i = FirstSelected(ListBox4);
        if (i < 0) return;
        OpenHTMLFile(S(ListBox4->item(i)->text()), true, nullptr);
    });
}

void TForm1::ListBox4SelectionChange() {
    int i = FirstSelected(ListBox4);
    if (i >= 0) SetStatus(ListBox4->item(i)->text());
}

// ------------------------------------------------------------ page tabs

HtmlPanel* TForm1::NewTab() {
    if (PageControlHtml->isHidden()) MenuItem39Click();
    const QString number = QString::number(PageControlHtml->count() - 1);
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("Tabsheet") + number);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* panel = new HtmlPanel(sheet);
    panel->setObjectName(QStringLiteral("HTMLPanel") + number);
    panel->Navigating = false;
    layout->addWidget(panel);
    WirePanel(panel);
    PageControlHtml->addTab(sheet, sheet->objectName());
    PageControlHtml->setCurrentWidget(sheet);
    return panel;
}

void TForm1::OpenInNewTab(const std::string& link) { OpenHTMLFile(link, true, NewTab()); }

void TForm1::CloseCurrentTab() {
    int index = PageControlHtml->currentIndex();
    if (index < 0) return;
    if (index == 0) {
        WithTabHistory(HtmlPanel1, [&](TTabHistory& h) { PageHistory.ResetTab(h); });
        SyncNavActions();
        AboutBlankOrStream();
        return;
    }
    QWidget* sheet = PageControlHtml->widget(index);
    PageControlHtml->removeTab(index);
    delete sheet;
    // The closed page's title goes with it: the status names the page now shown.
    if (HtmlPanel* p = ActivePanel()) SetStatus(p->Document() ? PageStatus(*p->Document()) : QString());
}

void TForm1::MenuItem41Click() {
    Guard([&] {
        HtmlPanel* p = ActivePanel();
        if (!p) return;
        const QString href = p->HotHref();
        if (href.isEmpty()) return;
        // Resolved as a click resolves it; "#name" is this page at that anchor.
        LinkCandidates c = ReferenceCandidates(S(href), p->CurrentFile);
        if (c.inPage && !p->CurrentFile.empty()) {
            const std::string anchor = c.anchor;
            c = PageLinkCandidates(p->CurrentFile);
            for (LinkTry& t : c.tries) t.anchor = anchor;
        }
        OpenCandidates(c, S(href), true, NewTab());
    });
}

void TForm1::MenuItem42Click() {
    Guard([&] {
        QWidget* active = focusWidget();
        if (active == TreeView1) {
            InNewTab = false;
            TPageStep step = PageOrder.OpenNode(TreeItemIndex(SelectedNode(TreeView1)));
            if (step.kind == TPageStep::Open) OpenInNewTab(S(step.link));
        } else if (active == ListBox1 || active == ListBox2 || active == ListBox3) {
            QToolButton* display = active == ListBox1 ? SpeedButton5 : active == ListBox2 ? SpeedButton6 : SpeedButton11;
            InNewTab = true;
            display->click();
            // Every Display clears it; a button without a handler must not leave it set.
            InNewTab = false;
        } else if (active == ListBox4) {
            InNewTab = false;
            int i = FirstSelected(ListBox4);
            if (i >= 0) OpenInNewTab(S(PageHistory.ItemLink(i)));
        } else {
            InNewTab = false;
        }
    });
}

void TForm1::PopupMenu2Popup() {
    MenuItem31->setEnabled(MenuItem12->isEnabled());
    MenuItem32->setEnabled(MenuItem13->isEnabled());
}

void TForm1::PageControlHtmlChange() {
    Guard([&] { UpdateBackForwardBtn(); });
}

// ------------------------------------------------------------ bookmarks

void TForm1::ShowBookmarkResult(const TBookmarkStore::TResult& result) {
    if (!result.message.isEmpty()) prompts_.ShowMessage(result.message);
    if (!result.status.isEmpty()) SetStatus(result.status);
}

void TForm1::SpeedButton10Click() {
    Guard([&] {
        HtmlPanel* p = ActivePanel();
        if (!p) return;
        TBookmarkStore::TResult r;
        {
            // A failed write keeps the bookmark in memory: the lists show it.
            struct Sync {
                TForm1& f;
                ~Sync() { SyncBookmarkLists(f); }
            } sync{*this};
            r = Bookmarks.AddPage(Q(p->CurrentFile), PageOrder.MainLinks(), [this](int i) {
                QTreeWidgetItem* item = TreeItemAt(i);
                return item ? item->text(0) : QString();
            });
        }
        ShowBookmarkResult(r);
    });
}

void TForm1::SpeedButton9Click() {
    Guard([&] {
        if (ListBox3->count() == 0) return;
        TBookmarkStore::TResult r;
        {
            struct Sync {
                TForm1& f;
                ~Sync() {
                    SyncBookmarkLists(f);
                    if (f.ListBox3->count() > 0) f.ListBox3->setCurrentRow(0);
                    f.ListBox3->setFocus();
                }
            } sync{*this};
            Bookmarks.RemoveSelected(FirstSelected(ListBox3), &r);
        }
        ShowBookmarkResult(r);
    });
}

void TForm1::SpeedButton11Click() {
    Guard([&] {
        const bool newTab = InNewTab;
        InNewTab = false;
        int i = FirstSelected(ListBox3);
        if (i < 0) return;
        const std::string link = S(Bookmarks.LinkAt(i));
        if (newTab) OpenInNewTab(link);
        else OpenHTMLFile(link, true, nullptr);
    });
}

void TForm1::ListBox3SelectionChange() {
    int i = FirstSelected(ListBox3);
    if (i >= 0) SetStatus(ListBox3->item(i)->text());
}

}  // namespace viewer
