/*
 * Builds the about dialog: a read-only, unwrapped silver text view holding the fixed credits,
 * above a right-aligned OK button that accepts the dialog. PlaceSecondaryWindow sizes and places
 * the dialog at the end of construction.
 */
#include "maker/ui/aboutbox.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "maker/core/abouttext.h"
#include "maker/ui/homepage.h"
#include "maker/ui/prompts.h"

namespace maker {

namespace {

const char* const kCredits =
    "Lorvane Maker\n"
    "\n"
    "Turns a folder of web pages into one compressed book file (.hhf)\n"
    "that Lorvane Viewer opens.\n"
    "\n"
    "Pages, pictures and every other file of the folder are packed with\n"
    "zlib; GIF pictures are stored as PNG.\n"
    "\n"
    "Built with Qt and zlib.";

}  // namespace

TForm2::TForm2(QWidget* parent) : QDialog(parent) {
    setObjectName("Form2");
    setWindowTitle(SAboutBoxCaption);
    Memo1 = new QPlainTextEdit(kCredits, this);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    // NoWrap keeps the credits' own line breaks; longer lines scroll sideways instead.
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setStyleSheet("background-color: silver;");
    BitBtn1 = new QPushButton("&OK", this);
    BitBtn1->setObjectName("BitBtn1");
    auto* layout = new QVBoxLayout(this);
    // Stretch factor 1 gives the text view all the extra height.
    layout->addWidget(Memo1, 1);
    auto* buttons = new QHBoxLayout;
    // The stretch pushes the OK button to the right edge.
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    layout->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm2::BitBtn1Click);
    PlaceSecondaryWindow(*this, 400, 300);
}

void TForm2::BitBtn1Click() { accept(); }

}  // namespace maker
