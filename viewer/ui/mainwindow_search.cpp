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

void TForm1::SetupSearch() {
    // Find in page.
    findBar_->SetHost({
        [this] { return ActivePanel(); },
        [this](const QString& text) { prompts_.ShowMessage(text); },
        [this] { return StatusText(); },
        [this](const QString& text) { SetStatus(text); },
        [this](const QByteArray& page) { ProcToSearch(page); },
        [this](const std::function<void()>& fn) { Guard(fn); },
    });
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

TSideTab* TForm1::ItemSearchTab(const QWidget* control) const {
    for (TSideTab* tab : SideTabs())
        if (tab->ItemControl() == control) return tab;
    return nullptr;
}

void TForm1::MenuItem58Click() {
    // The target is the control that had the focus when the command ran.
    QWidget* target = focusWidget();
    auto text = prompts_.InputQuery(QString::fromLatin1(SItemSearchCaption), QString::fromLatin1(SItemSearchPrompt),
                                    QString());
    if (!text) return;
    TSideTab* tab = ItemSearchTab(target);
    if (!tab) return;
    target->setFocus();
    MenuItem59Click();
    const QString message = tab->SearchItems(*text);
    if (!message.isEmpty()) prompts_.ShowMessage(message);
}

void TForm1::MenuItem59Click() {
    QWidget* target = focusWidget();
    TSideTab* tab = ItemSearchTab(target);
    if (!tab) return;
    // The tree is rebuilt from the open book's bytes; without a book there are none.
    if (tab == contents_ && BookFileName_.empty()) return;
    tab->ClearSearch();
    QCoreApplication::processEvents();
}

}  // namespace viewer
