/*
 * Holds the find-in-page result page and the TFindInPage stepper to their expected behaviour.
 * Built pages are compared byte for byte with a literal reference conversion on plain texts. On
 * texts whose conversion adds entities and tags, the hit markup is taken out first and the rest is
 * compared. The stepper tests follow its call order: the first FindIt reads the page text and
 * counts hits. Later FindIt or Rotate calls walk the hit index in a circle without reading again,
 * until PageShown resets it. The last tests cover the plain text taken from a QTextDocument and
 * the positions of the hits in a shown result page.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

#include "viewer/core/findinpage.h"

using viewer::BuildFindResultPage;
using viewer::TFindInPage;

namespace {

// The result page built the literal way (convert the whole text, split at
// blanks, mark inside the converted words), to hold the real builder to the
// same bytes for texts that do not touch the markup the conversion adds.
QByteArray LiteralResultPage(const QString& pageText, const QString& find, const QString& fileName, int& count) {
    QByteArray x = pageText.toUtf8();
    x.replace("\n", "\r\n");
    // Ampersands go first so that the entities added next are not escaped a second time.
    x.replace("&", "&amp;");
    x.replace("\"", "&quot;");
    x.replace("<", "&lt;");
    x.replace(">", "&gt;");
    // Line breaks become tags only after < and > are escaped, so the added tag survives.
    x.replace("\r\n", "<BR>");
    // Each blank keeps a blank before its entity, so it still splits words. For example, "The
    // theory" becomes "The &nbsp;theory", which splits into "The" and "&nbsp;theory".
    x.replace(" ", " &nbsp;");
    QList<QByteArray> words;
    // The appended blank means indexOf always finds one and the last word is taken. For "x", rest
    // is "x " and the words are just "x".
    QByteArray rest = x + " ";
    while (!rest.isEmpty()) {
        qsizetype at = rest.indexOf(' ');
        words.append(rest.left(at));
        rest.remove(0, at + 1);
    }
    const QByteArray f = find.toUtf8();
    count = 0;
    QByteArray page = "<html><head><title> found in page: " + fileName.toUtf8() +
                      "</title></head><body bgcolor=\"#e9eff4\"><font color=\"#000000\"><BR>";
    for (QByteArray w : words) {
        // Only the first hit in each word is marked and counted. The find bytes replace the page's
        // own spelling, so "The" is shown as "the". The find text is not escaped here, which is
        // why this reference only serves for texts that avoid markup.
        qsizetype at = w.toLower().indexOf(f.toLower());
        if (at >= 0) {
            ++count;
            w = w.left(at) + "<a name=\"LorvaneSearch\"></a><big><big><big>" + f +
                "</big></big></big>" + w.mid(at + f.size());
        }
        page += w + "\r\n";
    }
    return page + "</body></html>";
}

}  // namespace

TEST(FindResultPage, ExactBytesForASmallPage) {
    // The title carries only the last part of the backslash path. Both words hold "the", so the
    // count is 2.
    auto page = BuildFindResultPage("The theory", "the", "docs\\intro.htm");
    EXPECT_EQ(page.MatchCount, 2);
    EXPECT_EQ(page.Html.toStdString(),
              "<html><head><title> found in page: intro.htm</title></head><body bgcolor=\"#e9eff4\">"
              "<font color=\"#000000\"><BR>"
              "<a name=\"LorvaneSearch\"></a><big><big><big>the</big></big></big>\r\n"
              "&nbsp;<a name=\"LorvaneSearch\"></a><big><big><big>the</big></big></big>ory\r\n"
              "</body></html>");
}

TEST(FindResultPage, SameBytesAsTheLiteralConversionForPlainTexts) {
    struct Case {
        const char* text;
        const char* find;
    };
    const Case cases[] = {
        {"The theory of them", "the"},
        {"banana split", "an"},
        {"line one\nline two\r\nline three", "line"},
        {"two  blanks and a \"quote\" <tag>", "an"},
        {"Caf\xc3\xa9 au lait, caf\xc3\xa9 noir", "caf"},
        {"no hit here", "zzz"},
        {"ends with a blank ", "blank"},
        {"x", "x"},
    };
    for (const Case& c : cases) {
        int literalCount = 0;
        QByteArray literal = LiteralResultPage(QString::fromUtf8(c.text), c.find, "p.htm", literalCount);
        auto page = BuildFindResultPage(QString::fromUtf8(c.text), c.find, "folder\\p.htm");
        EXPECT_EQ(page.Html, literal) << c.text << " / " << c.find;
        EXPECT_EQ(page.MatchCount, literalCount) << c.text << " / " << c.find;
    }
}

// Matching looks at the text, never at the markup the conversion adds. For example, "top\nparts of
// it" counts 1 for "p", because the line break does not split words and each word counts at most
// once. "top parts of it" counts 2.
TEST(FindResultPage, MarkupTextsNeverSplitEntitiesOrTags) {
    struct Case {
        const char* text;
        const char* find;
        int count;
    };
    // Each text has blanks (so "&nbsp;" is added), line breaks ("<BR>") and
    // an ampersand ("&amp;"), none of which may be matched.
    const Case cases[] = {
        {"a paragraph\nand more & less", "p", 1},
        {"top\nparts of it", "p", 1},  // a line break does not split words
        {"top parts of it", "p", 2},
        {"no such letter\nhere & there", "nbsp", 0},
        {"the nbsp word & co", "nbsp", 1},
        {"salt & pepper\nand more", "&", 1},
        {"salt and pepper\nand more", "&", 0},
        {"a br in\nthe bread", "br", 2},
        {"nothing to\nsee", "br", 0},
        {"x < y and y > z", "<", 1},
        {"amp; and &amp; text", "amp", 2},
    };
    for (const Case& c : cases) {
        auto page = BuildFindResultPage(QString::fromUtf8(c.text), c.find, "p.htm");
        EXPECT_EQ(page.MatchCount, c.count) << c.text << " / " << c.find;
        QByteArray html = page.Html;
        // Take every hit's markup out again: what stays must be the plain
        // conversion of the text, entities and tags whole.
        const QByteArray anchor = "<a name=\"LorvaneSearch\"></a>";
        // Each hit carries exactly one anchor.
        EXPECT_EQ(html.count(anchor), page.MatchCount) << c.text << " / " << c.find;
        html.replace(anchor, "");
        html.replace("<big><big><big>", "").replace("</big></big></big>", "");
        int dummy = 0;
        // "\x01" occurs in no text, so the reference yields the plain conversion without any
        // marks.
        EXPECT_EQ(html, LiteralResultPage(QString::fromUtf8(c.text), "\x01", "p.htm", dummy))
            << c.text << " / " << c.find;
    }
}

TEST(FindResultPage, TheMarkedFindTextIsEscaped) {
    auto page = BuildFindResultPage("if a<b then", "a<b", "p.htm");
    EXPECT_EQ(page.MatchCount, 1);
    // The mark holds the escaped find text, and the raw "a<b" appears nowhere in the page.
    EXPECT_TRUE(page.Html.contains("&nbsp;<a name=\"LorvaneSearch\"></a><big><big><big>a&lt;b</big></big></big>\r\n"));
    EXPECT_FALSE(page.Html.contains("a<b"));
}

TEST(FindResultPage, FileNameIsTheLastPartOfTheLink) {
    EXPECT_TRUE(BuildFindResultPage("x", "x", "a\\b\\c.htm").Html.startsWith(
        "<html><head><title> found in page: c.htm</title>"));
    EXPECT_TRUE(BuildFindResultPage("x", "x", "c.htm").Html.startsWith(
        "<html><head><title> found in page: c.htm</title>"));
    // The file name is cut at a slash as well as at a backslash, and it is escaped in the title.
    EXPECT_TRUE(BuildFindResultPage("x", "x", "dir/Q&A <1>.htm").Html.startsWith(
        "<html><head><title> found in page: Q&amp;A &lt;1&gt;.htm</title>"));
}

namespace {
// A fixed text used as the page-text source that FindIt calls only when it needs the page.
std::function<QString()> Text(const QString& s) {
    return [s] { return s; };
}
}  // namespace

TEST(FindInPage, FindCountsThenWalksForwardAndBackward) {
    TFindInPage find;
    // Three hits: "The", "theory" and "them". The index starts at 1.
    auto step = find.FindIt(Text("The theory of them"), "the", "intro.htm", false);
    ASSERT_EQ(step.Action, TFindInPage::TAction::ShowResult);
    EXPECT_EQ(find.MatchCount(), 3);
    EXPECT_EQ(find.MatchIndex(), 1);
    EXPECT_EQ(step.Hit, 1);
    EXPECT_FALSE(find.FindPending());
    EXPECT_EQ(find.ResultStatus(" found in page: intro.htm"), "3 Matches  found in page: intro.htm");

    std::vector<int> forward;
    // The comma operator calls FindIt and then reads the index. Repeating the same find walks
    // forward and wraps from 3 to 1 without reading the text, hence "unused".
    for (int i = 0; i < 4; ++i) forward.push_back((find.FindIt(Text("unused"), "the", "intro.htm", false), find.MatchIndex()));
    EXPECT_EQ(forward, (std::vector<int>{2, 3, 1, 2}));
    auto walk = find.Rotate(false);
    EXPECT_EQ(walk.Status, "Match # 3 of 3");
    EXPECT_EQ(walk.Hit, 3);

    TFindInPage back;
    back.FindIt(Text("The theory of them"), "the", "intro.htm", true);
    std::vector<int> backward;
    // The backward walk starts at index 1 too, so its first step wraps to 3.
    for (int i = 0; i < 4; ++i) backward.push_back((back.Rotate(true), back.MatchIndex()));
    EXPECT_EQ(backward, (std::vector<int>{3, 2, 1, 3}));
}

TEST(FindInPage, TableOfCounts) {
    struct Case {
        const char* text;
        const char* find;
        int count;
    };
    const Case cases[] = {
        {"The theory of them", "the", 3},
        {"banana", "an", 1},
        {"two words here", "o w", 0},
        {"a p and nbsp&more\nbr", "p", 2},
    };
    for (const Case& c : cases) {
        TFindInPage find;
        auto step = find.FindIt(Text(c.text), c.find, "x.htm", false);
        EXPECT_EQ(step.Action, TFindInPage::TAction::ShowResult) << c.text;
        EXPECT_EQ(find.MatchCount(), c.count) << c.text;
    }
}

TEST(FindInPage, NoMatchesWalksInRange) {
    TFindInPage find;
    auto step = find.FindIt(Text("two words here"), "o w", "x.htm", false);
    ASSERT_EQ(step.Action, TFindInPage::TAction::ShowResult);
    EXPECT_EQ(step.Hit, 0);
    EXPECT_EQ(find.ResultStatus("t"), "0 Matches t");
    // A result with no hits still takes later calls as walks. They stay at index 0 in either
    // direction.
    for (bool backward : {false, true, false}) {
        auto walk = find.FindIt(Text("two words here"), "o w", "x.htm", backward);
        EXPECT_EQ(walk.Action, TFindInPage::TAction::Walk);
        EXPECT_EQ(walk.Status, "Match # 0 of 0");
        EXPECT_EQ(walk.Hit, 0);
        EXPECT_EQ(find.MatchIndex(), 0);
    }
}

TEST(FindInPage, NotFoundEmptyAndBlankPages) {
    TFindInPage find;
    bool asked = false;
    auto step = find.FindIt([&] { asked = true; return QString("Hello"); }, "xyz", "x.htm", false);
    EXPECT_TRUE(asked);
    EXPECT_EQ(step.Action, TFindInPage::TAction::NotFound);
    EXPECT_EQ(step.Message, "Not Found.");
    // After "Not Found." the find stays pending, so the next call reads the page again.
    EXPECT_TRUE(find.FindPending());

    EXPECT_EQ(find.FindIt(Text("Hello"), "", "x.htm", false).Action, TFindInPage::TAction::NotFound);
    // An empty find text is reported as not found, while an empty page gives no action at all.
    EXPECT_EQ(find.FindIt(Text(""), "x", "x.htm", false).Action, TFindInPage::TAction::None);
    EXPECT_TRUE(find.FindPending());
    // Only ASCII letters fold: é does not find É.
    EXPECT_EQ(find.FindIt(Text("CAF\u00c9"), "caf\u00e9", "x.htm", false).Action, TFindInPage::TAction::NotFound);
    EXPECT_EQ(find.FindIt(Text("CAF\u00c9"), "caf\u00c9", "x.htm", false).Action, TFindInPage::TAction::ShowResult);
}

TEST(FindInPage, NewTextAfterAResultWalksUntilAPageIsShown) {
    TFindInPage find;
    find.FindIt(Text("alpha beta alpha"), "alpha", "x.htm", false);
    ASSERT_EQ(find.MatchCount(), 2);
    bool asked = false;
    // A new find text after a result only walks the old hits and never reads the page, until
    // PageShown resets the stepper.
    auto step = find.FindIt([&] { asked = true; return QString("beta"); }, "beta", "x.htm", false);
    EXPECT_EQ(step.Action, TFindInPage::TAction::Walk);
    EXPECT_FALSE(asked);
    EXPECT_EQ(step.Status, "Match # 2 of 2");

    find.PageShown();  // Clear Find reloads the page
    step = find.FindIt(Text("alpha beta alpha"), "beta", "x.htm", false);
    EXPECT_EQ(step.Action, TFindInPage::TAction::ShowResult);
    EXPECT_EQ(find.MatchCount(), 1);
}

TEST(FindInPage, PageTextIsTheDocumentsPlainText) {
    QTextDocument doc;
    doc.setHtml("<p>First <b>bold</b> line</p><p>Second</p><!-- hidden -->");
    // The paragraphs are joined by a newline, and the HTML comment is left out.
    EXPECT_EQ(viewer::PageTextForFind(doc), "First bold line\nSecond");
}

TEST(FindInPage, PageTextEqualsCopyAndLeavesTheClipboard) {
    const char* html =
        "<html><body bgcolor=\"#ffffff\"><h1>Title&nbsp;here</h1><p>One&amp;two <i>three</i><br>four</p>"
        "<table><tr><td>a</td><td>b</td></tr></table><ul><li>item</li></ul><pre>pre  text</pre></body></html>";
    QTextBrowser view;
    view.setHtml(html);
    QClipboard* clipboard = QGuiApplication::clipboard();
    view.selectAll();
    view.copy();
    const QString copied = clipboard->text();
    ASSERT_FALSE(copied.isEmpty());

    clipboard->setText("kept on the clipboard");
    // The text matches what select-all and copy put on the clipboard, yet the clipboard keeps what
    // was there before.
    EXPECT_EQ(viewer::PageTextForFind(*view.document()), copied);
    EXPECT_EQ(clipboard->text(), "kept on the clipboard");
}

// The shown result page: one position per hit, in order, whatever the
// markup around it; nothing in a page that is no result page.
TEST(FindInPage, HitPositionsOfTheShownResultPage) {
    // Four words hold "alpha": "alpha", "alphabet", the quoted one and the one in angle brackets,
    // whose escaped form still contains it.
    const QString text = QString::fromUtf8("alpha beta, alphabet\nthen \"alpha\" & <alpha>");
    const auto page = BuildFindResultPage(text, "alpha", "x.htm");
    ASSERT_EQ(page.MatchCount, 4);
    QTextDocument doc;
    doc.setHtml(QString::fromUtf8(page.Html));
    const std::vector<int> hits = viewer::FindHitPositions(doc);
    ASSERT_EQ(hits.size(), 4u);
    const QString shown = doc.toPlainText();
    int from = 0;
    for (int at : hits) {
        EXPECT_EQ(shown.mid(at, 5), "alpha");
        // Positions come in page order. Each is the next occurrence of "alpha" in the shown plain
        // text.
        EXPECT_EQ(shown.indexOf("alpha", from), at);
        from = at + 1;
    }
    // A hit on the second line of the page lies lower than the first.
    EXPECT_GT(viewer::LineTop(doc, hits[2]), viewer::LineTop(doc, hits[0]));
    QTextDocument plain;
    plain.setHtml("<p>alpha <a name=\"x\"></a>alpha <big><big><big>alpha</big></big></big> <b>alpha</b></p>");
    // Enlarged text and other anchors without the result page's anchor name yield no hit
    // positions.
    EXPECT_TRUE(viewer::FindHitPositions(plain).empty());
}
