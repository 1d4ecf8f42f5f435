/*
 * Drives the main window, TForm1, through its real widgets: clicks, key presses and menu triggers.
 * The MakeWindowTest fixture supplies the form, the scripted prompts and the temp base. Form1Test
 * adds a book folder with a subfolder, pages, a text file and a GIF. Dialogs take their answers in
 * order from prompts.Answers, and prompts.Shown records each dialog's kind, caption and text. The
 * tests cover component names and defaults, the work folder's lifetime, loading and sorting the
 * tree, renaming, moving, deleting, Clear All, icons, error guarding, and the exact bytes written
 * for the tree.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>

#include "maker/core/contents.h"
#include "maker/core/icons.h"
#include "maker/ui/unit1.h"
#include "platform/component.h"
#include "platform/exceptions.h"
#include "scripted_prompts.h"
#include "test_make_window.h"
#include "test_util.h"

using namespace maker;
using namespace maker::test;

namespace {

class Form1Test : public MakeWindowTest {
protected:
    // "help/old/legacy.htm" gives a folder two levels deep. "pic.gif" is not a page, so it never
    // shows in the tree.
    void SetUp() override {
        MakeWindowTest::SetUp();
        WriteFile(book.path(), "help/intro.htm");
        WriteFile(book.path(), "help/old/legacy.htm");
        WriteFile(book.path(), "index.htm");
        WriteFile(book.path(), "zeta.txt");
        WriteFile(book.path(), "pic.gif");
    }

    // Chooses the book folder through the real folder button.
    void ChooseBook() {
        // The answer is queued before the click, so the folder dialog returns it instead of
        // waiting for a user.
        prompts.Answers.push_back(book.path());
        form->BitBtn1()->click();
    }

    QTreeWidgetItem* Top(int i) { return form->TreeView1()->topLevelItem(i); }

    // Lists only direct children; with no parent it lists the top-level items.
    std::vector<QString> Captions(QTreeWidgetItem* parent = nullptr) {
        std::vector<QString> out;
        int n = parent ? parent->childCount() : form->TreeView1()->topLevelItemCount();
        for (int i = 0; i < n; ++i) out.push_back((parent ? parent->child(i) : Top(i))->text(0));
        return out;
    }

    // Key-press tests need the window active so that keys reach the focused widget; the assertion
    // stops the test if activation never comes.
    void ShowActive() {
        form->show();
        QApplication::setActiveWindow(form.get());
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    QTemporaryDir book;
};

}  // namespace

// The object names must match the names used below, because findChild looks widgets up by name.
TEST_F(Form1Test, EveryComponentCarriesItsNameAndText) {
    EXPECT_EQ(form->windowTitle(), "Lorvane Maker");
    struct Case {
        const char* name;
        QString text;
    } cases[] = {
        {"Label10", "Select A\nDirectory"},  {"BitBtn1", "..."},       {"Label11", "Clear All"},
        {"RadioButton2", "DirFirst"},        {"RadioButton1", "FileFirst"}, {"BitBtn3", "Re&load"},
        {"Label8", "Remove File\nExtension"}, {"Label6", "?"},          {"Label9", "Title"},
        {"Label1", "Homepage"},              {"Label4", "Index"},      {"Label2", "Select Folder Icon"},
        {"Label3", "Select File Icon"},      {"BitBtn5", "Set"},       {"Label5", "About Button Text"},
        {"Label12", "About"},                {"Button1", "&Make"},     {"BitBtn7", "E&xit"},
        {"BitBtn2", "..."},                  {"BitBtn4", "..."},       {"BitBtn6", "..."},
    };
    for (const auto& c : cases) {
        QWidget* w = form->findChild<QWidget*>(c.name);
        ASSERT_NE(w, nullptr) << c.name;
        QString text = w->property("text").toString();
        // A group box has no "text" property, so its title is read instead.
        if (auto* g = qobject_cast<QGroupBox*>(w)) text = g->title();
        EXPECT_EQ(text, c.text) << c.name;
    }
    // These have no fixed text to compare, so they are only checked to exist.
    for (const char* name : {"Edit1SelDir", "SpeedButton2", "SpeedButtonMoveUp", "SpeedButton2MoveDown", "SpeedButton3",
                             "SpeedButton1", "TreeView1", "GroupBox1", "Edit1", "Edit2", "ComboBox2", "ComboBox1",
                             "Image1", "Image2", "ProgressBar1", "Label7", "PopupMenu1"})
        EXPECT_NE(form->findChild<QWidget*>(name), nullptr) << name;
    EXPECT_EQ(form->GroupBox1()->title(), "Rename");
    EXPECT_EQ(form->BitBtn1()->toolTip(), "Select A Directory Having html Files.\nRightclick for Refresh option.");
    EXPECT_EQ(form->BitBtn3()->toolTip(), "Arrange showing files or folder first.");
    EXPECT_EQ(form->BitBtn5()->toolTip(), "Set image on treeview.");
    // DirFirst is the default order, and no refresh menu item starts checked.
    EXPECT_TRUE(form->RadioButton2()->isChecked());
    EXPECT_FALSE(form->RadioButton1()->isChecked());
    EXPECT_EQ(form->ComboBox2()->count(), 3);
    EXPECT_EQ(form->ComboBox2()->itemText(2), "Make Index Like Start Page");
    EXPECT_EQ(form->ComboBox2()->currentIndex(), 0);
    EXPECT_EQ(form->ComboBox1()->itemText(0), "No Index");
    EXPECT_EQ(form->ComboBox1()->itemText(1), "Set");
    EXPECT_EQ(form->ProgressBar1()->minimum(), 0);
    EXPECT_EQ(form->ProgressBar1()->maximum(), 100);
    EXPECT_TRUE(form->Label7()->text().isEmpty());
    EXPECT_EQ(form->MenuItem1()->text(), "Refresh on load");
    EXPECT_EQ(form->MenuItem2()->text(), "No Refresh");
    EXPECT_FALSE(form->MenuItem1()->isChecked());
    EXPECT_FALSE(form->MenuItem2()->isChecked());
    EXPECT_EQ(form->PopupMenu1()->actions().size(), 2);
    EXPECT_EQ(form->SaveDialog1().Title, "Save file as");
    EXPECT_EQ(form->SaveDialog1().DefaultExt, ".hhf");
    ASSERT_EQ(form->SaveDialog1().Filters.size(), 1u);
    EXPECT_EQ(form->SaveDialog1().Filters[0].Description, "html help file (*.hhf)");
    EXPECT_EQ(form->OpenPictureDialog1().Title, "Open existing file");
    ASSERT_EQ(form->OpenPictureDialog1().Filters.size(), 3u);
    EXPECT_EQ(form->OpenPictureDialog1().Filters[1].Description, "TGA Image File (*.tga)");
    EXPECT_EQ(form->OpenPictureDialog1().Filters[2].Patterns, QStringList{"*.pbm"});
    EXPECT_EQ(form->size(), QSize(462, 389));
    EXPECT_TRUE(form->Settings().Icons.TreeImages.empty());
    EXPECT_FALSE(form->Image1()->pixmap().isNull());
}

TEST_F(Form1Test, TheWorkFolderLivesAsLongAsTheWindow) {
    // The first window takes internal_files0 under the temp base, and its gif subfolder already
    // exists.
    QString work = form->WorkFolder();
    EXPECT_EQ(work, temp.Path() + "/internal_files0/");
    EXPECT_TRUE(QFileInfo(work + "gif").isDir());
    // A second window takes the next number while the first still holds 0.
    auto second = std::make_unique<TForm1>(prompts);
    EXPECT_EQ(second->WorkFolder(), temp.Path() + "/internal_files1/");
    WriteFile(work, "tree");
    // Destroying the window removes its folder, even with a file inside, and leaves the other
    // window's folder.
    form.reset();
    EXPECT_FALSE(QFileInfo::exists(work));
    EXPECT_TRUE(QFileInfo(second->WorkFolder()).isDir());
}

TEST_F(Form1Test, ExitClosesTheWindow) {
    form->show();
    ASSERT_TRUE(form->isVisible());
    // The Exit button hides the window.
    form->BitBtn7()->click();
    EXPECT_FALSE(form->isVisible());
}

TEST_F(Form1Test, ChoosingAFolderLoadsTheTreeTitleAndIcons) {
    ChooseBook();
    ASSERT_EQ(prompts.Shown.size(), 1u);
    // On the first choice the folder dialog starts from an empty text, because no folder has been
    // chosen yet.
    EXPECT_EQ(prompts.Shown[0].Kind, "SelectFolder");
    EXPECT_EQ(prompts.Shown[0].Caption, "Select a directory to convert");
    EXPECT_EQ(prompts.Shown[0].Text, "");
    // The chosen folder is stored with a trailing slash, both in the edit field and as the last
    // folder.
    EXPECT_EQ(form->Edit1SelDir()->text(), book.path() + "/");
    EXPECT_EQ(form->LastFolder(), book.path() + "/");
    // With no title typed, the title becomes the folder's own name.
    EXPECT_EQ(form->Edit2()->text(), QFileInfo(book.path()).fileName());
    // The GIF is left out, folders come first under DirFirst, and inside help the folder "old"
    // comes before "intro.htm".
    EXPECT_EQ(Captions(), (std::vector<QString>{"help", "index.htm", "zeta.txt"}));
    EXPECT_EQ(Captions(Top(0)), (std::vector<QString>{"old", "intro.htm"}));
    // After loading, the first top-level item is current and selected.
    EXPECT_EQ(form->TreeView1()->currentItem(), Top(0));
    EXPECT_TRUE(Top(0)->isSelected());
    // Links follow the tree in pre-order, parent before children, and use relative backslash
    // paths.
    EXPECT_EQ(form->TreeView1()->Links(),
              (QStringList{"help", "help\\old", "help\\old\\legacy.htm", "help\\intro.htm", "index.htm", "zeta.txt"}));
    // Three tree images: folder, page, and at index 2 the reload glyph fitted to 16 by 16.
    ASSERT_EQ(form->Settings().Icons.TreeImages.size(), 3u);
    EXPECT_FALSE(Top(0)->icon(0).isNull());
    EXPECT_EQ(form->Settings().Icons.TreeImages[2], FitIcon(form->ReloadGlyph()));

    // A second choice starts in the last folder and keeps a title already set.
    form->Edit2()->setText("My Book");
    // The second choice loads help on its own, so help's children become the top level.
    prompts.Answers.push_back(book.path() + "/help");
    form->BitBtn1()->click();
    // The dialog now starts in the last folder chosen.
    EXPECT_EQ(prompts.Shown.back().Text, book.path() + "/");
    // A title that is not empty is kept on reload.
    EXPECT_EQ(form->Edit2()->text(), "My Book");
    EXPECT_EQ(Captions(), (std::vector<QString>{"old", "intro.htm"}));

    // Cancelled: nothing changes.
    prompts.Answers.push_back("");
    // An empty answer counts as a cancel, so the folder text and the tree stay as they were.
    form->BitBtn1()->click();
    EXPECT_EQ(form->Edit1SelDir()->text(), book.path() + "/help/");
    // No dialog came up that had no queued answer.
    EXPECT_EQ(prompts.Unexpected, 0);
}

TEST_F(Form1Test, FileFirstPutsPagesBeforeFolders) {
    form->RadioButton1()->setChecked(true);
    ChooseBook();
    // FileFirst puts pages first at every level, inside help too.
    EXPECT_EQ(Captions(), (std::vector<QString>{"index.htm", "zeta.txt", "help"}));
    EXPECT_EQ(Captions(Top(2)), (std::vector<QString>{"intro.htm", "old"}));
    EXPECT_EQ(form->TreeView1()->currentItem(), Top(0));
}

TEST_F(Form1Test, ReloadNeedsAnExistingFolder) {
    // With no folder chosen, Reload shows one message box and does nothing else.
    form->BitBtn3()->click();
    EXPECT_EQ(prompts.Boxes(), std::vector<QString>{"Please Select A Directory First."});

    ChooseBook();
    // A typed folder that does not exist gives a second box, and the loaded tree stays.
    form->Edit1SelDir()->setText(book.path() + "/nothing-here");
    form->BitBtn3()->click();
    EXPECT_EQ(prompts.Boxes().size(), 2u);
    EXPECT_EQ(Captions(), (std::vector<QString>{"help", "index.htm", "zeta.txt"}));
}

TEST_F(Form1Test, ReloadOfATypedFolderHasNoImageListAndPlainLinks) {
    // Reload takes the typed text without a trailing slash and opens no dialog.
    form->Edit1SelDir()->setText(book.path());  // typed, no trailing "/"
    form->RadioButton1()->setChecked(true);
    form->BitBtn3()->click();
    EXPECT_TRUE(prompts.Shown.empty());
    EXPECT_EQ(Captions(), (std::vector<QString>{"index.htm", "zeta.txt", "help"}));
    // This path loads no image list, so the nodes have null icons and no image data is produced.
    EXPECT_TRUE(form->Settings().Icons.TreeImages.empty());
    EXPECT_TRUE(Top(0)->icon(0).isNull());
    EXPECT_TRUE(form->Settings().Icons.TreeImageData().empty());
    EXPECT_EQ(form->TreeView1()->Links().first(), "index.htm");
    // Under FileFirst help comes last, so its deepest page is the last link.
    EXPECT_EQ(form->TreeView1()->Links().last(), "help\\old\\legacy.htm");
}

TEST_F(Form1Test, RenameThroughSpaceAndEnter) {
    ChooseBook();
    ShowActive();
    QTreeWidgetItem* page = Top(1);
    form->TreeView1()->setCurrentItem(page);
    form->TreeView1()->setFocus();
    // Space on a node moves focus to the rename field, which starts empty instead of holding the
    // caption.
    QTest::keyClick(form->TreeView1(), Qt::Key_Space);
    EXPECT_EQ(QApplication::focusWidget(), form->Edit1());
    EXPECT_TRUE(form->Edit1()->text().isEmpty());  // not filled with the caption
    QTest::keyClicks(form->Edit1(), "Start page");
    // Return sets the caption, empties the field and gives focus back to the tree.
    QTest::keyClick(form->Edit1(), Qt::Key_Return);
    EXPECT_EQ(page->text(0), "Start page");
    EXPECT_TRUE(form->Edit1()->text().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), form->TreeView1());
    // Renaming changes only the caption. Index 4 of the links is still "index.htm", after help,
    // help\old, help\old\legacy.htm and help\intro.htm.
    EXPECT_EQ(form->TreeView1()->Links().at(4), "index.htm");  // the link stays

    // An empty text gives an empty caption.
    form->TreeView1()->setCurrentItem(page);
    // Keypad Enter works like Return, and an empty field gives an empty caption.
    QTest::keyClick(form->Edit1(), Qt::Key_Enter);
    EXPECT_EQ(page->text(0), "");
}

TEST_F(Form1Test, EnterWithoutASelectedNodeKeepsTheText) {
    ChooseBook();
    form->TreeView1()->clearSelection();
    form->TreeView1()->setCurrentItem(nullptr);
    QTest::keyClicks(form->Edit1(), "kept");
    // With no current node, Enter leaves the typed text in the field and the tree unchanged.
    QTest::keyClick(form->Edit1(), Qt::Key_Return);
    EXPECT_EQ(form->Edit1()->text(), "kept");
    EXPECT_EQ(Captions(), (std::vector<QString>{"help", "index.htm", "zeta.txt"}));
}

TEST_F(Form1Test, TheQuestionMarkExplainsRenaming) {
    // A click on the "?" label shows a Message box, with its lines joined by carriage returns.
    QTest::mouseClick(form->Label6(), Qt::LeftButton);
    ASSERT_EQ(prompts.Boxes().size(), 1u);
    EXPECT_EQ(prompts.Boxes()[0], "Select an item on the treeview.\rPress Spacebar to start edit.\rWhen done press Enter.");
    EXPECT_EQ(prompts.Shown[0].Kind, "Message");
}

TEST_F(Form1Test, MovingStopsAtTheEndsAndCarriesTheSubtree) {
    ChooseBook();
    QTreeWidgetItem* help = Top(0);
    QTreeWidgetItem* old = help->child(0);
    help->setExpanded(true);
    old->setExpanded(true);

    // First child up, last child down: nothing.
    form->TreeView1()->setCurrentItem(old);
    // Up on a first child, and Down on a last child at either level, change nothing.
    form->SpeedButtonMoveUp()->click();
    EXPECT_EQ(Captions(help), (std::vector<QString>{"old", "intro.htm"}));
    form->TreeView1()->setCurrentItem(help->child(1));
    form->SpeedButton2MoveDown()->click();
    EXPECT_EQ(Captions(help), (std::vector<QString>{"old", "intro.htm"}));
    form->TreeView1()->setCurrentItem(Top(2));
    form->SpeedButton2MoveDown()->click();
    EXPECT_EQ(Captions(), (std::vector<QString>{"help", "index.htm", "zeta.txt"}));

    // The folder moves down past index.htm with its pages, links and states.
    form->TreeView1()->setCurrentItem(help);
    // Down swaps help with index.htm. help stays current, the whole subtree moves with it, and the
    // expanded state of every node is kept.
    form->SpeedButton2MoveDown()->click();
    EXPECT_EQ(Captions(), (std::vector<QString>{"index.htm", "help", "zeta.txt"}));
    EXPECT_EQ(form->TreeView1()->currentItem(), help);
    EXPECT_TRUE(help->isExpanded());
    // The links are rebuilt in the new tree order, with help's links moving as one block.
    EXPECT_TRUE(old->isExpanded());
    EXPECT_EQ(form->TreeView1()->Links(),
              (QStringList{"index.htm", "help", "help\\old", "help\\old\\legacy.htm", "help\\intro.htm", "zeta.txt"}));

    // And back up again, taking its subtree along.
    form->SpeedButtonMoveUp()->click();
    EXPECT_EQ(Captions(), (std::vector<QString>{"help", "index.htm", "zeta.txt"}));
    EXPECT_EQ(form->TreeView1()->currentItem(), help);
    EXPECT_TRUE(help->isExpanded());
    EXPECT_TRUE(old->isExpanded());
    // A node's link comes from its folder path, not its position, so moving leaves it the same.
    EXPECT_EQ(TContentsTree::NodeLink(old), "help\\old");

    // Inside a folder.
    form->TreeView1()->setCurrentItem(help->child(1));
    // Moving also works among the children of one folder, and the moved-past folder keeps its
    // children and state.
    form->SpeedButtonMoveUp()->click();
    EXPECT_EQ(Captions(help), (std::vector<QString>{"intro.htm", "old"}));
    EXPECT_TRUE(old->isExpanded());
    EXPECT_EQ(old->child(0)->text(0), "legacy.htm");
}

TEST_F(Form1Test, DeleteRemovesTheSubtreeFromTreeAndLinks) {
    ChooseBook();
    form->TreeView1()->setCurrentItem(Top(0)->child(0));
    // Deleting a node removes it and its subtree from the tree and from the links.
    form->SpeedButton3()->click();
    EXPECT_EQ(form->TreeView1()->Links(), (QStringList{"help", "help\\intro.htm", "index.htm", "zeta.txt"}));
    form->TreeView1()->setCurrentItem(Top(0));
    form->SpeedButton3()->click();
    EXPECT_EQ(form->TreeView1()->Links(), (QStringList{"index.htm", "zeta.txt"}));
    // With no current node, Delete does nothing.
    form->TreeView1()->clearSelection();
    form->TreeView1()->setCurrentItem(nullptr);
    form->SpeedButton3()->click();
    EXPECT_EQ(form->TreeView1()->Links().size(), 2);
    // Only the tree changes; the files on disk stay.
    EXPECT_TRUE(QFileInfo::exists(book.path() + "/help/intro.htm"));
}

TEST_F(Form1Test, RemoveExtensionTouchesPagesOnly) {
    WriteFile(book.path(), "pages.htm/a.htm.old.htm");
    ChooseBook();
    // Each click strips one suffix from page captions only. Folders such as "pages.htm" and "help"
    // keep their names.
    form->SpeedButton1()->click();
    EXPECT_EQ(Captions(), (std::vector<QString>{"help", "pages.htm", "index", "zeta"}));
    EXPECT_EQ(Captions(Top(1)), (std::vector<QString>{"a.htm.old"}));
    EXPECT_EQ(Captions(Top(0)), (std::vector<QString>{"old", "intro"}));
    // A second click strips again: "a.htm.old" becomes "a.htm". "legacy" has no dot left, so it
    // stays.
    form->SpeedButton1()->click();
    EXPECT_EQ(Captions(Top(1)), (std::vector<QString>{"a.htm"}));
    EXPECT_EQ(Top(0)->child(0)->child(0)->text(0), "legacy");
    // Captions change but links do not: the link keeps the full file name.
    EXPECT_EQ(TContentsTree::NodeLink(Top(1)->child(0)), "pages.htm\\a.htm.old.htm");
}

TEST_F(Form1Test, ClearAllResetsTheListedStateAndKeepsTheRest) {
    // Every listed setting is filled first, so the test can show what Clear All empties and what
    // it keeps.
    form->MenuItem1()->trigger();
    form->RadioButton1()->setChecked(true);
    ChooseBook();
    form->Edit1()->setText("pending");
    PickHomepage("help\\intro.htm");
    SetIndex();
    SaveAboutText("about");
    Make();
    ASSERT_NE(form->Settings().Homepage.Link(), nullptr);
    ASSERT_TRUE(form->Settings().IndexOn);
    ASSERT_FALSE(form->Settings().IndexKeywords.isEmpty());
    ASSERT_FALSE(form->Settings().AboutText.isEmpty());
    ASSERT_FALSE(form->FileList().isEmpty());
    ASSERT_FALSE(form->Settings().Title.isEmpty());
    WriteFile(form->WorkFolder(), "tree");
    std::vector<QImage> images = form->Settings().Icons.TreeImages;
    // The spies show that resetting the combo boxes emits no change or activation signal.
    QSignalSpy homepageChanged(form->ComboBox2(), &QComboBox::currentIndexChanged);
    QSignalSpy indexChanged(form->ComboBox1(), &QComboBox::currentIndexChanged);
    QSignalSpy indexActivated(form->ComboBox1(), &QComboBox::activated);

    // SpeedButton2 is the Clear All button.
    form->SpeedButton2()->click();

    EXPECT_EQ(form->TreeView1()->topLevelItemCount(), 0);
    EXPECT_TRUE(form->Edit1SelDir()->text().isEmpty());
    EXPECT_TRUE(form->Edit1()->text().isEmpty());
    EXPECT_TRUE(form->Edit2()->text().isEmpty());
    EXPECT_EQ(form->ComboBox2()->count(), 3);
    EXPECT_EQ(form->ComboBox2()->currentIndex(), 0);
    EXPECT_EQ(form->ComboBox1()->count(), 2);
    EXPECT_EQ(form->ComboBox1()->currentText(), "No Index");
    EXPECT_EQ(homepageChanged.count(), 0);
    EXPECT_EQ(indexChanged.count(), 0);
    EXPECT_EQ(indexActivated.count(), 0);
    EXPECT_TRUE(form->Settings().Title.isEmpty());
    EXPECT_EQ(form->Settings().Homepage.Link(), nullptr);
    EXPECT_TRUE(form->Settings().Homepage.Picked().isEmpty());
    EXPECT_FALSE(form->Settings().IndexOn);
    EXPECT_TRUE(form->Settings().AboutText.isEmpty());
    EXPECT_TRUE(form->Settings().IndexKeywords.isEmpty());
    EXPECT_TRUE(form->Settings().IndexLinks.isEmpty());
    EXPECT_TRUE(form->FileList().isEmpty());
    // Kept.
    EXPECT_EQ(form->Settings().Icons.TreeImages, images);
    EXPECT_EQ(form->LastFolder(), book.path() + "/");
    EXPECT_TRUE(form->RadioButton1()->isChecked());
    EXPECT_TRUE(form->MenuItem1()->isChecked());
    EXPECT_TRUE(QFileInfo::exists(form->WorkFolder() + "tree"));
    EXPECT_FALSE(form->Settings().Icons.FolderPicture.isNull());
}

TEST_F(Form1Test, RefreshMenuItemsAreAPairThatStaysChecked) {
    // The two refresh items work as an exclusive pair: triggering a checked item leaves it
    // checked, and the other item unchecks it.
    form->MenuItem1()->trigger();
    EXPECT_TRUE(form->MenuItem1()->isChecked());
    EXPECT_FALSE(form->MenuItem2()->isChecked());
    form->MenuItem1()->trigger();
    EXPECT_TRUE(form->MenuItem1()->isChecked());
    form->MenuItem2()->trigger();
    EXPECT_FALSE(form->MenuItem1()->isChecked());
    EXPECT_TRUE(form->MenuItem2()->isChecked());

    // With "Refresh on load" the window is shown again after loading.
    form->MenuItem1()->trigger();
    // With "Refresh on load" checked, the window is visible after the folder is loaded, and the
    // tree holds its three top items.
    form->show();
    ChooseBook();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->TreeView1()->topLevelItemCount(), 3);
}

TEST_F(Form1Test, IconsChangeTheTreeOnlyWhenSet) {
    ChooseBook();
    QImage wide(32, 16, QImage::Format_ARGB32);
    wide.fill(QColor(0, 0, 255));
    QString file = book.path() + "/folder.png";
    ASSERT_TRUE(wide.save(file));
    prompts.Answers.push_back(file);
    // The folder picture is stored at full size, 32 by 16. The tree image stays unchanged until
    // Set is pressed.
    form->BitBtn2()->click();
    EXPECT_EQ(prompts.Shown.back().Kind, "OpenPicture");
    EXPECT_EQ(prompts.Shown.back().Caption, "Select An Image (Preferable 16 X 16)");
    EXPECT_EQ(prompts.Shown.back().Dialog.Filters.size(), 3u);
    EXPECT_EQ(form->Settings().Icons.FolderPicture.size(), QSize(32, 16));
    EXPECT_NE(form->Settings().Icons.TreeImages[0], FitIcon(form->Settings().Icons.FolderPicture));

    // Set fits each picture to 16 by 16 and puts it at its index, with the folder picture at index
    // 0.
    form->BitBtn5()->click();
    ASSERT_EQ(form->Settings().Icons.TreeImages.size(), 3u);
    EXPECT_EQ(form->Settings().Icons.TreeImages[0], FitIcon(form->Settings().Icons.FolderPicture));
    std::vector<plat::TImage16> pixels = form->Settings().Icons.TreeImageData();
    ASSERT_EQ(pixels.size(), 3u);
    // 32 by 16 becomes 16 by 8 in rows 4 to 11. Row 0 is transparent, and (8, 8) is opaque blue,
    // 0xFF0000FF.
    EXPECT_EQ(pixels[0].At(8, 0), 0u);  // transparent ground above the scaled picture
    EXPECT_EQ(pixels[0].At(8, 8), 0xFF0000FFu);

    // A picture that cannot be loaded is reported; the picture stays empty.
    QString bad = book.path() + "/bad.png";
    WriteFile(book.path(), "bad.png", "not a picture");
    prompts.Answers.push_back(bad);
    // A file that is not a picture gives an Error box that names the file, and the page picture
    // stays null.
    form->BitBtn4()->click();
    ASSERT_FALSE(prompts.Boxes().empty());
    EXPECT_EQ(prompts.Shown.back().Kind, "Error");
    EXPECT_TRUE(prompts.Shown.back().Text.contains(bad));
    EXPECT_TRUE(form->Settings().Icons.PagePicture.isNull());
    // Set still makes three images; the empty page picture gives image data equal to an empty
    // TImage16.
    form->BitBtn5()->click();
    ASSERT_EQ(form->Settings().Icons.TreeImages.size(), 3u);  // an empty picture still gives an image
    EXPECT_EQ(form->Settings().Icons.TreeImageData()[1], plat::TImage16{});
}

TEST_F(Form1Test, EveryNodeSharesTheIconOfItsImage) {
    // The icon each image index gives, and the nodes that carry another one.
    auto iconsByIndex = [&] {
        // Groups each node's icon cache key by its image index. One key per index means every node
        // shares one icon object.
        std::map<int, std::set<qint64>> keys;
        for (QTreeWidgetItemIterator it(form->TreeView1()); *it; ++it)
            keys[TContentsTree::NodeImageIndex(*it)].insert((*it)->icon(0).cacheKey());
        return keys;
    };
    // Forty more pages give enough nodes for any per-node icon to show up as a second key.
    for (int i = 0; i < 40; ++i) WriteFile(book.path(), QString("many/page%1.htm").arg(i));
    ChooseBook();
    std::map<int, std::set<qint64>> keys = iconsByIndex();
    // Nodes use only the folder and page indexes; the reload glyph at index 2 is on no node.
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[bookfile::FolderImageIndex].size(), 1u);
    EXPECT_EQ(keys[bookfile::PageImageIndex].size(), 1u);
    EXPECT_NE(*keys[bookfile::FolderImageIndex].begin(), *keys[bookfile::PageImageIndex].begin());
    // The folder node's icon shows exactly the fitted folder tree image.
    EXPECT_EQ(Top(0)->icon(0).pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32),
              form->Settings().Icons.TreeImages[bookfile::FolderImageIndex]);

    // Set makes new icons once, and every node takes them.
    form->BitBtn5()->click();
    // After Set each index still has one shared icon, and the page icon is a new object.
    std::map<int, std::set<qint64>> after = iconsByIndex();
    EXPECT_EQ(after[bookfile::FolderImageIndex].size(), 1u);
    EXPECT_EQ(after[bookfile::PageImageIndex].size(), 1u);
    EXPECT_NE(after[bookfile::PageImageIndex], keys[bookfile::PageImageIndex]);
}

TEST_F(Form1Test, TheTreeAsMakeWritesItMatchesTheGoldenEntry) {
    // A one-page folder keeps the written bytes small enough to match a stored fixture.
    QTemporaryDir small;
    WriteFile(small.path(), "help/intro.htm");
    prompts.Answers.push_back(small.path());
    form->BitBtn1()->click();
    form->show();
    Top(0)->setExpanded(true);
    // The bounds are taken after the window is shown.
    plat::TTreeViewBounds b = form->TreeView1()->Bounds();
    EXPECT_EQ(b.Left, 2);
    EXPECT_EQ(b.Top, 2);
    EXPECT_EQ(b.Width, 175);
    EXPECT_EQ(b.Height, 219);

    plat::TMemoryStream s;
    // The tree is written with its bounds and node data, as Make writes it, and compared with the
    // hex fixture byte for byte.
    plat::WriteTreeViewResource(s, b, form->TreeView1()->NodeData());
    std::ifstream f(std::string(LORVANE_FIXTURES) + "/component/tree-help-intro.hex");
    std::string hex((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    QByteArray golden = QByteArray::fromHex(QByteArray::fromStdString(hex));
    EXPECT_EQ(QByteArray::fromStdString(s.ToString()), golden);
}

TEST(Guard, AnEscapedExceptionIsShownAndTheProgramGoesOn) {
    ScriptedPrompts prompts;
    // Guard returns false for a thrown exception and shows its text in an Error box.
    EXPECT_FALSE(Guard(prompts, nullptr, [] { throw plat::EReadError("Stream read error"); }));
    EXPECT_TRUE(Guard(prompts, nullptr, [] {}));
    // A throw that is not an exception object is still caught and shown as "Unknown error". A call
    // that throws nothing returns true and shows nothing, so there are two boxes in all.
    EXPECT_FALSE(Guard(prompts, nullptr, [] { throw 1; }));
    ASSERT_EQ(prompts.Shown.size(), 2u);
    EXPECT_EQ(prompts.Shown[0].Kind, "Error");
    EXPECT_EQ(prompts.Shown[0].Text, "Stream read error");
    EXPECT_EQ(prompts.Shown[1].Kind, "Error");
    EXPECT_EQ(prompts.Shown[1].Text, "Unknown error");
}

TEST_F(Form1Test, RightClickOnTheFolderButtonOpensTheRefreshMenu) {
    form->show();
    ASSERT_FALSE(form->PopupMenu1()->isVisible());
    // The context-menu signal on the folder button opens the refresh popup and shows no prompt.
    emit form->BitBtn1()->customContextMenuRequested(QPoint(2, 2));
    EXPECT_TRUE(form->PopupMenu1()->isVisible());
    form->PopupMenu1()->hide();
    EXPECT_TRUE(prompts.Shown.empty());
}

TEST(Form1Create, AWorkFolderThatCannotBeMadeFailsTheWindow) {
    ScopedEnv temp("TEMP", "/nonexistent/lorvane-temp");
    ScriptedPrompts prompts;
    // The window makes its work folder while it is being built, so a TEMP that does not exist
    // throws from the constructor.
    EXPECT_THROW(TForm1 form(prompts), plat::EFCreateError);
    // What main does with it: the text reaches an error box.
    std::unique_ptr<TForm1> form;
    // Wrapped in Guard, the failure becomes an error box and the form pointer stays null.
    EXPECT_FALSE(Guard(prompts, nullptr, [&] { form = std::make_unique<TForm1>(prompts); }));
    EXPECT_EQ(form, nullptr);
    ASSERT_EQ(prompts.Boxes().size(), 1u);
    // The message names internal_files0 under the TEMP path, the first number tried.
    EXPECT_EQ(prompts.Boxes()[0], "Unable to create file \"/nonexistent/lorvane-temp/internal_files0\"");
}
