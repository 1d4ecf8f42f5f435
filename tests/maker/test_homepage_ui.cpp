/*
 * Drives the main form's homepage combobox through scripted dialogs and checks its items, current
 * index and tooltip. The fixture writes three files into a book folder and chooses that folder by
 * answering the folder prompt. Each test then picks items with Choose, which emits activated as
 * the user does. Scripts queued in prompts.Windows handle the windows that open: they select
 * nodes, press buttons and return the dialog's result. The tests cover the picker, repeated and
 * folder picks, cancelling, an empty tree and the start page generator.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <memory>

#include "maker/core/homepage.h"
#include "maker/ui/homepage.h"
#include "maker/ui/startpage.h"
#include "maker/ui/unit1.h"
#include "scripted_prompts.h"
#include "test_util.h"

using namespace maker;
using namespace maker::test;

namespace {

class HomepageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The form is given prompts, through which the tests answer its questions and windows.
        form = std::make_unique<TForm1>(prompts);
        WriteFile(book.path(), "help/intro.htm");
        WriteFile(book.path(), "index.htm");
        WriteFile(book.path(), "zeta.txt");
    }

    void ChooseBook() {
        // The answer is queued before the click, so the folder prompt the click opens gets the
        // book path.
        prompts.Answers.push_back(book.path());
        form->BitBtn1()->click();
        // Three top-level items: the help folder, index.htm and zeta.txt.
        ASSERT_EQ(form->TreeView1()->topLevelItemCount(), 3);
    }

    // Picks the homepage box item the way the user does.
    void Choose(int index) {
        form->ComboBox2()->setCurrentIndex(index);
        emit form->ComboBox2()->activated(index);
    }

    // A picker script that selects the node at depth-first position k and presses Select.
    static std::function<int(QDialog&)> PickAt(int k) {
        return [k](QDialog& w) {
            auto& picker = dynamic_cast<TForm3SelStart&>(w);
            // With the fixture's book the order is help, intro.htm, index.htm, zeta.txt, so k runs
            // from 0 to 3; at throws for any other value.
            std::vector<QTreeWidgetItem*> nodes = PreOrderNodes(*picker.TreeView1);
            nodes.at(static_cast<std::size_t>(k))->setSelected(true);
            picker.BitBtn1->click();
            return picker.result();
        };
    }

    QStringList Items() const {
        QStringList out;
        for (int i = 0; i < form->ComboBox2()->count(); ++i) out << form->ComboBox2()->itemText(i);
        return out;
    }

    TempBase temp;
    QTemporaryDir book;
    ScriptedPrompts prompts;
    std::unique_ptr<TForm1> form;
};

TEST_F(HomepageTest, SelectAddsThePickedLinkByDepthFirstPosition) {
    ChooseBook();
    // The picker copies the tree; captions renamed in the main tree show there.
    form->TreeView1()->topLevelItem(0)->child(0)->setText(0, "Introduction");
    prompts.Windows.push_back([](QDialog& w) {
        auto& picker = dynamic_cast<TForm3SelStart&>(w);
        EXPECT_EQ(picker.windowTitle(), "Homepage");
        EXPECT_EQ(picker.Label1->text(), "Select Homepage");
        std::vector<QTreeWidgetItem*> nodes = PreOrderNodes(*picker.TreeView1);
        // Four nodes: the three top-level items plus intro.htm under help.
        EXPECT_EQ(nodes.size(), 4u);
        EXPECT_EQ(nodes.at(1)->text(0), "Introduction");
        nodes.at(1)->setSelected(true);
        picker.BitBtn1->click();
        return picker.result();
    });
    Choose(HomepageSelect);
    // Three fixed items, then the pick's link; the link is the file path, not the renamed caption.
    EXPECT_EQ(Items(), (QStringList{"Blank", "Select", "Make Index Like Start Page", "help\\intro.htm"}));
    EXPECT_EQ(form->ComboBox2()->currentIndex(), 3);
    EXPECT_EQ(form->ComboBox2()->toolTip(), "help\\intro.htm");
    // A successful pick shows no message box.
    EXPECT_TRUE(prompts.Boxes().empty());
    EXPECT_EQ(prompts.Unexpected, 0);
}

TEST_F(HomepageTest, SamePageTwiceAndAFolderNode) {
    ChooseBook();
    // Position 2 is index.htm; picking it twice adds two items, and position 0, the help folder,
    // is accepted as well.
    prompts.Windows.push_back(PickAt(2));
    Choose(HomepageSelect);
    prompts.Windows.push_back(PickAt(2));
    Choose(HomepageSelect);
    prompts.Windows.push_back(PickAt(0));
    Choose(HomepageSelect);
    EXPECT_EQ(Items().mid(3), (QStringList{"index.htm", "index.htm", "help"}));
    // The newest pick is current: index 5 is the third pick.
    EXPECT_EQ(form->ComboBox2()->currentIndex(), 5);

    // Choosing an earlier pick makes it the homepage again.
    Choose(3);
    // Choosing an earlier pick makes it current again, tooltip included.
    EXPECT_EQ(form->ComboBox2()->currentText(), "index.htm");
    EXPECT_EQ(form->ComboBox2()->toolTip(), "index.htm");
}

TEST_F(HomepageTest, NothingSelectedKeepsThePickerOpenAndCancelGoesBlank) {
    ChooseBook();
    // zeta.txt is picked first, so the test can see that a later cancel keeps it in the list.
    prompts.Windows.push_back(PickAt(3));
    Choose(HomepageSelect);
    prompts.Windows.push_back([this](QDialog& w) {
        auto& picker = dynamic_cast<TForm3SelStart&>(w);
        picker.TreeView1->clearSelection();
        picker.BitBtn1->click();
        EXPECT_TRUE(picker.isVisible());
        EXPECT_EQ(picker.result(), 0);
        EXPECT_EQ(prompts.Boxes(), std::vector<QString>{"Nothing is selected. Try again."});
        // BitBtn2 cancels the picker, which sends the combobox back to Blank.
        picker.BitBtn2->click();
        return picker.result();
    });
    Choose(HomepageSelect);
    EXPECT_EQ(form->ComboBox2()->currentIndex(), HomepageBlank);
    // After a cancel the tooltip reads Blank, while the empty-tree case below leaves it empty.
    EXPECT_EQ(form->ComboBox2()->toolTip(), "Blank");
    EXPECT_EQ(Items().mid(3), QStringList{"zeta.txt"});
    // The one queued script was used.
    EXPECT_EQ(prompts.Windows.size(), 0u);
}

TEST_F(HomepageTest, EmptyTreeFallsBackToBlankWithoutAWindow) {
    // No book was chosen, so the tree is empty and both items fall back to Blank without opening a
    // window.
    Choose(HomepageSelect);
    EXPECT_EQ(form->ComboBox2()->currentIndex(), HomepageBlank);
    EXPECT_EQ(form->ComboBox2()->toolTip(), "");
    Choose(HomepageMakeStartPage);
    EXPECT_EQ(form->ComboBox2()->currentIndex(), HomepageBlank);
    EXPECT_TRUE(prompts.Shown.empty());
    EXPECT_EQ(prompts.Unexpected, 0);
}

TEST_F(HomepageTest, StartPageGeneratorThenTheFourLineMessage) {
    ChooseBook();
    const QString folder = book.path() + "/";
    const QString target = book.path() + "/Start.html";
    prompts.Windows.push_back([&](QDialog& w) {
        auto& generator = dynamic_cast<TForm5IndexStart&>(w);
        // The generator opens on the book folder with a trailing slash.
        EXPECT_EQ(generator.LabeledEdit1->text(), folder);
        // Queued inside the script so it answers the save prompt that BitBtn3 opens; BitBtn1 then
        // closes the generator.
        prompts.Answers.push_back(target);
        generator.BitBtn3->click();
        generator.BitBtn1->click();
        return generator.result();
    });
    Choose(HomepageMakeStartPage);
    EXPECT_TRUE(QFile::exists(target));
    ASSERT_FALSE(prompts.Boxes().empty());
    EXPECT_EQ(prompts.Boxes().back(),
              "If you have saved any start page and want to use that then\r\n"
              "keep the file in : \"" + folder + "\"\r\n"
              "Click on \"Reload\" button, and finally\r\n"
              "select the file for Start Page, from this combobox again.");
    EXPECT_EQ(form->ComboBox2()->currentIndex(), HomepageBlank);
    EXPECT_EQ(form->ComboBox2()->toolTip(), "");
    // The generator adds no item, so only the three fixed ones remain.
    EXPECT_EQ(form->ComboBox2()->count(), 3);
}

}  // namespace
