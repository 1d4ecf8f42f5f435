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

namespace viewer {

namespace {

void LetMessagesRun() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

QStringList QLines(const std::vector<std::string>& lines) {
    QStringList out;
    out.reserve(static_cast<int>(lines.size()));
    for (const auto& l : lines) out << QString::fromStdString(l);
    return out;
}

}  // namespace

void TForm1::SetupView() {
    FontDialog1Font = TreeView1->font();
    connect(SpeedButton1, &QToolButton::clicked, this, &TForm1::SpeedButton1Click);
    connect(MenuItem23, &QAction::triggered, this, &TForm1::MenuItem23Click);
    connect(MenuItem57, &QAction::triggered, this, &TForm1::MenuItem57Click);
    connect(MenuItem15, &QAction::triggered, this, &TForm1::MenuItem15Click);
    connect(Arrow2, &QToolButton::clicked, this, &TForm1::Arrow2Click);
    connect(MenuItem49, &QAction::triggered, this, &TForm1::MenuItem49Click);
    connect(MenuItem55, &QAction::triggered, this, &TForm1::MenuItem55Click);
    connect(MenuItem51, &QAction::triggered, this, &TForm1::MenuItem51Click);
    connect(MenuItem53, &QAction::triggered, this, &TForm1::MenuItem53Click);
    connect(MenuItem52, &QAction::triggered, this, &TForm1::MenuItem52Click);
    connect(MenuItem18, &QAction::triggered, this, &TForm1::MenuItem18Click);
    connect(MenuItem9, &QAction::triggered, this, &TForm1::MenuItem9Click);
    connect(MenuItem20, &QAction::triggered, this, &TForm1::MenuItem20Click);
    connect(MenuItem33, &QAction::triggered, this, &TForm1::MenuItem33Click);
    connect(MenuItem14, &QAction::triggered, this, &TForm1::MenuItem14Click);
    connect(MenuItem21, &QAction::triggered, this, &TForm1::MenuItem21Click);
    connect(MenuItem22, &QAction::triggered, this, &TForm1::MenuItem22Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TForm1::SpeedButton2Click);
}

// ------------------------------------------------------------ panels

void TForm1::SpeedButton1Click() {
    Guard([&] {
        if (SpeedButton1->text() == QStringLiteral("Hide")) {
            PageControl1->hide();
            SpeedButton1->setText(QStringLiteral("Show"));
            MenuItem23->setText(QStringLiteral("Show Content Panel"));
        } else {
            PageControl1->show();
            SpeedButton1->setText(QStringLiteral("Hide"));
            MenuItem23->setText(QStringLiteral("Hide Content Panel"));
        }
    });
}

void TForm1::MenuItem23Click() {
    Guard([&] {
        MenuItem23->setText(MenuItem23->text() == QStringLiteral("Hide Content Panel")
                                ? QStringLiteral("Show Content Panel")
                                : QStringLiteral("Hide Content Panel"));
        // The button's handler sets the caption from the panel's state.
        SpeedButton1Click();
    });
}

void TForm1::MenuItem57Click() { MenuItem23Click(); }

void TForm1::MenuItem15Click() {
    Guard([&] {
        if (MenuItem15->text() == QStringLiteral("Show Buttonbar")) {
            MenuItem15->setText(QStringLiteral("Hide Buttonbar"));
            Panel1->show();
        } else {
            MenuItem15->setText(QStringLiteral("Show Buttonbar"));
            Panel1->hide();
        }
    });
}

void TForm1::Arrow2Click() {
    Guard([&] {
        Panel1->hide();
        MenuItem15->setText(QStringLiteral("Show Buttonbar"));
    });
}

// ------------------------------------------------------------ colours and font

void TForm1::MenuItem49Click() {
    Guard([&] {
        auto color = prompts_.SelectColor(QStringLiteral("Select color"), ColorDialog1Color);
        if (!color) return;
        ColorDialog1Color = *color;
        SetPageBackgroundColor(true, *color);
        // Clear Find reads the active page again, painted on the colour.
        MenuItem8->trigger();
    });
}

void TForm1::MenuItem55Click() { MenuItem49Click(); }

void TForm1::MenuItem51Click() {
    Guard([&] {
        auto color = prompts_.SelectColor(QStringLiteral("Select color"), ColorDialog1Color);
        if (!color) return;
        ColorDialog1Color = *color;
        for (QWidget* w : std::initializer_list<QWidget*>{TreeView1, ListBox1, ListBox2, ListBox3, ListBox4}) {
            QPalette palette = w->palette();
            palette.setColor(QPalette::Base, *color);
            w->setPalette(palette);
        }
        LetMessagesRun();
    });
}

void TForm1::MenuItem53Click() {
    Guard([&] {
        auto font = prompts_.SelectFont(QStringLiteral("Select a font"), FontDialog1Font);
        if (!font) return;
        FontDialog1Font = *font;
        for (QWidget* w : std::initializer_list<QWidget*>{TreeView1, ListBox1, ListBox2, ListBox3, ListBox4})
            w->setFont(*font);
        LetMessagesRun();
    });
}

void TForm1::MenuItem52Click() {
    Guard([&] {
        if (TreeView1->topLevelItemCount() == 0) return;
        for (QTreeWidgetItemIterator it(TreeView1); *it; ++it) {
            (*it)->setIcon(0, QIcon());
            (*it)->setData(0, Qt::UserRole, -1);
            (*it)->setData(0, Qt::UserRole + 1, -1);
        }
        TreeView1->viewport()->update();
        LetMessagesRun();
    });
}

// ------------------------------------------------------------ copy and select all

void TForm1::MenuItem18Click() {
    Guard([&] {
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
    });
}

void TForm1::MenuItem9Click() { MenuItem18Click(); }

void TForm1::MenuItem20Click() {
    Guard([&] {
        HtmlPanel* p = ActivePanel();
        if (!p) return;
        QTextCursor cursor = p->textCursor();
        cursor.clearSelection();
        p->setTextCursor(cursor);
        p->selectAll();
        SetStatus(QStringLiteral("All Selected!!"));
        LetMessagesRun();
    });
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
    if (!Form2) Form2 = new TForm2(this);
    Free free{Form2};
    if (bookText) {
        Form2->setWindowTitle(ShownCaption(QStringLiteral("About ") + Caption()));
        Form2->SetLines(QLines(InfoList));
    }
    prompts_.ShowModal(*Form2);
}

void TForm1::MenuItem22Click() {
    Guard([&] { ShowAboutBox(false); });
}

void TForm1::SpeedButton2Click() {
    Guard([&] { ShowAboutBox(true); });
}

}  // namespace viewer
