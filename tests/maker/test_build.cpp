// The book build: file list, staged files, progress, the worker's book and
// how a failed build leaves the earlier book.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "maker/core/build.h"
#include "maker/core/contents.h"
#include "platform/component.h"
#include "maker/core/buildthread.h"
#include "maker/core/gifconvert.h"
#include "maker/core/staging.h"
#include "platform/filestream.h"
#include "platform/text.h"
#include "test_build_book.h"
#include "tests/support/lockwait.h"

using namespace buildtest;

namespace {

// The sample book in the source tree; the trailing slash lets file paths be appended directly.
const std::string kSample = std::string(LORVANE_SOURCE_DIR) + "/examples/sample-book/";

// Two levels above the test binary's folder, then maker: where the build puts the converter, as
// the end-to-end test asserts.
std::string BuiltConverterFolder() {
    return QCoreApplication::applicationDirPath().toStdString() + "/../../maker";
}

// Entry names in the order the book stores them.
std::vector<std::string> EntryNames(const Book& b) {
    std::vector<std::string> names;
    for (const auto& e : b.entries) names.push_back(e.name);
    return names;
}

// A job over folder with a work folder and a book in dir, as Make copies it.
maker::BuildJob JobFor(const std::string& folder, const TempDir& dir) {
    maker::BuildJob job;
    job.SourceFolder = folder;
    // Every file under the folder, as the pattern "*" matches all names.
    maker::ListFilesRecursive(job.Files, folder, "*");
    job.BookPath = dir / "book.hhf";
    job.WorkFolder = dir / "work/";
    ::mkdir(job.WorkFolder.c_str(), 0700);
    ::mkdir((job.WorkFolder + "gif").c_str(), 0700);
    return job;
}

// Runs the worker to its end with its progress connected as Make connects
// it; answers the values the GUI thread was given, in order.
std::vector<int> RunShowingProgress(maker::TMyThread& thread, const std::function<void()>& onEach = {}) {
    std::vector<int> shown;
    QObject receiver;
    // BlockingQueuedConnection runs the lambda on the receiver's thread, which is the caller's,
    // and holds the worker until it returns, so shown is only touched on that thread.
    QObject::connect(
        &thread, &maker::TMyThread::Progress, &receiver,
        [&](int p) {
            if (onEach) onEach();
            shown.push_back(p);
        },
        Qt::BlockingQueuedConnection);
    QEventLoop loop;
    // The loop carries out the queued calls until the worker finishes; without it a blocking emit
    // would never return.
    QObject::connect(&thread, &QThread::finished, &loop, &QEventLoop::quit);
    thread.start();
    loop.exec();
    // wait joins the thread, so Result is read only after the worker has ended.
    thread.wait();
    return shown;
}

}  // namespace

// ProgressPercent(i, n) maps the i-th of n files onto 0 to 100 as i × 100 / (n − 1), and a single
// file gives 100. For n = 9 the steps are 12.5 apart and halves go to the even neighbour: 12.5 →
// 12, 37.5 → 38, 62.5 → 62, 87.5 → 88.
TEST(BuildProgress, PercentTable) {
    struct Case {
        int n;
        std::vector<int> want;
    };
    for (const Case& c : {Case{1, {100}}, Case{2, {0, 100}}, Case{3, {0, 50, 100}},
                          Case{9, {0, 12, 25, 38, 50, 62, 75, 88, 100}}}) {
        std::vector<int> got;
        for (int i = 0; i < c.n; ++i) got.push_back(maker::ProgressPercent(i, c.n));
        EXPECT_EQ(got, c.want) << "n = " << c.n;
    }
}

TEST(BuildFileList, FilesFirstThenSubFoldersSortedWithHiddenFiles) {
    TempDir d;
    for (const char* sub : {"b", "a", "a/z", ".git", "C"}) ::mkdir((d / sub).c_str(), 0755);
    for (const char* f : {"b.txt", "A.htm", ".hidden", "a/z/deep.gif", "a/x.css", ".git/config", "b/c.html"})
        WriteAll(d / f, f);
    ::symlink("..", (d / "a/up").c_str());  // a loop back to the top
    ::mkfifo((d / "pipe").c_str(), 0644);

    // The list includes hidden files, leaves out the link back to the top and the pipe, and the
    // empty folder C adds nothing.
    std::vector<std::string> list;
    maker::ListFilesRecursive(list, d.path(), "*");
    // The files of a folder come before its subfolders, at every level.
    std::vector<std::string> want = {d / ".hidden", d / "A.htm",      d / "b.txt",
                                     d / "a/x.css", d / "a/z/deep.gif", d / "b/c.html"};
    EXPECT_EQ(list, want);

    std::vector<std::string> without;
    // The fourth argument names folders whose whole subtree is skipped.
    maker::ListFilesRecursive(without, d.path(), "*", {d / "a"});
    EXPECT_EQ(without, (std::vector<std::string>{d / ".hidden", d / "A.htm", d / "b.txt", d / "b/c.html"}));

    std::vector<std::string> htm;
    // Folder text without its trailing separator, and the pattern *.htm*, which matches .htm and
    // .html but not b.txt.
    maker::ListFilesRecursive(htm, d.path().substr(0, d.path().size() - 1), "*.htm*");
    EXPECT_EQ(htm, (std::vector<std::string>{d / "A.htm", d / "b/c.html"}));

    std::vector<std::string> none;
    // A missing folder gives an empty list and no error.
    maker::ListFilesRecursive(none, d / "missing", "*");
    EXPECT_TRUE(none.empty());
}

// RelativeLink removes the first match of the folder text, wherever it stands, and turns each /
// into a backslash: /x/src/a.htm loses /src/ to give /xa.htm, hence \xa.htm.
TEST(BuildFileList, RelativeLinks) {
    struct Case {
        const char* path;
        const char* folder;
        const char* want;
    };
    // Folder text with or without its trailing slash gives the same link.
    for (const Case& c : {Case{"/src/a/b.htm", "/src/", "a\\b.htm"}, Case{"/src/a/b.htm", "/src", "a\\b.htm"},
                          Case{"/src/My Page.HTML", "/src/", "My Page.HTML"},
                          Case{"/x/src/a.htm", "/src/", "\\xa.htm"},
                          // The folder text met again further down stays.
                          Case{"/src/a/src/b.htm", "/src/", "a\\src\\b.htm"},
                          // Names that are not UTF-8 are read as Windows-1252, each on its own.
                          Case{"/src/caf\xE9/na\xC3\xAFve.htm", "/src/", "caf\xC3\xA9\\na\xC3\xAFve.htm"},
                          Case{"/src/\x80\x81.htm", "/src/", "\xE2\x82\xAC\xEF\xBF\xBD.htm"}})
        EXPECT_EQ(maker::RelativeLink(c.path, c.folder), c.want) << c.path << " in " << c.folder;
}

TEST(BuildFileList, FoldersAreEnteredAsTheTreeEntersThem) {
    TempDir d;
    for (const char* sub : {"3.2", "3.2/lib", "other"}) ::mkdir((d / sub).c_str(), 0755);
    for (const char* f : {"3.2/a.htm", "3.2/lib/b.htm", "other/c.htm", "caf\xE9.htm"}) WriteAll(d / f, f);
    ::symlink("3.2", (d / "latest").c_str());         // an alias: listed under both names
    ::symlink("../..", (d / "3.2/lib/top").c_str());  // back to the top: not entered
    ::symlink("../other", (d / "3.2/sib").c_str());   // a sibling: entered
    ::symlink("missing", (d / "dangling").c_str());

    // The fifth argument collects what could not be listed, here only the dangling link; top, two
    // levels up from 3.2/lib, is the top folder itself and is not entered.
    std::vector<std::string> list, leftOut;
    maker::ListFilesRecursive(list, d.path(), "*", {}, &leftOut);
    std::vector<std::string> rel;
    for (const std::string& f : list) rel.push_back(maker::RelativeLink(f, d.path()));
    // The top-level file comes first, then 3.2 with sib entered as a folder; latest repeats 3.2's
    // pages under its own name, and other is listed on its own as well, so c.htm appears three
    // times.
    EXPECT_EQ(rel, (std::vector<std::string>{"caf\xC3\xA9.htm", "3.2\\a.htm", "3.2\\lib\\b.htm",
                                             "3.2\\sib\\c.htm", "latest\\a.htm", "latest\\lib\\b.htm",
                                             "latest\\sib\\c.htm", "other\\c.htm"}));
    EXPECT_EQ(leftOut, std::vector<std::string>{"dangling"});

    // Every page the tree shows is packed under its link.
    std::vector<maker::TScanNode> nodes;
    // ScanFolder builds the nodes the window's tree shows; collect walks them depth first and
    // gathers the links of the pages.
    maker::ScanFolder(d.path(), true, nodes);
    std::vector<std::string> pages;
    std::function<void(const std::vector<maker::TScanNode>&)> collect = [&](const auto& level) {
        for (const maker::TScanNode& n : level) {
            if (!n.IsFolder) pages.push_back(n.Link);
            collect(n.Children);
        }
    };
    collect(nodes);
    // The counts are equal and every tree page is in the list, so the tree names no page that is
    // not packed.
    EXPECT_EQ(pages.size(), rel.size());
    for (const std::string& p : pages) EXPECT_NE(std::find(rel.begin(), rel.end(), p), rel.end()) << p;
}

TEST(BuildFileList, FoldersTooDeepForTheTreeAreNamedAsLeftOut) {
    TempDir d;
    std::string folder = d.path();
    // kMaxTreeDepth + 1 nested folders named f, with the page in the innermost one.
    for (int i = 0; i < plat::kMaxTreeDepth + 1; ++i) {
        folder += "f/";
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    }
    WriteAll(folder + "lost.htm", "lost");
    WriteAll(d / "kept.htm", "kept");
    std::vector<std::string> list, leftOut;
    maker::ListFilesRecursive(list, d.path(), "*", {}, &leftOut);
    EXPECT_EQ(list, std::vector<std::string>{d / "kept.htm"});
    std::string deepest;
    for (int i = 0; i < plat::kMaxTreeDepth; ++i) deepest += "f\\";
    // The folder at depth kMaxTreeDepth is named as left out, written with backslashes and a
    // trailing one; lost.htm below it is not listed.
    EXPECT_EQ(leftOut, std::vector<std::string>{deepest});
}

TEST(BuildMessages, ListsNameTheFirstTwentyAndCountTheRest) {
    // Counts on both sides of the limit of twenty.
    for (int n : {1, 20, 21, 200}) {
        maker::BuildResult r;
        r.Ok = true;
        std::vector<std::string> notConverted;
        for (int i = 0; i < n; ++i) {
            // Odd i carry the reason exit code 1, shown after the link in parentheses; even i have
            // no reason and show the bare link.
            r.GifsNotConverted.push_back({"a" + std::to_string(i) + ".gif", i % 2 ? "exit code 1" : ""});
            notConverted.push_back(r.GifsNotConverted.back().Link + (i % 2 ? " (exit code 1)" : ""));
            r.GifsPngExists.push_back("b" + std::to_string(i) + ".gif");
            r.LeftOut.push_back("c" + std::to_string(i) + "\\");
        }
        std::vector<std::string> messages = maker::BuildMessages(r, "/maker");
        ASSERT_EQ(messages.size(), 4u) << n;
        EXPECT_EQ(messages[0], "OK");
        // After OK the messages come in this order: left out, not converted, PNG already present.
        const std::vector<std::vector<std::string>*> lists = {&r.LeftOut, &notConverted, &r.GifsPngExists};
        for (std::size_t m = 1; m < messages.size(); ++m) {
            const std::vector<std::string>& names = *lists[m - 1];
            std::vector<std::string> lines = plat::SplitTextList(messages[m]);
            const std::size_t named = std::min<std::size_t>(names.size(), 20);
            // A heading, at most 20 names, and a count line only past 20: n = 21 gives 1 + 20 + 1
            // = 22 lines, the last one "and 1 more.".
            ASSERT_EQ(lines.size(), 1 + named + (n > 20 ? 1 : 0)) << n;
            EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.begin() + 1 + static_cast<std::ptrdiff_t>(named)),
                      std::vector<std::string>(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(named)));
            if (n > 20) {
                EXPECT_EQ(lines.back(), "and " + std::to_string(n - 20) + " more.");
            }
        }
    }
    // A failed build names nothing it left out: there is no book.
    maker::BuildResult failed;
    failed.ErrorMessage = "Stream write error";
    failed.LeftOut = {"x\\"};
    EXPECT_EQ(maker::BuildMessages(failed, "/maker"), std::vector<std::string>{"Stream write error"});
}

// Valid only for a path to an existing directory; empty text, a file or a missing path fails.
TEST(BuildSourceFolder, ValidOnlyForAnExistingFolder) {
    TempDir d;
    WriteAll(d / "file", "x");
    EXPECT_TRUE(maker::IsValidSourceFolder(d.path()));
    EXPECT_FALSE(maker::IsValidSourceFolder(""));
    EXPECT_FALSE(maker::IsValidSourceFolder(d / "file"));
    EXPECT_FALSE(maker::IsValidSourceFolder(d / "missing"));
}

TEST(BuildStaging, TextListsEndEveryLineWithCrLfAndReplaceEarlierFiles) {
    TempDir d;
    // about is a link to this file; staging replaces the link instead of writing through it, so
    // the target keeps its text.
    WriteAll(d / "target", "never touched");
    ::symlink((d / "target").c_str(), (d / "about").c_str());  // an about left as a link
    WriteAll(d / "homepage", "old");
    maker::TBookSettings settings;
    settings.Homepage.Pick("guide\\intro.html");
    settings.AboutText = {"line 1", "", "line 3"};
    maker::StageTextFiles(d.path(), {"a", "b\\c"}, settings);
    // Every line ends with CRLF, the last and the empty ones too.
    EXPECT_EQ(ReadAll(d / "mainlink"), "a\r\nb\\c\r\n");
    EXPECT_EQ(ReadAll(d / "homepage"), "guide\\intro.html\r\n");
    EXPECT_EQ(ReadAll(d / "about"), "line 1\r\n\r\nline 3\r\n");
    EXPECT_EQ(ReadAll(d / "target"), "never touched");

    // A homepage picked but not chosen, and no about text.
    settings.Homepage.ChooseNone();
    settings.AboutText.clear();
    maker::StageTextFiles(d.path(), {}, settings);
    // An empty list still gives an empty mainlink, while an unchosen homepage and empty about text
    // remove their files.
    EXPECT_EQ(ReadAll(d / "mainlink"), "");
    EXPECT_FALSE(plat::FileExists(d / "homepage"));
    EXPECT_FALSE(plat::FileExists(d / "about"));
}

// Make's two calls: the list leaves out the work folder inside the source,
// and the staged files and the job are what the worker reads.
TEST(BuildStaging, MakeListsTheSourceAndStagesWhatTheWorkerReads) {
    TempDir d;
    WriteAll(d / "page.htm", "page");
    const std::string work = d / "work/";
    ::mkdir(work.c_str(), 0700);
    WriteAll(work + "mainlink", "stale");
    WriteAll(work + "homepage", "stale");
    // ListBuildFiles lists the source without the work folder inside it, so the stale mainlink and
    // homepage stay out of job.Files.
    maker::BuildJob job = maker::ListBuildFiles(d.path(), work);
    EXPECT_EQ(job.Files, std::vector<std::string>{d / "page.htm"});
    EXPECT_TRUE(job.LeftOut.empty());

    maker::TBookSettings settings;
    settings.Title = "Title";
    settings.Icons = maker::TBookIcons::BuiltIn();
    settings.Icons.Set();
    plat::TTreeNodeData node;
    node.Caption = "page";
    node.ImageIndex = node.SelectedIndex = 1;
    // The staged tree's nodes and links; mainlink is written from the links.
    const maker::TStagedTree tree{{1, 2, 30, 40}, {node}, {"page.htm"}};
    // StageBuild fills in the job and writes mainlink, tree and imagelist into the work folder,
    // and writes no homepage because none is chosen.
    maker::StageBuild(job, d / "book.hhf", tree, settings);

    EXPECT_EQ(job.SourceFolder, d.path());
    EXPECT_EQ(job.WorkFolder, work);
    EXPECT_EQ(job.BookPath, d / "book.hhf");
    EXPECT_EQ(job.Settings.Title, "Title");
    // The search path is PATH as it was when staging ran, or empty when PATH is unset.
    EXPECT_EQ(job.SearchPath, std::string(std::getenv("PATH") ? std::getenv("PATH") : ""));
    EXPECT_EQ(ReadAll(work + "mainlink"), "page.htm\r\n");
    EXPECT_FALSE(plat::FileExists(work + "homepage"));  // no homepage chosen
    plat::TFileStream treeFile(work + "tree", plat::FileMode::OpenRead);
    EXPECT_EQ(plat::ReadTreeViewResource(treeFile).Nodes, std::vector<plat::TTreeNodeData>{node});
    plat::TFileStream images(work + "imagelist", plat::FileMode::OpenRead);
    EXPECT_EQ(plat::ReadImageListResource(images), settings.Icons.TreeImageData());
}

TEST(BuildBook, SampleFolderEndToEnd) {
    TempDir d;
    maker::BuildJob job = JobFor(kSample, d);
    job.Settings.Title = "Sample Book";
    job.Settings.Homepage.Pick("index.html");
    job.Settings.IndexOn = true;
    job.MakerFolder = BuiltConverterFolder();
    // The converter must be found in the maker folder even with an empty search path.
    ASSERT_FALSE(maker::FindConverter("", job.MakerFolder).empty()) << "gif2png is built beside the maker";

    const std::vector<std::string> mainlink = {
        "guide", "guide\\details", "guide\\details\\checklist.txt", "guide\\details\\deep page.html",
        "guide\\intro.html", "images", "index.html", "notes.txt"};
    job.Settings.AboutText = {"Made for the tests."};
    // mainlink lists folders as well as files: it is what the tree shows, not what is packed.
    maker::StageTextFiles(job.WorkFolder, mainlink, job.Settings);
    WriteAll(job.WorkFolder + "tree", "tree stream");
    WriteAll(job.WorkFolder + "imagelist", "imagelist stream");
    // The index files are staged directly, and IndexOn makes the build pack them.
    maker::WriteTextListFile(job.WorkFolder + "index", {"start"});
    maker::WriteTextListFile(job.WorkFolder + "indexlinks", {"index.html"});

    maker::BuildResult r = maker::WriteBook(job, {});
    ASSERT_TRUE(r.Ok) << r.ErrorMessage;
    EXPECT_FALSE(r.GifConverterMissing);
    EXPECT_TRUE(r.GifsNotConverted.empty());
    EXPECT_EQ(maker::BuildMessages(r, job.MakerFolder), std::vector<std::string>{"OK"});

    Book book = ReadBook(job.BookPath);
    ASSERT_EQ(book.complete, 1);
    // Internal entries come first, in this order, each holding the bytes of its staged file.
    const std::vector<std::string> internal = {"mainlink", "imagelist", "tree",  "homepage",
                                               "index",    "indexlinks", "title", "about"};
    // Every file of the folder is packed, style.css too although mainlink does not name it, and
    // logo.gif appears as logo.png.
    const std::vector<std::string> content = {"index.html",
                                              "notes.txt",
                                              "style.css",
                                              "guide\\intro.html",
                                              "guide\\details\\checklist.txt",
                                              "guide\\details\\deep page.html",
                                              "images\\diagram.png",
                                              "images\\logo.png",
                                              "images\\photo.jpg"};
    std::vector<std::string> want;
    for (const auto& n : internal) want.push_back("###INTERNAL\\" + n);
    for (const auto& n : content) want.push_back("user-data\\" + n);
    ASSERT_EQ(EntryNames(book), want);

    for (std::size_t i = 0; i < book.entries.size(); ++i) {
        const BookEntry& e = book.entries[i];
        if (i < internal.size()) {
            EXPECT_EQ(e.format, 0) << e.name;
            EXPECT_EQ(e.level, 0) << e.name;
            EXPECT_EQ(e.data, ReadAll(job.WorkFolder + internal[i])) << e.name;
        } else {
            EXPECT_EQ(e.format, 1) << e.name;
            EXPECT_EQ(e.level, 2) << e.name;
        }
    }
    EXPECT_EQ(book.Find("###INTERNAL\\mainlink")->data, plat::JoinTextList(mainlink));
    EXPECT_EQ(book.Find("###INTERNAL\\title")->data, "Sample Book\r\n");
    EXPECT_EQ(book.Find("###INTERNAL\\homepage")->data, "index.html\r\n");
    for (const auto& n : content) {
        // logo.png is converted from logo.gif, so it is compared pixel by pixel below.
        if (n == "images\\logo.png") continue;
        std::string disk = n;
        std::replace(disk.begin(), disk.end(), '\\', '/');
        EXPECT_EQ(book.Find("user-data\\" + n)->data, ReadAll(kSample + disk)) << n;
    }
    const std::string& png = book.Find("user-data\\images\\logo.png")->data;
    QImage fromPng = QImage::fromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "png");
    QImage fromGif(QString::fromStdString(kSample + "images/logo.gif"));
    ASSERT_FALSE(fromPng.isNull());
    // Both images are converted to one format, so only their pixels are compared.
    EXPECT_EQ(fromPng.convertToFormat(QImage::Format_ARGB32), fromGif.convertToFormat(QImage::Format_ARGB32));

    // The book and the work folder are all that remain, and the gif folder is left empty.
    EXPECT_EQ(FolderNames(d.path()), (std::vector<std::string>{"book.hhf", "work"}));
    EXPECT_TRUE(FolderNames(job.WorkFolder + "gif").empty());
}

TEST(BuildBook, ChoicesDecideWhichStagedFilesAreAdded) {
    TempDir d;
    ::mkdir((d / "src").c_str(), 0755);
    WriteAll(d / "src/a.htm", "<p>a</p>");
    maker::BuildJob job = JobFor(d / "src", d);
    // Files left over from earlier builds: the build must not pack them just because they exist.
    for (const char* staged : {"homepage", "index", "indexlinks", "title"}) WriteAll(job.WorkFolder + staged, "old\r\n");
    maker::StageTextFiles(job.WorkFolder, {"a.htm"}, job.Settings);
    WriteAll(job.WorkFolder + "homepage", "a.htm\r\n");  // left from an earlier choice

    // Links picked earlier and index rows kept while the index is off give
    // no entries: only the chosen homepage and an index switched on do.
    for (bool picked : {false, true}) {
        // Each pass starts with nothing picked; the second pass picks a.htm but chooses nothing.
        job.Settings.Homepage.Clear();
        if (picked) {
            job.Settings.Homepage.Pick("a.htm");
            job.Settings.Homepage.ChooseNone();
        }
        job.Settings.IndexOn = false;
        job.Settings.IndexKeywords = {"a"};
        job.Settings.IndexLinks = {"a.htm"};
        maker::BuildResult r = maker::WriteBook(job, {});
        ASSERT_TRUE(r.Ok) << r.ErrorMessage;
        // Only mainlink and the page: no homepage, index, index links or title.
        EXPECT_EQ(EntryNames(ReadBook(job.BookPath)),
                  (std::vector<std::string>{"###INTERNAL\\mainlink", "user-data\\a.htm"}))
            << "picked " << picked;
    }
}

TEST(BuildBook, BookAndWorkFolderInsideTheSourceAreNotPacked) {
    TempDir d;
    WriteAll(d / "page.htm", "page");
    WriteAll(d / "book.hhf", "an earlier book");
    maker::BuildJob job = JobFor(d.path(), d);  // book.hhf and work/ lie in the source
    // A stale file under the work folder, which would be packed if the work folder were.
    WriteAll(job.WorkFolder + "gif/stale.gif", "left over");
    job.Files.clear();
    maker::ListFilesRecursive(job.Files, d.path(), "*");  // lists the work folder too
    maker::StageTextFiles(job.WorkFolder, {"page.htm"}, job.Settings);
    // mainlink is also added by its full path, to show that a listed file of the work folder is
    // still skipped.
    job.Files.push_back(d / "work/mainlink");

    maker::BuildResult r = maker::WriteBook(job, {});
    ASSERT_TRUE(r.Ok) << r.ErrorMessage;
    EXPECT_EQ(EntryNames(ReadBook(job.BookPath)),
              (std::vector<std::string>{"###INTERNAL\\mainlink", "user-data\\page.htm"}));

    std::vector<std::string> listed;
    // With the work folder excluded, book.hhf is still listed, so WriteBook itself skips the book
    // it writes.
    maker::ListFilesRecursive(listed, d.path(), "*", {job.WorkFolder});
    EXPECT_EQ(listed, (std::vector<std::string>{d / "book.hhf", d / "page.htm"}));
}

TEST(BuildBook, FolderTextWithoutSeparatorGivesTheSameNames) {
    TempDir d;
    ::mkdir((d / "src").c_str(), 0755);
    ::mkdir((d / "src/sub").c_str(), 0755);
    WriteAll(d / "src/sub/p.htm", "p");
    // The folder text has no trailing slash, yet the entry is still sub\p.htm.
    maker::BuildJob job = JobFor(d / "src", d);
    maker::BuildResult r = maker::WriteBook(job, {});
    ASSERT_TRUE(r.Ok) << r.ErrorMessage;
    EXPECT_EQ(EntryNames(ReadBook(job.BookPath)), std::vector<std::string>{"user-data\\sub\\p.htm"});
}

TEST(BuildBook, FailedBuildLeavesTheEarlierBookAndNoTemporaryFile) {
    TempDir d;
    ::mkdir((d / "src").c_str(), 0755);
    WriteAll(d / "src/a.htm", "a");
    WriteAll(d / "src/b.htm", "b");
    maker::BuildJob job = JobFor(d / "src", d);
    // A first build makes the earlier book that each failing case must leave intact.
    ASSERT_TRUE(maker::WriteBook(job, {}).Ok);
    const std::string earlier = ReadAll(job.BookPath);

    struct Case {
        const char* what;
        std::function<std::string(maker::BuildJob&)> spoil;  // answers the expected message
    };
    std::unique_ptr<plat::TFileStream> holder;
    std::optional<testfiles::ShortLockWait> shortWait;
    // The cases run in order on shared state: the second releases the first one's hold, and the
    // third removes the file the second added.
    std::vector<Case> cases = {
        {"a file that another program holds",
         [&](maker::BuildJob& j) {
             holder = std::make_unique<plat::TFileStream>(d / "src/b.htm", plat::FileMode::OpenWrite);
             // Files are listed in order, so Files[1] is b.htm, held open for writing by another
             // stream.
             return "Unable to open file \"" + j.Files[1] + "\"";
         }},
        {"a file that went away",
         [&](maker::BuildJob& j) {
             holder.reset();
             j.Files.push_back(d / "src/gone.htm");
             return "Unable to open file \"" + (d / "src/gone.htm") + "\"";
         }},
        {"a book a reader has open",
         [&](maker::BuildJob& j) {
             shortWait.emplace();
             j.Files.pop_back();
             // The book itself is held open for reading while the build tries to replace it.
             holder = std::make_unique<plat::TFileStream>(j.BookPath, plat::FileMode::OpenRead);
             return "Unable to create file \"" + j.BookPath + "\"";
         }},
    };
    for (Case& c : cases) {
        // Each is a rebuild: the message says the earlier book stays.
        std::string want = c.spoil(job) + maker::SEarlierBookKept;
        std::vector<int> progress;
        maker::BuildResult r = maker::WriteBook(job, [&](int p) { progress.push_back(p); });
        EXPECT_FALSE(r.Ok) << c.what;
        EXPECT_EQ(r.ErrorMessage, want) << c.what;
        EXPECT_EQ(maker::BuildMessages(r, "/opt/maker").front(), want) << c.what;
        // The earlier book's bytes are unchanged, and no temporary file is left beside it.
        EXPECT_EQ(ReadAll(job.BookPath), earlier) << c.what;
        EXPECT_EQ(FolderNames(d.path()), (std::vector<std::string>{"book.hhf", "src", "work"})) << c.what;
    }
    holder.reset();

    // Without an earlier book, the message carries no note that one was kept.
    job.BookPath = d / "no such folder/book.hhf";
    maker::BuildResult r = maker::WriteBook(job, {});
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.ErrorMessage, "Unable to create file \"" + job.BookPath + "\"");
}

TEST(BuildBook, EmptyFolderGivesACompleteBookWithOnlyInternalEntries) {
    TempDir d;
    ::mkdir((d / "src").c_str(), 0755);
    ::mkdir((d / "src/empty").c_str(), 0755);
    maker::BuildJob job = JobFor(d / "src/", d);
    // mainlink names only the empty folder, which holds no files.
    maker::StageTextFiles(job.WorkFolder, {"empty"}, job.Settings);
    std::vector<int> progress;
    maker::BuildResult r = maker::WriteBook(job, [&](int p) { progress.push_back(p); });
    ASSERT_TRUE(r.Ok) << r.ErrorMessage;
    // With no files to pack, the progress callback is never called.
    EXPECT_TRUE(progress.empty());
    Book b = ReadBook(job.BookPath);
    EXPECT_EQ(b.complete, 1);
    EXPECT_EQ(EntryNames(b), std::vector<std::string>{"###INTERNAL\\mainlink"});
}

TEST(BuildThread, ReportsProgressOnTheGuiThreadAndEndsWithTheResult) {
    TempDir d;
    ::mkdir((d / "src").c_str(), 0755);
    for (const char* f : {"src/1.htm", "src/2.htm", "src/3.htm"}) WriteAll(d / f, f);
    maker::BuildJob job = JobFor(d / "src/", d);

    maker::TMyThread thread(job);
    bool onGuiThread = true;
    const std::vector<int> shown = RunShowingProgress(thread, [&] {
        onGuiThread = onGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
    });

    // Three files give ProgressPercent values of 0, 50 and 100.
    EXPECT_EQ(shown, (std::vector<int>{0, 50, 100}));
    EXPECT_TRUE(onGuiThread);
    ASSERT_TRUE(thread.Result().Ok) << thread.Result().ErrorMessage;
    // Nothing is staged, so the book holds only the three pages.
    EXPECT_EQ(ReadBook(job.BookPath).entries.size(), 3u);
}

TEST(BuildThread, BlocksOnlyWhenTheShownPercentageChanges) {
    TempDir d;
    ::mkdir((d / "src").c_str(), 0755);
    // 250 files advance by about 0.4 percent each, so every percentage from 0 to 100 is reached,
    // some of them several times.
    const int files = 250;
    for (int i = 0; i < files; ++i) WriteAll(d / ("src/" + std::to_string(1000 + i) + ".htm"), "p");
    maker::BuildJob job = JobFor(d / "src/", d);

    maker::TMyThread thread(job);
    const std::vector<int> shown = RunShowingProgress(thread);

    // Every value a call per file would show, each once and in order.
    std::vector<int> want;
    int last = -1;
    for (int i = 0; i < files; ++i)
        if (maker::ProgressPercent(i, files) != last) want.push_back(last = maker::ProgressPercent(i, files));
    EXPECT_EQ(want.size(), 101u);
    // The worker sends a value only when it differs from the one sent before.
    EXPECT_EQ(shown, want);
    ASSERT_TRUE(thread.Result().Ok) << thread.Result().ErrorMessage;
    EXPECT_EQ(ReadBook(job.BookPath).entries.size(), static_cast<std::size_t>(files));
}
