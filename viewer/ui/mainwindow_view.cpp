// The main window's view commands: the side panel, the button bar, the tree
// and list colours and font, the tree's icons, copy and select all, the page
// background; and the about box.
#include <QApplication>
#include <QClipboard>
#include <QListWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <memory>

#include "viewer/core/caption.h"
#include "viewer/ui/aboutbox.h"
#include "viewer/ui/mainwindow.h"
#include "viewer/ui/pagetabs.h"
#include "viewer/ui/panels.h"

namespace viewer {

namespace {

void LetMessagesRun() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

QStringList QLines(const std::vector<std::string>& lines) {
    QStringList out;
    out.reserve(static_cast<int>(lines.size()));
    for (const auto& l : lines) out << QString::fromStdString(l);
    return out;
}

// A control whose caption names what it does next: the hide text while the
// widget it governs is shown, the show text while it is hidden.
struct TToggleCaption {
    QObject* control;  // a QAction or a button: both have a "text"
    const char* hide;
    const char* show;
};

// Shows or hides widget as the first caption says, and gives every caption
// the text of the widget's new state.
void ToggleByCaption(QWidget* widget, std::initializer_list<TToggleCaption> captions) {
    const TToggleCaption& first = *captions.begin();
    const bool show = first.control->property("text").toString() != QLatin1String(first.hide);
    for (const TToggleCaption& c : captions)
        c.control->setProperty("text", QString::fromLatin1(show ? c.hide : c.show));
    widget->setVisible(show);
}

}  // namespace

void TForm1::SetupView() {
    FontDialog1Font_ = TreeView1()->font();
}

// ------------------------------------------------------------ panels

void TForm1::SpeedButton1Click() {
    ToggleByCaption(PageControl1_,
                    {{SpeedButton1_, "Hide", "Show"}, {MenuItem23_, "Hide Content Panel", "Show Content Panel"}});
}

// The button's caption decides: the item's own caption follows the panel.
void TForm1::MenuItem23Click() { SpeedButton1Click(); }

void TForm1::MenuItem57Click() { MenuItem23Click(); }

void TForm1::MenuItem15Click() {
    ToggleByCaption(Panel1_, {{MenuItem15_, "Hide Buttonbar", "Show Buttonbar"}});
}

void TForm1::MenuItem39Click() {
    ToggleByCaption(PageControlHtml_, {{MenuItem39_, "Hide Viewer", "Show Viewer"}});
}

void TForm1::Arrow2Click() {
    Panel1_->hide();
    MenuItem15_->setText(QStringLiteral("Show Buttonbar"));
}

// ------------------------------------------------------------ colours and font

void TForm1::MenuItem49Click() {
    auto color = prompts_.SelectColor(QStringLiteral("Select color"), ColorDialog1Color_);
    if (!color) return;
    ColorDialog1Color_ = *color;
    SetPageBackgroundColor(true, *color);
    // Clear Find reads the active page again, painted on the colour.
    MenuItem8_->trigger();
}

void TForm1::MenuItem55Click() { MenuItem49Click(); }

void TForm1::MenuItem51Click() {
    auto color = prompts_.SelectColor(QStringLiteral("Select color"), ColorDialog1Color_);
    if (!color) return;
    ColorDialog1Color_ = *color;
    for (QWidget* w : std::initializer_list<QWidget*>{TreeView1(), ListBox1(), ListBox2(), ListBox3(), ListBox4()}) {
        QPalette palette = w->palette();
        palette.setColor(QPalette::Base, *color);
        w->setPalette(palette);
    }
    LetMessagesRun();
}

void TForm1::MenuItem53Click() {
    auto font = prompts_.SelectFont(QStringLiteral("Select a font"), FontDialog1Font_);
    if (!font) return;
    FontDialog1Font_ = *font;
    for (QWidget* w : std::initializer_list<QWidget*>{TreeView1(), ListBox1(), ListBox2(), ListBox3(), ListBox4()})
        w->setFont(*font);
    LetMessagesRun();
}

void TForm1::MenuItem52Click() {
    if (TreeView1()->topLevelItemCount() == 0) return;
    contents_->HideImages();
    LetMessagesRun();
}

// ------------------------------------------------------------ copy and select all

void TForm1::MenuItem18Click() {
    HtmlPanel* p = ActivePanel();
    // Nothing selected: the clipboard keeps what it holds.
    if (!p || !p->textCursor().hasSelection()) return;
    p->copy();
    LetMessagesRun();
    QClipboard* clipboard = QApplication::clipboard();
    QString text = clipboard->text();
    text.replace(QChar(0xA0), QLatin1Char(' '));
    clipboard->setText(text);
    SetStatus(QStringLiteral("Copied to clipboard!!"));
    LetMessagesRun();
}

void TForm1::MenuItem9Click() { MenuItem18Click(); }

void TForm1::MenuItem20Click() {
    HtmlPanel* p = ActivePanel();
    if (!p) return;
    QTextCursor cursor = p->textCursor();
    cursor.clearSelection();
    p->setTextCursor(cursor);
    p->selectAll();
    SetStatus(QStringLiteral("All Selected!!"));
    LetMessagesRun();
}

void TForm1::MenuItem33Click() { MenuItem20Click(); }

// ------------------------------------------------------------ about box

void TForm1::ShowAboutBox(bool bookText) {
    struct Free {
        TForm2*& window;
        ~Free() {
            delete window;
            window = nullptr;
        }
    };
    if (!Form2_) Form2_ = new TForm2(this);
    Free free{Form2_};
    if (bookText) {
        Form2_->setWindowTitle(ShownCaption(QStringLiteral("About ") + Caption()));
        Form2_->SetLines(QLines(InfoList_));
    }
    prompts_.ShowModal(*Form2_);
}

void TForm1::MenuItem22Click() {
    ShowAboutBox(false);
}

void TForm1::SpeedButton2Click() {
    ShowAboutBox(true);
}

}  // namespace viewer
