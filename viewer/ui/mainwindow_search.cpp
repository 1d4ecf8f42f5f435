// The main window: the find bar wired to the page shown, and search in items.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeWidget>

#include "book/entries.h"
#include "viewer/core/itemsearch.h"
#include "viewer/ui/mainwindow.h"
#include "viewer/ui/panels.h"

namespace viewer {

namespace {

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
    findBar_->SetHost({
        [this] { return ActivePanel(); },
        [this] { return QString::fromStdString(CurrentLink_); },
        [this](const QString& text) { prompts_.ShowMessage(text); },
        [this] { return StatusText(); },
        [this](const QString& text) { SetStatus(text); },
        [this](const QByteArray& page) { ProcToSearch(page); },
        [this](const std::function<void()>& fn) { Guard(fn); },
    });

    // The lists' draw handlers.
    for (int n = 1; n <= 4; ++n)
        ItemList(n)->setItemDelegate(new HighlightDelegate(ItemList(n), ItemSearch_, n));
}

void TForm1::StopSearch() { search_->Stop(); }

// ------------------------------------------------------------ find in page

void TForm1::SpeedButton3Click() { findBar_->Open(); }

void TForm1::ProcToSearch(const QByteArray& page) {
    HtmlPanel* p = ActivePanel();
    if (!p) return;
    try {
        // The result page resolves its images against the page searched.
        std::unique_ptr<TSimpleHtml> doc(NewDocument(p->CurrentFile()));
        doc->LoadFromBytes(std::string_view(page.constData(), static_cast<std::size_t>(page.size())));
        findBar_->ResultShown();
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
