// The main window's saving of pages, files, links and images, and the
// extraction of the whole book.
#include <QApplication>
#include <QListWidget>
#include <QTextCursor>
#include <QTextImageFormat>
#include <QTreeWidget>

#include "viewer/core/linktext.h"
#include "viewer/core/savepage.h"
#include "viewer/ui/mainwindow.h"
#include "viewer/ui/panels.h"

namespace viewer {

namespace {

// Turns the window's prompts and status setter into the std::string callbacks TSaveUi takes.
// prompts is held by reference, so the TSaveUi must not outlive it, while setStatus is copied in.
// A cancelled save dialog gives an empty name.
TSaveUi SaveUiOf(Prompts& prompts, const std::function<void(const QString&)>& setStatus) {
    TSaveUi ui;
    ui.AskSaveFileName = [&prompts](const std::string& name) {
        auto file = prompts.SaveFile(QStringLiteral("Save file as"), QString::fromStdString(name));
        return file ? file->toStdString() : std::string();
    };
    ui.Message = [&prompts](const std::string& text) { prompts.ShowMessage(QString::fromStdString(text)); };
    ui.SetStatus = [setStatus](const std::string& text) { setStatus(QString::fromStdString(text)); };
    ui.Ask = [&prompts](const std::string& text) { return prompts.Question(QString::fromStdString(text)); };
    return ui;
}

// The image's source as the page wrote it, at a point of the panel's viewport.
QString ImageSourceAt(HtmlPanel& panel, const QPoint& viewportPos) {
    TSimpleHtml* doc = panel.Document();
    if (!doc) return {};
    // The cursor for a point lies between two characters, so both are tried: the one before it
    // (side 0) and, on side 1, the one after it.
    QTextCursor c = panel.cursorForPosition(viewportPos);
    for (int side = 0; side < 2; ++side) {
        QTextCursor probe = c;
        if (side == 1) probe.movePosition(QTextCursor::NextCharacter);
        const QTextCharFormat f = probe.charFormat();
        if (!f.isImageFormat()) continue;
        // The format's name is compared as a URL against each source the document lists, so the
        // source is returned as the page spelled it; with no match the format's name itself is
        // returned.
        const QUrl name(f.toImageFormat().name());
        for (const QString& src : doc->ImageSources())
            if (QUrl(src) == name) return src;
        return f.toImageFormat().name();
    }
    return {};
}

}  // namespace

std::string TForm1::SaveThisFile(const std::string& entryName) {
    return viewer::SaveThisFile(access_, BookFileName_, entryName,
                                SaveUiOf(prompts_, [this](const QString& t) { SetStatus(t); }));
}

void TForm1::MenuItem43Click() {
    HtmlPanel* p = ActivePanel();
    // No save before the tab has shown a page: an empty history has no current entry.
    if (!p || p->TabHistory().History.isEmpty()) return;
    SavePage(access_, BookFileName_, p->TabHistory().CurrentEntry().toStdString(), p->CurrentFile(),
             SaveUiOf(prompts_, [this](const QString& t) { SetStatus(t); }));
}

void TForm1::MenuItem44Click() {
    QWidget* focused = focusWidget();
    std::vector<std::string> links;
    // The indexes of the selected rows, in list order.
    auto selectedRows = [](QListWidget* list) {
        std::vector<std::size_t> rows;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->isSelected()) rows.push_back(static_cast<std::size_t>(i));
        return rows;
    };
    // Only rows that have a line are taken; a row past the end of lines is skipped.
    auto listed = [&links](const QStringList& lines, const std::vector<std::size_t>& rows) {
        for (std::size_t i : rows)
            if (i < static_cast<std::size_t>(lines.size())) links.push_back(lines.at(static_cast<qsizetype>(i)).toStdString());
    };
    // What is saved depends on the control that has the focus: the contents tree gives at most its
    // one selected link, each list its selected rows; with any other control links stays empty and
    // nothing is saved.
    if (focused == TreeView1()) {
        if (auto link = contents_->SelectedLink()) links.push_back(*link);
    } else if (focused == ListBox1()) {
        listed(IndexLinks(), selectedRows(ListBox1()));
    } else if (focused == ListBox2()) {
        listed(SearchLinks(), selectedRows(ListBox2()));
    } else if (focused == ListBox3()) {
        for (std::size_t i : selectedRows(ListBox3())) {
            // A bookmark row is bounded by the store's count before its link is read.
            if (i >= static_cast<std::size_t>(Bookmarks().Count())) continue;
            links.push_back(Bookmarks().SaveLinkAt(static_cast<int>(i)).toStdString());
        }
    } else if (focused == ListBox4()) {
        for (std::size_t i : selectedRows(ListBox4())) {
            // History rows are saved from the item's own text, run through BackslashedLink.
            links.push_back(BackslashedLink(ListBox4()->item(static_cast<int>(i))->text()).Text());
        }
    }
    if (links.empty()) return;
    SaveFiles(access_, BookFileName_, links, SaveUiOf(prompts_, [this](const QString& t) { SetStatus(t); }));
}

void TForm1::MenuItem45Click() {
    HtmlPanel* p = ActivePanel();
    // Runs only for the panel the page pop-up was opened on, at the point where it was opened.
    if (!p || p != PopupMenu2Panel_) return;
    const QPoint pos = PopupMenu2Pos_;
    // Over an image the link is left alone: MenuItem46Click saves the image there.
    if (!ImageSourceAt(*p, pos).isEmpty()) return;
    const QString href = p->anchorAt(pos);
    if (href.isEmpty()) return;
    SaveLinkAs(access_, BookFileName_, href.toStdString(), p->CurrentFile(),
               SaveUiOf(prompts_, [this](const QString& t) { SetStatus(t); }));
}

void TForm1::MenuItem46Click() {
    HtmlPanel* p = ActivePanel();
    if (!p || p != PopupMenu2Panel_) return;
    const QString src = ImageSourceAt(*p, PopupMenu2Pos_);
    if (src.isEmpty()) return;
    SaveImageAs(access_, BookFileName_, src.toStdString(), p->CurrentFile(),
                SaveUiOf(prompts_, [this](const QString& t) { SetStatus(t); }));
}

void TForm1::MenuItem34Click() {
    TExtractUi ui;
    ui.AskFolder = [this](const std::string& caption) {
        auto dir = prompts_.SelectDirectory(QString::fromStdString(caption));
        return dir ? dir->toStdString() : std::string();
    };
    ui.Message = [this](const std::string& t) { prompts_.ShowMessage(QString::fromStdString(t)); };
    ui.Warning = [this](const std::string& t) { prompts_.Warning(QString::fromStdString(t)); };
    ui.Status = [this] { return StatusText().toStdString(); };
    ui.SetStatus = [this](const std::string& t) { SetStatus(QString::fromStdString(t)); };
    // Paint and timer events run while the book is extracted, so the window and status bar stay
    // drawn; user input waits until it ends.
    ui.ProcessMessages = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    ExtractCompleteFile(access_, BookFileName_, ui);
}

}  // namespace viewer
