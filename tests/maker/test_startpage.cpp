/*
 * Tests the start page maker, where SaveStartPage lists the files below a folder, writes an HTML
 * page linking them and returns a page count. BuildStartPage produces the same lines in memory
 * from a given file list. The page is one prologue line, one link line per listed file and two
 * closing lines, each written with CRLF. The smaller pieces are checked on their own: single link
 * lines, the caption, colour hex and extension removal. Expected bytes for the small folder come
 * from a golden file under LORVANE_FIXTURES.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fstream>

#include "maker/core/startpage.h"
#include "platform/exceptions.h"

#include "test_util.h"

namespace maker {
namespace {

const QLocale kLocale(QLocale::English, QLocale::UnitedStates);
const QString kSmall = QString(LORVANE_FIXTURES) + "/maker-pages/small";

using test::ReadAll;

QStringList LinkLines(const QStringList& pageLines) { return pageLines.mid(1, pageLines.size() - 3); }

TEST(StartPage, GoldenPageForSmallFolder) {
    QTemporaryDir out;
    QString target = out.filePath("Start.html");
    // The small fixture folder gives 11 pages and must match the golden file byte for byte. Only
    // Start.html is written into out.
    int pages = SaveStartPage(TStartPageSettings{}, kSmall, target, kLocale);
    EXPECT_EQ(pages, 11);
    EXPECT_EQ(ReadAll(target), ReadAll(QString(LORVANE_FIXTURES) + "/maker-pages/small-start.html"));
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Start.html"});
}

TEST(StartPage, LinkLines) {
    struct Case {
        QString Rel;
        QString Line;
    };
    // Link text is the file name without folders and last extension, HTML-escaped. The href
    // percent-encodes each dot, space, '#', '&', '<', '>' and non-ASCII UTF-8 byte, and writes '/'
    // as an encoded backslash: "sub/My Page.htm" becomes "sub%5CMy%20Page%2Ehtm".
    const Case cases[] = {
        {"sub/My Page.htm", "<a href=\"sub%5CMy%20Page%2Ehtm\">My Page</a><br>"},
        {"Notes#2.htm", "<a href=\"Notes%232%2Ehtm\">Notes#2</a><br>"},
        {"a.htm.old.htm", "<a href=\"a%2Ehtm%2Eold%2Ehtm\">a.htm.old</a><br>"},
        {"R&D <1>.htm", "<a href=\"R%26D%20%3C1%3E%2Ehtm\">R&amp;D &lt;1&gt;</a><br>"},
        {"HTMLdocs/logo.png", "<a href=\"HTMLdocs%5Clogo%2Epng\">logo</a><br>"},
        {"notes", "<a href=\"notes\">notes</a><br>"},
        {QString::fromUtf8("caf\xC3\xA9.htm"), "<a href=\"caf%C3%A9%2Ehtm\">" + QString::fromUtf8("caf\xC3\xA9") + "</a><br>"},
    };
    for (const Case& c : cases) EXPECT_EQ(StartPageLinkLine(c.Rel), c.Line) << c.Rel.toStdString();
}

TEST(StartPage, ListsByThePathBelowTheFolderOnly) {
    const QString folder = "/books/html/";
    // Of these six paths only three are linked. The top-level logo.png and x.gif and the path
    // outside the folder are left out, while the image under HTMLdocs stays.
    std::vector<QString> files = {folder + "logo.png",       folder + "notes.txt", folder + "old.htm.bak",
                                  folder + "HTMLdocs/a.png", folder + "x.gif",     "/elsewhere/page.htm"};
    TStartPage page = BuildStartPage(TStartPageSettings{}, folder, files, kLocale);
    EXPECT_EQ(page.PageCount, 3);
    EXPECT_EQ(LinkLines(page.Lines), (QStringList{"<a href=\"HTMLdocs%5Ca%2Epng\">a</a><br>",
                                                  "<a href=\"notes%2Etxt\">notes</a><br>",
                                                  "<a href=\"old%2Ehtm%2Ebak\">old.htm</a><br>"}));
}

TEST(StartPage, SortsByNameIgnoringCase) {
    const QString folder = "/b/";
    TStartPage page = BuildStartPage(TStartPageSettings{}, folder, {folder + "beta.htm", folder + "Alpha.htm", folder + "alpha2.htm"},
                                     kLocale);
    EXPECT_EQ(LinkLines(page.Lines), (QStringList{"<a href=\"Alpha%2Ehtm\">Alpha</a><br>",
                                                  "<a href=\"alpha2%2Ehtm\">alpha2</a><br>",
                                                  "<a href=\"beta%2Ehtm\">beta</a><br>"}));
}

TEST(StartPage, HeadlineAndColoursAsTypedAndCharsetUtf8) {
    TStartPageSettings s;
    s.Headline = "R&D <new>";
    s.Background = "red";
    s.FontColour = "#00FF00";
    TStartPage page = BuildStartPage(s, "/b/", {}, kLocale);
    ASSERT_EQ(page.Lines.size(), 3);
    const QString& prologue = page.Lines[0];
    // The headline goes unescaped into both the title and the heading, and the colours go into
    // bgcolor and font color as typed. With no files the page is just these three lines.
    EXPECT_EQ(prologue,
              "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\"><html><head>"
              "<meta content=\"text/html; charset=UTF-8\"http-equiv=\"content-type\"><title>R&D <new></title></head>"
              "<body bgcolor=\"red\"><font color=\"#00FF00\"><div style=\"text-align: center;\"><big><big>R&D <new>"
              "<br></big></big></div><br>");
    EXPECT_EQ(page.Lines[1], "<br>");
    EXPECT_EQ(page.Lines[2], "</body></html>");
}

TEST(StartPage, SavedIntoTheFolderListsItself) {
    QTemporaryDir dir;
    test::WriteWhole(dir.filePath("one.htm"), "1");
    test::WriteWhole(dir.filePath("sub/two.txt"), "2");
    test::WriteWhole(dir.filePath("pic.png"), "p");
    QString target = dir.filePath("Start.html");
    // one.htm, sub/two.txt and the page itself make 3; pic.png at the top is not counted.
    int pages = SaveStartPage(TStartPageSettings{}, dir.path(), target, kLocale);
    EXPECT_EQ(pages, 3);
    // The caption shows one fewer than the count, here 3 - 1 = 2, so 0 pages reads "-1 Files."
    // below.
    EXPECT_EQ(StartPageCaption(pages), "2 Files.");
    QByteArray bytes = ReadAll(target);
    EXPECT_TRUE(bytes.contains("<a href=\"Start%2Ehtml\">Start</a><br>\r\n"));
    EXPECT_EQ(bytes.count("Start%2Ehtml"), 1);

    // Saving again over the page lists it once.
    EXPECT_EQ(SaveStartPage(TStartPageSettings{}, dir.path() + "/", target, kLocale), 3);
    EXPECT_EQ(ReadAll(target).count("Start%2Ehtml"), 1);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

TEST(StartPage, SavedIntoADotFolderIsNotListed) {
    QTemporaryDir dir;
    test::WriteWhole(dir.filePath("one.htm"), "1");
    QDir(dir.path()).mkdir(".drafts");
    const QString target = dir.filePath(".drafts/Start.html");
    // A page saved under a dot folder is not linked, so only one.htm counts.
    EXPECT_EQ(SaveStartPage(TStartPageSettings{}, dir.path(), target, kLocale), 1);
    EXPECT_FALSE(ReadAll(target).contains("Start%2Ehtml"));
}

TEST(StartPage, ANameThatIsNotUtf8IsLinkedAsTheBookNamesIt) {
    QTemporaryDir dir, out;
    // The file name holds a byte that is not valid UTF-8, and the link must show it in the UTF-8
    // form given below.
    std::ofstream(dir.path().toStdString() + "/caf\xE9.htm") << "x";
    QString target = out.filePath("Start.html");
    EXPECT_EQ(SaveStartPage(TStartPageSettings{}, dir.path(), target, kLocale), 1);
    EXPECT_TRUE(ReadAll(target).contains("<a href=\"caf%C3%A9%2Ehtm\">caf\xC3\xA9</a><br>\r\n"));
}

// Entries are found ignoring case, the first match winning: the book holds
// one file of each entry name, and the page links it once.
TEST(StartPage, AFileWhoseEntryNameAnEarlierOneHoldsIsNotLinked) {
    QTemporaryDir dir, out;
    test::WriteWhole(dir.filePath("Readme.html"), "1");
    test::WriteWhole(dir.filePath("readme.html"), "2");
    // Here a\b.html is one file name containing a backslash, and its entry name equals that of
    // a/b.html, so only one of the two is linked. With the two Readme spellings counted once, that
    // gives 2 pages.
    test::WriteWhole(dir.filePath("a\\b.html"), "3");
    test::WriteWhole(dir.filePath("a/b.html"), "4");
    QString target = out.filePath("Start.html");
    EXPECT_EQ(SaveStartPage(TStartPageSettings{}, dir.path(), target, kLocale), 2);
    const QByteArray bytes = ReadAll(target);
    EXPECT_TRUE(bytes.contains("<a href=\"Readme%2Ehtml\">Readme</a><br>\r\n"));
    EXPECT_FALSE(bytes.contains("\"readme%2Ehtml\""));
    EXPECT_EQ(bytes.count("<a href=\"a%5Cb%2Ehtml\">"), 1);
}

TEST(StartPage, NoPagesGivesAValidPage) {
    QTemporaryDir dir;
    QTemporaryDir out;
    test::WriteWhole(dir.filePath("pic.png"), "p");
    QString target = out.filePath("Start.html");
    int pages = SaveStartPage(TStartPageSettings{}, dir.path(), target, kLocale);
    EXPECT_EQ(pages, 0);
    EXPECT_EQ(StartPageCaption(pages), "-1 Files.");
    QByteArray bytes = ReadAll(target);
    // With nothing linked, the file is the prologue, "<br>" and the closing line: three lines
    // ending in CRLF.
    EXPECT_TRUE(bytes.endsWith("</div><br>\r\n<br>\r\n</body></html>\r\n"));
    EXPECT_EQ(bytes.count("\r\n"), 3);
}

TEST(StartPage, FailedSaveRaisesAndLeavesTheEarlierFile) {
    QTemporaryDir dir;
    test::WriteWhole(dir.filePath("one.htm"), "1");
    // A save into a missing subfolder throws EFCreateError and does not create the folder.
    EXPECT_THROW(SaveStartPage(TStartPageSettings{}, dir.path(), dir.filePath("missing/Start.html"), kLocale),
                 plat::EFCreateError);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing")));

    // A folder standing where the page would go is not replaced.
    QDir(dir.path()).mkdir("Start.html");
    test::WriteWhole(dir.filePath("Start.html/keep.txt"), "keep");
    // A folder standing at the target path makes the save throw, and the folder's contents stay.
    EXPECT_THROW(SaveStartPage(TStartPageSettings{}, dir.path(), dir.filePath("Start.html"), kLocale), plat::Exception);
    EXPECT_EQ(ReadAll(dir.filePath("Start.html/keep.txt")), "keep");
}

TEST(StartPage, ColorToHtmlHex) {
    // The low and high bytes swap and the top byte is ignored, so 0x123456 gives "563412". Each
    // byte keeps two digits, so 0x0A0B0C gives "0C0B0A".
    EXPECT_EQ(ColorToHtmlHex(0x0000FF), "FF0000");
    EXPECT_EQ(ColorToHtmlHex(0xFF0000), "0000FF");
    EXPECT_EQ(ColorToHtmlHex(0x123456), "563412");
    EXPECT_EQ(ColorToHtmlHex(0xAB123456), ColorToHtmlHex(0x00123456));
    EXPECT_EQ(ColorToHtmlHex(0x0A0B0C), "0C0B0A");
}

TEST(StartPage, WithoutExtensionRemovesASuffix) {
    struct Case {
        QString In, Out;
    };
    // The last dot and everything after it are removed, so "a.htm.old.htm" gives "a.htm.old" and
    // "Chapter 1.5 notes" gives "Chapter 1". This does not happen when a '/' or ':' follows that
    // dot. ".htm" becomes empty and a trailing dot is dropped.
    const Case cases[] = {{"Guide.htm", "Guide"},        {"a.htm.old.htm", "a.htm.old"}, {"Chapter 1", "Chapter 1"},
                          {"Chapter 1.5 notes", "Chapter 1"}, {"a.b/c", "a.b/c"},            {"a.b:c", "a.b:c"},
                          {".htm", ""},                  {"x.", "x"}};
    for (const Case& c : cases) EXPECT_EQ(WithoutExtension(c.In), c.Out) << c.In.toStdString();
}

}  // namespace
}  // namespace maker
