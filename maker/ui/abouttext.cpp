/*
 * Builds the about-text editor: a wrapped help label, an empty editable text area, and Save and
 * Cancel buttons that accept or reject the dialog. Layout mirrors the about box, with the text
 * area taking the spare height.
 */
#include "maker/ui/abouttext.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "maker/core/abouttext.h"
#include "maker/ui/homepage.h"
#include "maker/ui/prompts.h"

namespace maker {

TFormAbout::TFormAbout(QWidget* parent) : QDialog(parent) {
    setObjectName("FormAbout");
    setWindowTitle(SAboutEditorCaption);
    Label1 = new QLabel(qtui::DisplayText(SAboutEditorHelp), this);
    Label1->setObjectName("Label1");
    Label1->setWordWrap(true);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    BitBtn1 = new QPushButton("&Save", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn2 = new QPushButton("&Cancel", this);
    BitBtn2->setObjectName("BitBtn2");
    // With autoDefault off, neither button becomes the default button that Enter presses.
    for (QPushButton* b : {BitBtn1, BitBtn2}) b->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Memo1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    layout->addLayout(buttons);

    connect(BitBtn1, &QPushButton::clicked, this, &TFormAbout::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormAbout::BitBtn2Click);
    PlaceSecondaryWindow(*this, 318, 300);
}

// Save only accepts; the text stays in Memo1 for whoever opened the dialog.
void TFormAbout::BitBtn1Click() { accept(); }

void TFormAbout::BitBtn2Click() { reject(); }

}  // namespace maker
