// Page loading: HTML and text pages, other files, images and style sheets.
#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>
#include <QTextDocument>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include <sys/inotify.h>
#include <unistd.h>

#include "test_window_support.h"
#include "viewer/core/printlayout.h"

namespace viewer::testing {
namespace {

// Builds the smallest HTML page with a title and a body; the title is what the tab and the status
// bar show in the tests below.
std::string Page(const std::string& title, const std::string& body) {
    return "<html><head><title>" + title + "</title></head><body>" + body + "</body></html>";
}

class Pages : public WindowTest {
protected:
    // Removes the homepage entry before adding the book and clears the prompts raised while
    // opening, so every prompt counted later comes from the test's own steps.
    void OpenBook(FakeFile book) {
        book.Remove("###INTERNAL\\homepage");
        AddBook("book.hhf", std::move(book));
        Start(QString::fromStdString(BookPath("book.hhf")));
        ASSERT_EQ(form->BookFileName(), BookPath("book.hhf"));
        prompts.Clear();
    }
    // Opens with history, lets queued events run, then repaints the viewport synchronously so that
    // pixel counts read the painted page.
    void Show(const std::string& link) {
        form->OpenHTMLFile(link, true);
        QCoreApplication::processEvents();
        form->HtmlPanel1()->viewport()->repaint();
    }
    // Returns what the shown document holds for an image URL, looked up the same way the engine
    // asks for it.
    QVariant Resource(const QString& src) {
        return form->HtmlPanel1()->document()->resource(QTextDocument::ImageResource, QUrl(src));
    }
};

TEST_F(Pages, TextPageIsShownAsHtmlTitledByItsName) {
    OpenBook(SampleBook());
    Show("notes.txt");
    EXPECT_EQ(TabText(0), "notes.txt");
    EXPECT_EQ(form->StatusText(), "notes.txt");
    EXPECT_EQ(form->HtmlPanel1()->CurrentFile(), "notes.txt");
    EXPECT_EQ(form->HtmlPanel1()->TabHistory().History, QStringList{"notes.txt"});
    QString text = form->HtmlPanel1()->document()->toRawText();
    // The expected raw text keeps < and & as plain characters, so the text page is escaped rather
    // than parsed as markup, and a no-break space follows each ordinary space.
    EXPECT_TRUE(text.contains(QString::fromUtf8("a<b \xC2\xA0& \xC2\xA0" "c"))) << text.toStdString();
    EXPECT_TRUE(text.contains("second"));
}

TEST_F(Pages, WithoutHistoryNothingIsRecorded) {
    OpenBook(SampleBook());
    // With history false, neither the tab history nor ListBox4 gains an entry, though the current
    // file still follows the last open.
    form->OpenHTMLFile("notes.txt", false);
    form->OpenHTMLFile("intro.htm", false);
    EXPECT_EQ(form->HtmlPanel1()->CurrentFile(), "intro.htm");
    EXPECT_TRUE(form->HtmlPanel1()->TabHistory().History.isEmpty());
    EXPECT_EQ(form->ListBox4()->count(), 0);
}

TEST_F(Pages, APageRequestShowsAHiddenPageArea) {
    OpenBook(SampleBook());
    // MenuItem39 hides the page area and its caption turns to Show Viewer; opening a page shows
    // the area again and restores Hide Viewer.
    form->MenuItem39()->trigger();
    ASSERT_TRUE(form->PageControlHtml()->isHidden());
    EXPECT_EQ(form->MenuItem39()->text(), "Show Viewer");
    Show("intro.htm");
    EXPECT_FALSE(form->PageControlHtml()->isHidden());
    EXPECT_EQ(form->MenuItem39()->text(), "Hide Viewer");
    EXPECT_EQ(TabText(0), "Introducti");
}

TEST_F(Pages, MissingTextPageChangesNeitherPageNorHistory) {
    OpenBook(SampleBook());
    Show("intro.htm");
    // A missing text page only sets the status bar; current file, history and tab all stay on
    // intro.htm.
    Show("gone.txt");
    EXPECT_EQ(form->StatusText(), "File not found: gone.txt");
    EXPECT_EQ(form->HtmlPanel1()->CurrentFile(), "intro.htm");
    EXPECT_EQ(form->HtmlPanel1()->TabHistory().History, QStringList{"intro.htm"});
    EXPECT_EQ(TabText(0), "Introducti");
}

TEST_F(Pages, OtherFilesAreOfferedForSaving) {
    FakeFile book = SampleBook();
    // The length argument keeps all 10 bytes, the NUL and the five bytes after it; the pointer
    // alone would stop at the NUL.
    book.Add("user-data\\docs\\manual.pdf", std::string("%PDF\0bytes", 10));
    OpenBook(book);
    Show("intro.htm");
    std::string dest = BookPath("saved.pdf");
    {
        std::ofstream old(dest, std::ios::binary);
        old << "old";
    }
    // An empty answer cancels the save dialog, and the existing file must still read old
    // afterwards.
    prompts.files.push_back(std::nullopt);
    Show("docs/manual.pdf");
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].kind, "save");
    // Caption and text give only the base name, without the docs/ folder.
    EXPECT_EQ(prompts.shown[0].caption, "Save the file : manual.pdf on disk?");
    EXPECT_EQ(prompts.shown[0].text, "manual.pdf");
    EXPECT_EQ(TabText(0), "Introducti");
    std::ifstream still(dest, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(still), {}), "old");

    prompts.files.push_back(QString::fromStdString(dest));
    Show("docs/manual.pdf");
    std::ifstream saved(dest, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), std::string("%PDF\0bytes", 10));
    EXPECT_EQ(form->HtmlPanel1()->CurrentFile(), "intro.htm");
    // Nothing but the saved file is left in the folder.
    int files = 0;
    // Only regular files count, so folders in the temporary root are ignored; a count of 2 means
    // that saving left no temporary copy behind.
    for (auto& e : std::filesystem::directory_iterator(tempRoot))
        if (e.is_regular_file()) ++files;
    EXPECT_EQ(files, 2);  // the book and the saved file
}

TEST_F(Pages, MissingHtmlPageIsReportedInTheStatusBar) {
    OpenBook(SampleBook());
    Show("intro.htm");
    Show("gone.htm");
    EXPECT_EQ(form->StatusText(), "Can not find the requested file: user-data\\gone.htm");
    EXPECT_EQ(TabText(0), "Introducti");
    EXPECT_EQ(form->HtmlPanel1()->CurrentFile(), "intro.htm");
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(Pages, TheShownPageIsNotLoadedAgain) {
    OpenBook(SampleBook());
    Show("intro.htm");
    int reads = access.ReadsOf("user-data\\intro.htm");
    // The leading slash resolves to the page already shown, so the entry is not read again and
    // history stays at one entry.
    Show("/intro.htm");
    EXPECT_EQ(access.ReadsOf("user-data\\intro.htm"), reads);
    EXPECT_EQ(form->HtmlPanel1()->TabHistory().History.size(), 1);
}

TEST_F(Pages, EscapesAndLeadingSeparatorsAreResolved) {
    FakeFile book = SampleBook();
    book.Add("user-data\\docs\\a b.htm", Page("Spaced", ""));
    book.Add("user-data\\a+b.htm", Page("Plus", ""));
    book.Add("user-data\\100%.htm", Page("Percent", ""));
    OpenBook(book);
    Show("/docs/a%20b.htm");
    EXPECT_EQ(form->HtmlPanel1()->CurrentFile(), "docs\\a b.htm");
    Show("a+b.htm");
    EXPECT_EQ(form->HtmlPanel1()->CurrentFile(), "a+b.htm");
    Show("100%.htm");
    EXPECT_EQ(form->HtmlPanel1()->CurrentFile(), "100%.htm");
    EXPECT_EQ(form->StatusText(), "Percent");
}

TEST_F(Pages, NoValidBookGivesTheWarning) {
    OpenBook(SampleBook());
    // Marking the fake book incomplete makes its validity check fail when the page opens, which
    // gives a warning dialog and the blank tab.
    access.files[BookPath("book.hhf")].complete = false;
    Show("intro.htm");
    EXPECT_EQ(prompts.Texts("warning"), QStringList{"Not a valid HHFS file."});
    EXPECT_EQ(TabText(0), "Blank");
}

TEST_F(Pages, ABookReplacedBeforeItsTextPageIsReadIsReportedInTheStatusBar) {
    OpenBook(SampleBook());
    Show("intro.htm");
    // Page loading's check passes; the text page's own check does not.
    access.files[BookPath("book.hhf")].checksLeft = 1;
    Show("notes.txt");
    // This failure lands in the status bar with the book's path, unlike the warning dialog raised
    // by the page-loading check.
    EXPECT_EQ(form->StatusText(), QString::fromStdString(BookPath("book.hhf") + " is not valid HHFS file."));
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(TabText(0), "Introducti");
}

TEST_F(Pages, ABookReplacedBeforeItsImagesAreReadIsReportedInTheStatusBar) {
    FakeFile book = SampleBook();
    book.Add("user-data\\pics\\red.png", SolidPng(40, 30, QColor(255, 0, 0)));
    book.Add("user-data\\p.htm", Page("Pictures", "<img src=\"pics/red.png\">"));
    OpenBook(book);
    // The check made before image loading fails, so no image entry is read, and the status message
    // carries neither a path nor a full stop.
    access.files[BookPath("book.hhf")].checksLeft = 1;
    Show("p.htm");
    EXPECT_EQ(form->StatusText(), "Not a valid HHFS file");
    EXPECT_EQ(CountPixels(form->HtmlPanel1(), QColor(255, 0, 0)), 0);
    EXPECT_EQ(access.ReadsOf("user-data\\pics\\red.png"), 0);
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(Pages, AnUnreadablePageGivesTheErrorDialog) {
    FakeFile book = SampleBook();
    book.corrupt.push_back("user-data\\chapter\\one.htm");
    OpenBook(book);
    Show("intro.htm");
    Show("chapter/one.htm");
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].kind, "error");
    EXPECT_EQ(prompts.shown[0].caption, "Unable to open HTML file");
    // The dialog text joins the link as given and the error naming the stored entry with \rT;
    // afterwards the link is cleared and history keeps only intro.htm.
    EXPECT_EQ(prompts.shown[0].text,
              "HTML File: chapter/one.htm\rTError: MD5 check failed for user-data\\chapter\\one.htm");
    EXPECT_TRUE(form->CurrentLink().empty());
    EXPECT_EQ(TabText(0), "Introducti");
    EXPECT_EQ(form->HtmlPanel1()->TabHistory().History, QStringList{"intro.htm"});
}

TEST_F(Pages, APageWithoutTitleGetsEmptyCaptions) {
    FakeFile book = SampleBook();
    book.Add("user-data\\untitled.htm", "<html><body>x</body></html>");
    OpenBook(book);
    Show("untitled.htm");
    // Without a title, the tab and the status bar are both empty strings, whereas a text page
    // falls back to its file name.
    EXPECT_EQ(TabText(0), "");
    EXPECT_EQ(form->StatusText(), "");
}

TEST_F(Pages, PageBytesAreDecodedByTheirCharset) {
    FakeFile book = SampleBook();
    // The page declares windows-1252, so byte E9 must become é and byte 80 the euro sign.
    book.Add("user-data\\w.htm", "<html><head><meta charset=windows-1252><title>W</title></head><body>caf\xE9 "
                                 "\x80</body></html>");
    book.Add("user-data\\u.htm", "<html><head><title>U</title></head><body>caf\xC3\xA9</body></html>");
    // This page has no charset and a byte that is not valid UTF-8, yet the check below expects it
    // decoded as é; u.htm shows that valid UTF-8 is read as UTF-8.
    book.Add("user-data\\l.htm", "<html><head><title>L</title></head><body>caf\xE9</body></html>");
    OpenBook(book);
    Show("w.htm");
    EXPECT_TRUE(form->HtmlPanel1()->toPlainText().contains(QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC")));
    Show("u.htm");
    EXPECT_TRUE(form->HtmlPanel1()->toPlainText().contains(QString::fromUtf8("caf\xC3\xA9")));
    Show("l.htm");
    EXPECT_TRUE(form->HtmlPanel1()->toPlainText().contains(QString::fromUtf8("caf\xC3\xA9")));
}

TEST_F(Pages, ImagesComeFromTheBook) {
    FakeFile book = SampleBook();
    book.Add("user-data\\pics\\red.png", SolidPng(40, 30, QColor(255, 0, 0)));
    book.Add("user-data\\pics\\blue.png", SolidPng(40, 30, QColor(0, 0, 255)));
    book.Add("user-data\\pics\\bad.png", "not an image at all");
    book.Add("user-data\\chapter\\p.htm",
             Page("Pictures", "<img src=\"../pics/red.png\"><img src=\"..\\pics\\blue.gif\">"
                              "<img src=\"../pics/missing.png\"><img src=\"../pics/bad.png\">"
                              "<img src=\"../pics/red.png\">"));
    OpenBook(book);
    int opens = access.opens;
    Show("chapter/p.htm");
    // One reader for the page, one for all its images; both freed.
    EXPECT_EQ(access.opens - opens, 2);
    EXPECT_EQ(access.live, 0);
    // 2 * 40 * 30 - 10 = 2390, so both red copies must be nearly fully painted.
    EXPECT_GT(CountPixels(form->HtmlPanel1(), QColor(255, 0, 0)), 2 * 40 * 30 - 10);
    // The GIF reference shows the stored PNG.
    EXPECT_GT(CountPixels(form->HtmlPanel1(), QColor(0, 0, 255)), 40 * 30 - 10);
    EXPECT_EQ(Resource("../pics/missing.png").value<QImage>(), form->PlaceholderImage());
    // Shown, not reported: the status bar keeps the title.
    EXPECT_EQ(form->StatusText(), "Pictures");
    // An entry that cannot be decoded gets the view's default picture.
    const QImage bad = Resource("../pics/bad.png").value<QImage>();
    EXPECT_FALSE(bad.isNull());
    EXPECT_NE(bad, form->PlaceholderImage());
    // Each image is read once, however often the page shows and paints it.
    form->HtmlPanel1()->viewport()->repaint();
    // Resizing forces a new layout and the second repaint paints it; neither may read an image
    // entry again.
    form->HtmlPanel1()->resize(300, 200);
    QCoreApplication::processEvents();
    form->HtmlPanel1()->viewport()->repaint();
    EXPECT_EQ(access.ReadsOf("user-data\\pics\\red.png"), 1);
    EXPECT_EQ(access.ReadsOf("user-data\\pics\\blue.png"), 1);
    // There is one source per img tag, the repeated red one included, which makes five.
    EXPECT_EQ(form->HtmlPanel1()->Document()->ImageSources().size(), 5);
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(Pages, ADecoyFileOnDiskIsNeverShown) {
    FakeFile book = SampleBook();
    book.Add("user-data\\p.htm", Page("Decoy", "<img src=\"decoy.png\"><img src=\"file://" + tempRoot +
                                                  "/decoy.png\"><link rel=\"stylesheet\" type=\"text/css\" href=\"decoy.css\">"));
    OpenBook(book);
    QString old = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(tempRoot)));
    {
        std::ofstream png(tempRoot + "/decoy.png", std::ios::binary);
        png << SolidPng(40, 40, QColor(0, 255, 0));
        std::ofstream css(tempRoot + "/decoy.css", std::ios::binary);
        css << "body { background-color: #00ff00 }";
    }
    Show("p.htm");
    EXPECT_EQ(CountPixels(form->HtmlPanel1(), QColor(0, 255, 0)), 0);
    EXPECT_EQ(Resource("decoy.png").value<QImage>(), form->PlaceholderImage());
    // The working folder is restored only if the test reaches this line.
    QDir::setCurrent(old);
}

// Opens and reads of one file, seen through inotify while it lives.
class FileWatch {
public:
    // The nonblocking descriptor lets Events return at once when nothing was recorded; the watch
    // records opens and reads of the file.
    explicit FileWatch(const std::string& path) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0) watch_ = inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_ACCESS);
    }
    ~FileWatch() {
        if (fd_ >= 0) close(fd_);
    }
    // True only when both the inotify instance and the watch were created.
    bool Watching() const { return fd_ >= 0 && watch_ >= 0; }
    int Events() {
        // Aligned for inotify_event so the records can be read in place from the buffer.
        alignas(inotify_event) char buf[4096];
        // A single nonblocking read; with no events it returns -1, the loop is skipped and the
        // count is 0.
        ssize_t n = read(fd_, buf, sizeof buf);
        int count = 0;
        for (ssize_t at = 0; n > 0 && at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
            ++count;
            // Each record is a header followed by len name bytes; a watch on a single file gives
            // len 0, so 4096 bytes hold 256 records of 16 bytes.
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
        return count;
    }

private:
    int fd_;
    int watch_ = -1;
};

TEST_F(Pages, AnImageEntryThatIsNoPictureNeverOpensTheFileOfItsName) {
    // The page names a file that exists on the reader's disk; the book holds
    // an entry of that name whose bytes are no picture.
    const std::string onDisk = tempRoot + "/d.png";
    {
        std::ofstream png(onDisk, std::ios::binary);
        png << SolidPng(40, 40, QColor(0, 255, 0));
    }
    // The entry's name mirrors the disk path, so /tmp/r/d.png gives user-data\tmp\r\d.png; the
    // page's absolute source must resolve to this entry, read once below.
    std::string entry = "user-data\\" + onDisk.substr(1);
    std::replace(entry.begin(), entry.end(), '/', '\\');
    FakeFile book = SampleBook();
    // The bytes begin with a GIF signature but hold no picture, so decoding fails after the entry
    // is read.
    book.Add(entry, "GIF89a but no picture");
    book.Add("user-data\\p.htm", Page("Garbage", "<img src=\"" + onDisk + "\"><img src=\"file://" + onDisk + "\">"));
    OpenBook(book);
    // The watch starts after the book is open, so only events caused by showing and printing the
    // page are counted.
    FileWatch watch(onDisk);
    ASSERT_TRUE(watch.Watching());
    Show("p.htm");
    ASSERT_EQ(form->HtmlPanel1()->CurrentFile(), "p.htm");
    EXPECT_EQ(access.ReadsOf(entry), 1);
    EXPECT_EQ(CountPixels(form->HtmlPanel1(), QColor(0, 255, 0)), 0);
    // Printing lays out a copy of the page, which has no image handler of its own.
    PrintLayout print(*form->HtmlPanel1()->document(), QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, {}), 96);
    ASSERT_GE(print.PageCount(), 1);
    const QImage sheet = print.RenderSheet(1);
    int green = 0;
    for (int y = 0; y < sheet.height(); ++y)
        for (int x = 0; x < sheet.width(); ++x) green += sheet.pixelColor(x, y) == QColor(0, 255, 0);
    EXPECT_EQ(green, 0);
    EXPECT_EQ(watch.Events(), 0) << "the file on the disk was opened";
    // What stands in its place is the engine's default picture, not the
    // missing entry's placeholder.
    const QImage shown = Resource(QString::fromStdString(onDisk)).value<QImage>();
    EXPECT_FALSE(shown.isNull());
    EXPECT_NE(shown, form->PlaceholderImage());
}

TEST_F(Pages, StyleSheetsComeFromTheBook) {
    FakeFile book = SampleBook();
    book.Add("user-data\\css\\s.css", "p { background-color: #ff00ff }");
    book.Add("user-data\\chapter\\s.htm",
             "<html><head><title>S</title><link rel=\"stylesheet\" type=\"text/css\" href=\"../css/s.css\"></head>"
             "<body><p>styled text styled text</p></body></html>");
    OpenBook(book);
    Show("chapter/s.htm");
    EXPECT_GT(CountPixels(form->HtmlPanel1(), QColor(255, 0, 255)), 20);
    EXPECT_EQ(access.ReadsOf("user-data\\css\\s.css"), 1);
}

}  // namespace
}  // namespace viewer::testing
