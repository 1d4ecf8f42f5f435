/*
 * Drives the main form's About features through ScriptedPrompts. Clicking BitBtn6 opens the
 * editor, which a queued script fills and then saves or cancels. The tests then check AboutText
 * and the boxes shown. Clicking Label12 opens the About box.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "maker/ui/aboutbox.h"
#include "maker/ui/abouttext.h"
#include "maker/ui/unit1.h"
#include "scripted_prompts.h"
#include "test_util.h"

using namespace maker;
using namespace maker::test;

namespace {

class AboutTest : public ::testing::Test {
protected:
    // Each test gets a new form built on this fixture's prompts. Members are destroyed in reverse
    // order, so the form goes before the prompts and temp.
    void SetUp() override { form = std::make_unique<TForm1>(prompts); }

    // An editor script: checks the memo opens empty, types text and presses a button.
    static std::function<int(QDialog&)> Type(const QString& text, bool save) {
        // text and save are captured by value because the script runs later, inside ShowWindow.
        return [text, save](QDialog& w) {
            auto& editor = dynamic_cast<TFormAbout&>(w);
            EXPECT_EQ(editor.Memo1->toPlainText(), "");
            editor.Memo1->setPlainText(text);
            (save ? editor.BitBtn1 : editor.BitBtn2)->click();
            return editor.result();
        };
    }

    TempBase temp;
    ScriptedPrompts prompts;
    std::unique_ptr<TForm1> form;
};

TEST_F(AboutTest, EditorWindow) {
    TFormAbout editor;
    EXPECT_EQ(editor.windowTitle(), "Text For About Button.");
    EXPECT_EQ(editor.size(), QSize(318, 300));
    EXPECT_EQ(editor.Label1->text(),
              "Enter your  information bellow and clik on Save. This \nwould be displayed when \"About\" button is clicked.");
    EXPECT_EQ(editor.BitBtn1->text(), "&Save");
    EXPECT_EQ(editor.BitBtn2->text(), "&Cancel");
}

TEST_F(AboutTest, SaveTakesTheLinesAndShowsTheirStart) {
    prompts.Windows.push_back(Type("Hello\nWorld", true));
    form->BitBtn6()->click();
    EXPECT_EQ(form->Settings().AboutText, (QStringList{"Hello", "World"}));
    EXPECT_EQ(prompts.Boxes(), std::vector<QString>{"Information Saved As Bellow:\rHello\r\nWor\r....."});

    // Cancel keeps the earlier text; the editor still opens empty.
    prompts.Windows.push_back(Type("Other", false));
    form->BitBtn6()->click();
    EXPECT_EQ(form->Settings().AboutText, (QStringList{"Hello", "World"}));
    // Cancelling shows no box, so the count stays at one.
    EXPECT_EQ(prompts.Boxes().size(), 1u);

    prompts.Windows.push_back(Type("", true));
    form->BitBtn6()->click();
    EXPECT_TRUE(form->Settings().AboutText.isEmpty());
    EXPECT_EQ(prompts.Boxes().back(), "Information Saved As Bellow:\r\r.....");
    EXPECT_EQ(prompts.Unexpected, 0);
}

TEST_F(AboutTest, AboutBoxOpensFromTheLabelAndCloses) {
    bool shown = false;
    prompts.Windows.push_back([&shown](QDialog& w) {
        auto& box = dynamic_cast<TForm2&>(w);
        shown = box.isVisible();
        EXPECT_EQ(box.windowTitle(), "About Lorvane Maker");
        EXPECT_EQ(box.size(), QSize(400, 300));
        EXPECT_TRUE(box.Memo1->isReadOnly());
        EXPECT_FALSE(box.Memo1->toPlainText().isEmpty());
        EXPECT_EQ(box.BitBtn1->text(), "&OK");
        box.BitBtn1->click();
        EXPECT_FALSE(box.isVisible());
        return box.result();
    });
    // The form is shown first so that the click on the label reaches it.
    form->show();
    QTest::mouseClick(form->Label12(), Qt::LeftButton);
    EXPECT_TRUE(shown);
    // Exactly one record, the About window, with no boxes.
    ASSERT_EQ(prompts.Shown.size(), 1u);
    EXPECT_EQ(prompts.Shown[0].Kind, "Window");
    EXPECT_EQ(prompts.Shown[0].Caption, "About Lorvane Maker");
    EXPECT_EQ(prompts.Unexpected, 0);
}

}  // namespace
