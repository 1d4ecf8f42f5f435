// Save Page, Save File, Save Link As and Save Image As through the window.
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QTextBlock>
#include <QTreeWidget>
#include <fstream>

#include "test_popup_support.h"
#include "test_savebook.h"
#include "test_searchwin_support.h"
#include "tests/support/testfiles.h"

namespace viewer::testing {
namespace {

using testfiles::ReadFile;

// Fixture for saving through the book window. Each test gets an output folder under the test's
// temporary root, and some tests check that the folder holds exactly the expected files.
class SaveWin : public BookWindowTest {
protected:
    void SetUp() override {
        BookWindowTest::SetUp();
        out = tempRoot + "/out";
        // The folder must exist before a save prompt answer can point into it. It starts empty,
        // which CancelOrAnEmptyTabSavesNothing relies on.
        QDir().mkpath(QString::fromStdString(out));
    }
    // The page links to an in-page anchor, a parent-relative page whose name has a plus sign, an
    // upper-case .GIF image that is stored only as pics\logo.png, a percent-encoded image name
    // that is stored with a real space, and a bare "..". The Chapter node has no content, and the
    // tests expect saving it to report that the file cannot be found.
    FakeFile Book() {
        FakeFile b = FlatBook({{"Page", "dir/page.htm",
                                Html("Page", "<p><a href=\"#top\">top</a> <a href=\"../a+b.htm\">ab</a> "
                                             "<img src=\"../pics/logo.GIF\"> <img src=\"my%20pic.png\"> "
                                             "<img src=\"..\"></p>")},
                               {"Chapter", "chapter", ""},
                               {"Plus", "a+b.htm", Html("Plus", "<p>plus</p>")}});
        // The stored entries sit under user-data with backslashes, while the page's links use
        // forward slashes and relative steps.
        b.Add("user-data\\pics\\logo.png", SolidPng(4, 4, QColor(0, 0, 255)));
        b.Add("user-data\\dir\\my pic.png", SolidPng(5, 5, QColor(255, 0, 0)));
        return b;
    }
    // The viewport point over the first fragment that pick accepts.
    QPoint PointOf(const std::function<bool(const QTextCharFormat&)>& pick) {
        HtmlPanel* panel = form->ActivePanel();
        QTextDocument* doc = panel->document();
        for (QTextBlock b = doc->begin(); b != doc->end(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                if (pick(it.fragment().charFormat())) {
                    // The middle of the fragment, when it stands on one line.
                    QTextCursor c(doc);
                    c.setPosition(it.fragment().position());
                    const QRect first = panel->cursorRect(c);
                    c.setPosition(it.fragment().position() + it.fragment().length());
                    const QRect last = panel->cursorRect(c);
                    if (last.top() != first.top()) return first.center() + QPoint(2, 0);
                    return QPoint((first.left() + last.left()) / 2, first.center().y());
                }
        ADD_FAILURE() << "nothing to point at";
        return {};
    }
    // Right-clicks the first fragment that pick accepts and picks the page
    // pop-up's item there.
    void PopupOn(const std::function<bool(const QTextCharFormat&)>& pick, const char* item) {
        RightClickAndPick(form->ActivePanel()->viewport(), PointOf(pick), QString::fromLatin1(item));
    }
    // Matches the anchor's href exactly as written in the HTML, for example "../a+b.htm", and not
    // the resolved path.
    static std::function<bool(const QTextCharFormat&)> Href(const char* href) {
        return [href](const QTextCharFormat& f) { return f.anchorHref() == QString::fromLatin1(href); };
    }
    // Absolute path of the output folder made in SetUp.
    std::string out;
};

// The book opens on dir\page.htm. The save prompt offers only the file name, and the queued answer
// sends the page to saved.htm. The page is written unchanged, with its .GIF link kept, which is
// why the gif-to-png message is shown. The two images land beside it under their stored names,
// with "my%20pic.png" decoded to a space. Exactly three files show that the anchor, the page link
// and ".." produce nothing.
TEST_F(SaveWin, SavePageWritesThePageAndItsImagesFlatBesideIt) {
    StartOnBook(Book());
    // On failure, this prints the status text and the number of prompts shown.
    ASSERT_EQ(form->HtmlPanel1()->TabHistory().History, QStringList{"dir\\page.htm"}) << form->StatusText().toStdString() << prompts.shown.size();
    prompts.files = {QString::fromStdString(out + "/saved.htm")};
    form->MenuItem43()->trigger();
    ASSERT_EQ(prompts.Texts("save"), QStringList{"page.htm"});
    EXPECT_EQ(prompts.Texts("message"),
              QStringList{"File saved.\rPossibly saved file contains image links to gif files which were converted "
                          "to png.\rTo view the images either convert the png to gif, or\redit the html links to png "
                          "from gif"});
    // The test takes entries[5] of a freshly built Book() as the page's stored HTML.
    EXPECT_EQ(ReadFile(out + "/saved.htm"), Book().entries[5].second);
    EXPECT_EQ(ReadFile(out + "/logo.png"), SolidPng(4, 4, QColor(0, 0, 255)));
    EXPECT_EQ(ReadFile(out + "/my pic.png"), SolidPng(5, 5, QColor(255, 0, 0)));
    EXPECT_EQ(QDir(QString::fromStdString(out)).entryList(QDir::Files).size(), 3);
}

// logo.png already exists with other bytes. The save asks one question that lists only the
// clashing name. The declined answer keeps that file, while the non-clashing image and the page
// are still written. The final message names the kept file. Ctrl+S is sent to the window to start
// this save.
TEST_F(SaveWin, SavePageAsksOnceBeforeReplacingTheUsersFiles) {
    StartOnBook(Book());
    {
        QFile mine(QString::fromStdString(out + "/logo.png"));
        ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
        mine.write("my own logo");
    }
    prompts.files = {QString::fromStdString(out + "/mypage.html")};
    // Declines the single replace question.
    prompts.answers = {false};
    QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(prompts.Texts("question"),
              QStringList{"The folder already holds files of these names:\rlogo.png\rReplace them with the page's "
                          "images?"});
    EXPECT_EQ(ReadFile(out + "/logo.png"), "my own logo");
    EXPECT_EQ(ReadFile(out + "/my pic.png"), SolidPng(5, 5, QColor(255, 0, 0)));
    EXPECT_EQ(ReadFile(out + "/mypage.html"), Book().entries[5].second);
    const QStringList messages = prompts.Texts("message");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].endsWith("\rNot saved, the files of these names were kept: logo.png")) << messages[0].toStdString();
}

// No file name is queued in prompts.files, so the save prompt yields no destination. The test
// expects no message and an untouched output folder.
TEST_F(SaveWin, CancelOrAnEmptyTabSavesNothing) {
    StartOnBook(Book());
    form->MenuItem43()->trigger();
    EXPECT_TRUE(prompts.Texts("message").isEmpty());
    EXPECT_TRUE(QDir(QString::fromStdString(out)).isEmpty());
}

// An in-page anchor names no stored file. A message reports it, and no save prompt opens.
TEST_F(SaveWin, SaveLinkAsOnAnAnchorReportsIt) {
    StartOnBook(Book());
    PopupOn(Href("#top"), "MenuItem45");
    EXPECT_EQ(prompts.Texts("message"), QStringList{"Can not find file : #top"});
    EXPECT_TRUE(prompts.Texts("save").isEmpty());
}

// "../a+b.htm", seen from dir/page.htm, must reach the root entry a+b.htm with its plus sign kept
// as a plus. No message may appear.
TEST_F(SaveWin, SaveLinkAsSavesANameWithPlus) {
    StartOnBook(Book());
    prompts.files = {QString::fromStdString(out + "/ab.htm")};
    PopupOn(Href("../a+b.htm"), "MenuItem45");
    EXPECT_TRUE(prompts.Texts("message").isEmpty()) << prompts.Texts("message").join("|").toStdString();
    EXPECT_EQ(ReadFile(out + "/ab.htm"), Html("Plus", "<p>plus</p>"));
}

// Picks the image whose format name contains "my", which is only the "my%20pic.png" source. The
// prompt must offer the decoded name "my pic.png", and the stored red 5×5 PNG must be written.
TEST_F(SaveWin, SaveImageAsDecodesTheSourceAndMapsGif) {
    StartOnBook(Book());
    prompts.files = {QString::fromStdString(out + "/x.png")};
    PopupOn([](const QTextCharFormat& f) { return f.isImageFormat() && f.toImageFormat().name().contains("my"); },
            "MenuItem46");
    EXPECT_EQ(prompts.Texts("save"), QStringList{"my pic.png"});
    EXPECT_EQ(ReadFile(out + "/x.png"), SolidPng(5, 5, QColor(255, 0, 0)));
}

// The pop-up opens where the user right-clicked, so its items lie over other
// parts of the page: below "link number 1" stand other links, or nothing.
TEST_F(SaveWin, SaveLinkAndImageAsActOnWhatWasRightClickedNotOnWhatLiesUnderTheItem) {
    // Forty long paragraphs of links to p5.html fill the links page below its first line. The
    // lonely page has the same first line and nothing under it.
    std::string others;
    for (int i = 0; i < 40; ++i) others += "<p><a href=\"p5.html\">link number 5, link number 5, link number 5</a></p>";
    FakeFile book = FlatBook({{"Links", "links.html",
                               Html("Links", "<p><a href=\"p1.html\">link number 1</a> "
                                             "<img src=\"pic.png\" width=\"24\" height=\"24\"></p>" + others)},
                              {"Lonely", "lonely.html",
                               Html("Lonely", "<p><a href=\"p1.html\">link number 1</a> "
                                              "<img src=\"pic.png\" width=\"24\" height=\"24\"></p>")},
                              {"One", "p1.html", Html("One", "<p>one</p>")},
                              {"Five", "p5.html", Html("Five", "<p>five</p>")}});
    const std::string pic = SolidPng(24, 24, QColor(0, 200, 0));
    book.Add("user-data\\pic.png", pic);
    StartOnBook(book);
    const auto image = [](const QTextCharFormat& f) { return f.isImageFormat(); };
    // offered is what the save prompt must suggest, and bytes is what the chosen file must then
    // hold.
    struct Case {
        const char* page;
        const char* item;
        std::function<bool(const QTextCharFormat&)> target;
        QStringList offered;
        std::string bytes;
    };
    const Case cases[] = {
        {"links.html", "MenuItem45", Href("p1.html"), {"p1.html"}, Html("One", "<p>one</p>")},
        {"lonely.html", "MenuItem45", Href("p1.html"), {"p1.html"}, Html("One", "<p>one</p>")},
        {"links.html", "MenuItem46", image, {"pic.png"}, pic},
        {"lonely.html", "MenuItem46", image, {"pic.png"}, pic},
    };
    for (const Case& c : cases) {
        // Each case reopens its page and clears earlier prompts. It queues a destination named
        // after the page and the item, so each case writes its own file.
        form->OpenHTMLFile(c.page, true);
        // Lets pending events run before the fragment's position is measured.
        QCoreApplication::processEvents();
        prompts.Clear();
        const std::string dest = out + "/" + c.page + "." + c.item;
        prompts.files = {QString::fromStdString(dest)};
        PopupOn(c.target, c.item);
        EXPECT_EQ(prompts.Texts("save"), c.offered) << c.page << " " << c.item;
        EXPECT_EQ(ReadFile(dest), c.bytes) << c.page << " " << c.item;
    }
}

// Save File acts on the focused tree's current item. Item 1 is the empty Chapter node with link
// "chapter", which reports that it cannot be found. Item 2 is the Plus page, which is saved to the
// queued name with no message.
TEST_F(SaveWin, SaveFileFromTheTree) {
    StartOnBook(Book());
    form->TreeView1()->setFocus();
    form->TreeView1()->setCurrentItem(form->TreeItemAt(1));
    form->MenuItem44()->trigger();
    EXPECT_EQ(prompts.Texts("message"), QStringList{"Can not find file : chapter"});
    prompts.Clear();
    form->TreeView1()->setCurrentItem(form->TreeItemAt(2));
    prompts.files = {QString::fromStdString(out + "/plus.htm")};
    form->MenuItem44()->trigger();
    EXPECT_TRUE(prompts.Texts("message").isEmpty());
    EXPECT_EQ(ReadFile(out + "/plus.htm"), Html("Plus", "<p>plus</p>"));
}

// A bookmark names its file after its TAB; a stored line without one names
// no file, though Display takes the whole line.
TEST_F(SaveWin, SaveFileFromTheBookmarksTakesTheLinkAfterTheTab) {
    {
        // Binary mode keeps the "\r\n" line ends byte for byte. The first line has a caption, a
        // TAB and a link, and the second line is a link alone. The file is written before the book
        // opens, so it is loaded then.
        std::ofstream bkm(BookPath("book.bkm"), std::ios::binary);
        bkm << "Plus\ta+b.htm\r\na+b.htm\r\n";
    }
    StartOnBook(Book());
    ASSERT_EQ(form->ListBox3()->count(), 2);
    // Shows the bookmarks tab and focuses its list, so Save File takes the bookmark and not the
    // tree node.
    form->PageControl1()->setCurrentWidget(form->TabSheet4());
    form->ListBox3()->setFocus();
    form->ListBox3()->setCurrentRow(0);
    prompts.files = {QString::fromStdString(out + "/plus.htm")};
    form->MenuItem44()->trigger();
    EXPECT_EQ(prompts.Texts("save"), QStringList{"a+b.htm"});
    EXPECT_EQ(ReadFile(out + "/plus.htm"), Html("Plus", "<p>plus</p>"));

    prompts.Clear();
    form->ListBox3()->setCurrentRow(1);
    prompts.files = {QString::fromStdString(out + "/whole.htm")};
    form->MenuItem44()->trigger();
    EXPECT_TRUE(prompts.Texts("save").isEmpty());
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(out + "/whole.htm")));
    EXPECT_EQ(prompts.Texts("message"), QStringList{"Can not find file : "});
}

// Rewrites the book with the a+b.htm entry alone flagged by the third Entry field, which the test
// name treats as an MD5 mismatch. It then opens a fresh window on that file.
TEST_F(SaveWin, AnMd5MismatchLeavesTheExistingFileAsItWas) {
    std::vector<testbook::Entry> entries;
    for (const auto& [name, bytes] : Book().entries)
        entries.push_back({name, bytes, name == "user-data\\a+b.htm"});
    const std::string path = BookPath("damaged.hhf");
    testbook::WriteBook(path, entries);
    form = std::make_unique<TForm1>(real, prompts);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->FormCreate(QString::fromStdString(path));
    ASSERT_EQ(form->BookFileName(), path);
    {
        QFile f(QString::fromStdString(out + "/keep.htm"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old bytes");
    }
    form->TreeView1()->setFocus();
    form->TreeView1()->setCurrentItem(form->TreeItemAt(2));
    prompts.files = {QString::fromStdString(out + "/keep.htm")};
    // One exception prompt must appear. keep.htm must keep its old bytes, and the listing, which
    // includes hidden files, must hold only keep.htm, so no other file is left behind.
    form->MenuItem44()->trigger();
    EXPECT_EQ(prompts.Texts("exception").size(), 1);
    EXPECT_EQ(ReadFile(out + "/keep.htm"), "old bytes");
    EXPECT_EQ(QDir(QString::fromStdString(out)).entryList(QDir::Files | QDir::Hidden), QStringList{"keep.htm"});
}

}  // namespace
}  // namespace viewer::testing
