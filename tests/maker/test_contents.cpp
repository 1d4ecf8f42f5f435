/*
 * Tests the folder scan that builds a book's contents, plus the helpers around it: page-name and
 * extension rules, folder names, the numbered work folder, and 16 by 16 icon pixels. ScanFolder
 * fills a vector of TScanNode trees, and the Shape and Links helpers flatten those trees to
 * strings, so each test can compare the whole result in one assertion. ScanTest builds one fixed
 * folder before each scan test. That folder holds pages in several cases, non-pages, dot entries,
 * an empty folder and a FIFO. The work-folder and icon tests stand alone.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QPainter>

#include "maker/core/contents.h"
#include "maker/core/icons.h"
#include "maker/core/workfolder.h"
#include "platform/exceptions.h"
#include "test_util.h"

using namespace maker;
using namespace maker::test;

namespace {

// "caption" for a page, "caption/" for a folder, children in brackets.
std::string Shape(const std::vector<TScanNode>& nodes) {
    std::string out;
    for (const TScanNode& n : nodes) {
        if (!out.empty()) out += ' ';
        // The slash marks a folder even when it has no children, so an empty folder shows as
        // "empty/" rather than like a page of that name.
        out += n.Caption + (n.IsFolder ? "/" : "");
        // Brackets appear only when there are children, so "sub/[deeper/[c.htm]]" shows two levels
        // of nesting.
        if (!n.Children.empty()) out += "[" + Shape(n.Children) + "]";
    }
    return out;
}

// Collects links in pre-order: each node before its children, and siblings in vector order, so a
// folder's link comes just before its pages' links.
void Links(const std::vector<TScanNode>& nodes, std::vector<std::string>& out) {
    for (const TScanNode& n : nodes) {
        out.push_back(n.Link);
        Links(n.Children, out);
    }
}

class ScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.path();
        // Pages in mixed case, names with ".htm" or ".txt" in the middle, non-pages, dot files, a
        // dot folder at the top and inside sub, and a folder named like a page (pages.htm).
        for (const char* f : {"index.html", "a.HTM", "notes.txt", "old.htm.bak", "report.txt.zip", "logo.gif",
                              "style.css", "readme", ".hidden.htm", "sub/b.htm", "sub/a.txt", "sub/deeper/c.htm",
                              "pages.htm/z.htm", ".dots/x.htm", "sub/.git/y.htm"})
            WriteFile(root, f);
        // An empty folder, to show that a folder with no pages still becomes a node.
        MakeFolder(root, "empty");
        // A FIFO with a page name; the expected shape leaves it out, so the scan judges by file
        // type and not by name alone.
        ASSERT_EQ(::mkfifo((root + "/pipe.htm").toLocal8Bit().constData(), 0600), 0);
    }
    QTemporaryDir dir;
    QString root;
};

}  // namespace

TEST_F(ScanTest, PagesFoldersAndWhatIsLeftOut) {
    std::vector<TScanNode> nodes;
    ScanFolder(root.toStdString() + "/", true, nodes);
    // Listing order: names case-folded. Not pages: logo.gif, style.css, readme.
    // Left out: dot files, dot folders and the FIFO.
    EXPECT_EQ(Shape(nodes),
              "a.HTM empty/ index.html notes.txt old.htm.bak pages.htm/[z.htm] report.txt.zip "
              "sub/[a.txt b.htm deeper/[c.htm]]");
    // Index 1 is "empty" because names are ordered case-folded: "a.HTM" comes before "empty".
    ASSERT_EQ(nodes.at(1).Caption, "empty");
    EXPECT_TRUE(nodes[1].IsFolder);
    EXPECT_EQ(nodes[1].ImageIndex(), bookfile::FolderImageIndex);
    EXPECT_EQ(nodes[0].ImageIndex(), bookfile::PageImageIndex);

    std::vector<std::string> links;
    Links(nodes, links);
    // Links are relative to the scanned folder and use backslashes, and folders get links as pages
    // do.
    EXPECT_EQ(links, (std::vector<std::string>{"a.HTM", "empty", "index.html", "notes.txt", "old.htm.bak",
                                               "pages.htm", "pages.htm\\z.htm", "report.txt.zip", "sub",
                                               "sub\\a.txt", "sub\\b.htm", "sub\\deeper", "sub\\deeper\\c.htm"}));
}

TEST_F(ScanTest, LinksNeverStartWithABackslashWhateverTheFolderText) {
    // The same folder with no, one and two trailing slashes must give the same relative links.
    for (const std::string& folder : {root.toStdString(), root.toStdString() + "/", root.toStdString() + "//"}) {
        std::vector<TScanNode> nodes;
        ScanFolder(folder, true, nodes);
        std::vector<std::string> links;
        Links(nodes, links);
        ASSERT_FALSE(links.empty());
        for (const auto& l : links) EXPECT_NE(l.front(), '\\') << folder << " " << l;
        // The last link is the deepest page, because Links walks the tree in pre-order.
        EXPECT_EQ(links.back(), "sub\\deeper\\c.htm");
    }
}

TEST_F(ScanTest, WithoutFilesOnlyFoldersAreAdded) {
    std::vector<TScanNode> nodes;
    // Pages are dropped, but every folder stays, including the empty one, pages.htm and
    // sub/deeper, whose only page is gone.
    ScanFolder(root.toStdString(), false, nodes);
    EXPECT_EQ(Shape(nodes), "empty/ pages.htm/ sub/[deeper/]");
}

TEST_F(ScanTest, SortOrdersAreStableAtEveryDepth) {
    std::vector<TScanNode> nodes;
    ScanFolder(root.toStdString(), true, nodes);
    // Copies, so both sorts start from the same listing order.
    std::vector<TScanNode> dirFirst = nodes, fileFirst = nodes;
    // true puts nodes with children first at each depth and keeps listing order among equals, as
    // in "sub/[deeper/[c.htm] a.txt b.htm]".
    SortScanNodes(dirFirst, true);
    SortScanNodes(fileFirst, false);
    // The empty folder has no children, so it sorts among the pages.
    EXPECT_EQ(Shape(dirFirst),
              "pages.htm/[z.htm] sub/[deeper/[c.htm] a.txt b.htm] a.HTM empty/ index.html notes.txt old.htm.bak "
              "report.txt.zip");
    // false puts the childless nodes first and the folders with children last, again at every
    // depth.
    EXPECT_EQ(Shape(fileFirst),
              "a.HTM empty/ index.html notes.txt old.htm.bak report.txt.zip pages.htm/[z.htm] "
              "sub/[a.txt b.htm deeper/[c.htm]]");
}

TEST(SortProcs, KeysAreChildrenOnlyNeverCaptions) {
    TScanNode page{"z", "z", false, {}};
    TScanNode other{"a", "a", false, {}};
    TScanNode folder{"m", "m", true, {page}};
    TScanNode emptyFolder{"b", "b", true, {}};
    // RevCustomSortProc gives a negative result when only the first node has children.
    // VerCustomSortProc, checked below, gives the opposite sign.
    EXPECT_LT(RevCustomSortProc(folder, page), 0);
    EXPECT_GT(RevCustomSortProc(page, folder), 0);
    EXPECT_EQ(RevCustomSortProc(page, other), 0);
    // An empty folder compares equal to a page, which is why "empty/" stays among the pages in
    // both sorts.
    EXPECT_EQ(RevCustomSortProc(emptyFolder, page), 0);
    EXPECT_GT(VerCustomSortProc(folder, page), 0);
    EXPECT_LT(VerCustomSortProc(page, folder), 0);
    EXPECT_EQ(VerCustomSortProc(page, other), 0);
}

TEST(Scan, AFolderLinkBackUpIsShownButNotEnteredAgain) {
    QTemporaryDir dir;
    WriteFile(dir.path(), "book/a.htm");
    ASSERT_EQ(::symlink("..", (dir.path() + "/book/up").toLocal8Bit().constData()), 0);
    ASSERT_EQ(::symlink(".", (dir.path() + "/book/self").toLocal8Bit().constData()), 0);
    std::vector<TScanNode> nodes;
    // "self" is listed but not entered. "up" is entered once and shows the folder holding "book",
    // and "book" is listed there without being entered again.
    ScanFolder((dir.path() + "/book").toStdString(), true, nodes);
    // "up" leads to the folder holding the book, which is entered once.
    EXPECT_EQ(Shape(nodes), "a.htm self/ up/[book/]");
}

TEST(Scan, AMissingFolderGivesNoNodes) {
    std::vector<TScanNode> nodes;
    // A folder that does not exist gives an empty vector instead of an exception.
    ScanFolder("/nonexistent/folder/for/lorvane", true, nodes);
    EXPECT_TRUE(nodes.empty());
}

TEST(Contents, PageNames) {
    struct Case {
        const char* name;
        bool page;
    } cases[] = {{"index.html", true}, {"a.HTM", true},      {"notes.txt", true}, {"old.htm.bak", true},
                 {"x.TxT", true},      {"report.txt.zip", true}, {"logo.gif", false}, {"style.css", false},
                 {"readme", false},    {"htm", false},       {"a_htm", false}};
    // Every true case holds ".htm" or ".txt" somewhere in the name, in any case; "htm" and "a_htm"
    // show that the dot is needed.
    for (const auto& c : cases) EXPECT_EQ(IsPageName(c.name), c.page) << c.name;
}

TEST(Contents, RemoveFileExtensionStripsOneSuffix) {
    struct Case {
        const char* caption;
        const char* result;
    } cases[] = {
        {"a.htm.old.htm", "a.htm.old"},
        {"index.htm.htm", "index.htm"},
        {"guide.old.htm", "guide.old"},
        {"guide.old", "guide"},
        {"notes", "notes"},
        {"Chapter 1", "Chapter 1"},
        {"Release 2.5 notes", "Release 2"},
        {"dir.v2/page", "dir.v2/page"},
        {"a.b\\c", "a.b\\c"},
        {"x.y:z", "x.y:z"},
        {".htm", ""},
        {"ends.", "ends"},
        {"", ""},
        {"caf\xc3\xa9.htm", "caf\xc3\xa9"},
    };
    // Cuts at the last dot unless a "/", "\" or ":" follows it. Spaces do not stop the cut, so
    // "Release 2.5 notes" loses ".5 notes".
    for (const auto& c : cases) EXPECT_EQ(RemoveFileExtension(c.caption), c.result) << c.caption;
}

TEST(Contents, FolderOwnName) {
    // Takes the last path part and ignores one trailing slash; the root "/" gives an empty name.
    EXPECT_EQ(FolderOwnName("/home/u/book"), "book");
    EXPECT_EQ(FolderOwnName("/home/u/book/"), "book");
    EXPECT_EQ(FolderOwnName("/"), "");
    EXPECT_EQ(FolderOwnName("relative"), "relative");
}

TEST(WorkFolder, TakesTheNextFreeNumberPrivatelyAndRemovesOnlyItself) {
    TempBase base;
    // internal_files0 and internal_files1 already exist, so the first call must take number 2.
    MakeFolder(base.Path(), "internal_files0");
    MakeFolder(base.Path(), "internal_files1");
    plat::TInstanceFolder work = CreateWorkFolder();
    const std::string folder = work.Path();
    // The path returned ends in a slash, so callers can append file names to it directly.
    EXPECT_EQ(QString::fromStdString(folder), base.Path() + "/internal_files2/");
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    // Only the owner may read, write or enter the folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(QFileInfo(QString::fromStdString(folder + "gif")).isDir());

    // The first folder still exists, so the next call takes number 3.
    plat::TInstanceFolder second = CreateWorkFolder();
    EXPECT_EQ(QString::fromStdString(second.Path()), base.Path() + "/internal_files3/");

    // A file inside the folder shows that Remove deletes a folder that is not empty.
    WriteFile(QString::fromStdString(folder), "tree");
    // Removes only this instance's folder: the second folder and the two made beforehand stay.
    work.Remove();
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(folder)));
    EXPECT_TRUE(QFileInfo(QString::fromStdString(second.Path())).isDir());
    EXPECT_TRUE(QFileInfo(base.Path() + "/internal_files0").isDir());
    EXPECT_TRUE(QFileInfo(base.Path() + "/internal_files1").isDir());
}

TEST(WorkFolder, AMissingTemporaryFolderRaises) {
    ScopedEnv temp("TEMP", "/nonexistent/lorvane-temp");
    // With TEMP pointing at a missing folder, creation throws EFCreateError.
    EXPECT_THROW(CreateWorkFolder(), plat::EFCreateError);
}

TEST(Icons, PicturesAreFittedInto16By16KeepingAspect) {
    // A null image becomes a fully transparent 16 by 16 image.
    QImage none = FitIcon(QImage());
    ASSERT_EQ(none.size(), QSize(16, 16));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(qAlpha(none.pixel(x, y)), 0);

    QImage exact(16, 16, QImage::Format_ARGB32);
    exact.fill(Qt::transparent);
    exact.setPixel(3, 4, qRgba(10, 20, 30, 200));
    // An image that is already 16 by 16 comes back unchanged, alpha included.
    EXPECT_EQ(FitIcon(exact), exact);

    // 32 x 16 solid red becomes 16 x 8 in the middle rows.
    QImage wide(32, 16, QImage::Format_RGB32);
    wide.fill(Qt::red);
    // Scale is 16/32 = 0.5, giving 16 by 8. It is centred with (16 - 8) / 2 = 4 empty rows above,
    // so rows 4 to 11 are red and rows 0 to 3 and 12 to 15 are transparent.
    QImage fitted = FitIcon(wide);
    ASSERT_EQ(fitted.size(), QSize(16, 16));
    EXPECT_EQ(qAlpha(fitted.pixel(8, 0)), 0);
    EXPECT_EQ(qAlpha(fitted.pixel(8, 3)), 0);
    EXPECT_EQ(fitted.pixel(0, 4), qRgba(255, 0, 0, 255));
    EXPECT_EQ(fitted.pixel(15, 11), qRgba(255, 0, 0, 255));
    EXPECT_EQ(qAlpha(fitted.pixel(8, 12)), 0);

    QImage small(8, 8, QImage::Format_RGB32);
    small.fill(Qt::blue);
    // An 8 by 8 picture is scaled up to fill all 16 by 16 pixels.
    QImage grown = FitIcon(small);
    EXPECT_EQ(grown.pixel(0, 0), qRgba(0, 0, 255, 255));
    EXPECT_EQ(grown.pixel(15, 15), qRgba(0, 0, 255, 255));
}

TEST(Icons, PixelsKeepTheirColourAndAlpha) {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    image.setPixel(1, 0, qRgba(0xFF, 0x00, 0x00, 0xFF));
    image.setPixel(15, 15, qRgba(0x00, 0xFF, 0x00, 0x80));
    plat::TImage16 pixels = ToImage16(image);
    // Pixels pack as 0xAARRGGBB: opaque red is 0xFFFF0000, and green at alpha 0x80 is 0x8000FF00.
    EXPECT_EQ(pixels.At(1, 0), 0xFFFF0000u);
    EXPECT_EQ(pixels.At(15, 15), 0x8000FF00u);
    EXPECT_EQ(pixels.At(0, 0), 0u);
    // Converting back gives the original image, so no colour or alpha is lost either way.
    EXPECT_EQ(FromImage16(pixels), image);
    // Each built-in picture is 16 by 16 and has more than 20 pixels with any alpha.
    for (const QImage& builtIn : {BuiltInFolderPicture(), BuiltInPagePicture(), BuiltInReloadGlyph()}) {
        EXPECT_EQ(builtIn.size(), QSize(16, 16));
        int drawn = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) drawn += qAlpha(builtIn.pixel(x, y)) > 0;
        EXPECT_GT(drawn, 20);
    }
}
