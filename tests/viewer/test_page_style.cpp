// The page's style sheets settled before the layout engine sees the page.
// The engine's own cascade is the reference: on small pages, the document it
// builds from the prepared page (no sheet left in it) has the same formats
// as the one it builds from the page with its sheets.
#include <gtest/gtest.h>

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include "viewer/core/pageload_markup.h"
#include "viewer/core/pageload_style.h"

using namespace viewer;

namespace {

// Every format of a document, its text with them.
QString Formats(const QTextFormat& f) {
    // Writes every property as its id in hex, then '=', then its value, so two dumps match only
    // when both formats hold the same properties with the same values.
    QString out;
    // properties() is a map keyed by property id, so it is walked in id order and the dump order
    // is stable for both documents.
    const auto props = f.properties();
    for (auto it = props.begin(); it != props.end(); ++it) {
        QVariant v = it.value();
        QString text;
        // Brushes and colours are reduced to ARGB hex names, so alpha counts but a brush's style
        // does not. A pen is written as its colour name followed by its width.
        if (v.typeId() == QMetaType::QBrush) text = v.value<QBrush>().color().name(QColor::HexArgb);
        else if (v.typeId() == QMetaType::QColor) text = v.value<QColor>().name(QColor::HexArgb);
        else if (v.typeId() == QMetaType::QPen) text = v.value<QPen>().color().name() + QString::number(v.value<QPen>().widthF());
        else if (v.canConvert<QTextLength>() && v.typeId() == qMetaTypeId<QTextLength>())
            text = QString::number(v.value<QTextLength>().rawValue()) + "/" + QString::number(v.value<QTextLength>().type());
        else if (v.typeId() == QMetaType::QVariantList) {
            // Lists, such as font families, are joined with trailing commas.
            for (const QVariant& e : v.toList()) text += e.toString() + ",";
        } else text = v.toString();
        out += QString::number(it.key(), 16) + "=" + text + " ";
    }
    return out;
}

// Walks the frame tree depth-first, starting at the root. A table also writes each cell's format,
// row by row and then column by column, so differences in cell padding or borders show up in the
// dump.
void Frames(QTextFrame* frame, QString& out) {
    out += "frame " + Formats(frame->frameFormat()) + "\n";
    if (auto* table = qobject_cast<QTextTable*>(frame))
        for (int r = 0; r < table->rows(); ++r)
            for (int c = 0; c < table->columns(); ++c) out += " cell " + Formats(table->cellAt(r, c).format()) + "\n";
    for (QTextFrame* child : frame->childFrames()) Frames(child, out);
}

// Writes the frames first, then every block with its block format, its own char format, its list
// format and each fragment's text and format. Including the text makes a format attached to the
// wrong words show as a difference.
QString Dump(const QTextDocument& doc) {
    QString out;
    Frames(doc.rootFrame(), out);
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        out += "block " + Formats(b.blockFormat()) + "| " + Formats(b.charFormat()) + "\n";
        if (b.textList()) out += " list " + Formats(b.textList()->format()) + "\n";
        for (auto it = b.begin(); !it.atEnd(); ++it)
            out += "  '" + it.fragment().text() + "' " + Formats(it.fragment().charFormat()) + "\n";
    }
    return out;
}

// The engine with the page's sheets: a <link> is answered from sheets.
class EngineWithSheets : public QTextDocument {
public:
    explicit EngineWithSheets(QHash<QString, QString> sheets) : sheets_(std::move(sheets)) {}

protected:
    // The engine calls this override for a <link> sheet; any other resource type gets an empty
    // QVariant. A leading slash is removed, so "/s.css" and "s.css" look up the same entry.
    QVariant loadResource(int type, const QUrl& name) override {
        if (type != QTextDocument::StyleSheetResource) return {};
        QString href = name.toString();
        if (href.startsWith(u'/')) href.remove(0, 1);
        // The sheet goes through PrepareStyleSheet under its own name, exactly as Source does.
        // This way the reference and the prepared page start from the same sheet text, and an
        // unknown name gives an empty sheet.
        return sheets_.contains(href) ? PrepareStyleSheet(sheets_.value(href), href.toStdString()) : QString();
    }

private:
    QHash<QString, QString> sheets_;
};

// Sheets by name; an import rebased to the top ("/b.css") names the same.
StyleSheetSource Source(const QHash<QString, QString>& sheets, int* fetches = nullptr) {
    // The lambda captures a copy of the sheets, so the source stays usable after the caller's hash
    // is gone. The counter, when one is given, counts every call, including calls for names that
    // are missing.
    return [sheets, fetches](const QString& href) {
        if (fetches) ++*fetches;
        const QString name = href.startsWith(u'/') ? href.mid(1) : href;
        return sheets.contains(name) ? PrepareStyleSheet(sheets.value(name), name.toStdString()) : QString();
    };
}

QString Page(const QString& head, const QString& body) {
    return "<html><head><title>T</title>" + head + "</head><body>" + body + "</body></html>";
}
// Puts the CSS into a single <style> element in the head.
QString Styled(const QString& css, const QString& body) { return Page("<style>" + css + "</style>", body); }

struct OracleCase {
    const char* what;
    QString page;
    QHash<QString, QString> sheets;
};

// Builds the reference by letting the engine read the page and its sheets itself, and builds the
// prepared page from the same sheets through Source. The prepared markup must hold no <style> and
// no "stylesheet" in any letter case, so every rule has been written into the elements. Equal
// dumps then show that the engine sees the same formats either way.
void ExpectSameAsTheEngine(const OracleCase& c) {
    SCOPED_TRACE(c.what);
    EngineWithSheets reference(c.sheets);
    reference.setHtml(c.page);
    const TPreparedPage prepared = PreparePageHtml(c.page, Source(c.sheets));
    EXPECT_FALSE(prepared.html.contains("<style", Qt::CaseInsensitive)) << prepared.html.toStdString();
    EXPECT_FALSE(prepared.html.contains("stylesheet", Qt::CaseInsensitive)) << prepared.html.toStdString();
    QTextDocument ours;
    ours.setHtml(prepared.html);
    EXPECT_EQ(Dump(ours).toStdString(), Dump(reference).toStdString()) << prepared.html.toStdString();
}

const QString kLink = "<link rel=\"stylesheet\" type=\"text/css\" href=\"s.css\">";

// The cases with an empty sheet hash use only their in-page <style>. The cases that use kLink are
// served s.css, and b.css through its import.
TEST(PageStyle, TheEngineBuildsTheSameDocumentWithoutTheSheets) {
    const std::vector<OracleCase> cases = {
        {"element", Styled("p { color: #ff0000 } b { font-size: 20px }", "<p>a <b>b</b></p><div>c</div>"), {}},
        {"class", Styled(".x { font-weight: bold } .x.y { font-style: italic }",
                         "<p class=\"x y\">a</p><p class=\"y\">b</p><p class=\"x\">c</p>"),
         {}},
        {"id", Styled("#i { text-decoration: underline } p#j { color: blue }", "<p id=\"i\">a</p><p id=\"j\">b</p><div id=\"j\">c</div>"),
         {}},
        {"descendant", Styled("div span { color: blue } ul li b { color: red }",
                              "<div><p><span>a</span></p></div><span>b</span><ul><li><i><b>c</b></i></li></ul><b>d</b>"),
         {}},
        {"child", Styled("div > span { color: blue } li > b { color: red }",
                         "<div><span>a</span><p><span>b</span></p></div><ul><li><b>c</b> <i><b>d</b></i></li></ul>"),
         {}},
        {"attribute", Styled("a[href] { color: green } [title=\"t\"] { font-style: italic } a[href$=\".pdf\"] { font-weight: bold }"
                             " [lang|=en] { color: red } [class~=b] { text-decoration: underline }",
                             "<p><a href=\"x.htm\">a</a> <a name=\"n\">b</a> <a href=\"m.pdf\">c</a></p>"
                             "<p title=\"t\">d</p><p lang=\"en-GB\">e</p><p class=\"a b\">f</p>"),
         {}},
        {"class and own style", Styled(".x { font-weight: bold; color: green }",
                                       "<p class=\"x\" style=\"color: red\">a</p><p style=\"font-style: italic\" class=x>b</p>"
                                       "<p CLASS='x' title=\"t\">c</p>"),
         {}},
        {"grouped", Styled("h1, .x, #y { color: #00aa00 }", "<h1>a</h1><p class=\"x\">b</p><p id=\"y\">c</p><p>d</p>"), {}},
        {"universal", Styled("* { color: #123456 } div * { font-style: italic }", "<p>a</p><div><p>b <b>c</b></p></div>"), {}},
        {"!important", Styled("p.x { color: red !important } p { color: blue } b { font-weight: normal ! important }",
                              "<p class=\"x\">a</p><p>b <b>c</b></p>"),
         {}},
        {"order", Styled("p { color: red } p { color: blue } .x { color: green } p.y { color: red } .y { color: blue }",
                         "<p>a</p><p class=\"x\">b</p><p class=\"y\">c</p>"),
         {}},
        {"inheritance", Styled("div { color: red; font-family: serif; font-size: 20px } span { color: blue }",
                               "<div><p>a <span>b <i>c</i></span></p></div><p>d</p>"),
         {}},
        {"its own style", Styled("p { color: red; font-weight: bold }", "<p style=\"color: blue\">a</p><p style=\"font-style: italic\">b</p>"),
         {}},
        {"link", Styled("a:link { color: green } a { text-decoration: none }", "<p><a href=\"x.htm\">a</a> <a name=\"x\">b</a></p>"),
         {}},
        {"@media settled", Page(kLink, "<p>a</p><p class=\"s\">b</p>"),
         {{"s.css", "@media (min-width: 600px) { p { color: red } } @media (max-width: 600px) { p { color: blue } }"
                    " @media screen { .s { font-weight: bold } } @media print { .s { font-style: italic } }"}}},
        {"imports", Page(kLink, "<p>a</p><p class=\"x\">b</p>"),
         {{"s.css", "@import \"b.css\"; p { color: red }"}, {"b.css", ".x { font-style: italic; color: blue }"}}},
        {"linked and in the page", Page(kLink + "<style>.y { font-weight: bold }</style>", "<p class=\"x y\">a</p>"),
         {{"s.css", ".x { color: red }"}}},
        {"tables and lists", Styled("table { border-collapse: collapse; margin-left: 20px } td { padding: 5px; background-color: #eeeeee }"
                                    " td.n { text-align: right; vertical-align: top } ul { list-style-type: square } li { margin-top: 3px }",
                                    "<table><tr><td>a</td><td class=\"n\">1</td></tr></table><ul><li>b</li></ul>"),
         {}},
        {"what an element already holds", Styled("div, p, span, b, a, code, td, h1 { color: #aa0000; font-weight: normal; font-family: serif;"
                                                 " text-align: right; white-space: nowrap; text-decoration: none } span, b, code { font-size: 14px }"
                                                 " i { font: italic 12px serif } i span { font-size: 12px; font-weight: normal }",
                                                 "<div><p>a <span>b <b>c</b></span> <a href=\"x\">d <code>e</code></a></p>"
                                                 "<table><tr><td>f</td></tr></table><h1>g <em>h</em></h1><p><i>i <span>j</span></i></p>"
                                                 "<blockquote style=\"color: #0000ff\"><b>k</b></blockquote></div>"),
         {}},
        {"what lists pass on", Styled("div { text-indent: 10px } ol.x { text-indent: 4px }",
                                      "<div><ul><li>a</li><li>b<ul><li>c</li></ul></li></ul><ol class=\"x\"><li>d</li><li><p>e</p></li></ol>"
                                      "<ul>f<li>g</li></ul><ol class=\"x\">h<li>i</li></ol><ul><p>j</p><li>k</li></ul></div>"),
         {}},
        {"what the engine ignores", Styled("* { box-sizing: border-box } p { border-radius: 3px; transition: all 1s; color: red }",
                                           "<p>a</p>"),
         {}},
        {"what the engine reads on some elements only",
         Styled(".n { white-space: nowrap } .w { white-space: normal } em { font-size: 15px }"
                " table.s, td.s, th.s { font-size: 14px; padding: 4px; border-width: 2px; border-style: dotted }",
                "<p class=\"n\">a b</p><div class=\"n\">ab</div><p>c <span class=\"n\">d</span> <span class=\"n\">e f</span> <span class=\"n\"><b>g h</b></span>"
                " <span class=\"n\">i&#32;j</span></p><pre>k <span class=\"w\">l  m</span> <span class=\"w\">no</span></pre>"
                "<p class=\"s\">p <em>q</em></p><table class=\"s\"><tr><td class=\"s\">r</td><th class=\"s\">s</th></tr></table>"
                "<ul class=\"s\"><li class=\"s\">t</li></ul>"),
         {}},
    };
    // SCOPED_TRACE inside ExpectSameAsTheEngine labels every failure with the case's name.
    for (const OracleCase& c : cases) ExpectSameAsTheEngine(c);
}

// Every property the engine draws as a sheet means it goes to it; the others
// change nothing there. What the page path lowers itself (boxes, floats,
// line heights, relative sizes, the spacing of inline boxes) has tests of its own.
TEST(PageStyle, EachPropertyTheEngineDrawsIsHandedOn) {
    // Each declaration is put into a ".t" rule and checked in every context. The last ten are ones
    // the engine does not know, so they must change nothing at all.
    const char* declarations[] = {
        "background: #ff0000", "background-color: #ff0000", "background-image: url(a.png)", "border-bottom-color: red",
        "border-collapse: collapse", "border-color: red", "border-left-color: red", "border-right-color: red",
        "border-top-color: red", "border-left-width: 3px", "border-width: 3px", "color: red",
        "font: bold 20px serif", "font-family: serif", "font-kerning: none", "font-size: 20px", "font-style: italic",
        "font-variant: small-caps", "font-weight: bold", "letter-spacing: 3px", "list-style: square",
        "list-style-type: square", "margin-bottom: 10px", "margin-top: 10px", "page-break-after: always",
        "page-break-before: always", "text-align: center", "text-decoration: underline", "text-decoration-color: red",
        "text-indent: 20px", "text-transform: uppercase", "vertical-align: super", "white-space: pre", "word-spacing: 5px",
        "-qt-block-indent: 2", "-qt-list-indent: 2", "-qt-paragraph-type: empty", "-qt-table-type: frame",
        "-qt-list-number-prefix: 'a'", "-qt-list-number-suffix: 'b'",
        // Unknown to the engine.
        "box-sizing: border-box", "border-radius: 3px", "max-width: 30px", "width: 30px", "height: 30px",
        "overflow: hidden", "position: absolute", "opacity: 0.5", "cursor: pointer", "display: block",
    };
    // Drawn by the engine on tables and their cells alone, and a picture's float.
    const char* boxes[] = {
        "border: 2px solid #ff0000", "border-bottom: 2px solid red", "border-bottom-style: dotted", "border-bottom-width: 3px",
        "border-left: 2px solid red", "border-left-style: dotted", "border-right: 2px solid red", "border-right-style: dotted",
        "border-right-width: 3px", "border-style: dotted", "border-top: 2px solid red", "border-top-style: dotted",
        "border-top-width: 3px", "padding: 10px", "padding-bottom: 10px", "padding-left: 10px", "padding-right: 10px",
        "padding-top: 10px", "margin: 10px", "margin-left: 10px", "margin-right: 10px", "float: left",
    };
    // Each context puts class t on a different kind of element: a paragraph, inline text, a table,
    // a cell, an image, lists, pre, a link, code and bold, a blockquote, br, hr, a definition
    // list, center and a div that holds blocks.
    const char* contexts[] = {
        "<p class=\"t\">t <b>b</b></p><p>u</p>",
        "<p>a <span class=\"t\">t</span> b</p>",
        "<table class=\"t\"><tr><td>t</td></tr></table>",
        "<table><tr><td class=\"t\">t</td><td>u</td></tr></table>",
        "<p><img src=\"x.png\" class=\"t\"> t</p>",
        "<ul class=\"t\"><li>t</li></ul><ol><li class=\"t\">u</li></ol>",
        "<pre class=\"t\">t  u</pre>",
        "<p><a href=\"x\" class=\"t\">t</a></p>",
        "<p>a <code class=\"t\">t</code> <b class=\"t\">u</b></p><blockquote class=\"t\"><p>v</p></blockquote>",
        "<blockquote class=\"t\"><p>t</p><ul><li>u</li></ul></blockquote><p>a<br class=\"t\">b</p><hr class=\"t\">",
        "<dl><dt class=\"t\">t</dt><dd class=\"t\">u</dd></dl><center class=\"t\"><p>v</p></center>",
        "<div class=\"t\"><p>t</p><ul><li>u</li></ul><table><tr><td>v</td></tr></table><blockquote><pre>w</pre></blockquote></div>",
    };
    // The box declarations are only tried where the engine draws them: tables, td and th cells,
    // and images.
    const char* boxContexts[] = {
        "<table class=\"t\"><tr><td>t</td></tr></table>",
        "<table><tr><td class=\"t\">t</td><td>u</td></tr><tr><th class=\"t\">v</th></tr></table>",
        "<p><img src=\"x.png\" class=\"t\"> t</p>",
    };
    // The label joins the declaration and the context with " @ ", for example "color: red @ <pre
    // class=\"t\">t  u</pre>".
    auto oracle = [](const char* decl, const char* context) {
        ExpectSameAsTheEngine({(std::string(decl) + " @ " + context).c_str(), Styled(QString(".t { ") + decl + " }", context), {}});
    };
    for (const char* decl : declarations)
        for (const char* context : contexts) oracle(decl, context);
    for (const char* decl : boxes)
        for (const char* context : boxContexts) oracle(decl, context);
    // A heading keeps the engine's own size.
    for (const char* decl : declarations)
        if (!QString(decl).startsWith("font")) oracle(decl, "<h1 class=\"t\">t <span>s</span></h1><h3 class=\"t\">u</h3>");
}

// A line height or indent of an element's own style reaches every block
// inside it, as a browser inherits it; the engine by itself would give it
// to the first block alone.
TEST(PageStyle, AnElementsOwnLineHeightReachesEveryBlockInside) {
    // a sits in a nested div, b directly in the styled div and c inside a span; d comes after the
    // styled div. The p rule only gives the page a sheet.
    const QString page = Styled("p { color: #000001 }",
                                "<div style=\"line-height: 200%; text-indent: 8px\"><div><p>a</p></div><p>b</p>"
                                "<span><p>c</p></span></div><p>d</p>");
    QTextDocument doc;
    // The empty source serves no linked sheet; the in-page <style> is still settled.
    doc.setHtml(PreparePageHtml(page, {}).html);
    QHash<QString, QTextBlockFormat> blocks;
    // Blocks are keyed by their text, which is a single distinct letter for each block.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) blocks.insert(b.text(), b.blockFormat());
    for (const char* text : {"a", "b", "c"}) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(blocks.contains(text));
        // 200% of the text's 16 pixels, in pixels, as CSS works it out.
        EXPECT_EQ(blocks[text].lineHeight(), 32);
        // The height is handed on as a minimum, not as a fixed or proportional line height.
        EXPECT_EQ(blocks[text].lineHeightType(), QTextBlockFormat::MinimumHeight);
        EXPECT_EQ(blocks[text].textIndent(), 8);
    }
    ASSERT_TRUE(blocks.contains("d"));
    // d has neither property, so the inheritance stops where the styled div ends.
    EXPECT_FALSE(blocks["d"].hasProperty(QTextFormat::LineHeight));
    EXPECT_FALSE(blocks["d"].hasProperty(QTextFormat::TextIndent));
}

// Once the sheets are settled, what only a selector would read goes too:
// the engine would parse and keep it on every element for nothing.
TEST(PageStyle, ClassesGoOnceTheSheetsAreSettled) {
    // The class comes before and after an own style, unquoted as class=x, and in mixed case as
    // Class='y', a class that no rule names.
    const QString page = Styled(".x { color: green }",
                                "<p class=\"x\" style=\"font-style: italic\">a</p><p style=\"font-weight: bold\" class=x>b</p>"
                                "<p Class='y'><span class=\"x\">c</span></p>");
    const TPreparedPage prepared = PreparePageHtml(page, {});
    // The check is case-insensitive, so Class='y', which matched nothing, has to be gone as well.
    EXPECT_FALSE(prepared.html.contains("class", Qt::CaseInsensitive)) << prepared.html.toStdString();
    // Without a sheet the page goes as written.
    const QString plain = Page("", "<p class=\"x\">a</p>");
    // With no sheet at all, the class is kept exactly as written.
    EXPECT_TRUE(PreparePageHtml(plain, {}).html.contains("class=\"x\"")) << PreparePageHtml(plain, {}).html.toStdString();
}

// The prepared page is drawn as the engine draws the page with its sheets.
bool DrawnAsTheEngineDrawsIt(const QString& page, const TPreparedPage& prepared) {
    // Both documents are laid out 300 pixels wide and painted onto the same white 300 by 200
    // image, so only the top 200 pixels are compared. QImage's == compares the pixels.
    auto painted = [](QTextDocument& doc) {
        doc.setTextWidth(300);
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        doc.drawContents(&painter);
        painter.end();
        return image;
    };
    QTextDocument ours;
    ours.setHtml(prepared.html);
    // These pages bring their sheets in a <style> element only, so the reference needs no linked
    // sheets.
    EngineWithSheets reference({});
    reference.setHtml(page);
    return painted(ours) == painted(reference);
}

// What the engine draws the same without is not written: the page is
// drawn as the engine draws it with the sheets, at less cost to the engine.
// - A transparent background on inline text that nothing around it gives
//   a background. Inside inline text with a background it stays, as the
//   engine passes that background on; on a block too, where the engine
//   keeps an empty block that has one.
// - Borders that a later border sets again on every side, with a width, a
//   style and a colour.
// - A span the settled sheets leave without an attribute, around its text.
//   An empty one stays, and so does one inside a block whose text has a
//   background: the engine takes that background off the span's text.
TEST(PageStyle, WhatTheEngineDrawsTheSameWithoutIsNotWritten) {
    struct Case {
        const char* what;
        const char* css;
        const char* body;
        // The check compares whether this substring appears in the prepared markup against
        // written.
        const char* text;  // what the prepared page holds only when it is written
        bool written;
    };
    const char* transparent = ".t { background-color: transparent; color: #000001 }";
    const char* oneCell = "<table class=\"x\"><tr><td>a</td><td>b</td></tr></table>";
    const char* styled = ".k { color: #008000 }";
    // Each case checks the markup for text and also checks that the drawing is unchanged, so
    // leaving something out is allowed only where the pixels show no difference.
    const Case cases[] = {
        {"transparent in a paragraph", transparent, "<p>a <code class=\"t\">b</code> c</p>", "transparent", false},
        {"transparent in a link", transparent, "<p><a href=\"x\">a <code class=\"t\">b <i class=\"t\">c</i></code></a></p>", "transparent", false},
        {"transparent in text with a background", transparent,
         "<p><span style=\"background-color: #ffff00\">a <code class=\"t\">b</code></span></p>", "transparent", true},
        {"transparent in a block with a background", transparent,
         "<div style=\"background-color: #ffff00\"><p>a <code class=\"t\">b</code></p></div>", "transparent", false},
        {"a transparent block", transparent, "<div class=\"t\"></div><table><tr><td>a</td></tr></table>", "transparent", true},
        {"borders set over", ".x td { border-top: 0; border-bottom: 1px solid #aaaaaa } .x td { border: 1px solid #dddddd }", oneCell,
         "border-top", false},
        {"borders set over by its own style", ".x td { border-top: 0; border-bottom: 3px dotted #aaaaaa }",
         "<table class=\"x\"><tr><td style=\"border: 1px solid #dddddd\">a</td></tr></table>", "border-top", false},
        {"borders before one without a colour", ".x td { border-top: 0; border-bottom: 1px solid #aaaaaa } .x td { border: 2px solid }",
         oneCell, "border-top", true},
        {"a border side after the border", ".x td { border: 1px solid #dddddd } .x td { border-top: 3px dotted #aaaaaa }", oneCell,
         "border-top", true},
        {"a span of a class no rule names", styled, "<pre><span class=\"n\">def</span> <span class=\"x\">f</span>():</pre>", "span", false},
        {"a span without a class", styled, "<p>a <span>b</span> c</p>", "span", false},
        {"a span a rule styles", styled, "<pre><span class=\"k\">def</span> f</pre>", "def</span>", true},
        {"a span with another attribute", styled, "<p>a <span title=\"t\">b</span></p>", "b</span>", true},
        {"a span with its own style", styled, "<p>a <span style=\"font-style: italic\">b</span></p>", "b</span>", true},
        {"an empty span", styled, "<pre><span class=\"n\"></span>a b</pre>", "</span>a b", true},
        {"a span around an element", styled, "<p><span class=\"n\"><b>a</b> b</span></p>", "b</span>", true},
        {"a span in a block with a background", styled, "<p style=\"background-color: #ffff00\">a <span class=\"n\">b</span></p>",
         "b</span>", true},
        {"a span in a cell with a background", styled, "<table><tr><td bgcolor=\"#ffff00\">a <span>b</span></td></tr></table>",
         "b</span>", true},
        {"a span in inline text with a background", styled, "<p><b style=\"background-color: #ffff00\">a <span>b</span></b></p>", "span",
         false},
    };
    // Each case is checked twice: whether the markup holds the text, and whether the painted image
    // equals the engine's own.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString page = Styled(c.css, c.body);
        const TPreparedPage prepared = PreparePageHtml(page, {});
        EXPECT_EQ(prepared.html.contains(c.text), c.written) << prepared.html.toStdString();
        EXPECT_TRUE(DrawnAsTheEngineDrawsIt(page, prepared)) << prepared.html.toStdString();
    }
}

}  // namespace

namespace {

// The colour the text is shown in ("" when its format sets none, "gone" when
// the page does not show it), after the page is prepared with its sheets.
QString ColourOf(const TPreparedPage& page, const QString& text) {
    // Takes the first fragment whose text contains the given text, so the texts should not repeat.
    // For example, "hidden" in the display case returns "gone" only if "also hidden" is not shown
    // either, because that later paragraph would match next.
    QTextDocument doc;
    doc.setHtml(page.html);
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().text().contains(text)) {
                const QTextCharFormat f = it.fragment().charFormat();
                // name() gives "#rrggbb" in lower case, which is how the expected colours are
                // written.
                return f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color().name() : QString();
            }
    return "gone";
}

struct CascadeCase {
    const char* what;
    QString page;
    std::vector<std::pair<QString, QString>> colours;  // text, colour
};

// Where the engine's own cascade departs from a browser's, the browser's is kept.
TEST(PageStyle, TheCascadeIsTheBrowsersOne) {
    // loop.css imports itself; the rule after its import must still apply, and the fetch count
    // below must stay bounded.
    const QHash<QString, QString> sheets = {{"s.css", "p { color: #ff0000 }"}, {"loop.css", "@import 'loop.css'; i { color: #ff0000 }"}};
    const std::vector<CascadeCase> cases = {
        {"!important over a more specific rule", Styled("p.x { color: #0000ff } p { color: #ff0000 !important }", "<p class=\"x\">t</p>"),
         {{"t", "#ff0000"}}},
        {"!important over the element's own style", Styled("p { color: #ff0000 !important }", "<p style=\"color: #0000ff\">t</p>"),
         {{"t", "#ff0000"}}},
        {"its own !important over a sheet's", Styled("p { color: #ff0000 !important }", "<p style=\"color: #0000ff !important\">t</p>"),
         {{"t", "#0000ff"}}},
        {"sheets in the page's order", Page("<style>p { color: #0000ff }</style>" + kLink, "<p>t</p>"), {{"t", "#ff0000"}}},
        {"sheets in the page's order", Page(kLink + "<style>p { color: #0000ff }</style>", "<p>t</p>"), {{"t", "#0000ff"}}},
        {"positions", Styled("li:first-child { color: #ff0000 } li:last-child { color: #0000ff } li:nth-child(2) { color: #00ff00 }"
                             " li:only-child { color: #00ffff } li:nth-last-child(2):not(:first-child) { font-weight: bold }",
                             "<ul><li>a</li><li>b</li><li>c</li></ul><ol><li>d</li></ol>"),
         {{"a", "#ff0000"}, {"b", "#00ff00"}, {"c", "#0000ff"}, {"d", "#00ffff"}}},
        {"of their type", Styled("p:first-of-type { color: #ff0000 } p:last-of-type { color: #0000ff } span:only-of-type { color: #00ff00 }",
                                 "<div><h2>h</h2><p>a</p><p>b</p><p>c <span>s</span></p></div>"),
         {{"h", ""}, {"a", "#ff0000"}, {"b", ""}, {"c", "#0000ff"}, {"s", "#00ff00"}}},
        {"siblings", Styled("h2 + p { color: #ff0000 } h2 ~ ul { color: #0000ff }", "<h2>h</h2><p>a</p><p>b</p><ul><li>c</li></ul>"),
         {{"a", "#ff0000"}, {"b", ""}, {"c", "#0000ff"}}},
        {"a rule whose selector is unknown is dropped whole",
         Styled("p { color: #ff0000 } p:unknown-state, .x { color: #0000ff } div { color: #00ff00 }",
                "<p class=\"x\">a</p><div>b</div>"),
         {{"a", "#ff0000"}, {"b", "#00ff00"}}},
        {"classes and ids match in their case", Styled(".Foo { color: #ff0000 } #Bar { color: #ff0000 }", "<p class=\"foo\">a</p><p id=\"bar\">b</p>"),
         {{"a", ""}, {"b", ""}}},
        {"attribute flags", Styled("[title=\"A b\" i] { color: #ff0000 } [title=\"A b\"] { font-weight: bold }", "<p title=\"a B\">a</p>"),
         {{"a", "#ff0000"}}},
        {"is and where", Styled(":is(h1, .x) span { color: #ff0000 } :where(div) b { color: #0000ff } b { color: #00ff00 }",
                                "<h1><span>a</span></h1><p class=\"x\"><span>b</span></p><div><b>c</b></div>"),
         {{"a", "#ff0000"}, {"b", "#ff0000"}, {"c", "#00ff00"}}},
        {"a later display wins", Styled(".a { display: none } .a.b { display: block } .c { display: inline } .c { display: none }",
                                        "<p class=\"a b\">shown</p><p class=\"a\">hidden</p><p class=\"c\">also hidden</p>"),
         {{"shown", ""}, {"hidden", "gone"}}},
        {"unclosed blocks", Styled("p { color: #ff0000; } @media screen { div { color: #0000ff }", "<p>a</p><div>b</div>"),
         {{"a", "#ff0000"}, {"b", "#0000ff"}}},
        {"an import of itself", Page("<link rel=\"stylesheet\" href=\"loop.css\">", "<p><i>a</i></p>"), {{"a", "#ff0000"}}},
        {"a comment before a declaration", Styled("h1 a { text-decoration: none; /* no underline */ color: #ff0000 }"
                                                  " p { /* first */ color: #0000ff; /* a; b */ }",
                                                  "<h1><a href=\"x.htm\">a</a></h1><p>b</p>"),
         {{"a", "#ff0000"}, {"b", "#0000ff"}}},
    };
    // fetches starts at zero for each case and counts every request made through Source.
    for (const CascadeCase& c : cases) {
        SCOPED_TRACE(c.what);
        int fetches = 0;
        const TPreparedPage page = PreparePageHtml(c.page, Source(sheets, &fetches));
        // For the self-import, this holds only if the loop is broken at kMaxStyleSheets fetches or
        // earlier.
        EXPECT_LE(fetches, kMaxStyleSheets);
        for (const auto& [text, colour] : c.colours) EXPECT_EQ(ColourOf(page, text), colour) << text.toStdString() << " in " << page.html.toStdString();
    }
}


QString Repeat(const QString& s, int n) { return s.repeated(n); }

// Selectors inside selectors and @media blocks inside blocks, up to the bound
// and one past it: past it the rule goes, and the sheet is read on after it.
TEST(PageStyle, NestingInSheetsIsBounded) {
    // The "at the bound" cases nest to k, or k - 1 for :not; the "past the bound" cases nest to k
    // + 1.
    const int k = kMaxSheetNesting;
    // With depth 2 this gives "b:is(:is(b))", which matches b at any depth.
    auto nestedIs = [](int depth) { return "b" + Repeat(":is(", depth) + "b" + Repeat(")", depth); };
    // The innermost element swaps with each level: depth 1 gives "i:not(b)" and depth 2 gives
    // "i:not(:not(i))". Both match i, so only the nesting depth decides the outcome.
    auto nestedNot = [](int depth) { return "i" + Repeat(":not(", depth) + (depth % 2 ? "b" : "i") + Repeat(")", depth); };
    // With depth 2 this gives "@media screen { @media screen { rule } }".
    auto nestedMedia = [](int depth, const QString& rule) { return Repeat("@media screen { ", depth) + rule + Repeat(" }", depth); };
    const std::vector<CascadeCase> cases = {
        {"selectors at the bound", Styled(nestedIs(k) + " { color: #ff0000 } " + nestedNot(k - 1) + " { color: #0000ff }",
                                          "<p><b>a</b> <i>b</i></p>"),
         {{"a", "#ff0000"}, {"b", "#0000ff"}}},
        {"selectors past the bound", Styled(nestedIs(k + 1) + " { color: #ff0000 } " + nestedNot(k + 1) + " { color: #0000ff } u { color: #00ff00 }",
                                            "<p><b>a</b> <i>b</i> <u>c</u></p>"),
         {{"a", ""}, {"b", ""}, {"c", "#00ff00"}}},
        {"blocks at the bound", Styled(nestedMedia(k, "b { color: #ff0000 }"), "<p><b>a</b></p>"), {{"a", "#ff0000"}}},
        {"blocks past the bound", Styled(nestedMedia(k + 1, "b { color: #ff0000 }") + " u { color: #00ff00 }", "<p><b>a</b> <u>c</u></p>"),
         {{"a", ""}, {"c", "#00ff00"}}},
    };
    for (const CascadeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The page is prepared with the default source, so only its in-page <style> is read.
        const TPreparedPage page = PreparePageHtml(c.page);
        for (const auto& [text, colour] : c.colours) EXPECT_EQ(ColourOf(page, text), colour) << text.toStdString();
    }
}

}  // namespace
