/*
 * Checks how a book's links are classed as pages and which navigation step each request yields.
 * TPageOrder takes the main links through SetMainLinks and answers Previous, Next and OpenNode
 * with a TPageStep. The step's kind says whether to open its link, show its text as a message or
 * status, or do nothing. HomeStep and IndexDisplayStep build the same steps, TIndexSearch matches
 * typed text against keywords, and TLinkList holds the lines of a text list as links.
 */
#include <gtest/gtest.h>

#include "viewer/core/indexsearch.h"
#include "viewer/core/pageorder.h"

using namespace viewer;

// IsPageLink is looser than HasPageExtension: in these cases it holds exactly when "htm" or "txt"
// appears somewhere in the link in any case. HasPageExtension is true only for a last file-name
// extension of .htm, .html, .xhtm or .txt, in any case.
TEST(PageTests, IsPageLinkAndHasPageExtension) {
    struct Case {
        const char* link;
        bool page;
        bool extension;
    } cases[] = {
        {"intro.htm", true, true},
        {"Intro.HTML", true, true},
        {"readme.TXT", true, true},
        {"notes.txt.bak", true, false},   // ".bak" is the extension
        {"Html", true, false},            // a folder named Html passes the first test only
        {"docs\\html\\pic.png", true, false},
        {"images", false, false},
        {"manual.pdf", false, false},
        {"a.b\\file", false, false},      // the dot is in a folder, not the file name
        {"a.htm\\file", true, false},
        {"page.xhtm", true, true},
        {"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(IsPageLink(QString::fromUtf8(c.link)), c.page);
        EXPECT_EQ(HasPageExtension(QString::fromUtf8(c.link)), c.extension);
    }
}

// Only docs\a.htm, docs\b.htm and c.txt are stepped through, while the folders, the png and tail
// are passed over. Previous from the first page gives the SFirstPage message and Next from the
// last gives SLastPage, and the current link is found in any letter case.
TEST(PageOrder, PreviousAndNextSkipFoldersAndFindCaseInsensitively) {
    TPageOrder order;
    order.SetMainLinks({"docs", "docs\\a.htm", "docs\\b.htm", "img", "img\\x.png", "c.txt", "tail"});
    struct Case {
        const char* current;
        TPageStep::Kind prevKind;
        const char* prev;
        TPageStep::Kind nextKind;
        const char* next;
    } cases[] = {
        {"docs\\a.htm", TPageStep::Message, SFirstPage, TPageStep::Open, "docs\\b.htm"},
        {"DOCS\\B.HTM", TPageStep::Open, "docs\\a.htm", TPageStep::Open, "c.txt"},
        {"c.txt", TPageStep::Open, "docs\\b.htm", TPageStep::Message, SLastPage},
        // Not in the tree (or nothing shown yet): Next opens the first page.
        {"elsewhere.htm", TPageStep::Message, SFirstPage, TPageStep::Open, "docs\\a.htm"},
        {"", TPageStep::Message, SFirstPage, TPageStep::Open, "docs\\a.htm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        TPageStep p = order.Previous(QString::fromUtf8(c.current));
        TPageStep n = order.Next(QString::fromUtf8(c.current));
        EXPECT_EQ(p.kind, c.prevKind);
        // A message step carries its text and an open step its link, so each case compares
        // whichever field the kind uses.
        EXPECT_EQ(p.kind == TPageStep::Message ? p.text : p.link, QString::fromUtf8(c.prev));
        EXPECT_EQ(n.kind, c.nextKind);
        EXPECT_EQ(n.kind == TPageStep::Message ? n.text : n.link, QString::fromUtf8(c.next));
    }
}

// With no links, both directions give their end message.
TEST(PageOrder, EmptyBookAndTreeNodes) {
    TPageOrder order;
    EXPECT_EQ(order.Next("a.htm").text, SLastPage);
    EXPECT_EQ(order.Previous("a.htm").text, SFirstPage);
    order.SetMainLinks({"Html", "images", "images\\a.htm"});
    // OpenNode opens the folder named Html, which passes IsPageLink, but not images, which does
    // not; indexes 3 and -1 lie outside the three links.
    EXPECT_EQ(order.OpenNode(0).kind, TPageStep::Open);  // folder named Html
    EXPECT_EQ(order.OpenNode(1).kind, TPageStep::Nothing);
    EXPECT_EQ(order.OpenNode(2).link, "images\\a.htm");
    EXPECT_EQ(order.OpenNode(3).kind, TPageStep::Nothing);
    EXPECT_EQ(order.OpenNode(-1).kind, TPageStep::Nothing);
}

TEST(PageOrder, HomeAndIndexDisplay) {
    EXPECT_EQ(HomeStep("").kind, TPageStep::Nothing);
    EXPECT_EQ(HomeStep("start.htm").link, "start.htm");

    QStringList links{"page.html", "readme.TXT", "manual.pdf"};
    // Index -1 stands for no selected keyword. The last argument asks for a new tab, and a link
    // that is not a page yields a status text naming it instead of opening.
    EXPECT_EQ(IndexDisplayStep(links, -1, false).kind, TPageStep::Nothing);
    TPageStep s = IndexDisplayStep(links, 0, false);
    EXPECT_EQ(s.kind, TPageStep::Open);
    EXPECT_EQ(s.link, "page.html");
    s = IndexDisplayStep(links, 1, true);
    EXPECT_EQ(s.kind, TPageStep::OpenInNewTab);
    EXPECT_EQ(s.link, "readme.TXT");
    s = IndexDisplayStep(links, 2, true);
    EXPECT_EQ(s.kind, TPageStep::Status);
    EXPECT_EQ(s.text, "Selected file \"manual.pdf\" is not *.htm* or *.txt file.");
    // A keyword past the end of the links (damaged book) opens nothing.
    EXPECT_EQ(IndexDisplayStep(links, 5, false).kind, TPageStep::Status);
}

// Find returns the index of the first item that starts with the text, so "ab" gives 1 for aBacus,
// ahead of ABC at 2.
TEST(IndexSearch, FirstKeywordStartingWithTextInAnyCase) {
    TIndexSearch search;
    search.SetItems({"Alpha", "aBacus", "ABC", "b", "zab"});
    EXPECT_EQ(search.Find("ab"), 1);
    EXPECT_EQ(search.Find("AB"), 1);
    EXPECT_EQ(search.Find("abc"), 2);
    EXPECT_EQ(search.Find("a"), 0);
    EXPECT_EQ(search.Find("ba"), -1);  // "zab" holds it, but not at the start
    EXPECT_EQ(search.Find(""), -1);    // an empty edit keeps the selection
    EXPECT_EQ(search.Find("Alphabet"), -1);
    search.Clear();
    EXPECT_EQ(search.Find("a"), -1);
}

TEST(LinkList, LinesOfTheTextAreTheLinks) {
    // Lines may end in CRLF, LF or a lone CR, an empty line stays an empty link, and UTF-8 bytes
    // are decoded. In both calls the count argument equals the number of lines.
    const TLinkList list =
        TLinkList::FromTextList("docs\\Intro.htm\r\n\r\ncaf\xc3\xa9\\\xc3\x89t\xc3\xa9.htm\nlast\rtail", 5);
    ASSERT_EQ(list.size(), 5);
    EXPECT_EQ(list.at(0), "docs\\Intro.htm");
    EXPECT_EQ(list.at(1), "");
    EXPECT_EQ(list[2], QString::fromUtf8("caf\xc3\xa9\\\xc3\x89t\xc3\xa9.htm"));
    EXPECT_EQ(list.Utf8At(4), "tail");
    EXPECT_EQ(list.ToStringList(), (QStringList{"docs\\Intro.htm", "", QString::fromUtf8("caf\xc3\xa9\\\xc3\x89t\xc3\xa9.htm"),
                                                "last", "tail"}));
    EXPECT_EQ(list, TLinkList(list.ToStringList()));
    EXPECT_FALSE(list == TLinkList({"docs\\Intro.htm", "", "x", "last", "tail"}));
    EXPECT_TRUE(TLinkList().empty());
    EXPECT_TRUE(TLinkList::FromTextList("", 0).isEmpty());

    // Found without regard to letter case, beyond ASCII too; the first of equals wins.
    EXPECT_EQ(list.IndexOf("DOCS\\intro.HTM"), 0);
    EXPECT_EQ(list.IndexOf(QString::fromUtf8("CAF\xc3\x89\\\xc3\xa9T\xc3\x89.HTM")), 2);
    EXPECT_EQ(list.IndexOf(""), 1);
    // A prefix of a link is no match, since the whole link must be equal.
    EXPECT_EQ(list.IndexOf("docs\\Intro.ht"), -1);
    EXPECT_EQ(TLinkList({"a", "B", "b"}).IndexOf("b"), 1);
}
