// Opening real books: written with the container writer, read through the
// container reader.
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>

#include "container/hhfs.h"
#include "test_window_support.h"
#include "viewer/core/bookaccess.h"

namespace viewer::testing {
namespace {

// Writes each entry of content through the container writer; an empty entry still gets BeginStream
// and EndStream but no WriteBuffer call. Entries whose name starts with ###INTERNAL\, or every
// entry when storeAll is set, pass 0 and 0 as the last two BeginStream arguments, and the rest
// pass 1 and 2. With close false the writer is abandoned instead of closed.
void WriteBook(const std::string& path, const FakeFile& content, bool close = true, bool storeAll = false) {
    hhfs::THHFSFileWriter writer(path);
    for (const auto& [name, bytes] : content.entries) {
        // rfind from position 0 can only match at the start, so this is a prefix test.
        bool internal = storeAll || name.rfind("###INTERNAL\\", 0) == 0;
        writer.BeginStream(name, 0, internal ? 0 : 1, internal ? 0 : 2);
        if (!bytes.empty()) writer.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        writer.EndStream();
    }
    if (close) writer.Close();
    else writer.Abandon();
}

// Runs the form on HhfsBookAccess, so every book is read from a real file on disk rather than
// through the fixture's fake access.
class RealBook : public WindowTest {
protected:
    // The form is shown and exposed before FormCreate, so the first page is laid out in a visible
    // window; a failed exposure assert returns from StartOn only.
    void StartOn(const std::string& path) {
        form = std::make_unique<TForm1>(real, prompts);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->FormCreate(QString::fromStdString(path));
    }
    HhfsBookAccess real;
};

TEST_F(RealBook, OpensAtItsHomepageWithImagesFromTheBook) {
    FakeFile book = SampleBook();
    book.Remove("user-data\\intro.htm");
    book.Add("user-data\\intro.htm",
             "<html><head><title>Introduction to the book</title></head><body>"
             "<img src=\"pics/logo.gif\"><img src=\"pics/none.png\"></body></html>");
    // The page asks for logo.gif but the book stores logo.png; the blue count below shows that the
    // stored PNG is found anyway.
    book.Add("user-data\\pics\\logo.png", SolidPng(30, 30, QColor(0, 0, 255)));
    std::string path = BookPath("real.hhf");
    WriteBook(path, book);
    StartOn(path);
    EXPECT_TRUE(prompts.shown.empty()) << prompts.shown.front().text.toStdString();
    EXPECT_EQ(form->BookFileName(), path);
    // Caption keeps a trailing \r\n that the window title drops.
    EXPECT_EQ(form->Caption(), "My Book\r\n");
    EXPECT_EQ(form->windowTitle(), "My Book");
    // The tab holds the first ten characters of the title "Introduction to the book".
    EXPECT_EQ(TabText(0), "Introducti");
    EXPECT_EQ(form->TreeView1()->topLevelItemCount(), 3);
    form->HtmlPanel1()->viewport()->repaint();
    // 30 * 30 - 10 = 890, so nearly every pixel of the 30 by 30 image must be painted blue.
    EXPECT_GT(CountPixels(form->HtmlPanel1(), QColor(0, 0, 255)), 30 * 30 - 10);
    QVariant missing =
        form->HtmlPanel1()->document()->resource(QTextDocument::ImageResource, QUrl("pics/none.png"));
    EXPECT_EQ(missing.value<QImage>(), form->PlaceholderImage());
    EXPECT_EQ(form->StatusText(), "Introduction to the book");
    // The image reader goes once the layout pass is over.
    QCoreApplication::processEvents();
    EXPECT_EQ(hhfs::HHFS_ActiveReaderCount(), 0);

    form->OpenHTMLFile("notes.txt", true);
    EXPECT_EQ(TabText(0), "notes.txt");
    EXPECT_TRUE(form->HtmlPanel1()->document()->toRawText().contains(QString::fromUtf8("second \xC2\xA0line")));
}

TEST_F(RealBook, OtherFilesAreSavedFromTheBook) {
    FakeFile book = SampleBook();
    std::string pdf(100000, '\0');
    // Because 7 and 256 share no factor, i * 7 taken modulo 256 runs through all 256 byte values,
    // zeros included, so the comparison catches any byte the save alters.
    for (std::size_t i = 0; i < pdf.size(); ++i) pdf[i] = static_cast<char>(i * 7);
    book.Add("user-data\\manual.pdf", pdf);
    std::string path = BookPath("real.hhf");
    WriteBook(path, book);
    StartOn(path);
    std::string dest = BookPath("out.pdf");
    // The queued name answers the save dialog that opening a non-HTML file raises.
    prompts.files.push_back(QString::fromStdString(dest));
    form->OpenHTMLFile("manual.pdf", true);
    std::ifstream saved(dest, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), pdf);
}

TEST_F(RealBook, APageThatFailsItsMd5CheckIsNotShown) {
    FakeFile book = SampleBook();
    book.Add("user-data\\bad.htm", "<html><head><title>Bad</title></head><body>MARKER-TEXT</body></html>");
    std::string path = BookPath("real.hhf");
    // storeAll writes the page with the internal entries' arguments; the test then needs the
    // page's text to appear verbatim in the file bytes.
    WriteBook(path, book, true, true);
    {
        // The stream is opened for reading and writing without truncation, so one byte is
        // overwritten in place; the X replaces the first marker letter, and the stored page then
        // fails its MD5 check.
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(f)), {});
        auto at = all.find("MARKER-TEXT");
        ASSERT_NE(at, std::string::npos);
        f.seekp(static_cast<std::streamoff>(at));
        f.put('X');
    }
    StartOn(path);
    form->OpenHTMLFile("bad.htm", true);
    ASSERT_EQ(prompts.Texts("error").size(), 1);
    EXPECT_EQ(prompts.shown.back().caption, "Unable to open HTML file");
    EXPECT_TRUE(prompts.Texts("error")[0].startsWith("HTML File: bad.htm\rTError: "));
    EXPECT_EQ(TabText(0), "Introducti");
    // The failed page leaves the homepage shown, with its tab and current file unchanged.
    EXPECT_EQ(form->HtmlPanel1()->CurrentFile(), "intro.htm");
}

TEST_F(RealBook, AFileThatIsNoContainerIsRefused) {
    std::string path = BookPath("plain.hhf");
    {
        std::ofstream f(path, std::ios::binary);
        f << "just some text, not a book";
    }
    StartOn(path);
    EXPECT_EQ(prompts.Texts("warning"), QStringList{QString::fromStdString(path + " is not a valid file.")});
    EXPECT_TRUE(form->BookFileName().empty());
}

// What a user may type on the command line instead of a book.
TEST_F(RealBook, AnArgumentThatNamesNoBookIsNamedInAWarning) {
    // The list covers a missing file, a directory with a book's name, a path whose folders do not
    // exist, the temporary folder itself and a bare relative name. Each must give exactly one
    // warning and leave the blank window with its default title.
    std::filesystem::create_directory(BookPath("folder.hhf"));
    for (const std::string& path : {BookPath("nothere.hhf"), BookPath("folder.hhf"), BookPath("no/such/book.hhf"),
                                    tempRoot, std::string("nothere.hhf")}) {
        SCOPED_TRACE(path);
        prompts.Clear();
        StartOn(path);
        EXPECT_EQ(prompts.Texts("warning"), QStringList{QString::fromStdString(path + " is not a valid file.")});
        EXPECT_EQ(prompts.shown.size(), 1u);
        EXPECT_TRUE(form->BookFileName().empty());
        EXPECT_EQ(TabText(0), "Blank");
        EXPECT_EQ(form->windowTitle(), "Lorvane Viewer v1.1");
    }
}

TEST_F(RealBook, AnUnfinishedContainerIsRefused) {
    std::string path = BookPath("unfinished.hhf");
    // close false abandons the writer, leaving a container that was never finished.
    WriteBook(path, SampleBook(), false);
    StartOn(path);
    EXPECT_EQ(prompts.Texts("warning"), QStringList{QString::fromStdString(path + " is not a valid file.")});
}

TEST_F(RealBook, EachMissingRequiredEntryIsNamed) {
    std::string path = BookPath("notree.hhf");
    FakeFile book = SampleBook();
    // Without the tree entry, the book is dropped after a message rather than a warning, and the
    // status bar asks for a file again.
    book.Remove("###INTERNAL\\tree");
    WriteBook(path, book);
    StartOn(path);
    EXPECT_EQ(prompts.Texts("message"), QStringList{"Error reading tree-data."});
    EXPECT_TRUE(form->BookFileName().empty());
    EXPECT_EQ(form->StatusText(), "Open a file.");
}

}  // namespace
}  // namespace viewer::testing
