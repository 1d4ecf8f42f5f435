// What the layout engine gets of a page: bounded nesting and runs, anchors
// and style-sheet links made explicit, the text always kept.
#include <gtest/gtest.h>

#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include "bench/pages.h"
#include "viewer/core/pageload_markup.h"

using namespace viewer;

namespace {

QString Repeat(const QString& s, int n) { return s.repeated(n); }

// The document's text as the engine shows it, without the break opportunities.
QString ShownText(const QString& html) {
    QTextDocument doc;
    doc.setHtml(html);
    return doc.toPlainText().remove(QChar(0x200B));
}

int FrameDepth(QTextFrame* frame) {
    int deepest = 0;
    for (QTextFrame* child : frame->childFrames()) deepest = std::max(deepest, FrameDepth(child));
    return deepest + 1;
}

// The text with a break after every kMaxUnbrokenRun characters but the last.
QString Broken(const QString& text, const QString& mark) {
    QString out;
    for (qsizetype i = 0; i < text.size(); i += kMaxUnbrokenRun) {
        if (i > 0) out += mark;
        out += text.mid(i, kMaxUnbrokenRun);
    }
    return out;
}

struct Case {
    QString in;
    QString out;
    bool simplified;
};

TEST(PageMarkup, Table) {
    const QString longWord(5000, u'a');
    const QString z(QChar(0x200B));
    const std::vector<Case> cases = {
        // Nothing to do: the page itself.
        {"<html><head><title>T</title></head><body><p>a <b>b</b></p><ul><li>x</li></ul></body></html>",
         "<html><head><title>T</title></head><body><p>a <b>b</b></p><ul><li>x</li></ul></body></html>", false},
        // Style sheets are settled before the engine: it is given none.
        {"<link href=\"s.css\" rel=\"stylesheet\"><p>x</p>", "<p>x</p>", false},
        {"<LINK REL=StyleSheet HREF=s.css/>x", "x", false},
        {"<link rel=\"stylesheet\" type=\"text/css\" href=\"s.css\">", "", false},
        {"<link rel=\"alternate stylesheet\" href=\"s.css\">", "<link rel=\"alternate stylesheet\" href=\"s.css\">",
         false},
        {"<link rel=\"icon\" href=\"i.png\">", "<link rel=\"icon\" href=\"i.png\">", false},
        // Anchors the engine would lose before a block.
        {"<section id=\"s\"><h2>T</h2></section>", "<div id=\"s\"><h2><a name=\"s\"></a>T</h2></div>", false},
        {"<a name=\"x\"></a><h2>T</h2>", "<a name=\"x\"></a><h2><a name=\"x\"></a>T</h2>", false},
        {"<span id='q\"'></span><p>t", "<span id='q\"'></span><p><a name=\"q&quot;\"></a>t", false},
        // Never inside a link: after it.
        {"<section id=\"z\"><p><a href=\"#y\">in</a> out",
         "<div id=\"z\"><p><a href=\"#y\">in</a> <a name=\"z\"></a>out", false},
        // Where the engine keeps them, nothing is added.
        {"<h2 id=\"h\">T</h2><span id=\"s\"></span>t <a name=\"n\"></a><b>u</b>",
         "<h2 id=\"h\">T</h2><span id=\"s\"></span>t <a name=\"n\"></a><b>u</b>", false},
        // Void elements the engine does not know are closed.
        {"<input name=q><b>x</b>", "<input name=q /><b>x</b>", false},
        {"<wbr/>x<br>y", "<wbr/>x<br>y", false},
        // Implied end tags are written out.
        {"<p>a<p>b", "<p>a</p><p>b", false},
        {"<ul><li><b>x<li>y</ul>", "<ul><li><b>x</b></li><li>y</li></ul>", false},
        {"<table><tr><td>a<td>b<tr><td>c</table>", "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>",
         false},
        {"<div><b>x</div>y", "<div><b>x</b></div>y", false},
        // Scripts, style sheets and comments are not looked into.
        {"<script>if (a<b) x(\"<div>\")</script>", "<script>if (a<b) x(\"<div>\")</script>", false},
        {"<style>p{}</style><!-- <div id=c> -->", "<!-- <div id=c> -->", false},
        {"<style>p{x:\"</p>\"}</STYLE>y", "y", false},
        // Runs without a blank get break opportunities, but not in pre or the title.
        {"<p>" + longWord + "</p>", "<p>" + Broken(longWord, z) + "</p>", true},
        {"<pre>" + longWord + "</pre>", "<pre>" + longWord + "</pre>", false},
        {"<title>" + longWord + "</title>", "<title>" + longWord + "</title>", false},
        {Repeat("&amp;", kMaxUnbrokenRun + 1), Repeat("&amp;", kMaxUnbrokenRun) + z + "&amp;", true},
        // An unfinished tag at the end is left as it is.
        {"<p>abc<a href=\"x", "<p>abc<a href=\"x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.left(120).toStdString());
        TPreparedPage got = PreparePageHtml(c.in);
        EXPECT_EQ(got.html.toStdString(), c.out.toStdString());
        EXPECT_EQ(got.simplified, c.simplified);
    }
}

TEST(PageMarkup, DeepTablesBecomeBlocks) {
    const int depth = 12;
    QString html = Repeat("<table><tr><td>", depth) + "deep" + Repeat("</td></tr></table>", depth);
    TPreparedPage got = PreparePageHtml(html);
    EXPECT_TRUE(got.simplified);
    QTextDocument doc;
    doc.setHtml(got.html);
    // Each kept table is a frame inside its cell's frame.
    EXPECT_EQ(FrameDepth(doc.rootFrame()) - 1, kMaxTableNesting);
    EXPECT_EQ(ShownText(got.html).trimmed(), "deep");
    // A table that nests little is left alone.
    QString shallow = Repeat("<table><tr><td>", 3) + "x" + Repeat("</td></tr></table>", 3);
    EXPECT_EQ(PreparePageHtml(shallow).html, shallow);
}

TEST(PageMarkup, DeepNestingKeepsItsText) {
    QString html;
    for (int i = 0; i < 400; ++i) html += "<div>" + QString::number(i) + " ";
    for (int i = 0; i < 400; ++i) html += "</div>";
    html += "after";
    TPreparedPage got = PreparePageHtml(html);
    EXPECT_TRUE(got.simplified);
    EXPECT_EQ(got.html.count("<div>"), kMaxNesting);
    EXPECT_EQ(got.html.count("</div>"), kMaxNesting);
    EXPECT_EQ(ShownText(got.html).simplified(), ShownText(html).simplified());
    // Unclosed inline elements too.
    QString inline_ = Repeat("<b>", 1000) + "x" + Repeat("<span>", 1000) + "y";
    got = PreparePageHtml(inline_);
    EXPECT_TRUE(got.simplified);
    EXPECT_EQ(got.html.count("<b>") + got.html.count("<span>"), kMaxNesting);
    EXPECT_EQ(ShownText(got.html), "xy");
}

TEST(PageMarkup, LongParagraphsAreSplit) {
    // A text page: lines ended by <BR> become paragraphs now and then, unseen.
    QString lines;
    while (lines.size() < 5 * kMaxBlockText) lines += "a line of text\r\n<BR>";
    TPreparedPage got = PreparePageHtml("<body>" + lines + "</body>");
    EXPECT_FALSE(got.simplified);
    EXPECT_GE(got.html.count("<div></div>"), 4);
    EXPECT_EQ(ShownText(got.html), ShownText("<body>" + lines + "</body>"));
    // One paragraph without any break is cut at blanks.
    QString words = Repeat("word ", 3 * kMaxBlockText / 5);
    got = PreparePageHtml("<p>" + words + "</p>");
    EXPECT_TRUE(got.simplified);
    EXPECT_GE(got.html.count("<div></div>"), 1);
    EXPECT_EQ(ShownText(got.html).simplified().remove(u' '), ShownText("<p>" + words + "</p>").remove(u' '));
}

TEST(PageMarkup, ALongWordIsSplitIntoParagraphsToo) {
    const QString word(6 * kMaxBlockText, u'w');
    TPreparedPage got = PreparePageHtml("<p>" + word + "</p>");
    EXPECT_TRUE(got.simplified);
    EXPECT_GE(got.html.count("<div></div>"), 2);
    EXPECT_EQ(ShownText(got.html).remove(u'\n'), word);
}

// Pictures per paragraph: up to the bound the page stands; past it the
// picture starts a paragraph of its own.
TEST(PageMarkup, AParagraphHoldsSoManyPictures) {
    const QString img = "<img src=\"a.png\">";
    const QString full = "<p>" + Repeat(img, kMaxBlockPictures) + "</p>";
    TPreparedPage got = PreparePageHtml(full);
    EXPECT_EQ(got.html, full);
    EXPECT_FALSE(got.simplified);
    got = PreparePageHtml("<p>" + Repeat(img, 3 * kMaxBlockPictures + 1) + "</p>");
    EXPECT_EQ(got.html, "<p>" + Repeat(Repeat(img, kMaxBlockPictures) + "<div></div>", 3) + img + "</p>");
    EXPECT_TRUE(got.simplified);
    // A paragraph's end starts the count again.
    const QString paragraphs = Repeat("<p>" + Repeat(img, kMaxBlockPictures) + "</p>", 3);
    EXPECT_EQ(PreparePageHtml(paragraphs).html, paragraphs);
}

// Once the page's pictures have found much text before them in their
// paragraphs, a picture after more than a little text starts a paragraph;
// the pictures that follow it there stay with it.
TEST(PageMarkup, PicturesAfterMuchTextStartParagraphsInAPageOfMany) {
    const QString text = Repeat("text ", 200);
    const QString img = "<img src=\"a.png\">";
    const QString unit = "<p>" + text + Repeat(img, 16) + "</p>";
    // Each of a unit's pictures finds its paragraph's text before it.
    const int within = static_cast<int>(kMaxPictureText / (16 * text.size()));
    const QString page = Repeat(unit, 2 * within);
    TPreparedPage got = PreparePageHtml(page);
    EXPECT_TRUE(got.simplified);
    EXPECT_EQ(got.html.count(img), 32 * within);
    EXPECT_TRUE(got.html.startsWith(Repeat(unit, within - 1)));
    // Past the bound, a new paragraph in each unit, before its first picture
    // (in the unit that reaches the bound, before a later one).
    const int starts = got.html.count("<div></div>" + Repeat(img, 16));
    EXPECT_GE(starts, within - 1);
    EXPECT_LE(got.html.count("<div></div>") - starts, 1);
}

// Line breaks count towards their paragraph's length: a long run of them is
// cut into paragraphs, at a break, so that nothing shows differently.
TEST(PageMarkup, ManyLineBreaksBecomeParagraphs) {
    const int perParagraph = kMaxBlockText / kBreakWeight;
    TPreparedPage got = PreparePageHtml("<p>" + Repeat("<br>", perParagraph + 10) + "x</p>");
    EXPECT_FALSE(got.simplified);
    EXPECT_EQ(got.html, "<p>" + Repeat("<br>", perParagraph) + "<div></div>" + Repeat("<br>", 9) + "x</p>");
    const QString lines = "<p>" + Repeat("a line<br>", 3 * perParagraph) + "</p>";
    got = PreparePageHtml(lines);
    EXPECT_FALSE(got.simplified);
    EXPECT_GE(got.html.count("<div></div>"), 2);
    EXPECT_EQ(got.html.count("<div></div>") + got.html.count("<br>"), 3 * perParagraph);
    EXPECT_EQ(ShownText(got.html), ShownText(lines));
}

// Elements and their attributes, one each, up to the page's bound; past it
// start tags go with their end tags, and their text stays.
TEST(PageMarkup, APageGivesTheEngineSoManyElementsAndAttributes) {
    struct ElementCase {
        const char* what;
        QString element;
        int cost;
        int endTags;
    };
    const std::vector<ElementCase> cases = {
        {"bare", "<p>x </p>", 1, 1},
        {"inline", "<p><b>x </b><i>y </i></p>", 1 + 2 + 2, 3},
        {"with attributes", "<p class=\"c\" title=t lang=\"en\">x </p>", 4, 1},
        {"void", "<hr>", 1, 0},
    };
    for (const ElementCase& c : cases) {
        SCOPED_TRACE(c.what);
        const int fit = kMaxElementCost / c.cost;
        const QString within = Repeat(c.element, fit);
        TPreparedPage got = PreparePageHtml(within);
        EXPECT_FALSE(got.simplified);
        EXPECT_EQ(got.html.size(), within.size());
        got = PreparePageHtml(within + Repeat(c.element, 5));
        EXPECT_TRUE(got.simplified);
        const QString tag = c.element.left(c.element.indexOf(u'>') + 1);
        EXPECT_EQ(got.html.count(tag), fit);
        EXPECT_EQ(got.html.count(QStringLiteral("</")), c.endTags * fit);
        EXPECT_EQ(got.html.count(u'x'), within.count(u'x') + (c.element.contains(u'x') ? 5 : 0));
    }
    // The page's sheets still reach the elements it keeps.
    TPreparedPage styled =
        PreparePageHtml("<style>p { color: #ff0000 }</style>" + Repeat("<p>x </p>", kMaxElementCost + 5));
    EXPECT_TRUE(styled.simplified);
    EXPECT_TRUE(styled.html.startsWith("<p style=")) << styled.html.left(80).toStdString();
}

TEST(PageMarkup, StyleSheetReferencesCountFromTheSheet) {
    struct Sheet {
        const char* css;
        const char* link;
        const char* out;
    } sheets[] = {
        {"@import url(\"default.css\"); a { }", "_static\\pydoctheme.css", "@import url(\"/_static/default.css\"); a { }"},
        {"@import 'b.css' screen;", "s\\t\\a.css", "@import '/s/t/b.css' screen;"},
        {"p { background: URL( ../img/x.png ) }", "css\\a.css", "p { background: URL( /css/../img/x.png) }"},
        {"@import url(top.css);", "a.css", "@import url(/top.css);"},
        // Kept: from the top already, with a scheme, a fragment, or unfinished.
        {"@import url(/x.css); b { background: url(data:image/png;base64,AA) } c { fill: url(#g) }", "s\\a.css",
         "@import url(/x.css); b { background: url(data:image/png;base64,AA) } c { fill: url(#g) }"},
        {"a { background: url(http://x/y.png) } @import url(\"z.css", "s\\a.css",
         "a { background: url(http://x/y.png) } @import url(\"z.css"},
    };
    for (const Sheet& c : sheets) EXPECT_EQ(PrepareStyleSheet(c.css, c.link).toStdString(), c.out) << c.css;
}

TEST(PageMarkup, MediaRulesAreSettledForADesktopScreen) {
    struct Sheet {
        const char* css;
        const char* out;
    } sheets[] = {
        {"a{x:1}@media screen and (min-width: 600px){ .m {display: none;} }b{}", "a{x:1} .m {display: none;} b{}"},
        {"@media screen and (max-width: 800px){ body {margin: 2px;} }a { color: #044a64 }", "a { color: #044a64 }"},
        {"@media (max-width: 1023px) { div { x: 1 } p { y: 2 } }", ""},
        {"@media (min-width: 40em) and (max-width: 80em) { p {} }", " p {} "},
        {"@media print, (min-width: 10px) { p {} }", " p {} "},
        {"@media (orientation: portrait) { p {} } q {}", " q {}"},
        // Braces in comments and strings are no blocks; nested rules are settled too.
        {"@media (min-width: 1px) { /* } */ p { content: \"}\" } @media (max-width: 1px) { q {} } }",
         " /* } */ p { content: \"}\" }  "},
        // Media types alone are the engine's.
        {"@media print { p { color: red } }", "@media print { p { color: red } }"},
        {"@media (min-width: 1px) { p {", " p {"},
    };
    for (const Sheet& c : sheets) EXPECT_EQ(PrepareStyleSheet(c.css, "s.css").toStdString(), c.out) << c.css;
    // Settled, the engine reads the rest of the sheet.
    QTextDocument doc;
    doc.addResource(QTextDocument::StyleSheetResource, QUrl("s.css"),
                    PrepareStyleSheet("@media screen and (max-width: 800px){ body {margin: 2px;} }\n"
                                      "a { color: #044a64 }",
                                      "s.css"));
    doc.setHtml("<html><head><link rel=stylesheet type=text/css href=s.css></head><body><a href=x>link</a></body></html>");
    QTextCursor c(&doc);
    c.movePosition(QTextCursor::NextCharacter);
    EXPECT_EQ(c.charFormat().foreground().color(), QColor("#044a64"));
}

TEST(PageMarkup, DeeplyNestedMediaRulesAreSettledEachOnce) {
    // Every level holds and gives its content; the rule that does not hold
    // inside them all goes, and no brace of theirs is left.
    for (std::size_t depth : {1, 2, 20000}) {
        SCOPED_TRACE(depth);
        EXPECT_EQ(PrepareStyleSheet(QString::fromStdString(bench::NestedMediaSheet(depth)), "s.css").toStdString(),
                  " p { color: red }");
    }
}

TEST(PageMarkup, SurrogatePairsStayWhole) {
    QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80").repeated(3000);
    TPreparedPage got = PreparePageHtml(emoji);
    EXPECT_TRUE(got.simplified);
    const QString& h = got.html;
    for (qsizetype i = 0; i < h.size(); ++i)
        if (h[i] == QChar(0x200B)) {
            ASSERT_GT(i, 0);
            EXPECT_TRUE(h[i - 1].isLowSurrogate()) << i;
        }
    EXPECT_EQ(QString(h).remove(QChar(0x200B)), emoji);
}

}  // namespace
