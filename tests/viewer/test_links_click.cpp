// Following links in a page.
#include <QApplication>
#include <QClipboard>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "test_window_support.h"

namespace viewer::testing {
namespace {

// Builds a minimal page whose title becomes the tab's caption.
std::string Page(const std::string& title, const std::string& body) {
    return "<html><head><title>" + title + "</title></head><body>" + body + "</body></html>";
}

class Clicks : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        FakeFile book = SampleBook();
        std::string filler;
        // Two hundred paragraphs push the closing anchor far below the first screen.
        for (int i = 0; i < 200; ++i) filler += "<p>filler " + std::to_string(i) + "</p>";
        // Each link sits in a deep folder to test climbing, escapes, capitals and dots inside
        // names.
        book.Add("user-data\\a\\b\\c\\p.htm",
                 Page("Deep", "<a href=\"../../x.htm\">up</a> <a href=\"other.htm#a\">other</a> "
                              "<a href=\"#end\">jump</a> <a href=\"http://example.org/a%20b\">web</a> "
                              "<a href=\"HTTP://x.htm\">caps</a> <a href=\"a+b.htm\">plus</a> "
                              "<a href=\"Notes%232%2Ehtm\">notes</a> <a href=\"../v..2.htm\">dots</a>" +
                                  filler + "<a name=\"end\"></a>end"));
        book.Add("user-data\\a\\x.htm", Page("X", ""));
        book.Add("user-data\\a\\b\\c\\other.htm", Page("Other", ""));
        book.Add("user-data\\a\\b\\c\\a+b.htm", Page("Plus", ""));
        book.Add("user-data\\a\\b\\c\\Notes#2.htm", Page("Notes", ""));
        book.Add("user-data\\a\\b\\v..2.htm", Page("Dots", ""));
        book.Remove("###INTERNAL\\homepage");
        AddBook("book.hhf", book);
        Start(QString::fromStdString(BookPath("book.hhf")));
        form->OpenHTMLFile("a\\b\\c\\p.htm", true);
        prompts.Clear();
        panel = form->HtmlPanel1();
    }
    HtmlPanel* panel = nullptr;
};

TEST_F(Clicks, ALinkLoadsThePageAndRecordsIt) {
    QSignalSpy hot(panel, &HtmlPanel::HotClick);
    ClickLink(panel, "../../x.htm");
    ASSERT_EQ(hot.count(), 1);
    // The signal's second argument carries the href exactly as written in the page.
    EXPECT_EQ(hot.at(0).at(1).toString(), "../../x.htm");
    EXPECT_EQ(panel->CurrentFile(), "a\\x.htm");
    EXPECT_EQ(TabText(0), "X");
    EXPECT_EQ(panel->TabHistory().History, (QStringList{"a\\b\\c\\p.htm", "a\\x.htm"}));
    ASSERT_EQ(form->ListBox4()->count(), 2);
    // The list shows the page with "/" separators, though it is held with "\".
    EXPECT_EQ(form->ListBox4()->item(0)->text(), "a/x.htm");
    EXPECT_TRUE(form->SpeedBack()->isEnabled());
    EXPECT_FALSE(form->SpeedForward()->isEnabled());
}

TEST_F(Clicks, ALinkChosenWithTheKeyboardIsFollowed) {
    panel->setFocus();
    // Tab moves focus to the page's first link, "../../x.htm", and Return follows it.
    QTest::keyClick(panel, Qt::Key_Tab);
    QTest::keyClick(panel, Qt::Key_Return);
    EXPECT_EQ(panel->CurrentFile(), "a\\x.htm");
}

TEST_F(Clicks, AFragmentAfterTheExtensionOpensThePage) {
    ClickLink(panel, "other.htm#a");
    EXPECT_EQ(panel->CurrentFile(), "a\\b\\c\\other.htm");
}

TEST_F(Clicks, AnAnchorScrollsAndRecordsNothing) {
    ASSERT_EQ(panel->verticalScrollBar()->value(), 0);
    int reads = access.ReadsOf("user-data\\a\\b\\c\\p.htm");
    ClickLink(panel, "#end");
    EXPECT_GT(panel->verticalScrollBar()->value(), 0);
    EXPECT_EQ(panel->TabHistory().History.size(), 1);
    // The page is not read again and nothing is added to the history.
    EXPECT_EQ(access.ReadsOf("user-data\\a\\b\\c\\p.htm"), reads);
}

TEST_F(Clicks, AnExternalLinkGoesToTheClipboard) {
    QApplication::clipboard()->clear();
    ClickLink(panel, "http://example.org/a%20b");
    // An external address is not followed: it is decoded and copied to the clipboard.
    EXPECT_EQ(QApplication::clipboard()->text(), "http://example.org/a b");
    EXPECT_EQ(form->StatusText(), "Address copied to clipboard.");
    EXPECT_EQ(panel->CurrentFile(), "a\\b\\c\\p.htm");
}

TEST_F(Clicks, CapitalsAreSoughtInTheBook) {
    ClickLink(panel, "HTTP://x.htm");
    // The message names the full entry, user-data prefix included, of the name as written.
    EXPECT_EQ(form->StatusText(), "Can not find the requested file: user-data\\a\\b\\c\\HTTP:\\x.htm");
    EXPECT_EQ(panel->CurrentFile(), "a\\b\\c\\p.htm");
}

TEST_F(Clicks, NamesAreTriedAsWrittenThenDecoded) {
    ClickLink(panel, "a+b.htm");
    EXPECT_EQ(panel->CurrentFile(), "a\\b\\c\\a+b.htm");
    // The start page is reopened between links, since each one is relative to its folder.
    form->OpenHTMLFile("a\\b\\c\\p.htm", true);
    ClickLink(panel, "Notes%232%2Ehtm");
    EXPECT_EQ(panel->CurrentFile(), "a\\b\\c\\Notes#2.htm");
    form->OpenHTMLFile("a\\b\\c\\p.htm", true);
    ClickLink(panel, "../v..2.htm");
    EXPECT_EQ(panel->CurrentFile(), "a\\b\\v..2.htm");
}

}  // namespace
}  // namespace viewer::testing
