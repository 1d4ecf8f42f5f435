/*
 * Drives the start-page window through its buttons, with scripted prompts standing in for every
 * dialog and message box, then checks the fields, the window title, the prompts shown and the file
 * written. Each test gets a fresh fixture: a source folder holding three .htm pages (one in a
 * subfolder) and a png, an empty output folder, and a window wired to the prompts. The save test
 * builds its expected bytes with BuildStartPage from the same settings and file list, so it checks
 * what the window collects and hands over, and how it writes the lines, rather than the page
 * layout itself.
 */
#include <gtest/gtest.h>

#include <QColorDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "maker/core/startpage.h"
#include "maker/ui/startpage.h"
#include "scripted_prompts.h"
#include "test_util.h"

using namespace maker;
using namespace maker::test;

namespace {

class StartPageWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sort locale is set explicitly so the window and the expected page in the save test
        // use the same collation, whatever the system locale is.
        window.SortLocale = QLocale(QLocale::English, QLocale::UnitedStates);
        WriteFile(folder.path(), "beta.htm");
        WriteFile(folder.path(), "Alpha.htm");
        // WriteFile creates the "sub" folder itself; the space in the name is what the link check
        // in the save test looks for in encoded form.
        WriteFile(folder.path(), "sub/My Page.htm");
        // Not an .htm file, and absent from the list the save test passes to BuildStartPage, so
        // the window must leave it out of the page.
        WriteFile(folder.path(), "pic.png");
    }

    // Returns empty bytes when the file cannot be opened, so a missing output fails a comparison
    // instead of throwing.
    QByteArray Read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir folder;
    QTemporaryDir out;
    ScriptedPrompts prompts;
    // Members are built in declaration order, so prompts exists before the window takes it.
    TForm5IndexStart window{prompts};
};

TEST_F(StartPageWindowTest, StartsWithItsDefaults) {
    EXPECT_EQ(window.windowTitle(), "Make Index Like Start Page");
    EXPECT_EQ(window.size(), QSize(370, 275));
    EXPECT_EQ(window.Label1->text(), "Directory");
    EXPECT_EQ(window.Label2->text(), "First Line/ Headline");
    EXPECT_EQ(window.LabeledEdit2->text(), "Index");
    EXPECT_EQ(window.LabeledEdit4->text(), "#C0C0C0");
    EXPECT_EQ(window.LabeledEdit5->text(), "#000000");
    // Read-only because it only shows where the last save went, as the save test checks after a
    // successful save.
    EXPECT_TRUE(window.LabeledEdit3->isReadOnly());
    EXPECT_EQ(window.Label3->text(), "File Saved");
    EXPECT_EQ(window.BitBtn3->text(), "&Save");
    EXPECT_EQ(window.BitBtn1->text(), "&Close");
}

TEST_F(StartPageWindowTest, SaveWritesThePageAndShowsTheCount) {
    // Given with a trailing slash here and without one in the next test; both forms must work.
    window.LabeledEdit1->setText(folder.path() + "/");
    // The headline with angle brackets and the colour name "white" go to BuildStartPage as typed,
    // since the expected page gets the same strings.
    window.LabeledEdit2->setText("My <Book>");
    window.LabeledEdit4->setText("white");
    const QString target = out.filePath("Start.html");
    // The single queued answer is used by the save dialog; the second prompt shown is the "Done."
    // box.
    prompts.Answers.push_back(target);
    window.BitBtn3->click();

    ASSERT_EQ(prompts.Shown.size(), 2u);
    EXPECT_EQ(prompts.Shown[0].Kind, "SaveFile");
    EXPECT_EQ(prompts.Shown[0].Dialog.Title, "Save file as");
    EXPECT_EQ(prompts.Shown[0].Dialog.DefaultExt, ".html");
    // The dialog's initial path is the chosen folder plus "Start.html", with exactly one slash
    // between them.
    EXPECT_EQ(prompts.Shown[0].Dialog.InitialFolder, folder.path() + "/Start.html");
    ASSERT_EQ(prompts.Shown[0].Dialog.Filters.size(), 1u);
    EXPECT_EQ(prompts.Shown[0].Dialog.Filters[0].Description, "html file (*.html)");
    EXPECT_EQ(prompts.Boxes(), std::vector<QString>{"Done."});
    EXPECT_EQ(window.LabeledEdit3->text(), target);
    EXPECT_EQ(window.windowTitle(), "2 Files.");

    TStartPageSettings s;
    s.Headline = "My <Book>";
    s.Background = "white";
    TStartPage expected = BuildStartPage(s, folder.path() + "/",
                                         {folder.path() + "/beta.htm", folder.path() + "/Alpha.htm",
                                          folder.path() + "/sub/My Page.htm"},
                                         window.SortLocale);
    // Every line ends in CRLF, the last one included, and the text is written as UTF-8.
    EXPECT_EQ(Read(target), (expected.Lines.join("\r\n") + "\r\n").toUtf8());
    // The link joins folder and name with a backslash, then URL-encodes it (backslash %5C, space
    // %20, dot %2E); the caption drops both folder and extension.
    EXPECT_TRUE(Read(target).contains("<a href=\"sub%5CMy%20Page%2Ehtm\">My Page</a><br>"));
}

// The first click stops at the folder check before any dialog, so only the error box is shown; the
// second, with an empty answer meaning cancel, must leave the output field, title and folder
// untouched.
TEST_F(StartPageWindowTest, MissingFolderAndCancelledDialogWriteNothing) {
    window.LabeledEdit1->setText(folder.path() + "/nowhere/");
    window.BitBtn3->click();
    EXPECT_EQ(prompts.Boxes(), std::vector<QString>{"Directory not found."});
    EXPECT_EQ(prompts.Shown.size(), 1u);

    window.LabeledEdit1->setText(folder.path());
    prompts.Answers.push_back("");
    window.BitBtn3->click();
    EXPECT_EQ(prompts.Shown.back().Kind, "SaveFile");
    EXPECT_EQ(window.LabeledEdit3->text(), "");
    EXPECT_EQ(window.windowTitle(), "Make Index Like Start Page");
    EXPECT_FALSE(QFile::exists(folder.filePath("Start.html")));
}

// The answer names a folder that does not exist, so the write fails; the error prompt must name
// the path and no "Done." box may appear.
TEST_F(StartPageWindowTest, AFailedSaveShowsTheErrorNotDone) {
    window.LabeledEdit1->setText(folder.path());
    prompts.Answers.push_back(out.filePath("missing/Start.html"));
    window.BitBtn3->click();
    ASSERT_EQ(prompts.Shown.back().Kind, "Error");
    EXPECT_TRUE(prompts.Shown.back().Text.contains("missing/Start.html"));
    for (const QString& box : prompts.Boxes()) EXPECT_NE(box, "Done.");
}

TEST_F(StartPageWindowTest, ColourPickers) {
    // Each queued callback plays the modal colour dialog: it sets a colour and returns the result
    // code the window acts on.
    prompts.Windows.push_back([](QDialog& w) {
        auto& dialog = dynamic_cast<QColorDialog&>(w);
        EXPECT_EQ(dialog.windowTitle(), "Select color");
        dialog.setCurrentColor(QColor(0x12, 0x34, 0x56));
        return int(QDialog::Accepted);
    });
    window.BitBtn4->click();
    // An accepted colour is written as "#" and uppercase hex: 0x12, 0x34, 0x56 gives "#123456".
    EXPECT_EQ(window.LabeledEdit4->text(), "#123456");
    EXPECT_EQ(prompts.Boxes(),
              std::vector<QString>{"Colour is set. If having problem with this colour, use the default one."});

    prompts.Windows.push_back([](QDialog& w) {
        dynamic_cast<QColorDialog&>(w).setCurrentColor(Qt::red);
        return int(QDialog::Rejected);
    });
    window.BitBtn5->click();
    // A rejected dialog leaves the default and shows no further box, so the box count stays at
    // one.
    EXPECT_EQ(window.LabeledEdit5->text(), "#000000");
    EXPECT_EQ(prompts.Boxes().size(), 1u);

    prompts.Windows.push_back([](QDialog& w) {
        dynamic_cast<QColorDialog&>(w).setCurrentColor(Qt::red);
        return int(QDialog::Accepted);
    });
    window.BitBtn5->click();
    EXPECT_EQ(window.LabeledEdit5->text(), "#FF0000");
}

}  // namespace
