// Books made through the maker's window from folders as real documentation
// has them, opened with the viewer's own code: every tree link, index link
// and homepage names an entry of the book.
#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <climits>
#include <stdexcept>

#include "maker/core/build.h"
#include "maker/core/keywordindex.h"
#include "maker/ui/homepage.h"
#include "maker/ui/indexeditor.h"
#include "platform/component.h"
#include "platform/filestream.h"
#include "test_make_window.h"
#include "test_viewer_book.h"

using namespace maker;
using namespace maker::test;

namespace {


// Fixture over the maker's window: tests drive the form through its widgets, read its message
// boxes through prompts, and check each book by opening it with the viewer's own code.
class BookLinksTest : public MakeWindowTest {
protected:
    // Makes the node carrying this link both current and selected, as a click in the tree would,
    // so the button pressed next acts on that node.
    void Select(const std::string& link) {
        QTreeWidgetItem* node = NodeWithLink(*form->TreeView1(), link);
        form->TreeView1()->setCurrentItem(node);
        node->setSelected(true);
    }

    // Makes the book and opens it with the viewer; "OK" must be all it said.
    TViewedBook MakeAndOpen() {
        // The number of boxes shown before this build, so BoxesSince returns only what this build
        // showed.
        const std::size_t mark = prompts.Boxes().size();
        const std::string book = Make();
        EXPECT_EQ(BoxesSince(mark), std::vector<QString>{"OK"});
        // Kept so a test can load pages from the book file, as MakeAndOpen itself returns only
        // what the viewer read.
        lastBook = book;
        TViewedBook viewed = OpenWithViewer(book);
        EXPECT_EQ(viewed.Status, viewer::OpenStatus::Ok);
        EXPECT_EQ(viewed.DeadLinks, std::vector<std::string>{});
        return viewed;
    }

    // Path of the book last made by MakeAndOpen; it stays empty before the first call, and tests
    // that call Make directly keep their own path instead.
    std::string lastBook;
};

// Each pass sets an index, a homepage, a title and about text for the first folder, then moves to
// the second. The index and homepage named the old pages and are dropped, while the title and
// about text are kept and reach the book.
TEST_F(BookLinksTest, AnotherFolderDropsTheIndexAndHomepageAndKeepsTitleAndAbout) {
    buildtest::TempDir first, second;
    buildtest::WriteAll(first / "intro.htm", "first intro");
    ::mkdir((first / "howto").c_str(), 0755);
    buildtest::WriteAll(first / "howto/argparse.html", "argparse");
    buildtest::WriteAll(second / "other.htm", "other");
    // The staged index files lie in this work folder, so checking for them shows the index was
    // dropped on disk as well as in the settings.
    const std::string staged = form->WorkFolder().toStdString();

    // Select A Directory, then Reload of a different folder text.
    for (bool byReload : {false, true}) {
        SCOPED_TRACE(byReload ? "Reload" : "Select A Directory");
        ChooseFolder(first.path());
        SetIndex();
        PickHomepage("howto\\argparse.html");
        ASSERT_EQ(form->ComboBox2()->currentText(), "howto\\argparse.html");
        // Checked before the switch, so the later absence of this file shows a real removal.
        ASSERT_TRUE(plat::FileExists(staged + "index"));
        form->Edit2()->setText("My title");
        SaveAboutText("about me");

        // Typing the path into the folder field and pressing BitBtn3 reloads it without the folder
        // chooser.
        if (byReload) {
            form->Edit1SelDir()->setText(QString::fromStdString(second.path()));
            form->BitBtn3()->click();
        } else {
            ChooseFolder(second.path());
        }
        // Index 0 is the combo's state with no index, and its tooltip says so.
        EXPECT_EQ(form->ComboBox1()->currentIndex(), 0);
        EXPECT_EQ(form->ComboBox1()->toolTip(), "No Index");
        EXPECT_TRUE(form->Settings().IndexKeywords.isEmpty());
        EXPECT_TRUE(form->Settings().IndexLinks.isEmpty());
        EXPECT_FALSE(plat::FileExists(staged + "index"));
        EXPECT_FALSE(plat::FileExists(staged + "indexlinks"));
        // Three entries for a folder of one page, with the homepage back on Blank.
        EXPECT_EQ(form->ComboBox2()->count(), 3);
        EXPECT_EQ(form->ComboBox2()->currentText(), "Blank");

        TViewedBook book = MakeAndOpen();
        EXPECT_FALSE(book.Model.hasIndex);
        EXPECT_TRUE(book.Model.homePage.empty());
        // Only the second folder's page is left; nothing of the first folder is packed.
        EXPECT_EQ(book.PageLinks, std::vector<std::string>{"other.htm"});
        // The title is stored as a one-line text list, hence the CRLF after it.
        EXPECT_EQ(book.Model.caption, std::optional<std::string>("My title\r\n"));
        EXPECT_EQ(book.Model.about, std::vector<std::string>{"about me"});
    }
}

// The folder text differs only by its trailing separator, so the window takes it as the folder
// already loaded and keeps what was set for it.
TEST_F(BookLinksTest, TheSameFolderAgainKeepsTheIndexAndHomepage) {
    buildtest::TempDir src;
    buildtest::WriteAll(src / "intro.htm", "intro");
    ChooseFolder(src.path());
    SetIndex();
    PickHomepage("intro.htm");
    // The same folder, spelt without its trailing "/", chosen and reloaded.
    ChooseFolder(src.path().substr(0, src.path().size() - 1));
    // A reload of that same folder also leaves the index and homepage in place.
    form->BitBtn3()->click();
    // Index 1 means the index is still on, unlike the 0 of a dropped index.
    EXPECT_EQ(form->ComboBox1()->currentIndex(), 1);
    EXPECT_EQ(form->ComboBox2()->currentText(), "intro.htm");
    TViewedBook book = MakeAndOpen();
    EXPECT_EQ(book.Model.indexLinks, std::vector<std::string>{"intro.htm"});
    EXPECT_EQ(book.Model.homePage, "intro.htm");
}

// A reload throws away edits made to the tree, so it asks first, and only when the tree has been
// edited since it was loaded.
TEST_F(BookLinksTest, ReloadAsksBeforeItDiscardsTreeEdits) {
    buildtest::TempDir src;
    for (const char* f : {"a.htm", "b.htm", "c.htm"}) buildtest::WriteAll(src / f, f);
    ChooseFolder(src.path());
    form->BitBtn3()->click();  // nothing edited: no question
    for (const TShown& s : prompts.Shown) ASSERT_NE(s.Kind, "Question");

    // Renames a.htm's node: the new caption is typed into Edit1, and the Enter key passed to its
    // key handler applies it.
    Select("a.htm");
    form->Edit1()->setText("Start");
    QChar enter('\r');
    form->Edit1KeyPress(enter);
    // Traced: the tree starts as a, b, c; SpeedButton3 on b leaves a, c; moving c up gives c, a,
    // the list asserted below.
    Select("b.htm");
    form->SpeedButton3()->click();
    Select("c.htm");
    form->SpeedButtonMoveUp()->click();
    const QStringList edited = form->TreeView1()->Links();
    ASSERT_EQ(edited, (QStringList{"c.htm", "a.htm"}));

    // The answer is queued before the click, because the question is asked during the click.
    prompts.Answers.push_back("No");
    form->BitBtn3()->click();
    ASSERT_EQ(prompts.Shown.back().Kind, "Question");
    EXPECT_EQ(prompts.Shown.back().Text, SReloadDiscardsEdits);
    // "No" leaves the edited tree as it was, and the book is made from it.
    EXPECT_EQ(form->TreeView1()->Links(), edited);
    TViewedBook book = MakeAndOpen();
    EXPECT_EQ(book.PageLinks, (std::vector<std::string>{"c.htm", "a.htm"}));
    // tree[1] is a.htm's node, second after c.htm, and keeps the caption typed for it.
    const std::vector<viewer::TreeNodeData> tree = viewer::DecodeTreeEntry(book.Model.treeBytes);
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_EQ(tree[1].caption, "Start");

    // "Yes" rebuilds the tree from the folder, in the folder's order and with b.htm back.
    prompts.Answers.push_back("Yes");
    form->BitBtn3()->click();
    EXPECT_EQ(form->TreeView1()->Links(), (QStringList{"a.htm", "b.htm", "c.htm"}));
    const std::size_t asked = prompts.Shown.size();
    form->BitBtn3()->click();
    EXPECT_EQ(prompts.Shown.size(), asked) << "the reloaded tree is not edited";
    EXPECT_EQ(prompts.Unexpected, 0);
}

// The link top inside 3.2/library leads back to 3.2, which holds library again: a loop the tree
// lists but never enters.
TEST_F(BookLinksTest, AFolderReachedThroughALinkIsPackedUnderEachName) {
    buildtest::TempDir src;
    ::mkdir((src / "3.2").c_str(), 0755);
    ::mkdir((src / "3.2/library").c_str(), 0755);
    buildtest::WriteAll(src / "3.2/intro.html", "intro of 3.2");
    buildtest::WriteAll(src / "3.2/library/os.html", "os");
    // latest leads to 3.2, so each page of 3.2 is reached under both names.
    ASSERT_EQ(::symlink("3.2", (src / "latest").c_str()), 0);
    ASSERT_EQ(::symlink("..", (src / "3.2/library/top").c_str()), 0);  // a loop back up
    ChooseFolder(src.path());
    SetIndex();
    PickHomepage("latest\\intro.html");

    TViewedBook book = MakeAndOpen();
    // Each of the two pages is packed twice, once under each folder name.
    EXPECT_EQ(book.PageLinks, (std::vector<std::string>{"3.2\\library\\os.html", "3.2\\intro.html",
                                                        "latest\\library\\os.html", "latest\\intro.html"}));
    // The loop shows in the tree as a link of its own but adds no pages.
    EXPECT_GE(book.Model.mainLinks.IndexOf("latest\\library\\top"), 0);
    EXPECT_EQ(book.Model.homePage, "latest\\intro.html");
    // A page reached through the alias holds the bytes of the file in 3.2.
    EXPECT_EQ(LoadPage(lastBook, "latest\\intro.html"), "intro of 3.2");
    // One index link for each page, the pages under the alias included.
    EXPECT_EQ(book.Model.indexLinks.size(), book.PageLinks.size());
}

// The names on disk hold bytes that are not UTF-8. The tree, the homepage and the book's entries
// use the converted UTF-8 names, while the files are still opened under their names on disk.
TEST_F(BookLinksTest, NamesThatAreNotUtf8AreReadAsWindows1252) {
    buildtest::TempDir src;
    buildtest::WriteAll(src / "caf\xE9.html", "<p>cafe</p>");
    ::mkdir((src / "r\xE9sum\xE9").c_str(), 0755);
    buildtest::WriteAll(src / "r\xE9sum\xE9/na\xC3\xAFve.htm", "naive");
    ChooseFolder(src.path());
    const QStringList links = form->TreeView1()->Links();
    // The folder and its page come before the top-level file, and each name is converted on its
    // own.
    ASSERT_EQ(links, (QStringList{QString::fromUtf8("r\xC3\xA9sum\xC3\xA9"),
                                  QString::fromUtf8("r\xC3\xA9sum\xC3\xA9\\na\xC3\xAFve.htm"),
                                  QString::fromUtf8("caf\xC3\xA9.html")}));
    // The node's caption shows the converted name as well.
    EXPECT_EQ(NodeWithLink(*form->TreeView1(), "caf\xC3\xA9.html")->text(0), QString::fromUtf8("caf\xC3\xA9.html"));
    SetIndex();
    PickHomepage("caf\xC3\xA9.html");

    TViewedBook book = MakeAndOpen();
    EXPECT_EQ(book.Model.homePage, "caf\xC3\xA9.html");
    // Two index links, one for each page.
    EXPECT_EQ(book.Model.indexLinks.size(), 2u);
    // Both pages load under their converted names, so the packer opened the files by their
    // original bytes.
    EXPECT_EQ(LoadPage(lastBook, "caf\xC3\xA9.html"), "<p>cafe</p>");
    EXPECT_EQ(LoadPage(lastBook, "r\xC3\xA9sum\xC3\xA9\\na\xC3\xAFve.htm"), "naive");
}

// Folders created one below the other through descriptors, as no single
// path may name the deepest of them.
class DeepFolders {
public:
    // Each name is nameLength − 3 'd's followed by 100 + i, so all names have the same length and
    // no two are equal: nameLength 243 and i 0 give 240 'd's and then 100. The names keep three
    // digits while count is at most 900.
    DeepFolders(const std::string& root, int count, std::size_t nameLength) : root_(root) {
        int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int i = 0; i < count; ++i) {
            std::string name = std::string(nameLength - 3, 'd') + std::to_string(100 + i);
            names.push_back(name);
            // A negative fd covers both a failed open of the root and a failed openat in the step
            // before.
            if (fd < 0 || ::mkdirat(fd, name.c_str(), 0755) != 0) throw std::runtime_error("mkdirat");
            int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = next;
        }
        // With a count of 0 this is the root's own descriptor.
        deepest_ = fd;
    }
    // Reopens the root and removes the first folder recursively, which removes the whole chain
    // with it; errors are ignored.
    ~DeepFolders() {
        if (deepest_ >= 0) ::close(deepest_);
        int fd = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0 && !names.empty()) RemoveAt(fd, names.front());
        if (fd >= 0) ::close(fd);
    }
    // Creates or truncates the file relative to the innermost folder's descriptor, so no long path
    // is needed; a short write throws.
    void WriteDeepest(const std::string& name, const std::string& bytes) {
        int fd = ::openat(deepest_, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            throw std::runtime_error("write");
        ::close(fd);
    }
    // The folder names, outermost first; tests join them with backslashes to form links.
    std::vector<std::string> names;

private:
    // Removes a folder tree through descriptors only, so its depth never calls for a long path;
    // O_NOFOLLOW stops it from entering a link that points to a folder.
    static void RemoveAt(int parent, const std::string& name) {
        int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        if (fd >= 0) {
            // fdopendir takes over the descriptor it is given and closedir closes it, so a
            // duplicate is passed and fd stays open for unlinkat.
            if (DIR* d = ::fdopendir(::dup(fd))) {
                // All names are gathered before anything is removed, so the removals do not
                // disturb the listing.
                std::vector<std::string> children;
                while (dirent* e = ::readdir(d))
                    if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") children.push_back(e->d_name);
                ::closedir(d);
                // unlinkat without flags removes files and links; when it fails, the child is
                // taken to be a folder and is emptied first.
                for (const std::string& c : children)
                    if (::unlinkat(fd, c.c_str(), 0) != 0) RemoveAt(fd, c);
            }
            ::close(fd);
        }
        ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
    }
    // Used only by the destructor, to reach the chain again.
    std::string root_;
    // Descriptor of the innermost folder, kept open for WriteDeepest.
    int deepest_ = -1;
};

// 18 names of 243 characters: the link alone is 18 × 244 + 11 = 4403 characters. The assert makes
// sure the full path is longer than PATH_MAX, so no single path can reach the page.
TEST_F(BookLinksTest, PathsLongerThanTheSystemTakesArePacked) {
    buildtest::TempDir src;
    buildtest::WriteAll(src / "top.htm", "top");
    DeepFolders deep(src.path(), 18, 243);
    deep.WriteDeepest("deepest.htm", "the deepest page");
    std::string link;
    for (const std::string& n : deep.names) link += n + "\\";
    link += "deepest.htm";
    ASSERT_GT(src.path().size() + link.size(), static_cast<std::size_t>(PATH_MAX));

    ChooseFolder(src.path());
    ASSERT_TRUE(form->TreeView1()->Links().contains(QString::fromStdString(link)));
    TViewedBook book = MakeAndOpen();
    // The folder chain comes before the top-level file, as in the tree.
    EXPECT_EQ(book.PageLinks, (std::vector<std::string>{link, "top.htm"}));
    EXPECT_EQ(LoadPage(lastBook, link), "the deepest page");
}

TEST_F(BookLinksTest, WhatCannotBeReadIsNamedAfterOk) {
    buildtest::TempDir src;
    buildtest::WriteAll(src / "top.htm", "top");
    // Deeper than a book's tree can hold: the tree shows the last folder
    // without entering it, and the build says what it left out.
    DeepFolders deep(src.path(), plat::kMaxTreeDepth + 1, 3);
    deep.WriteDeepest("lost.htm", "lost");
    ChooseFolder(src.path());
    const std::size_t mark = prompts.Boxes().size();
    const std::string bookPath = Make();
    std::string left;
    // With 3-character names the folders are 100, 101 and so on; left joins the outer
    // kMaxTreeDepth of them with a trailing backslash. That is the last folder the tree shows, and
    // the build names it as left out.
    for (int i = 0; i < plat::kMaxTreeDepth; ++i) left += deep.names[static_cast<std::size_t>(i)] + "\\";
    EXPECT_EQ(BoxesSince(mark),
              (std::vector<QString>{"OK", QString::fromStdString(
                                              "These files and folders could not be read and were left out of the "
                                              "book:\r" + left)}));
    // The page below the folder that is not entered is named by no link, so the viewer finds no
    // dead link.
    EXPECT_EQ(OpenWithViewer(bookPath).DeadLinks, std::vector<std::string>{});
}

// Entries are found ignoring case, the first match winning: of two files
// that give one entry name, the first packed keeps it, the others are named
// after "OK", and every page of the tree opens its own file.
TEST_F(BookLinksTest, FilesOfOneEntryNameGiveOneEntryAndOneNode) {
    buildtest::TempDir src;
    buildtest::WriteAll(src / "Readme.html", "Readme.html");
    buildtest::WriteAll(src / "readme.html", "readme.html");
    // This file's name holds a backslash, so its link is the same as the link of a/b.html.
    buildtest::WriteAll(src / "a\\b.html", "a file named a\\b.html");
    for (const char* f : {"a", "Sub", "sub"}) ::mkdir((src / f).c_str(), 0755);
    buildtest::WriteAll(src / "a/b.html", "a/b.html");
    buildtest::WriteAll(src / "a/c.html", "a/c.html");
    buildtest::WriteAll(src / "Sub/x.htm", "Sub/x.htm");
    buildtest::WriteAll(src / "sub/x.htm", "sub/x.htm");
    ChooseFolder(src.path());

    const std::size_t mark = prompts.Boxes().size();
    const std::string bookPath = Make();
    EXPECT_EQ(BoxesSince(mark),
              (std::vector<QString>{"OK", "These files were left out of the book, because it holds a file of the "
                                          "same name, apart from letter case:\r"
                                          "readme.html (the book holds Readme.html)\r"
                                          "a\\b.html (the book holds a\\b.html)\r"
                                          "sub\\x.htm (the book holds Sub\\x.htm)"}));
    TViewedBook book = OpenWithViewer(bookPath);
    ASSERT_EQ(book.Status, viewer::OpenStatus::Ok);
    EXPECT_EQ(book.DeadLinks, std::vector<std::string>{});
    EXPECT_EQ(book.PageLinks, (std::vector<std::string>{"a\\c.html", "Sub\\x.htm", "a\\b.html", "Readme.html"}));
    // The page at a\b.html opens the file with a backslash in its name, so a/b.html is the file
    // named as left out.
    const std::vector<std::pair<std::string, std::string>> pages = {{"a\\c.html", "a/c.html"},
                                                                    {"Sub\\x.htm", "Sub/x.htm"},
                                                                    {"a\\b.html", "a file named a\\b.html"},
                                                                    {"Readme.html", "Readme.html"}};
    for (const auto& [link, text] : pages) EXPECT_EQ(LoadPage(bookPath, link), text) << link;
    std::vector<std::string> content;
    for (const buildtest::BookEntry& e : buildtest::ReadBook(bookPath).entries)
        if (e.name.rfind("user-data\\", 0) == 0) content.push_back(e.name);
    // One entry for each kept page: no name is packed twice in a second letter case.
    EXPECT_EQ(content.size(), 4u);
}

// What a build cannot pack as a file (a link that leads nowhere, a pipe, a
// socket, a device) is named with what could not be read; nothing waits on
// the pipe.
TEST_F(BookLinksTest, WhatIsNeitherFileNorFolderIsNamedAfterOk) {
    buildtest::TempDir src;
    buildtest::WriteAll(src / "page.htm", "page");
    ::mkdir((src / "sub").c_str(), 0755);
    // A link whose target does not exist.
    ASSERT_EQ(::symlink("missing.htm", (src / "dangling.htm").c_str()), 0);
    // A link to a device.
    ASSERT_EQ(::symlink("/dev/null", (src / "null.htm").c_str()), 0);
    // Pipes at the top, hidden, and inside a subfolder.
    for (const char* fifo : {"pipe.htm", ".pipe", "sub/late.htm"}) ASSERT_EQ(::mkfifo((src / fifo).c_str(), 0600), 0);
    const std::string socketPath = src / "sock.htm";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must hold the path and the zero byte after it, which the zeroed address supplies.
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(sock, 0);
    // bind leaves the socket's file in the folder; the descriptor is closed at once, as only the
    // file is needed.
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ::close(sock);

    ChooseFolder(src.path());
    // The tree shows none of these special files; sub stays as a folder although its only entry is
    // a pipe.
    EXPECT_EQ(form->TreeView1()->Links(), (QStringList{"page.htm", "sub"}));
    const std::size_t mark = prompts.Boxes().size();
    const std::string bookPath = Make();
    // The names come in name order, one to a line after the heading, separated by CR.
    EXPECT_EQ(BoxesSince(mark), (std::vector<QString>{"OK", "These files and folders could not be read and were left "
                                                            "out of the book:\r.pipe\rdangling.htm\rnull.htm\r"
                                                            "pipe.htm\rsock.htm\rsub\\late.htm"}));
    TViewedBook book = OpenWithViewer(bookPath);
    ASSERT_EQ(book.Status, viewer::OpenStatus::Ok);
    EXPECT_EQ(book.DeadLinks, std::vector<std::string>{});
    EXPECT_EQ(book.PageLinks, std::vector<std::string>{"page.htm"});
    EXPECT_EQ(LoadPage(bookPath, "page.htm"), "page");
}

// Every GIF has a PNG of the same name beside it.
TEST_F(BookLinksTest, AMessageOfManyGifsNamesTwentyAndCountsTheRest) {
    buildtest::TempDir src;
    buildtest::WriteAll(src / "page.htm", "page");
    for (int i = 0; i < 200; ++i) {
        const std::string name = "pic" + std::to_string(1000 + i);
        buildtest::WriteAll(src / (name + ".gif"), "GIF89a");
        buildtest::WriteAll(src / (name + ".png"), "PNG");
    }
    // PATH points nowhere, so no converter can be found through the search path during this test.
    ScopedEnv path("PATH", "/nonexistent");
    ChooseFolder(src.path());
    const std::size_t mark = prompts.Boxes().size();
    Make();
    const std::vector<QString> boxes = BoxesSince(mark);
    // One box says OK and one holds the list.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "OK");
    const QStringList lines = boxes[1].split('\r');
    // 22 lines: the heading, 20 names from pic1000.gif to pic1019.gif, and a count of the other
    // 180 of the 200.
    ASSERT_EQ(lines.size(), 22);
    EXPECT_EQ(lines[1], "pic1000.gif");
    EXPECT_EQ(lines[20], "pic1019.gif");
    EXPECT_EQ(lines[21], "and 180 more.");
}

}  // namespace
