// The main window's navigation: contents tree, index, Home, Previous and
// Next; each tab's history with Back and Forward and the History list; page
// tabs; bookmarks.
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include "mainwindow.h"
#include "qtui/stdtext.h"
#include "viewer/core/links.h"

namespace viewer {

using qtui::Q;
using qtui::S;

namespace {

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
    QObject::connect(button, &QToolButton::clicked, action, &QAction::trigger);
    QObject::connect(action, &QAction::enabledChanged, button, &QWidget::setEnabled);
}

}  // namespace

// The list shows the store's captions; an added bookmark is appended, anything
// else refills the list.
void TForm1::ShowBookmarks() {
    const QStringList& captions = Bookmarks_.Captions();
    if (ListBox3()->count() + 1 == captions.size()) {
        ListBox3()->addItem(captions.last());
        return;
    }
    ListBox3()->clear();
    ListBox3()->addItems(captions);
}

void TForm1::SetupNav() {
    ShareAction(SpeedButton4_, MenuItem11_);
    ShareAction(SpeedBack_, MenuItem12_);
    ShareAction(SpeedForward_, MenuItem13_);
    ShareAction(SpeedButton12_, MenuItem29_);
    ShareAction(SpeedButton13_, MenuItem30_);
    ShareAction(SpeedButton8_, MenuItem27_);
    connect(MenuItem11_, &QAction::triggered, this, &TForm1::SpeedButton4Click);
    connect(MenuItem12_, &QAction::triggered, this, &TForm1::SpeedBackClick);
    connect(MenuItem13_, &QAction::triggered, this, &TForm1::SpeedForwardClick);
    connect(MenuItem29_, &QAction::triggered, this, &TForm1::SpeedButton12Click);
    connect(MenuItem30_, &QAction::triggered, this, &TForm1::SpeedButton13Click);
    connect(MenuItem27_, &QAction::triggered, this, &TForm1::SpeedButton10Click);
    // The page pop-up's items run the shared actions, which do nothing while disabled.
    connect(MenuItem31_, &QAction::triggered, MenuItem12_, &QAction::trigger);
    connect(MenuItem32_, &QAction::triggered, MenuItem13_, &QAction::trigger);
    connect(MenuItem24_, &QAction::triggered, MenuItem29_, &QAction::trigger);
    connect(MenuItem25_, &QAction::triggered, MenuItem30_, &QAction::trigger);

    connect(MenuItem40_, &QAction::triggered, this, [this] { Guard([this] { CloseCurrentTab(); }); });
    connect(MenuItem41_, &QAction::triggered, this, &TForm1::MenuItem41Click);
    connect(MenuItem42_, &QAction::triggered, this, &TForm1::MenuItem42Click);
    connect(PopupMenu2_, &QMenu::aboutToShow, this, &TForm1::PopupMenu2Popup);
    connect(PageControlHtml_, &QTabWidget::currentChanged, this, &TForm1::PageControlHtmlChange);

    connect(TreeView1(), &QTreeWidget::itemDoubleClicked, this, &TForm1::TreeView1DblClick);
    connect(SpeedButton5(), &QToolButton::clicked, this, &TForm1::SpeedButton5Click);
    connect(ListBox1(), &QListWidget::itemDoubleClicked, this, &TForm1::SpeedButton5Click);
    connect(ListBox1(), &QListWidget::itemSelectionChanged, this, &TForm1::ListBox1SelectionChange);
    connect(ListBox4(), &QListWidget::itemDoubleClicked, this, &TForm1::ListBox4DblClick);
    connect(ListBox4(), &QListWidget::itemSelectionChanged, this, &TForm1::ListBox4SelectionChange);
    connect(SpeedButton10(), &QToolButton::clicked, this, &TForm1::SpeedButton10Click);
    connect(SpeedButton9(), &QToolButton::clicked, this, &TForm1::SpeedButton9Click);
    connect(SpeedButton11(), &QToolButton::clicked, this, &TForm1::SpeedButton11Click);
    connect(ListBox3(), &QListWidget::itemDoubleClicked, this, &TForm1::SpeedButton11Click);
    connect(ListBox3(), &QListWidget::itemSelectionChanged, this, &TForm1::ListBox3SelectionChange);

    // Showing a side-panel tab gives its main control the focus.
    connect(PageControl1_, &QTabWidget::currentChanged, this, [this](int index) {
        QWidget* sheet = PageControl1_->widget(index);
        if (sheet == TabSheet1()) TreeView1()->setFocus();
        else if (sheet == TabSheet2()) LabeledEdit1()->setFocus();
        else if (sheet == TabSheet3()) LabeledEdit2()->setFocus();
        else if (sheet == TabSheet4()) ListBox3()->setFocus();
    });

    NavFilter_ = new FilterFn(this, [this](QObject* w, QEvent* e) { return NavKeyFilter(w, e); });
    for (QObject* o : std::initializer_list<QObject*>{TreeView1(), LabeledEdit1(), ListBox1(), ListBox3()})
        o->installEventFilter(NavFilter_);
    UpdateCommands();
}

bool TForm1::NavKeyFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const bool press = event->type() == QEvent::KeyPress;
    if (watched == LabeledEdit1() && !press) {
        // Every key release, whatever the key: select the first keyword that
        // begins with the text; without a match the selection stays.
        Guard([&] {
            int i = IndexSearch_.Find(LabeledEdit1()->text());
            if (i >= 0 && i < ListBox1()->count()) ListBox1()->setCurrentRow(i);
        });
        return false;
    }
    if (!press) return false;
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    if (watched == TreeView1()) {
        if (!IsEnter(key) && key->key() != Qt::Key_Space) return false;
        // Consumed on folders too; without a selected node the tree gets the key.
        if (!SelectedNode(TreeView1())) return false;
        TreeView1DblClick();
        return true;
    }
    if (!IsEnter(key)) return false;
    if (watched == LabeledEdit1() || watched == ListBox1()) SpeedButton5Click();
    else if (watched == ListBox3()) SpeedButton11Click();
    else return false;
    return true;
}

void TForm1::UpdateCommands() {
    // Home is possible exactly while the book has a homepage; Previous and
    // Next always are; the history knows whether Back and Forward are.
    MenuItem11_->setEnabled(!HomePage_.empty());
    MenuItem12_->setEnabled(PageHistory_.BackEnabled());
    MenuItem13_->setEnabled(PageHistory_.ForwardEnabled());
    MenuItem31_->setEnabled(PageHistory_.BackEnabled());
    MenuItem32_->setEnabled(PageHistory_.ForwardEnabled());
}

int TForm1::TreeItemIndex(QTreeWidgetItem* item) const {
    if (!item) return -1;
    int k = 0;
    for (QTreeWidgetItemIterator it(TreeView1()); *it; ++it, ++k)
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
    PageOrder_.SetMainLinks(ToList(MainLinks_));
    QStringList keywords;
    keywords.reserve(ListBox1()->count());
    for (int i = 0; i < ListBox1()->count(); ++i) keywords.append(ListBox1()->item(i)->text());
    IndexSearch_.SetItems(keywords);
    UpdateCommands();
    try {
        Bookmarks_.Open(Q(BookFileName_));
    } catch (...) {
        CloseBook();
        throw;
    }
    ShowBookmarks();
}

void TForm1::CloseBookNav() {
    PageHistory_.Clear();
    PageOrder_.SetMainLinks({});
    IndexSearch_.Clear();
    Bookmarks_.Close();
    InNewTab_ = false;
    UpdateCommands();
}

// ------------------------------------------------------------ contents, index, page order

void TForm1::TreeView1DblClick() {
    Guard([&] { ShowPageStep(PageOrder_.OpenNode(TreeItemIndex(SelectedNode(TreeView1())))); });
}

void TForm1::SpeedButton5Click() {
    Guard([&] {
        struct Done {
            TForm1* f;
            ~Done() {
                f->InNewTab_ = false;
                f->LabeledEdit1()->selectAll();
            }
        } done{this};
        TPageStep step = IndexDisplayStep(ToList(IndexLinks_), FirstSelected(ListBox1()), InNewTab_);
        InNewTab_ = false;
        ShowPageStep(step);
    });
}

void TForm1::ListBox1SelectionChange() {
    // While the user types, the incremental selection leaves the typed text alone.
    if (focusWidget() == LabeledEdit1()) return;
    int i = FirstSelected(ListBox1());
    if (i < 0) return;
    const QString text = ListBox1()->item(i)->text();
    LabeledEdit1()->setText(text);
    SetStatus(text);
}

void TForm1::SpeedButton4Click() {
    Guard([&] {
        UpdateCommands();
        ShowPageStep(HomeStep(Q(HomePage_)));
    });
}

void TForm1::SpeedButton12Click() {
    Guard([&] {
        HtmlPanel* p = ActivePanel();
        ShowPageStep(PageOrder_.Previous(p ? Q(p->CurrentFile) : QString()));
    });
}

void TForm1::SpeedButton13Click() {
    Guard([&] {
        HtmlPanel* p = ActivePanel();
        ShowPageStep(PageOrder_.Next(p ? Q(p->CurrentFile) : QString()));
    });
}

// ------------------------------------------------------------ history

void TForm1::MakeHistory(const std::string& link) {
    HtmlPanel* panel = ActivePanel();
    if (!panel) return;
    panel->CurrentFile = link;
    const qsizetype listed = PageHistory_.Items().size();
    PageHistory_.MakeHistory(panel->TabHistory(), Q(link));
    if (PageHistory_.Items().size() > listed) {
        // The new row moves the selected one down, which the list reports as
        // a change of selection: the status bar keeps the page's title.
        const QSignalBlocker quiet(ListBox4());
        ListBox4()->insertItem(0, PageHistory_.Items().first());
    }
    UpdateCommands();
}

void TForm1::SpeedBackClick() { StepHistory(&TPageHistory::Back); }

void TForm1::SpeedForwardClick() { StepHistory(&TPageHistory::Forward); }

void TForm1::StepHistory(QString (TPageHistory::*step)(TTabHistory&)) {
    Guard([&] {
        HtmlPanel* p = ActivePanel();
        if (!p) return;
        const QString link = (PageHistory_.*step)(p->TabHistory());
        UpdateCommands();
        if (!link.isEmpty()) OpenHTMLFile(S(link), false, nullptr);
    });
}

void TForm1::UpdateBackForwardBtn() {
    HtmlPanel* p = ActivePanel();
    if (!p || p->TabHistory().History.isEmpty()) return;
    PageHistory_.UpdateBackForwardBtn(p->TabHistory());
    CurrentLink_ = S(PageHistory_.CurrentLink());
    UpdateCommands();
}

void TForm1::ListBox4DblClick() {
    Guard([&] {
        int i = FirstSelected(ListBox4());
        if (i < 0) return;
        OpenHTMLFile(S(ListBox4()->item(i)->text()), true, nullptr);
    });
}

void TForm1::ListBox4SelectionChange() {
    int i = FirstSelected(ListBox4());
    if (i >= 0) SetStatus(ListBox4()->item(i)->text());
}

// ------------------------------------------------------------ page tabs

HtmlPanel* TForm1::NewTab() {
    if (PageControlHtml_->isHidden()) MenuItem39Click();
    const QString number = QString::number(PageControlHtml_->count() - 1);
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("Tabsheet") + number);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* panel = new HtmlPanel(sheet);
    panel->setObjectName(QStringLiteral("HTMLPanel") + number);
    layout->addWidget(panel);
    WirePanel(panel);
    PageControlHtml_->addTab(sheet, sheet->objectName());
    PageControlHtml_->setCurrentWidget(sheet);
    return panel;
}

void TForm1::OpenInNewTab(const std::string& link) { OpenHTMLFile(link, true, NewTab()); }

void TForm1::CloseCurrentTab() {
    int index = PageControlHtml_->currentIndex();
    if (index < 0) return;
    if (index == 0) {
        PageHistory_.ResetTab(HtmlPanel1_->TabHistory());
        UpdateCommands();
        AboutBlankOrStream();
        return;
    }
    QWidget* sheet = PageControlHtml_->widget(index);
    PageControlHtml_->removeTab(index);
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
        if (IsScriptReference(S(href))) {
            SetStatus(QString::fromLatin1(SScriptsNotRun));
            return;
        }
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
        if (active == TreeView1()) {
            InNewTab_ = false;
            TPageStep step = PageOrder_.OpenNode(TreeItemIndex(SelectedNode(TreeView1())));
            if (step.kind == TPageStep::Open) OpenInNewTab(S(step.link));
        } else if (active == ListBox1() || active == ListBox2() || active == ListBox3()) {
            QToolButton* display = active == ListBox1() ? SpeedButton5() : active == ListBox2() ? SpeedButton6() : SpeedButton11();
            InNewTab_ = true;
            display->click();
            // Every Display clears it; a button without a handler must not leave it set.
            InNewTab_ = false;
        } else if (active == ListBox4()) {
            InNewTab_ = false;
            int i = FirstSelected(ListBox4());
            if (i >= 0) OpenInNewTab(S(PageHistory_.ItemLink(i)));
        } else {
            InNewTab_ = false;
        }
    });
}

void TForm1::PopupMenu2Popup() { UpdateCommands(); }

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
                ~Sync() { f.ShowBookmarks(); }
            } sync{*this};
            r = Bookmarks_.AddPage(Q(p->CurrentFile), PageOrder_.MainLinks(), [this](int i) {
                QTreeWidgetItem* item = TreeItemAt(i);
                return item ? item->text(0) : QString();
            });
        }
        ShowBookmarkResult(r);
    });
}

void TForm1::SpeedButton9Click() {
    Guard([&] {
        if (ListBox3()->count() == 0) return;
        TBookmarkStore::TResult r;
        {
            struct Sync {
                TForm1& f;
                ~Sync() {
                    f.ShowBookmarks();
                    if (f.ListBox3()->count() > 0) f.ListBox3()->setCurrentRow(0);
                    f.ListBox3()->setFocus();
                }
            } sync{*this};
            Bookmarks_.RemoveSelected(FirstSelected(ListBox3()), &r);
        }
        ShowBookmarkResult(r);
    });
}

void TForm1::SpeedButton11Click() {
    Guard([&] {
        const bool newTab = InNewTab_;
        InNewTab_ = false;
        int i = FirstSelected(ListBox3());
        if (i < 0) return;
        const std::string link = S(Bookmarks_.LinkAt(i));
        if (newTab) OpenInNewTab(link);
        else OpenHTMLFile(link, true, nullptr);
    });
}

void TForm1::ListBox3SelectionChange() {
    int i = FirstSelected(ListBox3());
    if (i >= 0) SetStatus(ListBox3()->item(i)->text());
}

}  // namespace viewer
