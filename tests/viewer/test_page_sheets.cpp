// Pages of a small book shown with their style sheets as a browser shows
// them before anything is pointed at: no state the page is not in, nothing
// the page hides, inline SVG drawn as pictures, no script run by a link.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>

#include "test_popup_support.h"
#include "test_searchwin_support.h"

namespace viewer::testing {
namespace {

class PageSheets : public BookWindowTest {
protected:
    // The page p.htm, its sheet s.css beside it.
    void Open(const std::string& css, const std::string& body) {
        FakeFile book = FlatBook({{"Page", "p.htm",
                                   "<html><head><title>Page</title><link rel=\"stylesheet\" href=\"s.css\"></head><body>" +
                                       body + "</body></html>"},
                                  {"Other", "x.htm", Html("Other", "<p>other</p>")}});
        book.Add("user-data\\s.css", css);
        StartOnBook(book);
        ASSERT_EQ(Panel()->CurrentFile(), "p.htm");
        Panel()->viewport()->repaint();
    }
    HtmlPanel* Panel() const { return form->HtmlPanel1(); }
    QString Shown() const { return Panel()->toPlainText(); }
    // Each of gone is nowhere in the page as shown; each of kept is there.
    void ExpectShown(std::initializer_list<const char*> gone, std::initializer_list<const char*> kept) const {
        const QString shown = Shown();
        for (const char* g : gone)
            EXPECT_FALSE(shown.contains(QString::fromUtf8(g))) << g << " in " << shown.toStdString();
        for (const char* k : kept)
            EXPECT_TRUE(shown.contains(QString::fromUtf8(k))) << k << " not in " << shown.toStdString();
    }
    // The images the page's document holds, their sizes as laid out.
    std::vector<QSize> Pictures() const {
        std::vector<QSize> out;
        for (QTextBlock b = Panel()->document()->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isImageFormat()) {
                    const QTextImageFormat f = it.fragment().charFormat().toImageFormat();
                    out.emplace_back(qRound(f.width()), qRound(f.height()));
                }
        return out;
    }
};

TEST_F(PageSheets, RulesForStatesThePageIsNotInDoNotApply) {
    Open(".fancy :link:hover { background-color: #f5deb3 }\n"
         "a:link { color: #00aa00 }\n"
         "a:visited, a:active, a:focus, :target { background-color: #f5deb3 }\n"
         "a:hover { color: #ff0000 }\n",
         "<div class=\"fancy\"><p><a href=\"x.htm\">linked words linked words</a></p></div>");
    EXPECT_EQ(CountPixels(Panel(), QColor(0xf5, 0xde, 0xb3)), 0);
    EXPECT_EQ(CountPixels(Panel(), QColor(255, 0, 0)), 0);
    // What holds for the page as it is shown does apply.
    EXPECT_GT(CountPixels(Panel(), QColor(0, 0xaa, 0)), 20);
}

TEST_F(PageSheets, WhatThePageHidesIsLeftOut) {
    Open(".collapsed { display: none }\n"
         "a.headerlink { visibility: hidden }\n"
         "h1:hover > a.headerlink { visibility: visible }\n"
         ".shown { display: none }\n"
         "div.shown { display: block }\n",
         "<h1>Heading<a class=\"headerlink\" href=\"#h\">\xC2\xB6</a></h1>"
         "<div class=\"collapsed\"><p>syntax diagram <span id=\"inside\">text</span></p></div>"
         "<div style=\"display: none\">script menu</div>"
         "<p>before <span style=\"visibility: hidden\">unseen <b>words</b></span> after</p>"
         "<p style=\"visibility: hidden\">dim <span style=\"visibility: visible\">lit</span></p>"
         "<div class=\"shown\">kept by the later rule</div>"
         "<p><a href=\"#inside\">to the inside</a> <a href=\"x.htm\">other</a></p>");
    ExpectShown({"\xC2\xB6", "syntax diagram", "script menu", "unseen", "words", "dim"},
                {"Heading", "before", "after", "lit", "kept by the later rule", "to the inside", "other"});

    // Find in page does not see it.
    form->SpeedButton3()->click();
    form->LabeledEditFind()->setText("diagram");
    QTest::keyClick(form->LabeledEditFind(), Qt::Key_Return);
    EXPECT_EQ(prompts.Texts("message"), QStringList{"Not Found."});
    // Nor does copy.
    form->MenuItem33()->trigger();
    form->MenuItem9()->trigger();
    const QString copied = QApplication::clipboard()->text();
    EXPECT_TRUE(copied.contains("Heading")) << copied.toStdString();
    EXPECT_FALSE(copied.contains("script menu")) << copied.toStdString();
    EXPECT_FALSE(copied.contains("unseen")) << copied.toStdString();

    // An anchor inside what is left out is still there to jump to.
    prompts.Clear();
    ClickLink(Panel(), "#inside");
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(Panel()->CurrentFile(), "p.htm");
}

TEST_F(PageSheets, InlineSvgIsDrawnAsAPicture) {
    Open("",
         "<p>above</p>"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 120 40\">"
         "<rect x=\"0\" y=\"0\" width=\"120\" height=\"40\" style=\"fill:rgb(255,0,0)\"/>"
         "<text x=\"10\" y=\"20\">WITH RECURSIVE</text></svg>"
         "<p>between</p>"
         "<svg width=\"50\" height=\"20\"><rect width=\"50\" height=\"20\" fill=\"#0000ff\"/><text>no&nbsp;namespace</text></svg>"
         "<div style=\"display: none\"><svg width=\"30\" height=\"30\"><text>collapsed diagram</text></svg></div>"
         "<svg width=\"30\" height=\"30\"><text>not an SVG document &amp <unclosed></svg>"
         "<p>below</p>");
    ExpectShown({"WITH", "RECURSIVE", "namespace", "collapsed", "unclosed", "document"}, {"above", "between", "below"});
    // Sized from the viewBox, or from width and height; the hidden one is not laid out.
    const std::vector<QSize> pictures = Pictures();
    ASSERT_EQ(pictures.size(), 3u);
    EXPECT_EQ(pictures[0], QSize(120, 40));
    EXPECT_EQ(pictures[1], QSize(50, 20));
    EXPECT_EQ(pictures[2], QSize(30, 30));
    Panel()->viewport()->repaint();
    EXPECT_GT(CountPixels(Panel(), QColor(255, 0, 0)), 120 * 40 / 2);
    EXPECT_GT(CountPixels(Panel(), QColor(0, 0, 255)), 50 * 20 / 2);
    // Nothing the page's own images answer was asked of the book for them.
    EXPECT_TRUE(Panel()->Document()->ImageSources().isEmpty());
}

TEST_F(PageSheets, InlineSvgStaysWithinThePagesBounds) {
    std::string many;
    for (int i = 0; i < kMaxInlinePictures + 5; ++i) many += "<svg width=\"2\" height=\"2\"><rect width=\"2\" height=\"2\"/></svg>";
    Open("", "<svg width=\"100000\" height=\"50000\"><rect width=\"10\" height=\"10\"/></svg>" + many);
    const std::vector<QSize> pictures = Pictures();
    ASSERT_EQ(static_cast<int>(pictures.size()), kMaxInlinePictures);
    EXPECT_LE(pictures[0].width(), kMaxInlinePictureSide);
    EXPECT_LE(static_cast<qint64>(pictures[0].width()) * pictures[0].height(), kMaxInlinePicturePixels);
    EXPECT_EQ(pictures[0].width(), 2 * pictures[0].height());
}

TEST_F(PageSheets, AJavascriptLinkOpensNothing) {
    Open("", "<p><a href=\"javascript:void(0)\">Search</a> <a href=\" JavaScript:toggle('x')\">Menu</a></p>");
    for (const QString& href : {QStringLiteral("javascript:void(0)"), QStringLiteral(" JavaScript:toggle('x')")}) {
        SCOPED_TRACE(href.toStdString());
        prompts.Clear();
        ClickLink(Panel(), href);
        EXPECT_EQ(Panel()->CurrentFile(), "p.htm");
        EXPECT_EQ(form->StatusText(), "Scripts are not run.");
        EXPECT_TRUE(prompts.shown.empty());
        // Nor in a new tab, chosen from the link's pop-up menu.
        form->OpenHTMLFile("x.htm", true);
        form->OpenHTMLFile("p.htm", true);
        ASSERT_EQ(form->StatusText(), "Page");
        const int tabs = form->PageControlHtml()->count();
        RightClickAndPick(Panel()->viewport(), LinkPosition(Panel(), href), "MenuItem41");
        EXPECT_EQ(form->PageControlHtml()->count(), tabs);
        EXPECT_EQ(form->StatusText(), "Scripts are not run.");
        EXPECT_TRUE(prompts.shown.empty());
    }
}

}  // namespace
}  // namespace viewer::testing
