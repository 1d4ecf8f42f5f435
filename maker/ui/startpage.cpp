/*
 * Collects the settings for a generated start page, a headline and two colours, and writes the
 * page for a chosen folder. Save checks the folder and asks for a target file. It then calls
 * SaveStartPage with the edits' texts and SortLocale, and shows the page count in the title. The
 * two "..." buttons share PickColour, which writes an HTML colour into their edit. Every dialog
 * goes through Prompts.
 */
#include "maker/ui/startpage.h"

#include <QColorDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "maker/core/startpage.h"
#include "maker/ui/homepage.h"
#include "maker/ui/widgets.h"

namespace maker {

TForm5IndexStart::TForm5IndexStart(Prompts& prompts, QWidget* parent) : QDialog(parent), prompts_(prompts) {
    setObjectName("Form5IndexStart");
    setWindowTitle("Make Index Like Start Page");
    // The headline and colour edits start from the defaults of a fresh TStartPageSettings, so the
    // form and the settings agree.
    const TStartPageSettings defaults;
    Label1 = Make<QLabel>("Label1", this, "Directory");
    LabeledEdit1 = Make<QLineEdit>("LabeledEdit1", this);
    Label2 = Make<QLabel>("Label2", this, "First Line/ Headline");
    LabeledEdit2 = Make<QLineEdit>("LabeledEdit2", this, defaults.Headline);
    Label4 = Make<QLabel>("Label4", this, "Page Background Colour");
    LabeledEdit4 = Make<QLineEdit>("LabeledEdit4", this, defaults.Background);
    BitBtn4 = Make<QPushButton>("BitBtn4", this, "...");
    Label5 = Make<QLabel>("Label5", this, "Font Colour");
    LabeledEdit5 = Make<QLineEdit>("LabeledEdit5", this, defaults.FontColour);
    BitBtn5 = Make<QPushButton>("BitBtn5", this, "...");
    LabeledEdit3 = Make<QLineEdit>("LabeledEdit3", this);
    // The saved-file box is read only; Save is the only code that writes to it.
    LabeledEdit3->setReadOnly(true);
    LabeledEdit3->setStyleSheet("background-color: silver;");
    Label3 = Make<QLabel>("Label3", this, "File Saved");
    BitBtn3 = Make<QPushButton>("BitBtn3", this, "&Save");
    BitBtn1 = Make<QPushButton>("BitBtn1", this, "&Close");
    for (QPushButton* b : {BitBtn4, BitBtn5}) b->setFixedWidth(28);
    Label1->setBuddy(LabeledEdit1);
    Label2->setBuddy(LabeledEdit2);
    Label4->setBuddy(LabeledEdit4);
    Label5->setBuddy(LabeledEdit5);

    auto* grid = new QGridLayout;
    grid->addWidget(Label1, 0, 0, 1, 2);
    grid->addWidget(LabeledEdit1, 1, 0, 1, 2);
    grid->addWidget(Label2, 2, 0, 1, 2);
    grid->addWidget(LabeledEdit2, 3, 0, 1, 2);
    grid->addWidget(Label4, 4, 0, 1, 2);
    grid->addWidget(LabeledEdit4, 5, 0);
    grid->addWidget(BitBtn4, 5, 1);
    grid->addWidget(Label5, 6, 0, 1, 2);
    grid->addWidget(LabeledEdit5, 7, 0);
    grid->addWidget(BitBtn5, 7, 1);
    grid->addWidget(LabeledEdit3, 8, 0, 1, 2);
    grid->addWidget(Label3, 9, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn3);
    buttons->addWidget(BitBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(buttons);

    SaveDialog1.Title = "Save file as";
    SaveDialog1.DefaultExt = ".html";
    // DefaultExt keeps its dot here; RunFileDialog strips it for Qt.
    SaveDialog1.Filters = {{"html file (*.html)", {"*.html"}}};

    connect(BitBtn3, &QPushButton::clicked, this, &TForm5IndexStart::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TForm5IndexStart::BitBtn4Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TForm5IndexStart::BitBtn5Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm5IndexStart::BitBtn1Click);
    PlaceSecondaryWindow(*this, 370, 275);
}

void TForm5IndexStart::BitBtn3Click() {
    Guard(prompts_, this, [this] {
        const QString folderText = LabeledEdit1->text();
        // An empty path, or one that is not a folder, is refused before any dialog opens.
        if (folderText.isEmpty() || !QFileInfo(folderText).isDir()) {
            prompts_.Message(this, SDirectoryNotFound);
            return;
        }
        // The changes go to a copy, so SaveDialog1 keeps no initial folder from one save to the
        // next.
        TFileDialogSpec dialog = SaveDialog1;
        dialog.InitialFolder = WithTrailingSlash(folderText) + SStartPageName;
        const QString target = prompts_.SaveFile(this, dialog);
        if (target.isEmpty()) return;
        // The target is shown before the save runs, so it stays shown even when SaveStartPage
        // throws.
        LabeledEdit3->setText(target);
        TStartPageSettings settings;
        settings.Headline = LabeledEdit2->text();
        settings.Background = LabeledEdit4->text();
        settings.FontColour = LabeledEdit5->text();
        int pages = 0;
        {
            // The busy cursor lives only for this block, so it is restored before the message box
            // opens, and also when the save throws.
            OverrideCursor busy;
            pages = SaveStartPage(settings, folderText, target, SortLocale);
        }
        setWindowTitle(StartPageCaption(pages));
        prompts_.Message(this, SStartPageDone);
    });
}

void TForm5IndexStart::PickColour(QLineEdit* edit) {
    Guard(prompts_, this, [this, edit] {
        QColorDialog dialog(this);
        dialog.setObjectName("ColorDialog1");
        dialog.setWindowTitle(ColorDialogTitle);
        // Shown through Prompts so tests can answer the colour dialog. Any result other than
        // Accepted leaves the edit unchanged.
        if (prompts_.ShowWindow(dialog) != QDialog::Accepted) return;
        const QColor c = dialog.currentColor();
        // Packs the colour with red in the low byte and blue in the high byte. Red 255, green 128
        // and blue 0 give 0x0080FF.
        const auto value = static_cast<std::uint32_t>(c.red()) | static_cast<std::uint32_t>(c.green()) << 8 |
                           static_cast<std::uint32_t>(c.blue()) << 16;
        edit->setText("#" + ColorToHtmlHex(value));
        // The message appears only once the edit holds the new value.
        prompts_.Message(this, SColourIsSet);
    });
}

void TForm5IndexStart::BitBtn4Click() { PickColour(LabeledEdit4); }

void TForm5IndexStart::BitBtn5Click() { PickColour(LabeledEdit5); }

void TForm5IndexStart::BitBtn1Click() { reject(); }

}  // namespace maker
