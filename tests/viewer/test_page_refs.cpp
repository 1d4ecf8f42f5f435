// References with queries, style sheets linked without a type, declared and
// undeclared charsets and SVG pictures, through the viewer's own page loading.
#include <QScrollBar>
#include <QTest>
#include <fstream>

#include "test_nav_support.h"
#include "viewer/core/pageload_markup.h"

namespace viewer::testing {
namespace {

// Joins the head and body markup into a minimal page with a fixed title. The strings are
// concatenated as bytes, so a legacy-encoded body reaches the book exactly as written.
std::string Page(const std::string& head, const std::string& body) {
    return "<html><head><title>T</title>" + head + "</head><body>" + body + "</body></html>";
}

// Builds a standalone 40 by 30 SVG document, the same size as the SolidPng images, so the pixel
// counts below can be compared against 40 * 30. The xlink namespace is declared so that the
// xlink:href attribute in disk.svg is parsed as a link.
std::string Svg(const std::string& inside) {
    return "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" "
           "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"40\" height=\"30\">" +
           inside + "</svg>";
}

// Each test builds a book, opens it, shows one page by its name inside the book, and then counts
// the colours drawn in the main panel.
class PageRefs : public WindowTest {
protected:
    // The book's homepage entry is removed before the book is added. The prompts are cleared after
    // Start, so any later check of prompts only sees what the test's own steps raised.
    void OpenBook(FakeFile book) {
        book.Remove("###INTERNAL\\homepage");
        AddBook("book.hhf", std::move(book));
        Start(QString::fromStdString(BookPath("book.hhf")));
        prompts.Clear();
    }
    // processEvents lets queued work from the page load run. The synchronous repaint then makes
    // sure CountPixels reads the page as it is drawn now.
    void Show(const std::string& link) {
        form->OpenHTMLFile(link, true);
        QCoreApplication::processEvents();
        form->HtmlPanel1()->viewport()->repaint();
    }
    HtmlPanel* Main() const { return form->HtmlPanel1(); }
};

// None of the names as written ("x.png?0", "theme.css?2022.1") exist in the book, so each one is
// found only once its query is dropped. "q%3F.png?1" decodes to "q?.png" plus a query, so the blue
// picture shows that only the trailing query goes and the encoded '?' stays part of the name.
TEST_F(PageRefs, QueriesAreDroppedWhenTheNameAsWrittenIsMissing) {
    FakeFile book = SampleBook();
    book.Add("user-data\\_static\\theme.css", "p.themed { background-color: #ff00ff }");
    book.Add("user-data\\lib\\x.png", SolidPng(40, 30, QColor(255, 0, 0)));
    book.Add("user-data\\lib\\q?.png", SolidPng(40, 30, QColor(0, 0, 255)));
    book.Add("user-data\\lib\\a b.html", Page("", "spaced"));
    book.Add("user-data\\lib\\p.html",
             Page("<link rel=\"stylesheet\" type=\"text/css\" href=\"../_static/theme.css?2022.1\">",
                  "<p class=\"themed\">themed text themed text</p><img src=\"x.png?0\"><img src=\"q%3F.png?1\">"
                  "<a href=\"a%20b.html?x=1\">query</a>"));
    OpenBook(book);
    Show("lib\\p.html");
    // A count above 20 magenta pixels shows that theme.css was applied even though its link
    // carries a query.
    EXPECT_GT(CountPixels(Main(), QColor(255, 0, 255)), 20);
    // 40 * 30 - 10 = 1190 pixels: the whole picture must be drawn, allowing up to 10 pixels of
    // slack for edges.
    EXPECT_GT(CountPixels(Main(), QColor(255, 0, 0)), 40 * 30 - 10);
    EXPECT_GT(CountPixels(Main(), QColor(0, 0, 255)), 40 * 30 - 10);
    // The link's %20 has to be decoded to a space and its "?x=1" dropped for the page to land on
    // "lib\\a b.html".
    ClickLink(Main(), "a%20b.html?x=1");
    EXPECT_EQ(Main()->CurrentFile(), "lib\\a b.html");
}

// A plain "stylesheet" link without a type is applied. The "alternate stylesheet" link is neither
// drawn nor even read from the book, which the zero read count checks.
TEST_F(PageRefs, StyleSheetsWithoutATypeAreApplied) {
    FakeFile book = SampleBook();
    book.Add("user-data\\doc\\sqlite.css", "p { background-color: #00ffff }");
    book.Add("user-data\\doc\\other.css", "p { background-color: #ffff00 }");
    book.Add("user-data\\doc\\p.html", Page("<link href=\"sqlite.css\" rel=\"stylesheet\">"
                                            "<link href=\"other.css\" rel=\"alternate stylesheet\">",
                                            "<p>styled text styled text</p>"));
    OpenBook(book);
    Show("doc\\p.html");
    EXPECT_GT(CountPixels(Main(), QColor(0, 255, 255)), 20);
    EXPECT_EQ(CountPixels(Main(), QColor(255, 255, 0)), 0);
    EXPECT_EQ(access.ReadsOf("user-data\\doc\\other.css"), 0);
}

// The imports are resolved against the folder of the importing sheet (_static), not the page's
// folder (lib). One import uses url() and one uses a bare string.
TEST_F(PageRefs, AStyleSheetsImportsAreFoundBesideIt) {
    FakeFile book = SampleBook();
    book.Add("user-data\\_static\\theme.css", "@import url(\"base.css\");\n@import 'sub/more.css';\np.c { color: red }");
    book.Add("user-data\\_static\\base.css", "p.a { background-color: #ff00ff }");
    book.Add("user-data\\_static\\sub\\more.css", "p.b { background-color: #00ffff }");
    // A chain of imports as long as the book likes is served only so far.
    for (int i = 0; i < 300; ++i)
        book.Add("user-data\\_static\\c" + std::to_string(i) + ".css",
                 "@import url(c" + std::to_string(i + 1) + ".css);");
    book.Add("user-data\\lib\\p.html",
             Page("<link rel=\"stylesheet\" href=\"../_static/theme.css\"><link rel=\"stylesheet\" href=\"../_static/c0.css\">",
                  "<p class=\"a\">first text first text</p><p class=\"b\">second text second</p>"));
    OpenBook(book);
    Show("lib\\p.html");
    EXPECT_GT(CountPixels(Main(), QColor(255, 0, 255)), 20);
    EXPECT_GT(CountPixels(Main(), QColor(0, 255, 255)), 20);
    // The reads are summed over the whole chain. A sum above zero shows the chain was started; a
    // sum at most kMaxStyleSheets shows it was cut off.
    int chained = 0;
    for (int i = 0; i < 300; ++i) chained += access.ReadsOf("user-data\\_static\\c" + std::to_string(i) + ".css");
    EXPECT_GT(chained, 0);
    EXPECT_LE(chained, kMaxStyleSheets);
}

TEST_F(PageRefs, DeclaredCharsetsAndUtf16WithoutAMark) {
    struct Case {
        const char* name;
        std::string bytes;
        QString text;
    };
    // Writes each UTF-16 code unit as two bytes, with no byte order mark. For example '<' (0x003C)
    // becomes "<\0" when little-endian and "\0<" when big-endian.
    auto utf16 = [](const QString& s, bool bigEndian) {
        std::string out;
        for (QChar c : s) {
            char lo = static_cast<char>(c.unicode() & 0xFF), hi = static_cast<char>(c.unicode() >> 8);
            out += bigEndian ? hi : lo;
            out += bigEndian ? lo : hi;
        }
        return out;
    };
    // The expected texts are built from UTF-8 escapes, so the comparison does not depend on how
    // this source file is encoded.
    const QString nihongo = QString::fromUtf8("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E");
    const QString privet = QString::fromUtf8("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82");
    const QString lodz = QString::fromUtf8("\xC5\x81\xC3\xB3\x64\xC5\xBA");
    // The whole page is a QString, so utf16 encodes the markup as well. These pages declare no
    // charset and carry no byte order mark.
    const QString plain = QStringLiteral("<html><head><title>U</title></head><body>") + nihongo +
                          QStringLiteral(" text</body></html>");
    // The meta tags use a quoted charset, the http-equiv form, an unquoted value and a
    // single-quoted value. Each body holds bytes in the declared encoding, and the expected text
    // is what the page must show once it is decoded.
    const std::vector<Case> cases = {
        {"sjis.htm", Page("<meta charset=\"Shift_JIS\">", "\x93\xFA\x96\x7B\x8C\xEA"), nihongo},
        {"eucjp.htm", Page("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=EUC-JP\">", "\xC6\xFC\xCB\xDC\xB8\xEC"),
         nihongo},
        {"koi8.htm", Page("<meta charset=koi8-r>", "\xF0\xD2\xC9\xD7\xC5\xD4"), privet},
        {"latin2.htm", Page("<meta charset='ISO-8859-2'>", "\xA3\xF3\x64\xBC"), lodz},
        {"le.htm", utf16(plain, false), nihongo},
        {"be.htm", utf16(plain, true), nihongo},
        // A charset the platform does not know: as before, UTF-8 or Windows-1252.
        {"bogus.htm", Page("<meta charset=\"x-bogus\">", "caf\xC3\xA9"), QString::fromUtf8("caf\xC3\xA9")},
        {"bogus1252.htm", Page("<meta charset=\"x-bogus\">", "caf\xE9"), QString::fromUtf8("caf\xC3\xA9")},
    };
    FakeFile book = SampleBook();
    // Every page sits at the top of user-data and is shown by its bare name.
    for (const Case& c : cases) book.Add(std::string("user-data\\") + c.name, c.bytes);
    OpenBook(book);
    // CurrentFile is checked first, so a page that failed to load is not mistaken for a page that
    // was decoded wrongly. The shown text is printed when a check fails.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Show(c.name);
        EXPECT_EQ(Main()->CurrentFile(), c.name);
        EXPECT_TRUE(Main()->toPlainText().contains(c.text)) << Main()->toPlainText().toStdString();
    }
}

TEST_F(PageRefs, SvgPicturesAreDrawnFromTheBookAlone) {
    // The red PNG lies on the local disk outside the book. The inner scope closes the stream, so
    // the file is complete before the book refers to it.
    const std::string red = tempRoot + "/red.png";
    {
        std::ofstream f(red, std::ios::binary);
        f << SolidPng(40, 30, QColor(255, 0, 0));
    }
    FakeFile book = SampleBook();
    book.Add("user-data\\_static\\py.svg", Svg("<rect width=\"40\" height=\"30\" fill=\"#00ff00\"/>"));
    book.Add("user-data\\_static\\disk.svg", Svg("<image x=\"0\" y=\"0\" width=\"40\" height=\"30\" xlink:href=\"" + red +
                                                 "\"/><image width=\"40\" height=\"30\" href='file://" + red + "'/>"));
    book.Add("user-data\\p.html", Page("", "<img src=\"_static/py.svg\"> <img src=\"_static/disk.svg\">"));
    OpenBook(book);
    Show("p.html");
    // The green rectangle of py.svg must cover nearly the whole 40 by 30 picture.
    EXPECT_GT(CountPixels(Main(), QColor(0, 255, 0)), 40 * 30 - 10);
    // Zero red pixels means that neither reference in disk.svg was drawn from the disk.
    EXPECT_EQ(CountPixels(Main(), QColor(255, 0, 0)), 0);
}

}  // namespace
}  // namespace viewer::testing
