// Links opened from the side panel's lists resolve as a click on the same
// link would, and the page opens at the link's anchor.
#include <QAction>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <fstream>

#include "test_nav_support.h"

namespace viewer::testing {
namespace {

// Each case is one row of the book's index, in the order kCases holds.
struct ListCase {
    const char* link;  // as the book's list holds it
    const char* page;  // CurrentFile afterwards
    const char* title;
    const char* anchor;  // where the page must stand; empty: at its top
};

// Row order matters: the tests pick rows by index into this table, and row 4 must open the file
// whose own name holds "#".
const ListCase kCases[] = {
    {"lang_corefunc.html#abs", "lang_corefunc.html", "Core functions", "abs"},
    {"lib/q.html?x=1#sec", "lib\\q.html", "Query", "sec"},
    {"lib\\a%20b.html#end", "lib\\a b.html", "Blank", "end"},
    {"lang_corefunc.html#nowhere", "lang_corefunc.html", "Core functions", ""},
    // A file whose own name holds "#" still opens by that name.
    {"lib\\v.html#2", "lib\\v.html#2", "Hash name", ""},
};

class ListLinks : public NavTest {
protected:
    void SetUp() override {
        NavTest::SetUp();
        FakeFile book;
        // The book is built by hand, and its internal entries are written one per line with CRLF
        // endings.
        book.Add("###INTERNAL\\mainlink", "start.html\r\nlang_corefunc.html\r\n");
        book.Add("###INTERNAL\\imagelist", ImageListEntryBytes(ThreeIcons()));
        book.Add("###INTERNAL\\tree", TreeEntryBytes({{"Start", 1, {}}, {"Core", 1, {}}}));
        book.Add("###INTERNAL\\homepage", "start.html\r\n");
        std::string keywords, links;
        // The keyword list and the link list are built in step, so index row i points to
        // kCases[i].
        for (const ListCase& c : kCases) {
            keywords += std::string("k ") + c.link + "\r\n";
            links += std::string(c.link) + "\r\n";
        }
        book.Add("###INTERNAL\\index", keywords);
        book.Add("###INTERNAL\\indexlinks", links);
        book.Add("user-data\\start.html", NavPage("Start", "<p>start</p>"));
        book.Add("user-data\\lang_corefunc.html",
                 NavPage("Core functions", Filler("c") + "<p><a name=\"abs\">abs(X)</a></p>" + Filler("d")));
        book.Add("user-data\\lib\\q.html", NavPage("Query", Filler("o") + "<p id=\"sec\">S</p>" + Filler("r")));
        book.Add("user-data\\lib\\a b.html", NavPage("Blank", Filler("o") + "<h2 id=\"end\">End</h2>" + Filler("r")));
        book.Add("user-data\\lib\\v.html#2", NavPage("Hash name", Filler("v")));
        // A decoy v.html shows that "lib\v.html#2" is first opened whole, not split at "#".
        book.Add("user-data\\lib\\v.html", NavPage("Wrong", Filler("w")));
        AddBook("book.hhf", book);
        // The bookmark file beside the book holds a caption and a link separated by a tab.
        std::ofstream(BookPath("book.bkm"), std::ios::binary) << "Abs\tlang_corefunc.html#abs\r\n";
        Start(QString::fromStdString(BookPath("book.hhf")));
        ASSERT_EQ(form->BookFileName(), BookPath("book.hhf"));
        form->resize(700, 500);
        QCoreApplication::processEvents();
        prompts.Clear();
    }
    void ExpectAt(const ListCase& c) {
        HtmlPanel* p = form->HtmlPanel1();
        EXPECT_EQ(p->CurrentFile(), c.page);
        EXPECT_TRUE(prompts.shown.empty());
        // An empty anchor means the page must stay at its top; otherwise the anchor must be near
        // the top after a scroll.
        if (*c.anchor) {
            const int top = AnchorTop(p, QString::fromLatin1(c.anchor));
            EXPECT_GE(top, 0);
            EXPECT_LE(top, 4);
            EXPECT_GT(p->verticalScrollBar()->value(), 0);
        } else {
            EXPECT_EQ(p->verticalScrollBar()->value(), 0);
        }
    }
};

TEST_F(ListLinks, IndexDisplayOpensTheKeywordsPageAtItsAnchor) {
    for (int row = 0; row < static_cast<int>(std::size(kCases)); ++row) {
        const ListCase& c = kCases[row];
        SCOPED_TRACE(c.link);
        form->OpenHTMLFile("start.html", true);
        form->ListBox1()->setCurrentRow(row);
        // SpeedButton5 displays the keyword chosen in ListBox1.
        QTest::mouseClick(form->SpeedButton5(), Qt::LeftButton);
        ExpectAt(c);
        // The status line shows the opened page's title.
        EXPECT_EQ(form->StatusText(), c.title);
        // The history holds the page, not the anchor.
        EXPECT_EQ(form->HtmlPanel1()->TabHistory().History.last().toStdString(), c.page);
    }
}

TEST_F(ListLinks, AKeywordOnThePageShownScrollsWithoutReloading) {
    form->OpenHTMLFile("lang_corefunc.html", true);
    ASSERT_EQ(form->HtmlPanel1()->verticalScrollBar()->value(), 0);
    const int reads = access.ReadsOf("user-data\\lang_corefunc.html");
    form->ListBox1()->setCurrentRow(0);
    QTest::mouseClick(form->SpeedButton5(), Qt::LeftButton);
    ExpectAt(kCases[0]);
    // Here the page is not read again, and the history ends with two entries.
    EXPECT_EQ(access.ReadsOf("user-data\\lang_corefunc.html"), reads);
    EXPECT_EQ(form->HtmlPanel1()->TabHistory().History.size(), 2);
}

TEST_F(ListLinks, ABookmarkOpensItsPageAtItsAnchor) {
    ASSERT_EQ(form->ListBox3()->count(), 1);
    form->ListBox3()->setCurrentRow(0);
    // SpeedButton11 opens the bookmark chosen in ListBox3.
    QTest::mouseClick(form->SpeedButton11(), Qt::LeftButton);
    ExpectAt(kCases[0]);
    EXPECT_EQ(form->StatusText(), kCases[0].title);
}

// Save File on a keyword saves the page that Display opens.
TEST_F(ListLinks, SaveFileFromTheIndexSavesTheKeywordsPage) {
    // Row 3 is left out because it opens the same page as row 0; saveName is the name the save
    // prompt proposes, with no folder and decoded.
    const struct {
        int row;
        const char* saveName;
        const char* title;
    } cases[] = {{0, "lang_corefunc.html", "Core functions"},
                 {1, "q.html", "Query"},
                 {2, "a b.html", "Blank"},
                 {4, "v.html#2", "Hash name"}};
    // Save File is triggered while the index tab is shown and ListBox1 has focus.
    form->PageControl1()->setCurrentWidget(form->TabSheet2());
    form->ListBox1()->setFocus();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saveName);
        const std::string dest = tempRoot + "/saved" + std::to_string(c.row);
        prompts.Clear();
        // The fake prompt answers the save dialog with this path.
        prompts.files = {QString::fromStdString(dest)};
        form->ListBox1()->setCurrentRow(c.row);
        form->MenuItem44()->trigger();
        EXPECT_EQ(prompts.Texts("save"), QStringList{QString::fromLatin1(c.saveName)});
        EXPECT_TRUE(prompts.Texts("message").isEmpty());
        std::ifstream saved(dest, std::ios::binary);
        const std::string bytes(std::istreambuf_iterator<char>(saved), {});
        // The saved bytes must begin with the expected title, which tells the right page from
        // decoys such as v.html.
        EXPECT_EQ(bytes.substr(0, bytes.find("</title>")), std::string("<html><head><title>") + c.title);
    }
}

}  // namespace
}  // namespace viewer::testing
