// What the homepage, index and about settings put into a book made afterwards.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "maker/ui/abouttext.h"
#include "maker/ui/homepage.h"
#include "maker/ui/indexeditor.h"
#include "maker/ui/unit1.h"
#include "scripted_prompts.h"
#include "test_build_book.h"
#include "test_make_window.h"
#include "test_util.h"

using namespace maker;
using namespace maker::test;

namespace {

// Each test starts from a window where a source folder of two pages is chosen, so the tree shows
// the help folder and index.htm at top level.
class BookSettingsTest : public MakeWindowTest {
protected:
    void SetUp() override {
        MakeWindowTest::SetUp();
        WriteFile(source.path(), "help/intro.htm", "<p>intro</p>");
        WriteFile(source.path(), "index.htm", "<p>index</p>");
        ChooseFolder(source.path());
        ASSERT_EQ(form->TreeView1()->topLevelItemCount(), 2);
    }

    // Presses Make and waits for the build; answers the book read back.
    buildtest::Book Make() {
        // The base class makes the book and returns its path; the last message box must be OK, the
        // build's success message.
        const std::string book = MakeWindowTest::Make();
        EXPECT_EQ(prompts.Boxes().back(), "OK");
        return buildtest::ReadBook(book);
    }

    QTemporaryDir source;
};

TEST_F(BookSettingsTest, HomepageEntryOnlyForAPickedLink) {
    // Setting the index does not emit activated, so the test emits it to act as the user's pick.
    auto choose = [this](int item) {
        form->ComboBox2()->setCurrentIndex(item);
        emit form->ComboBox2()->activated(item);
    };
    auto homepage = [this] {
        const buildtest::Book book = Make();
        // The entry is absent unless a picked link is current; absent is read as "none".
        const auto* entry = book.Find("###INTERNAL\\homepage");
        return entry ? entry->data : std::string("none");
    };
    EXPECT_EQ(homepage(), "none");
    PickHomepage("help\\intro.htm");
    ASSERT_EQ(form->ComboBox2()->currentText(), "help\\intro.htm");
    // Stored as the link with a trailing CRLF.
    EXPECT_EQ(homepage(), "help\\intro.htm\r\n");

    // Every way back to no homepage keeps the picked link in the box.
    const struct {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"Blank", [&] { choose(HomepageBlank); }},
        {"Select cancelled", [&] {
             // The script returns the dialog's result without pressing a button, so the window
             // counts as cancelled.
             prompts.Windows.push_back([](QDialog& w) { return static_cast<int>(w.result()); });
             choose(HomepageSelect);
         }},
        {"start page generator", [&] {
             prompts.Windows.push_back([](QDialog& w) { return static_cast<int>(w.result()); });
             choose(HomepageMakeStartPage);
         }},
    };
    for (const auto& c : cases) {
        c.act();
        EXPECT_EQ(form->ComboBox2()->currentIndex(), HomepageBlank) << c.what;
        EXPECT_EQ(homepage(), "none") << c.what;
        // HomepageFirstPicked is the link made by PickHomepage; choosing it again brings the entry
        // back.
        choose(HomepageFirstPicked);
        EXPECT_EQ(homepage(), "help\\intro.htm\r\n") << c.what;
    }
    // None of the ways back adds or removes an item, so the picked link stays the only one after
    // the fixed items.
    EXPECT_EQ(form->ComboBox2()->count(), HomepageFirstPicked + 1);
    EXPECT_EQ(prompts.Unexpected, 0);
}

TEST_F(BookSettingsTest, IndexEntriesAfterOkAndNoneAfterNoIndex) {
    prompts.Windows.push_back([](QDialog& w) {
        auto& editor = dynamic_cast<TForm3Index&>(w);
        // Renames the first index row's caption, then BitBtn4 closes the editor with its result.
        editor.StringGrid1->item(0, 0)->setText("Start here");
        editor.BitBtn4->click();
        return editor.result();
    });
    form->ComboBox1()->setCurrentIndex(1);
    emit form->ComboBox1()->activated(1);
    buildtest::Book book = Make();
    ASSERT_NE(book.Find("###INTERNAL\\index"), nullptr);
    ASSERT_NE(book.Find("###INTERNAL\\indexlinks"), nullptr);
    // Captions and links come as CRLF-ended lines in matching order: the renamed row is index.htm,
    // and the second row keeps the caption intro.
    EXPECT_EQ(book.Find("###INTERNAL\\index")->data, "Start here\r\nintro\r\n");
    EXPECT_EQ(book.Find("###INTERNAL\\indexlinks")->data, "index.htm\r\nhelp\\intro.htm\r\n");

    // Item 0 turns the index off, and both index entries are gone from the next book.
    form->ComboBox1()->setCurrentIndex(0);
    emit form->ComboBox1()->activated(0);
    book = Make();
    EXPECT_EQ(book.Find("###INTERNAL\\index"), nullptr);
    EXPECT_EQ(book.Find("###INTERNAL\\indexlinks"), nullptr);
}

TEST_F(BookSettingsTest, AboutEntryOnlyForText) {
    auto type = [](const QString& text) {
        return [text](QDialog& w) {
            auto& editor = dynamic_cast<TFormAbout&>(w);
            editor.Memo1->setPlainText(text);
            editor.BitBtn1->click();
            return editor.result();
        };
    };
    prompts.Windows.push_back(type("Hello\nWorld"));
    form->BitBtn6()->click();
    buildtest::Book book = Make();
    ASSERT_NE(book.Find("###INTERNAL\\about"), nullptr);
    // Each line ends with CRLF, the last one too.
    EXPECT_EQ(book.Find("###INTERNAL\\about")->data, "Hello\r\nWorld\r\n");

    // Empty text leaves no about entry at all.
    prompts.Windows.push_back(type(""));
    form->BitBtn6()->click();
    EXPECT_EQ(Make().Find("###INTERNAL\\about"), nullptr);
}

}  // namespace
