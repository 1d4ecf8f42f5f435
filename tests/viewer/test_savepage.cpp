/*
 * Drives the save commands against an in-memory book and a recording UI. Each test checks the
 * exact prompts logged, the files left in a temporary folder, and that every reader opened on the
 * book is closed again. SavePage writes the page the user names and, for HTML pages, places its
 * images flat beside it, asking a single question before replacing names that are already taken.
 * The single-entry commands resolve names as the savename functions do and return the chosen path,
 * or an empty string when the entry is not found.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <map>

#include "test_savebook.h"
#include "viewer/core/savepage.h"
#include "tests/support/testfiles.h"

using namespace viewer;
using testbook::Book;

namespace {

using testfiles::ReadFile;

// Each test gets a fresh temporary folder for destinations, and the fake access counts opens and
// live readers for the checks after each flow.
class SavePageTest : public ::testing::Test {
protected:
    void SetUp() override { dir = tmp.path().toStdString(); }
    QTemporaryDir tmp;
    std::string dir;
    viewer::testing::FakeBookAccess access;
    testbook::Recorder ui;
};

}  // namespace

// Sources come back in document order with duplicates and empty values kept. Tags and attributes
// match in any case, either quote style works, and &amp; becomes &, while percent escapes are left
// for the name functions.
TEST(SaveHtml, ImageSourcesInDocumentOrder) {
    QByteArray html =
        "<html><body><p><img src=\"a.png\"><img src=\"a.png\"> text <IMG SRC='sub/b%20c.gif'></p>"
        "<table><tr><td><img src=\"t&amp;d.jpg\"></td></tr></table><img src=\"\"><a href=\"x.htm\">x</a>"
        "<img src=\"last.png\"></body></html>";
    EXPECT_EQ(ImageSourcesOfHtml(html),
              (std::vector<std::string>{"a.png", "a.png", "sub/b%20c.gif", "t&d.jpg", "", "last.png"}));
    EXPECT_TRUE(ImageSourcesOfHtml("plain text <b>no images</b>").empty());
}

TEST_F(SavePageTest, PageAndImagesFlatBesideItWithGifNote) {
    // pic.gif is looked up as pic.png and brings the GIF note, my%20pic.png is found under its
    // decoded name, and ../top.png climbs to the book's top. missing.png, .. and img/ name no
    // entry and write nothing. P.HTM is the very file the page was saved as, so it is kept without
    // a question and listed as not saved.
    Book(access, {
        {"user-data\\guide\\p.htm",
         "<img src=\"img/pic.gif\"><img src=\"img/my%20pic.png\"><img src=\"../top.png\"><img src=\"missing.png\">"
         "<img src=\"..\"><img src=\"img/\"><img src=\"P.HTM\">"},
        {"user-data\\guide\\img\\pic.png", "PNG1"},
        {"user-data\\guide\\img\\my pic.png", "PNG2"},
        {"user-data\\top.png", "PNG3"},
        {"user-data\\guide\\P.HTM", "other"},
    });
    // The user saves as P.HTM while the dialog offers p.htm, the page's own short name.
    ui.answers = {dir + "/P.HTM"};
    SavePage(access, "/b/book.hhf", "guide\\p.htm", "guide\\p.htm", ui.SaveUi());
    EXPECT_EQ(ui.log, (std::vector<std::string>{
                          "dialog: p.htm", std::string("message: ") + SFileSavedGif +
                                               "\rNot saved, the files of these names were kept: P.HTM"}));
    EXPECT_EQ(ReadFile(dir + "/P.HTM").substr(0, 5), "<img ");  // the saved page is not replaced by an image
    EXPECT_EQ(ReadFile(dir + "/pic.png"), "PNG1");
    EXPECT_EQ(ReadFile(dir + "/my pic.png"), "PNG2");
    EXPECT_EQ(ReadFile(dir + "/top.png"), "PNG3");
    // Exactly four files: the page and three images, with nothing written for the unresolved
    // sources.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden).size(), 4);
    EXPECT_EQ(access.live, 0);
    EXPECT_EQ(SFileSavedGif, std::string("File saved.\rPossibly saved file contains image links to gif files which "
                                         "were converted to png.\rTo view the images either convert the png to gif, "
                                         "or\redit the html links to png from gif"));
}

TEST_F(SavePageTest, PlainPageSaysFileSavedAndTextPagesHaveNoImages) {
    // t.txt holds an img tag, but a .txt page gets no image scan, so x.png never appears beside
    // it.
    Book(access, {{"user-data\\a.htm", "<p>no images</p>"}, {"user-data\\t.txt", "<img src=\"x.png\">"},
                  {"user-data\\x.png", "X"}});
    ui.answers = {dir + "/a.htm", dir + "/t.txt"};
    // Spaces around the history entry are trimmed before lookup, and the dialog offers a.htm.
    SavePage(access, "/b/book.hhf", " a.htm ", "a.htm", ui.SaveUi());
    SavePage(access, "/b/book.hhf", "t.txt", "t.txt", ui.SaveUi());
    EXPECT_EQ(ui.log, (std::vector<std::string>{"dialog: a.htm", "message: File saved.", "dialog: t.txt",
                                                "message: File saved."}));
    EXPECT_EQ(ReadFile(dir + "/x.png"), "<missing>");
}

TEST_F(SavePageTest, NothingSavedStopsBeforeImages) {
    Book(access, {{"user-data\\a.htm", "<img src=\"x.png\">"}, {"user-data\\x.png", "X"}});
    SavePage(access, "/b/book.hhf", "", "", ui.SaveUi());  // blank page: empty history
    EXPECT_TRUE(ui.log.empty());
    // The answer queue is empty, so the dialog returns an empty path, which cancels the save
    // before any image is touched.
    SavePage(access, "/b/book.hhf", "a.htm", "a.htm", ui.SaveUi());  // cancelled
    EXPECT_EQ(ui.log, (std::vector<std::string>{"dialog: a.htm"}));
    ui.log.clear();
    SavePage(access, "/b/book.hhf", "gone.htm", "gone.htm", ui.SaveUi());
    EXPECT_EQ(ui.log, (std::vector<std::string>{"message: Can not find file : gone.htm"}));
    ui.log.clear();
    // An incomplete book fails validation, which is reported on the status line rather than in a
    // message box.
    access.files["/b/book.hhf"].complete = false;
    SavePage(access, "/b/book.hhf", "a.htm", "a.htm", ui.SaveUi());
    EXPECT_EQ(ui.log, (std::vector<std::string>{"status: /b/book.hhf is not valid HHFS file."}));
    EXPECT_EQ(access.live, 0);
    // The two counted opens are the cancelled save and the gone.htm lookup.
    EXPECT_EQ(access.opens, 2);  // no reader for the blank page or an invalid book
}

// The dialog shows the name that matched. The given name wins when it exists, so a+b.htm keeps its
// plus; otherwise the decoded one is used, so c+d and c%20d both find c d.htm. Slashes and doubled
// backslashes are cleaned, and A+B.HTM still finds a+b.htm while the dialog keeps the given case.
TEST_F(SavePageTest, SaveThisFileNamesAsGivenThenDecoded) {
    Book(access, {{"user-data\\a+b.htm", "plus"}, {"user-data\\c d.htm", "blank"}, {"user-data\\100%.htm", "pc"}});
    struct Case {
        std::string entry, dialog, bytes;
    } cases[] = {
        {"user-data\\a+b.htm", "a+b.htm", "plus"},
        {"user-data\\c+d.htm", "c d.htm", "blank"},
        {"user-data\\c%20d.htm", "c d.htm", "blank"},
        {"user-data/100%25.htm", "100%.htm", "pc"},
        {"user-data\\\\A+B.HTM", "A+B.HTM", "plus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        ui.log.clear();
        std::string dest = dir + "/out.bin";
        ui.answers = {dest};
        // SaveThisFile returns the path the user chose.
        EXPECT_EQ(SaveThisFile(access, "/b/book.hhf", c.entry, ui.SaveUi()), dest);
        EXPECT_EQ(ui.log, (std::vector<std::string>{"dialog: " + c.dialog}));
        EXPECT_EQ(ReadFile(dest), c.bytes);
    }
}

TEST_F(SavePageTest, LinkImageAndFileCommands) {
    Book(access, {{"user-data\\guide\\chapter2.htm", "c2"}, {"user-data\\guide\\img\\p.png", "png"}});
    // Answers are used in order across all the calls. The last dialog gets none, so that save of
    // chapter2.htm is cancelled.
    ui.answers = {dir + "/c2.htm", dir + "/p.png"};
    EXPECT_EQ(SaveLinkAs(access, "/b/book.hhf", "chapter2.htm#s3", "guide\\chapter1.htm", ui.SaveUi()),
              dir + "/c2.htm");
    EXPECT_EQ(SaveImageAs(access, "/b/book.hhf", "img/p.gif", "guide\\chapter1.htm", ui.SaveUi()), dir + "/p.png");
    // #top resolves to guide\#top, which has no entry, so the call reports it and returns empty.
    EXPECT_EQ(SaveLinkAs(access, "/b/book.hhf", "#top", "guide\\chapter1.htm", ui.SaveUi()), "");
    // A folder node of the tree has no entry.
    SaveFiles(access, "/b/book.hhf", {"guide", "guide\\chapter2.htm"}, ui.SaveUi());
    // SaveFiles goes on to the next node after a missing one.
    EXPECT_EQ(ui.log, (std::vector<std::string>{"dialog: chapter2.htm", "dialog: p.png",
                                                "message: Can not find file : #top",
                                                "message: Can not find file : guide", "dialog: chapter2.htm"}));
    EXPECT_EQ(ReadFile(dir + "/c2.htm"), "c2");
    EXPECT_EQ(ReadFile(dir + "/p.png"), "png");
}

TEST_F(SavePageTest, FailedExtractionLeavesTheOldFile) {
    // The damaged entry fails its digest check during extraction.
    Book(access, {{"user-data\\a.htm", "new", true}});
    std::string dest = dir + "/a.htm";
    {
        QFile f(QString::fromStdString(dest));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old bytes");
    }
    ui.answers = {dest};
    // The exception leaves the user's existing file untouched and closes the reader, and no saved
    // message is shown.
    EXPECT_THROW(SavePage(access, "/b/book.hhf", "a.htm", "a.htm", ui.SaveUi()), hhfs::EHHFSException);
    EXPECT_EQ(ReadFile(dest), "old bytes");
    EXPECT_EQ(access.live, 0);
    EXPECT_EQ(ui.log, (std::vector<std::string>{"dialog: a.htm"}));
}

// Images go flat beside the page; a name already taken, by a file of the
// user's or by another image of the page, is replaced only after one Yes.
TEST_F(SavePageTest, ImagesReplaceTakenNamesOnlyAfterOneQuestion) {
    // The two pic.png images from x and y clash with each other, while a.png used twice is one
    // image and no clash.
    const std::string page =
        "<img src=\"a.png\"><img src=\"x/pic.png\"><img src=\"b.png\"><img src=\"y/pic.png\"><img src=\"a.png\">";
    Book(access, {{"user-data\\p.htm", page},
                  {"user-data\\a.png", "book a"},
                  {"user-data\\b.png", "book b"},
                  {"user-data\\x\\pic.png", "x pic"},
                  {"user-data\\y\\pic.png", "y pic"}});
    // The question lists each clashing name once, in the order the page reaches the clash, so
    // pic.png comes after b.png because the second pic.png is the fourth image.
    const std::string question = "question: The folder already holds files of these names:";
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> before;  // the user's files
        std::vector<bool> answers;
        std::vector<std::string> log;
        std::map<std::string, std::string> after;
    };
    // With No, the first image of a name is kept and later ones are dropped; with Yes, each later
    // image replaces it, so pic.png ends as y pic. An empty yes queue answers No. The user's own
    // p.htm is overwritten by the saved page without being listed, and unrelated files such as
    // notes.txt stay.
    const Case cases[] = {
        {"the user's a.png kept",
         {{"a.png", "mine"}, {"notes.txt", "my notes"}},
         {false},
         {"dialog: p.htm", question + "\ra.png\rpic.png\rReplace them with the page's images?",
          "message: File saved.\rNot saved, the files of these names were kept: a.png, pic.png"},
         {{"a.png", "mine"}, {"b.png", "book b"}, {"pic.png", "x pic"}, {"notes.txt", "my notes"}}},
        {"replaced after Yes, the later image of a name last",
         {{"a.png", "mine"}},
         {true},
         {"dialog: p.htm", question + "\ra.png\rpic.png\rReplace them with the page's images?",
          "message: File saved.\rReplaced: a.png, pic.png"},
         {{"a.png", "book a"}, {"b.png", "book b"}, {"pic.png", "y pic"}}},
        {"the page the user named is replaced without a question",
         {{"p.htm", "old page"}, {"b.png", "mine"}},
         {},
         {"dialog: p.htm", question + "\rb.png\rpic.png\rReplace them with the page's images?",
          "message: File saved.\rNot saved, the files of these names were kept: b.png, pic.png"},
         {{"p.htm", page}, {"a.png", "book a"}, {"b.png", "mine"}, {"pic.png", "x pic"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir out;
        const std::string folder = out.path().toStdString();
        for (const auto& [name, bytes] : c.before) {
            QFile f(QString::fromStdString(folder + "/" + name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes.data(), static_cast<qint64>(bytes.size()));
        }
        ui.log.clear();
        ui.answers = {folder + "/p.htm"};
        ui.yes = c.answers;
        SavePage(access, "/b/book.hhf", "p.htm", "p.htm", ui.SaveUi());
        EXPECT_EQ(ui.log, c.log);
        // The saved page is always expected, so each case lists only the other files.
        std::map<std::string, std::string> after{{"p.htm", page}};
        for (const auto& [name, bytes] : c.after) after[name] = bytes;
        std::map<std::string, std::string> seen;
        // Hidden files are included so that no stray file escapes the comparison.
        for (const QString& name : QDir(out.path()).entryList(QDir::Files | QDir::Hidden))
            seen[name.toStdString()] = ReadFile(folder + "/" + name.toStdString());
        EXPECT_EQ(seen, after);
        EXPECT_EQ(access.live, 0);
    }
}

TEST_F(SavePageTest, AnImageUsedTwiceAsksNothing) {
    // ./a.png resolves to the same entry as a.png, so the second use is no clash and nothing is
    // asked.
    Book(access, {{"user-data\\p.htm", "<img src=\"a.png\"><p>x</p><img src=\"./a.png\">"},
                  {"user-data\\a.png", "book a"}});
    ui.answers = {dir + "/p.htm"};
    SavePage(access, "/b/book.hhf", "p.htm", "p.htm", ui.SaveUi());
    EXPECT_EQ(ui.log, (std::vector<std::string>{"dialog: p.htm", "message: File saved."}));
    EXPECT_EQ(ReadFile(dir + "/a.png"), "book a");
}
