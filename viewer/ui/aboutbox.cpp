/*
 * Builds the About dialog in code: a fixed 400 by 300 window with a read-only, unwrapped, grey
 * text box showing the credit lines and an OK button that accepts the dialog. It is centred on the
 * primary screen's available area when there is a screen. SetLines and Lines turn a string list
 * into the box's text and back, one list item per line.
 */
#include "viewer/ui/aboutbox.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

namespace viewer {

const QStringList& AboutCredits() {
    // Built once on first use and shared by every dialog.
    static const QStringList lines = {
        QStringLiteral("Lorvane Viewer"),
        QStringLiteral("Version 1.1"),
        QStringLiteral("----------------------------------------"),
        QStringLiteral("This program is free to use and to pass on unchanged."),
        QStringLiteral("It comes without any warranty; use it at your own risk."),
        QStringLiteral("----------------------------------------"),
        QStringLiteral("Lorvane Viewer shows the books that lorvane-maker makes"),
        QStringLiteral("from a folder of web pages: contents, index, full-text"),
        QStringLiteral("search, bookmarks, history, tabbed pages and printing."),
        QStringLiteral("----------------------------------------"),
        QStringLiteral("Built with Qt 6 and zlib; icons from the desktop's style."),
        QStringLiteral("----------------------------------------"),
        QStringLiteral("Contact: the Lorvane team"),
    };
    return lines;
}

TForm2::TForm2(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("About Lorvane Viewer"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(400, 300);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(32, 33, 336, 191);
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QPalette palette = Memo1->palette();
    palette.setColor(QPalette::Base, QColor(222, 219, 219));
    Memo1->setPalette(palette);
    QFont font = QApplication::font();
    font.setPixelSize(12);
    Memo1->setFont(font);
    SetLines(AboutCredits());

    BitBtn1 = new QPushButton(QStringLiteral("&OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(166, 241, 75, 30);
    // Enter presses OK.
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm2::BitBtn1Click);

    // With no primary screen the dialog keeps its default position.
    if (QScreen* screen = QApplication::primaryScreen()) {
        const QRect r = screen->availableGeometry();
        move(r.center() - rect().center());
    }
}

// An empty list sets empty text.
void TForm2::SetLines(const QStringList& lines) { Memo1->setPlainText(lines.join(QLatin1Char('\n'))); }

QStringList TForm2::Lines() const {
    const QString text = Memo1->toPlainText();
    // Empty text gives an empty list rather than one empty line, so an empty list, or a list of
    // one empty string, reads back as empty.
    if (text.isEmpty() && Memo1->document()->blockCount() <= 1) return {};
    return text.split(QLatin1Char('\n'));
}

// OK closes the dialog as Accepted.
void TForm2::BitBtn1Click() { accept(); }

}  // namespace viewer
