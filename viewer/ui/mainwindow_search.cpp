// The main window's find in page and search in items.
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeWidget>

#include "book/entries.h"
#include "viewer/core/itemsearch.h"
#include "viewer/ui/mainwindow.h"
#include "viewer/ui/panels.h"

namespace viewer {

namespace {

// Keys that the find edit and the search tab act on.
class KeyHook : public QObject {
public:
    KeyHook(QObject* parent, std::function<bool(QKeyEvent*)> onKey) : QObject(parent), onKey_(std::move(onKey)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && onKey_(static_cast<QKeyEvent*>(event))) return true;
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool(QKeyEvent*)> onKey_;
};

bool IsEnter(const QKeyEvent* key) { return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter; }

// The draw handler of a side-panel list: while its highlighting is on,
// every item is painted by the highlight rules; otherwise the default way.
class HighlightDelegate : public QStyledItemDelegate {
public:
    HighlightDelegate(QListWidget* list, const TItemSearch& search, int n)
        : QStyledItemDelegate(list), list_(list), search_(search), n_(n) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const TListHighlight& highlight = search_.Highlight(n_);
        if (!highlight.On) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const bool selected = list_->selectionModel()->isSelected(index);
        PaintListItem(*painter, option.rect, index.data(Qt::DisplayRole).toString(), selected, highlight.Text,
                      list_->palette());
    }

private:
    QListWidget* list_;
    const TItemSearch& search_;
    const int n_;
};

}  // namespace

void TForm1::SetupSearch() {
    // Find in page.
    LabeledEditFind()->installEventFilter(new KeyHook(LabeledEditFind(), [this](QKeyEvent* key) {
        if (key->key() == Qt::Key_Escape) {
            Arrow1Click();
            return true;
        }
        if (IsEnter(key)) {
            Guard([&] { FindIt(); });
            return true;
        }
        return false;
    }));

    // The lists' draw handlers.
    for (int n = 1; n <= 4; ++n)
        ItemList(n)->setItemDelegate(new HighlightDelegate(ItemList(n), ItemSearch_, n));
}

void TForm1::StopSearch() { search_->Stop(); }

// ------------------------------------------------------------ find in page

void TForm1::SpeedButton3Click() {
    if (PanelFind()->isHidden()) PanelFind()->show();
    LabeledEditFind()->setFocus();
}

void TForm1::Arrow1Click() { PanelFind()->hide(); }

void TForm1::FindIt() {
    HtmlPanel* p = ActivePanel();
    if (!p) return;
    auto pageText = [p] {
        QString text = p->document() ? PageTextForFind(*p->document()) : QString();
        QTextCursor c = p->textCursor();
        c.clearSelection();
        p->setTextCursor(c);
        return text;
    };
    TFindInPage::TStep step =
        finder_.FindIt(pageText, LabeledEditFind()->text(), QString::fromStdString(CurrentLink_), CheckBox1()->isChecked());
    switch (step.Action) {
    case TFindInPage::TAction::None: return;
    case TFindInPage::TAction::NotFound: prompts_.ShowMessage(step.Message); return;
    case TFindInPage::TAction::Walk:
        ScrollToFindHit(p, step.Hit);
        SetStatus(step.Status);
        return;
    case TFindInPage::TAction::ShowResult: break;
    }
    ProcToSearch(step.Page);
    SetStatus(finder_.ResultStatus(StatusText()));
    ScrollToFindHit(p, step.Hit);
    LabeledEditFind()->selectAll();
}

void TForm1::Rotate() {
    HtmlPanel* p = ActivePanel();
    if (!p) return;
    TFindInPage::TStep step = finder_.Rotate(CheckBox1()->isChecked());
    ScrollToFindHit(p, step.Hit);
    SetStatus(step.Status);
}

void TForm1::ScrollToFindHit(HtmlPanel* panel, int hit) {
    QTextDocument* doc = panel ? panel->document() : nullptr;
    if (!doc || hit < 1) return;
    if (findHitsDocument_ != doc) {
        findHits_ = FindHitPositions(*doc);
        findHitsDocument_ = doc;
    }
    if (static_cast<std::size_t>(hit) > findHits_.size()) return;
    const int top = qRound(LineTop(*doc, findHits_[static_cast<std::size_t>(hit) - 1]));
    QScrollBar* bar = panel->verticalScrollBar();
    bar->setValue(std::min(top, bar->maximum()));
}

void TForm1::ProcToSearch(const QByteArray& page) {
    HtmlPanel* p = ActivePanel();
    if (!p) return;
    try {
        // The result page resolves its images against the page searched.
        std::unique_ptr<TSimpleHtml> doc(NewDocument(p->CurrentFile()));
        doc->LoadFromBytes(std::string_view(page.constData(), static_cast<std::size_t>(page.size())));
        finder_.ResultShown();
        const QString title = doc->Title();
        p->SetDocument(doc.release());
        SetStatus(title);
    } catch (const std::exception& e) {
        ShowPageError(QStringLiteral("About:Blank"), QString::fromUtf8(e.what()));
    }
}

void TForm1::MenuItem8Click() {
    HtmlPanel* p = ActivePanel();
    if (!p) return;
    const QString entry = p->TabHistory().CurrentEntry();
    if (entry.isEmpty()) return;
    // Cleared so that the shown page is read again; given back afterwards,
    // also when loading raises.
    const std::string kept = p->CurrentFile();
    p->SetCurrentFile({});
    struct Keep {
        HtmlPanel* panel;
        const std::string& file;
        ~Keep() { panel->SetCurrentFile(file); }
    } keep{p, kept};
    OpenHTMLFile(entry.toStdString(), false, p);
}

// ------------------------------------------------------------ search in items

QListWidget* TForm1::ItemList(int n) const {
    switch (n) {
    case 1: return ListBox1();
    case 2: return ListBox2();
    case 3: return ListBox3();
    case 4: return ListBox4();
    default: return nullptr;
    }
}

namespace {
int ListNumber(const TForm1& form, const QWidget* w) {
    for (int n = 1; n <= 4; ++n)
        if (form.ItemList(n) == w) return n;
    return 0;
}
}  // namespace

void TForm1::MenuItem58Click() {
    // The target is the control that had the focus when the command ran.
    QWidget* target = focusWidget();
    auto text = prompts_.InputQuery(QString::fromLatin1(SItemSearchCaption), QString::fromLatin1(SItemSearchPrompt),
                                    QString());
    if (!text) return;
    const bool tree = target == TreeView1();
    const int n = ListNumber(*this, target);
    if (!tree && n == 0) return;
    if (target) target->setFocus();
    MenuItem59Click();
    if (tree) {
        const QString message = contents_->SearchItems(*text);
        if (!message.isEmpty()) prompts_.ShowMessage(message);
        return;
    }
    QListWidget* list = ItemList(n);
    QStringList items;
    items.reserve(list->count());
    for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
    const TListSearchOutcome outcome = ItemSearch_.SearchList(n, items, *text);
    if (outcome.Hit >= 0) {
        list->viewport()->update();
        list->setCurrentRow(outcome.Hit);
        QCoreApplication::processEvents();
    }
    if (!outcome.Message.isEmpty()) prompts_.ShowMessage(outcome.Message);
}

void TForm1::MenuItem59Click() {
    QWidget* target = focusWidget();
    if (target == TreeView1()) {
        if (BookFileName_.empty()) return;
        contents_->RestoreTree();
        QCoreApplication::processEvents();
        return;
    }
    const int n = ListNumber(*this, target);
    if (n == 0) return;
    ItemSearch_.ClearList(n);
    ItemList(n)->viewport()->update();
    QCoreApplication::processEvents();
}

}  // namespace viewer
