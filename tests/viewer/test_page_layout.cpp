// Pages laid out as their sheets lay them out: each page is loaded as the
// viewer loads it (its preparation, its sheets, its pictures) and the
// document the engine builds from it is looked at: its blocks, frames,
// cells, floats and formats.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QGlyphRun>
#include <QImage>
#include <QRawFont>
#include <QTextLayout>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <memory>

#include "test_window_support.h"
#include "viewer/core/pageload_lower.h"
#include "viewer/core/pageload_markup.h"
#include "viewer/ui/htmlpanel.h"

using namespace viewer;

namespace {

// Holds the laid-out document behind a unique_ptr, so Show can return a Shown by value while the
// document itself stays at one address. The lookups below walk the blocks in document order and
// match by substring, so a text should be unique enough on its page to pick the block meant.
struct Shown {
    std::unique_ptr<TSimpleHtml> doc = std::make_unique<TSimpleHtml>();

    // The first block holding text, or an invalid one.
    QTextBlock Block(const QString& text) const {
        // Stops at the first block whose text contains the string; later blocks holding it are
        // never reached.
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            if (b.text().contains(text)) return b;
        // An invalid block is passed on unchanged by At, Rect and Table, so a test that expects a
        // text to exist should check Block(...).isValid() first.
        return {};
    }
    // Counts blocks, not occurrences: a block holding the text twice adds one. The tests use this
    // to check that a paragraph was neither split nor repeated.
    int BlocksWith(const QString& text) const {
        int n = 0;
        // Visits each block from the first.
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) n += b.text().contains(text) ? 1 : 0;
        return n;
    }
    // The format of the text where it starts.
    QTextCharFormat At(const QString& text) const {
        const QTextBlock b = Block(text);
        if (!b.isValid()) return {};
        // Turns the offset inside the block into a document position. For example, a block
        // starting at 10 whose text has "Title" at index 3 gives 13.
        const int at = b.position() + static_cast<int>(b.text().indexOf(text));
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            // Fragments cover the half-open range [position, position + length), so exactly one
            // fragment holds the first character of the text.
            if (f.position() <= at && at < f.position() + f.length()) return f.charFormat();
        }
        return {};
    }
    // Rectangles are read only after Show has forced a full layout; the tests compare the tops and
    // bottoms of different texts.
    QRectF Rect(const QString& text) const { return doc->documentLayout()->blockBoundingRect(Block(text)); }
    // The innermost table the text lies in.
    QTextTable* Table(const QString& text) const {
        // The cursor sits at the start of the block that holds the text. currentTable gives the
        // innermost table around that position, or nullptr outside any table.
        QTextCursor c(doc.get());
        c.setPosition(Block(text).position());
        return c.currentTable();
    }
    // Depth-first walk with an explicit stack. It collects every frame below the root, but not the
    // root itself.
    std::vector<QTextFrame*> Frames() const {
        std::vector<QTextFrame*> all;
        std::vector<QTextFrame*> todo = {doc->rootFrame()};
        while (!todo.empty()) {
            QTextFrame* f = todo.back();
            todo.pop_back();
            // Each child is both recorded and queued, so frames nested at any depth are reached.
            for (QTextFrame* c : f->childFrames()) all.push_back(c), todo.push_back(c);
        }
        return all;
    }
    QString Text() const { return doc->toPlainText(); }
};

// The page laid out at a width, as the viewer loads it; sheets by name.
Shown Show(const QString& css, const QString& body, int width = 800, const QString& linked = {}) {
    // Each call builds a fresh document, so cases never share formats or resources.
    Shown s;
    s.doc->PageLink = "p.htm";
    // Answers only the href "s.css", running the linked text through PrepareStyleSheet as the
    // viewer does. Any other href gets an empty sheet.
    s.doc->OnGetStyleSheet = [linked](TSimpleHtml&, const QString& href) {
        return href == QStringLiteral("s.css") ? PrepareStyleSheet(linked, "s.css") : QString();
    };
    // Every picture, whatever its name, is the same 20x10 blue image. Pictures without a width or
    // height in the markup therefore still get a real size.
    s.doc->OnGetImage = [](TSimpleHtml&, const QString&) -> QVariant {
        QImage image(20, 10, QImage::Format_RGB32);
        image.fill(Qt::blue);
        return image;
    };
    // The style element is written only for non-empty css, and the link only for a non-empty
    // linked sheet. Show("", body) therefore gives a head with just the title.
    const QString head = (css.isEmpty() ? QString() : "<style>" + css + "</style>") +
                         (linked.isEmpty() ? QString() : QStringLiteral("<link rel=\"stylesheet\" href=\"s.css\">"));
    const QString page = "<html><head><title>T</title>" + head + "</head><body>" + body + "</body></html>";
    s.doc->LoadFromBytes(page.toStdString());
    // The width is set before layout. Cases that rely on the 800 default, such as the sidebar's
    // 800 - 230 line width, depend on it.
    s.doc->setTextWidth(width);
    // Asking for the size forces the whole document to be laid out. This fills in the block
    // layouts, line positions and glyph runs that the tests then read.
    s.doc->documentLayout()->documentSize();
    return s;
}

// The size the text is drawn at, in pixels.
int PixelSize(const QTextBlock& block, const QString& text) {
    // Takes the glyph run of one character at the first occurrence of the text and reads its raw
    // font's pixel size. With no run it gives -1, which fails any size check.
    const QList<QGlyphRun> runs = block.layout()->glyphRuns(static_cast<int>(block.text().indexOf(text)), 1);
    return runs.isEmpty() ? -1 : qRound(runs.front().rawFont().pixelSize());
}

// Four list items, one with class "right" so a case can float it, followed by a paragraph that
// must stay a block of its own.
const char* kNav = "<ul class=\"nav\"><li>index</li><li>modules</li><li class=\"right\">next</li><li>previous</li></ul><p>body</p>";

// Each way of setting items side by side must produce one block holding every word in order. That
// block must not be a list, and the following paragraph must stay separate.
TEST(PageLayout, BlocksSetInALineShareOneBlock) {
    struct Case {
        const char* what;
        const char* css;
        const char* body;
        const char* line;  // the one block's text holds each word, in order
    };
    const Case cases[] = {
        {"inline items", "ul.nav li {display:inline} li.right {float:right}", kNav, "index modules next previous"},
        {"floated items", "ul.nav li {float:left; margin-right:5px}", kNav, "index modules next previous"},
        {"inline-block items", "ul.nav li {display:inline-block}", kNav, "index modules next previous"},
        {"floated items of a path", ".navpath ul {list-style:none} .navpath li {float:left}",
         "<div class=\"navpath\"><ul><li>std</li><li>vector</li></ul></div><p>body</p>", "std vector"},
        {"an inline title with text after it", "p.title {display:inline} p.title:after {content:\":\"}",
         "<div class=\"note\"><p class=\"title\">Note</p> <span>the note's text</span></div><p>body</p>",
         "Note: the note's text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Shown s = Show(c.css, c.body);
        const QStringList words = QString(c.line).split(u' ');
        const QTextBlock b = s.Block(words.front());
        ASSERT_TRUE(b.isValid()) << s.Text().toStdString();
        // Collapses blanks, turns no-break spaces into plain ones, then collapses again. This way
        // a blank next to a no-break space still becomes a single space.
        const QString text = b.text().simplified().replace(QChar(0xA0), u' ').simplified();
        qsizetype from = 0;
        // Words are searched in order. `from` moves past each word found, so "next" before
        // "modules" would fail.
        for (const QString& w : words) {
            const qsizetype at = text.indexOf(w, from);
            EXPECT_GE(at, 0) << w.toStdString() << " in '" << text.toStdString() << "'";
            // A missing word leaves `from` where it was, so the words after it are still checked
            // rather than all failing.
            from = at < 0 ? from : at + w.size();
        }
        // The items must have been flattened into running text, not kept as list items.
        EXPECT_EQ(b.textList(), nullptr);
        EXPECT_EQ(s.BlocksWith("body"), 1);
    }
}

TEST(PageLayout, FloatedAndFlexedBoxesStandBesideWhatFlows) {
    {
        SCOPED_TRACE("a floated div");
        const Shown s = Show("div.side {float:right; width:200px; border:1px solid #888}",
                             "<p>before</p><div class=\"side\"><p>aside</p></div><p>flows beside the box</p>");
        // The floated div becomes a table floated right, carrying the sheet's 200 px width.
        QTextTable* t = s.Table("aside");
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->frameFormat().position(), QTextFrameFormat::FloatRight);
        EXPECT_EQ(t->format().width(), QTextLength(QTextLength::FixedLength, 200));
        EXPECT_EQ(s.Table("flows"), nullptr);
        // Text after the float must begin beside it. With a 1 px border, its top must be less than
        // the aside's bottom plus 3.
        EXPECT_LT(s.Rect("flows").top(), s.Rect("aside").bottom() + t->format().border() * 2 + 1);
    }
    {
        SCOPED_TRACE("a flex row with a narrow box after the wide one");
        const Shown s = Show("div.doc {display:flex} div.bar {width:230px}",
                             "<div class=\"doc\"><div class=\"main\"><p>the body's text</p></div>"
                             "<div class=\"bar\"><p>sidebar</p></div></div><p>after</p>");
        QTextTable* bar = s.Table("sidebar");
        ASSERT_NE(bar, nullptr);
        // The fixed-width box that comes after the wide one in the flex row becomes a right float.
        EXPECT_EQ(bar->frameFormat().position(), QTextFrameFormat::FloatRight);
        EXPECT_EQ(bar->format().width(), QTextLength(QTextLength::FixedLength, 230));
        // Ahead of what flows beside it, which keeps to its side.
        EXPECT_LT(bar->firstPosition(), s.Block("the body's text").position());
        EXPECT_EQ(s.Table("the body's text"), nullptr);
        // The body's first line is narrowed by the float: at most 800 - 230 = 570 px.
        EXPECT_LE(s.Block("the body's text").layout()->lineAt(0).width(), 800 - 230);
        EXPECT_LT(s.Rect("the body's text").top(), s.Rect("sidebar").bottom());
    }
    {
        SCOPED_TRACE("a flex row whose narrow box is pulled back to its start");
        // margin-left:-100% pulls the bar back to the row's start, so this time it becomes a left
        // float.
        const Shown s = Show("div.doc {display:flex} div.wrap {width:100%} div.body {margin-left:230px}"
                             " div.bar {width:230px; margin-left:-100%}",
                             "<div class=\"doc\"><div class=\"wrap\"><div class=\"body\"><p>the body's text</p>"
                             "<p>more</p><p>more</p><p>more</p><p>more</p><p>more</p><p>more</p><p>the end</p></div></div>"
                             "<div class=\"bar\"><p>sidebar</p></div></div>");
        QTextTable* bar = s.Table("sidebar");
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->frameFormat().position(), QTextFrameFormat::FloatLeft);
        EXPECT_LT(bar->firstPosition(), s.Block("the body's text").position());
        EXPECT_LT(s.Rect("the body's text").top(), s.Rect("sidebar").bottom());
        // Below the sidebar, the body keeps its own margin and no more.
        EXPECT_GT(s.Rect("the end").top(), s.Rect("sidebar").bottom());
        // The 230 here is div.body's margin-left. Past the float's bottom, the line does not also
        // add the float's 230 px width.
        EXPECT_DOUBLE_EQ(s.Block("the end").layout()->lineAt(0).x(), 230);
    }
    {
        SCOPED_TRACE("a flex row of boxes without a fixed width");
        // With no fixed widths, the three boxes become one table of one row and three columns, all
        // three texts in the same table.
        const Shown s = Show(".row {display:flex}", "<div class=\"row\"><div>one</div><div>two</div><div>three</div></div>");
        QTextTable* t = s.Table("one");
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->rows(), 1);
        EXPECT_EQ(t->columns(), 3);
        EXPECT_EQ(s.Table("three"), t);
    }
    {
        SCOPED_TRACE("a picture aligned right, cleared by a break");
        const Shown s = Show("", "<p><img src=\"a.png\" align=\"right\" width=\"100\" height=\"200\">beside</p>"
                                 "<br clear=\"both\"><p>below</p>");
        // The picture is 200 px high, so the clearing break puts "below" at or past y = 200.
        EXPECT_GE(s.Rect("below").top(), 200);
    }
    {
        SCOPED_TRACE("a box that clears a floated one");
        const Shown s = Show(".f {float:left; width:100px; height:100px} .c {clear:both}",
                             "<div class=\"f\"><p>one</p><p>two</p><p>three</p><p>four</p><p>five</p></div>"
                             "<p>beside</p><p class=\"c\">cleared</p>");
        // The floated box is kept as a table.
        const QTextTable* box = s.Table("one");
        ASSERT_NE(box, nullptr);
        // The cleared paragraph starts no higher than the last line of the float.
        EXPECT_GE(s.Rect("cleared").top(), s.Rect("five").bottom());
        // The paragraph before it still sits beside the float.
        EXPECT_LT(s.Rect("beside").top(), s.Rect("five").top());
    }
    {
        SCOPED_TRACE("a float as wide as the page, holding floats");
        // A page-wide float whose inner floats each clear left. The paragraph after it must start
        // below the last inner float.
        const Shown s = Show(".bar {float:left; width:100%; background-color:#dee3e9} .bar div {float:left; clear:left}",
                             "<div class=\"bar\"><div>SUMMARY</div><div>DETAIL</div></div><p>Package</p>");
        QTextTable* bar = s.Table("SUMMARY");
        ASSERT_NE(bar, nullptr);
        EXPECT_GE(s.Rect("Package").top(), s.Rect("DETAIL").bottom());
    }
    {
        SCOPED_TRACE("a box whose generated start clears the floats before it");
        // A generated, empty, block-level start with clear:both must push "menu" below the logo.
        // The "tagline" before it stays beside the logo.
        const Shown s = Show(".logo {float:left; width:100px} .menu::before {content:\"\"; clear:both; display:block}",
                             "<div class=\"logo\"><p>one</p><p>two</p><p>three</p></div><p>tagline</p>"
                             "<div class=\"menu\"><p>menu</p></div>");
        EXPECT_GE(s.Rect("menu").top(), s.Rect("three").bottom());
        EXPECT_LT(s.Rect("tagline").top(), s.Rect("three").top());
    }
}

TEST(PageLayout, AGridIsATableOfItsColumns) {
    // Eight items in three columns fill rows in order: Modifier, Method, Description / int,
    // size(), The count. / void, clear(). That is three rows, the last one short.
    const Shown s = Show(".summary {display:grid; grid-template-columns: minmax(15%, max-content) 1fr 2fr}",
                         "<div class=\"summary\"><div>Modifier</div><div>Method</div><div>Description</div>"
                         "<div>int</div><div>size()</div><div>The count.</div><div>void</div><div>clear()</div></div>");
    QTextTable* t = s.Table("Modifier");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->columns(), 3);
    EXPECT_EQ(t->rows(), 3);
    // Row 1, column 1 is the fifth item, "size()". Row 2, column 1 is the eighth, "clear()".
    EXPECT_EQ(t->cellAt(1, 1).firstCursorPosition().block().text(), "size()");
    EXPECT_EQ(t->cellAt(2, 1).firstCursorPosition().block().text(), "clear()");
}

TEST(PageLayout, ABoxWithABorderOrPaddingIsOneFramedCell) {
    const Shown s = Show("div.note {border:1px solid #cc0000; padding:7px; background-color:#ffe4e4}"
                         " pre {padding:5px; background-color:#eeffcc; border:1px solid #ac9}"
                         " span.label {padding:0 2px; margin-left:4px}"
                         " td.entry p {padding-left:4em}",
                         "<div class=\"note\"><p>Warning</p><p>Be careful.</p></div>"
                         "<div class=\"highlight\"><pre>&gt;&gt;&gt; import json</pre></div>"
                         "<p>inline<span class=\"label\">noexcept</span></p>"
                         "<table><tr><td class=\"entry\"><p>hanging</p></td></tr></table>");
    // The bordered, padded div becomes a single-cell table holding both of its paragraphs.
    QTextTable* note = s.Table("Warning");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->rows(), 1);
    EXPECT_EQ(note->columns(), 1);
    EXPECT_EQ(s.Table("Be careful."), note);
    // The div's border width, style and colour, its padding and its background all land on that
    // one cell's format.
    const QTextTableCellFormat cell = note->cellAt(0, 0).format().toTableCellFormat();
    EXPECT_DOUBLE_EQ(cell.leftBorder(), 1);
    EXPECT_DOUBLE_EQ(cell.bottomBorder(), 1);
    EXPECT_EQ(cell.topBorderStyle(), QTextFrameFormat::BorderStyle_Solid);
    EXPECT_EQ(cell.rightBorderBrush().color(), QColor("#cc0000"));
    EXPECT_DOUBLE_EQ(cell.leftPadding(), 7);
    EXPECT_EQ(cell.background().color(), QColor("#ffe4e4"));
    // Padding on an inline box: blanks around it.
    const QString line = s.Block("inline").text();
    // "inline" is six characters long. If "noexcept" began right at its index plus 6, nothing
    // would stand between the two words.
    EXPECT_NE(line.indexOf(u"noexcept"), line.indexOf(u"inline") + 6) << line.toStdString();
    // Padding on a block inside a cell: margin.
    EXPECT_DOUBLE_EQ(s.Block("hanging").blockFormat().leftMargin(), 64);
}

TEST(PageLayout, ContentPlacedOffTheScreenIsLeftOut) {
    // Boxes placed far off screen, clipped to nothing, inset by 50% or squeezed to 1x1 with hidden
    // overflow lose their text. An absolutely placed box on screen keeps its text.
    const Shown s = Show(".skip {position:absolute; top:-9999px; left:-9999px}"
                         " .clip {position:absolute; clip:rect(0 0 0 0)}"
                         " .clip2 {position:absolute; clip-path:inset(50%)}"
                         " .tiny {position:absolute; width:1px; height:1px; overflow:hidden}"
                         " .placed {position:absolute; top:10px; left:20px}",
                         "<div class=\"skip\"><a href=\"#n\">SKIP NAVIGATION LINKS</a></div><p>shown</p>"
                         "<span class=\"clip\">clipped</span><span class=\"clip2\">inset</span>"
                         "<div class=\"tiny\">tiny</div><div class=\"placed\">placed</div>");
    const QString text = s.Text();
    for (const char* gone : {"SKIP NAVIGATION", "clipped", "inset", "tiny"}) EXPECT_FALSE(text.contains(gone)) << gone;
    EXPECT_TRUE(text.contains("shown"));
    EXPECT_TRUE(text.contains("placed"));
}

TEST(PageLayout, PicturesEmbeddedAsObjectsAreDrawn) {
    // Two objects, an iframe and an embed. Only the object whose data names a page keeps its inner
    // text; the other three become pictures.
    const Shown s = Show("", "<p>a<object type=\"image/svg+xml\" data=\"d.svg\" width=\"40\" height=\"30\">"
                             "This browser is not able to show SVG</object>b"
                             "<iframe src=\"f.png\">no frames</iframe><embed src=\"e.gif\" width=\"12\">"
                             "<object data=\"page.htm\">kept text</object></p>");
    std::vector<QTextImageFormat> images;
    for (QTextBlock b = s.doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) images.push_back(it.fragment().charFormat().toImageFormat());
    // Pictures are gathered in document order, so the indexes below follow the markup: d.svg,
    // f.png, e.gif.
    ASSERT_EQ(images.size(), 3u) << s.Text().toStdString();
    EXPECT_TRUE(images[0].name().endsWith("d.svg")) << images[0].name().toStdString();
    EXPECT_DOUBLE_EQ(images[0].width(), 40);
    EXPECT_DOUBLE_EQ(images[0].height(), 30);
    EXPECT_TRUE(images[1].name().endsWith("f.png"));
    EXPECT_TRUE(images[2].name().endsWith("e.gif"));
    EXPECT_DOUBLE_EQ(images[2].width(), 12);
    EXPECT_FALSE(s.Text().contains("not able to show"));
    EXPECT_FALSE(s.Text().contains("no frames"));
    EXPECT_TRUE(s.Text().contains("kept text"));
}

// A 1000-character ::before on 5000 paragraphs would add five million characters. The prepared
// page may grow by at most kMaxGeneratedText plus 64.
TEST(PageLayout, TextTheSheetsGenerateIsBounded) {
    // A long text before each of many elements: no page many times its size.
    const QString text(1000, u'x');
    QString body;
    for (int k = 0; k < 5000; ++k) body += "<p>p</p>";
    const QString page = "<html><head><style>p::before {content:\"" + text + "\"}</style></head><body>" + body + "</body></html>";
    const TPreparedPage prepared = PreparePageHtml(page, {});
    // More than 100 copies show that the generated text was written out for many paragraphs before
    // the bound stopped it.
    EXPECT_GT(prepared.html.count(text), 100);
    EXPECT_LE(prepared.html.size(), page.size() + kMaxGeneratedText + 64);
}

TEST(PageLayout, SizesAreTheSheetsSizes) {
    struct Case {
        const char* css;
        const char* body;
        const char* text;
        int px;
    };
    // Worked values: 14 px × 150% = 21. 14 × 80% = 11.2, drawn at 11. 1.5rem = 1.5 × 16 = 24,
    // taken from the root's 16 px, not body's 14. 70% of 16 = 11.2, drawn at 11. A size of 0 or a
    // tiny em is drawn at 1, and a negative size is dropped, leaving 16.
    const Case cases[] = {
        {"", "<p>plain</p>", "plain", 16},
        {"div.body h1 {font-size:200%}", "<div class=\"body\"><h1>Title</h1></div>", "Title", 32},
        {".fancy {font-size:2em}", "<p class=\"fancy\">fancy</p>", "fancy", 32},
        {"body {font-size:14px} .t {font-size:150%}", "<div class=\"t\">title</div>", "title", 21},
        {"body {font-size:14px} .toc {font-size:80%} .toc b {font-size:1.5rem}",
         "<div class=\"toc\"><p>toc <b>rem</b></p></div>", "rem", 24},
        {"body {font-size:14px} .toc {font-size:80%}", "<div class=\"toc\"><p>eighty</p></div>", "eighty", 11},
        {".k {font-size:x-large}", "<p class=\"k\">keyword</p>", "keyword", 24},
        {"p {font-size:20px} .l {font-size:larger}", "<p><span class=\"l\">larger</span></p>", "larger", 24},
        {"h1 {font-size:20px}", "<h1>Heading</h1>", "Heading", 20},
        {".z {font-size:0}", "<p class=\"z\">zero</p>", "zero", 1},
        {".n {font-size:-3px}", "<p class=\"n\">negative</p>", "negative", 16},
        {".f {font:0/0 a}", "<p class=\"f\">shorthand</p>", "shorthand", 1},
        {".e {font-size:0.01em}", "<p class=\"e\">tiny</p>", "tiny", 1},
        {"small {font-size:70%}", "<p><small>small</small></p>", "small", 11},
    };
    // Static, so the captureless lambda, which must convert to a plain QtMessageHandler function
    // pointer, can still reach it. It is cleared in case the test is run more than once.
    static QStringList warnings;
    warnings.clear();
    // Every Qt message during layout is recorded. The previous handler is put back before the
    // check, so a failing assertion above still leaves the handler to be restored only on normal
    // exit.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        warnings << text;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.css) + " " + c.body);
        const Shown s = Show(c.css, c.body);
        ASSERT_TRUE(s.Block(c.text).isValid());
        EXPECT_EQ(PixelSize(s.Block(c.text), c.text), c.px);
    }
    qInstallMessageHandler(previous);
    // Loading all these sheets and sizes must produce no Qt warnings at all.
    EXPECT_EQ(warnings.join(u'\n').toStdString(), "");
}

TEST(PageLayout, LineHeightsAreTakenAgainstTheFontSize) {
    // Heights above the font's own line height are the engine's least
    // height; below it, a fixed one.
    struct Case {
        const char* css;
        double lineHeight;
        int type;
    };
    // At 16 px: 1.5 and 150% give 24, 12 px × 1.4 gives 16.8, 1.1 gives 17.6.
    const Case cases[] = {
        {"p {line-height:1.5}", 24, QTextBlockFormat::MinimumHeight},
        {"p {line-height:150%}", 24, QTextBlockFormat::MinimumHeight},
        {"p {font-size:12px; line-height:1.4}", 16.8, QTextBlockFormat::MinimumHeight},
        {"p {line-height:30px}", 30, QTextBlockFormat::MinimumHeight},
        {"p {line-height:1.1}", 17.6, QTextBlockFormat::FixedHeight},
        {"p {line-height:1px}", 1, QTextBlockFormat::FixedHeight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.css);
        const Shown s = Show(c.css, "<p>one line<br>and another</p>");
        const QTextBlock b = s.Block("one line");
        EXPECT_EQ(b.blockFormat().lineHeightType(), c.type);
        EXPECT_NEAR(b.blockFormat().lineHeight(), c.lineHeight, 0.01);
        // The second line stands that far below the first.
        ASSERT_EQ(b.layout()->lineCount(), 2);
        // The spacing between the two lines is checked only for the heights above 20 px, to within
        // 1 px.
        if (c.lineHeight > 20) {
            EXPECT_NEAR(b.layout()->lineAt(1).y() - b.layout()->lineAt(0).y(), c.lineHeight, 1);
        }
    }
    // A number is each element's own: a line of larger text is taller.
    const Shown s = Show("body {line-height:1.5} h2 {font-size:20px}", "<h2>big</h2><p>small</p>");
    // A bare number is passed down as a factor, not as a computed height: the 20 px heading gets
    // 20 × 1.5 = 30, while the paragraph gets 16 × 1.5 = 24.
    EXPECT_NEAR(s.Block("big").blockFormat().lineHeight(), 30, 0.01);
    EXPECT_NEAR(s.Block("small").blockFormat().lineHeight(), 24, 0.01);
}

TEST(PageLayout, ACommentInARuleKeepsTheDeclarationAfterIt) {
    // Each rule has a comment between two declarations. The declaration after the comment must
    // still apply.
    const Shown s = Show("div.line { white-space:-moz-pre-wrap; /* Moz */ white-space:pre-wrap; }"
                         " h1 a {text-decoration:none; /* no underline */ color:#000000}",
                         "<div class=\"line\">a    b</div><h1><a href=\"x.htm\">Title</a></h1>");
    // pre-wrap must take effect, keeping all four blanks between "a" and "b".
    EXPECT_TRUE(s.Block("a    b").isValid()) << s.Text().toStdString();
    // The colour declared after the comment must reach the link's text.
    EXPECT_EQ(s.At("Title").foreground().color(), QColor(Qt::black));
}

TEST(PageLayout, ABackgroundPictureIsDrawnOnlyAsTheSheetSays) {
    struct Case {
        const char* css;
        bool picture;
    };
    // Only a picture repeated in both directions, by default or with an explicit repeat, is kept.
    // Repeating one way, not repeating, or a non-default position drops it.
    const Case cases[] = {
        {"background-image:url('g.png')", true},
        {"background-image:url('g.png'); background-repeat:repeat", true},
        {"background-image:url('g.png'); background-repeat:repeat-x", false},
        {"background-image:url('g.png'); background-repeat:no-repeat", false},
        {"background:#fff url('g.png') no-repeat", false},
        {"background-image:url('g.png'); background-position:right top", false},
        {"background:url('g.png') 0 0 repeat", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.css);
        const Shown s = Show(QString(".m {%1}").arg(c.css), "<p class=\"m\">member</p>");
        const QBrush brush = s.Block("member").blockFormat().background();
        // A kept picture shows either as a texture image on the brush or as the texture pattern
        // style.
        EXPECT_EQ(!brush.textureImage().isNull() || brush.style() == Qt::TexturePattern, c.picture) << brush.style();
    }
}

}  // namespace

namespace viewer::testing {
namespace {

// In the window, a page starts from a browser's medium size in the panel's
// family, which the sheets' relative sizes are worked out against.
class PageLayoutInTheWindow : public WindowTest {};

// Unlike Show, this goes through the window's own loading path and its panel's font.
TEST_F(PageLayoutInTheWindow, APageStartsFromTheMediumSize) {
    FakeFile book = SampleBook();
    // The page is stored in the book under a backslash-separated path.
    book.Add("user-data\\p.htm", "<html><head><title>Sizes</title><style>h1 {font-size:200%}</style></head>"
                                 "<body><h1>Title</h1><p>plain text</p></body></html>");
    AddBook("book.hhf", std::move(book));
    Start(QString::fromStdString(BookPath("book.hhf")));
    form->OpenHTMLFile("p.htm", true);
    QTextDocument* doc = form->HtmlPanel1()->document();
    ASSERT_NE(doc, nullptr);
    // The document's default font family must be the panel's.
    EXPECT_EQ(doc->defaultFont().family(), form->HtmlPanel1()->font().family());
    auto drawnAt = [&](const QString& text) {
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            if (b.text().contains(text)) return PixelSize(b, text);
        return -1;
    };
    // 16 px is the medium size, and the h1's 200% of it gives 32.
    EXPECT_EQ(drawnAt("plain"), 16);
    EXPECT_EQ(drawnAt("Title"), 32);
}

}  // namespace
}  // namespace viewer::testing
