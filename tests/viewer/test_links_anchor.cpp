// Links to anchors, and Open Link In New Tab against a click, through the
// page's real pop-up menu.
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include "test_nav_support.h"
#include "test_popup_support.h"

namespace viewer::testing {
namespace {

class Anchors : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        FakeFile book = SampleBook();
        // The filler before and after the "end" anchor puts it below the first screen, so reaching
        // it needs a scroll.
        book.Add("user-data\\lib\\p.html",
                 NavPage("Page", "<a href=\"other.html#sec\">other</a> <a href=\"p.html#end\">self</a> "
                              "<a href=\"#end\">jump</a> <a href=\"a+b.html\">plus</a> <a href=\"x%41.html\">esc</a> "
                              "<a href=\"/bugs.html\">top</a> <a href=\"q.html?x=1#sec\">query</a> "
                              "<a href=\"other.html#nowhere\">none</a>" +
                                  Filler("p") + "<p><a name=\"end\">End</a> of p</p>" + Filler("q")));
        book.Add("user-data\\lib\\other.html",
                 NavPage("Other", Filler("o") + "<h2><a name=\"sec\"></a>Section</h2>" + Filler("r")));
        book.Add("user-data\\lib\\sphinx.html",
                 NavPage("Sphinx", Filler("o") + "<section id=\"chainmap-objects\"><span id=\"m\"></span><h2>ChainMap</h2>" +
                                    Filler("r") + "</section>"));
        book.Add("user-data\\lib\\q.html", NavPage("Query", Filler("o") + "<p><a name=\"sec\">S</a></p>" + Filler("r")));
        // "a+b.html" and "a b.html" both exist, so the test shows that the name as written is
        // tried before the decoded one.
        book.Add("user-data\\lib\\a+b.html", NavPage("Plus", ""));
        book.Add("user-data\\lib\\a b.html", NavPage("Blank", ""));
        book.Add("user-data\\lib\\xA.html", NavPage("Escaped", ""));
        book.Add("user-data\\bugs.html", NavPage("Bugs", ""));
        // lib\bugs.html is a decoy: reaching the top-level bugs.html proves that a leading "/"
        // counts from the book's top.
        book.Add("user-data\\lib\\bugs.html", NavPage("Wrong bugs", ""));
        book.Remove("###INTERNAL\\homepage");
        AddBook("book.hhf", book);
        Start(QString::fromStdString(BookPath("book.hhf")));
        // A fixed window size gives the long pages a scroll range.
        form->resize(700, 500);
        QCoreApplication::processEvents();
        ShowStart();
        // Prompts from start-up are dropped, so each test sees only the ones it causes.
        prompts.Clear();
    }
    // Puts tab 0 on p.html at its top; the new-tab test calls it before each pass so both passes
    // start alike.
    void ShowStart() {
        form->PageControlHtml()->setCurrentIndex(0);
        form->OpenHTMLFile("lib\\p.html", true);
        form->HtmlPanel1()->verticalScrollBar()->setValue(0);
    }
    HtmlPanel* Main() const { return form->HtmlPanel1(); }
    // Looks only at direct children of the tab's widget, so the HtmlPanel found belongs to tab i.
    HtmlPanel* PanelOf(int i) const {
        return form->PageControlHtml()->widget(i)->findChild<HtmlPanel*>(QString(), Qt::FindDirectChildrenOnly);
    }
};

TEST_F(Anchors, ALinkToAnAnchorOnAnotherPageOpensItThere) {
    ClickLink(Main(), "other.html#sec");
    EXPECT_EQ(Main()->CurrentFile(), "lib\\other.html");
    EXPECT_GT(Main()->verticalScrollBar()->value(), 0);
    // An anchor counts as reached when its top is within 4 pixels of the viewport's top.
    int top = AnchorTop(Main(), "sec");
    EXPECT_GE(top, 0);
    EXPECT_LE(top, 4);
    // The history holds the page, not the anchor.
    EXPECT_EQ(Main()->TabHistory().History, (QStringList{"lib\\p.html", "lib\\other.html"}));
}

TEST_F(Anchors, ALinkToAnAnchorOfTheShownPageScrollsIt) {
    int reads = access.ReadsOf("user-data\\lib\\p.html");
    ClickLink(Main(), "p.html#end");
    EXPECT_EQ(Main()->CurrentFile(), "lib\\p.html");
    int top = AnchorTop(Main(), "end");
    EXPECT_GE(top, 0);
    EXPECT_LE(top, 4);
    EXPECT_EQ(Main()->TabHistory().History.size(), 1);
    // The read count is unchanged, so the shown page was scrolled without being read again.
    EXPECT_EQ(access.ReadsOf("user-data\\lib\\p.html"), reads);
    EXPECT_EQ(TabText(0), "Page");
}

TEST_F(Anchors, TheIdOfASectionIsAnAnchor) {
    form->OpenHTMLFile("lib\\sphinx.html", true);
    // Both the section's id and the id of the span nested in it must work as anchors.
    for (const char* name : {"chainmap-objects", "m"}) {
        SCOPED_TRACE(name);
        Main()->verticalScrollBar()->setValue(0);
        Main()->ScrollToAnchor(QString::fromLatin1(name));
        int top = AnchorTop(Main(), QString::fromLatin1(name));
        EXPECT_GE(top, 0);
        EXPECT_LE(top, 4);
        EXPECT_GT(Main()->verticalScrollBar()->value(), 0);
    }
}

TEST_F(Anchors, AQueryAndAnAnchorTogether) {
    ClickLink(Main(), "q.html?x=1#sec");
    EXPECT_EQ(Main()->CurrentFile(), "lib\\q.html");
    int top = AnchorTop(Main(), "sec");
    EXPECT_GE(top, 0);
    EXPECT_LE(top, 4);
}

TEST_F(Anchors, AMissingAnchorLeavesThePageAtItsTop) {
    ClickLink(Main(), "other.html#nowhere");
    EXPECT_EQ(Main()->CurrentFile(), "lib\\other.html");
    // The page still opens, at scroll position 0.
    EXPECT_EQ(Main()->verticalScrollBar()->value(), 0);
}

TEST_F(Anchors, OpenLinkInNewTabGoesWhereAClickGoes) {
    // Every href is first followed by a click, and the click's page, scroll and caption become
    // what the new tab must show.
    for (const char* href : {"#end", "other.html#sec", "p.html#end", "a+b.html", "x%41.html", "/bugs.html",
                             "q.html?x=1#sec"}) {
        SCOPED_TRACE(href);
        ShowStart();
        ClickLink(Main(), href);
        const std::string clicked = Main()->CurrentFile();
        const int clickedScroll = Main()->verticalScrollBar()->value();
        const QString clickedCaption = TabText(0);

        ShowStart();
        const int tabs = form->PageControlHtml()->count();
        // Right-clicks the link and picks the MenuItem41 entry of the page's pop-up menu.
        RightClickAndPick(Main()->viewport(), LinkPosition(Main(), href), "MenuItem41");
        ASSERT_EQ(form->PageControlHtml()->count(), tabs + 1);
        // The new tab is appended at the end and becomes the current one.
        EXPECT_EQ(form->PageControlHtml()->currentIndex(), tabs);
        HtmlPanel* tab = PanelOf(tabs);
        EXPECT_EQ(tab->CurrentFile(), clicked);
        EXPECT_EQ(TabText(tabs), clickedCaption);
        EXPECT_EQ(tab->verticalScrollBar()->value(), clickedScroll);
        // The new tab's history starts with only the page it opened.
        EXPECT_EQ(tab->TabHistory().History, QStringList{QString::fromStdString(clicked)});
        // The page the link was in stays as it was.
        EXPECT_EQ(Main()->CurrentFile(), "lib\\p.html");
    }
}

}  // namespace
}  // namespace viewer::testing
