// Captions and status texts as the window shows them: a book's title with
// its line ends, page titles with "&", and what a failed open, a closed tab
// and a missing image leave behind.
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "test_popup_support.h"
#include "test_window_support.h"
#include "viewer/core/caption.h"
#include "viewer/ui/aboutbox.h"

namespace viewer::testing {
namespace {

// Each case pairs raw text with the caption shown for it: runs of line ends, tabs and control
// characters become one blank between words and vanish at both ends, so "\r\n\tLeading\r\n\r\n"
// gives "Leading", while "&" stays as it is.
TEST(ShownCaption, DropsControlCharactersAndJoinsLinesWithABlank) {
    struct Case {
        QString text, shown;
    };
    const Case cases[] = {
        {"Python 3.11 Documentation\r\n", "Python 3.11 Documentation"},
        {"Two\r\nLines\r\n", "Two Lines"},
        {"\r\n\tLeading\r\n\r\n", "Leading"},
        {"Tab\tin\x01the\x7fmiddle", "Tab in the middle"},
        {QString::fromUtf8("Line\xe2\x80\xa8separator\xc2\x85next"), "Line separator next"},
        {"Plain & simple", "Plain & simple"},
        {"\r\n", ""},
        {"", ""},
    };
    // The raw text is streamed so that a failing case names its input.
    for (const Case& c : cases) EXPECT_EQ(ShownCaption(c.text), c.shown) << c.text.toStdString();
}

// The text a tab or button draws for a caption: "&&" is one "&", a single
// "&" marks the next character as a mnemonic and is not drawn.
QString DrawnText(const QString& caption) {
    // For "A&&&&B", i = 1 finds "&&" and appends one "&", and i = 3 does the same, which gives
    // "A&&B".
    QString drawn;
    for (int i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&')) {
            // A lone "&" is dropped, and so is one at the very end, so "a&" gives "a".
            if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&')) drawn += caption[++i];
            continue;
        }
        drawn += caption[i];
    }
    return drawn;
}

class Captions : public WindowTest {
protected:
    static std::string Page(const std::string& title, const std::string& body) {
        return "<html><head><title>" + title + "</title></head><body>" + body + "</body></html>";
    }
    // ASSERT inside this void helper returns only from the helper, so the test that calls it still
    // goes on after a failure.
    void OpenBook(FakeFile book) {
        AddBook("book.hhf", std::move(book));
        Start(QString::fromStdString(BookPath("book.hhf")));
        ASSERT_EQ(form->BookFileName(), BookPath("book.hhf"));
    }
    // The caption of the about box the About button shows.
    QString AboutCaption() {
        QString caption;
        // The About click runs a modal dialog; the hook reads its title and rejects it so that the
        // click returns.
        prompts.onModal = [&](QDialog& dialog) {
            caption = dialog.windowTitle();
            dialog.reject();
        };
        QTest::mouseClick(form->SpeedButton2(), Qt::LeftButton);
        // The hook is cleared so that later dialogs are not caught by it.
        prompts.onModal = nullptr;
        return caption;
    }
};

TEST_F(Captions, TheBooksTitleShowsWithoutItsLineEnds) {
    FakeFile book = SampleBook();
    book.Remove("###INTERNAL\\title");
    book.Add("###INTERNAL\\title", "Python 3.11\r\nDocumentation\r\n");
    OpenBook(book);
    // Kept as read, shown on one line.
    EXPECT_EQ(form->Caption(), "Python 3.11\r\nDocumentation\r\n");
    // The window title shows the same text through ShownCaption: the inner "\r\n" becomes one
    // blank and the trailing one is dropped.
    EXPECT_EQ(form->windowTitle(), "Python 3.11 Documentation");
    EXPECT_EQ(AboutCaption(), "About Python 3.11 Documentation");
}

TEST_F(Captions, APageTitleWithAnAmpersandShowsLiterallyInItsTab) {
    FakeFile book = SampleBook();
    book.Remove("user-data\\intro.htm");
    book.Add("user-data\\intro.htm", Page("SQLite &amp; Tcl", "<a href=\"gone.htm\">gone</a>"));
    book.Add("user-data\\amp.htm", Page("A&amp;&amp;B", ""));
    OpenBook(book);
    // The page title "SQLite &amp; Tcl" is expected to draw as "SQLite & T" in the tab, while the
    // status bar keeps the full title.
    EXPECT_EQ(DrawnText(TabText(0)), "SQLite & T");
    EXPECT_EQ(form->StatusText(), "SQLite & Tcl");

    // A failed load gives the tab back the caption it had, not a doubled one.
    ClickLink(form->HtmlPanel1(), "gone.htm");
    // The failed link's path is reported resolved under user-data, with a backslash.
    EXPECT_EQ(form->StatusText(), "Can not find the requested file: user-data\\gone.htm");
    EXPECT_EQ(DrawnText(TabText(0)), "SQLite & T");

    form->OpenHTMLFile("amp.htm", true);
    // The double "&amp;" in the title draws as two literal "&" in the tab, not as a mnemonic.
    EXPECT_EQ(DrawnText(TabText(0)), "A&&B");
}

TEST_F(Captions, AFailedOpenFileLeavesNoTitleOfTheClosedBook) {
    OpenBook(SampleBook());
    ASSERT_EQ(form->Caption(), "My Book\r\n");
    FakeFile notBook;
    // A book marked incomplete fails to open, so the open shows exactly one warning and the
    // previous book is closed.
    notBook.complete = false;
    AddBook("plain.hhf", notBook);
    prompts.files.push_back(QString::fromStdString(BookPath("plain.hhf")));
    form->MenuItem3()->trigger();
    ASSERT_EQ(prompts.Texts("warning").size(), 1);
    EXPECT_TRUE(form->BookFileName().empty());
    // With no book open, the title and the About caption fall back to the program's own name.
    EXPECT_EQ(form->windowTitle(), "Lorvane Viewer v1.1");
    EXPECT_EQ(AboutCaption(), "About Lorvane Viewer v1.1");
}

TEST_F(Captions, ClosingATabLeavesTheStatusOfThePageNowShown) {
    OpenBook(SampleBook());
    ASSERT_EQ(form->StatusText(), "Introduction to the book");
    // MenuItem41 opens the link in a second tab, whose status becomes that page's title.
    RightClickAndPick(form->HtmlPanel1()->viewport(), LinkPosition(form->HtmlPanel1(), "chapter/one.htm"),
                      "MenuItem41");
    ASSERT_EQ(form->PageControlHtml()->count(), 2);
    ASSERT_EQ(form->StatusText(), "One");
    // MenuItem40 closes the active tab, and the status must go back to the title of the page now
    // shown.
    RightClickAndPick(form->ActivePanel()->viewport(), QPoint(5, 5), "MenuItem40");
    ASSERT_EQ(form->PageControlHtml()->count(), 1);
    EXPECT_EQ(form->StatusText(), "Introduction to the book");
}

TEST_F(Captions, AMissingImageLeavesThePagesTitleInTheStatusBar) {
    FakeFile book = SampleBook();
    book.Remove("user-data\\intro.htm");
    book.Add("user-data\\intro.htm", Page("Pictures", "<p><img src=\"pics/missing.png\"></p>"));
    OpenBook(book);
    // The repaint makes the page request its one image, and the missing image must neither change
    // the status nor show a prompt.
    form->HtmlPanel1()->viewport()->repaint();
    QCoreApplication::processEvents();
    ASSERT_EQ(form->HtmlPanel1()->Document()->ImageRequests(), 1);
    EXPECT_EQ(form->StatusText(), "Pictures");
    EXPECT_TRUE(prompts.shown.empty());
}

}  // namespace
}  // namespace viewer::testing
