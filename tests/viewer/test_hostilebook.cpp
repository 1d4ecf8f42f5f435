// Books with entries that inflate far beyond what a reader should hold:
// the viewer refuses them with a message naming the entry, the search skips
// such a page and says so; lists of more lines than the book can use are
// refused; a page too large for the view is offered for saving. Each case
// runs under a 1 GiB address space, the window's in a child of its own.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <chrono>
#include <cstdio>
#include <functional>

#include "container/hhfs.h"
#include "platform/component.h"
#include "book/entries.h"
#include "platform/text.h"
#include "tests/addresslimit.h"
#include "test_window_support.h"
#include "viewer/core/bookaccess.h"
#include "viewer/core/openbook.h"
#include "viewer/core/pageload.h"
#include "viewer/core/search.h"

using namespace viewer;

namespace {

void WriteText(hhfs::THHFSCustomWriter& w, const std::string& name, const std::string& text) {
    w.BeginStream(name);
    w.WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
}

// A zlib entry that declares size bytes and holds only text deflated: a
// reader must refuse it by what it declares, before it inflates any of it.
void WriteDeclared(hhfs::THHFSCustomWriter& w, const std::string& name, const std::string& text, std::int64_t size) {
    hhfs::THHFSPreparedEntry entry;
    entry.StreamName = name;
    uLongf packed = compressBound(static_cast<uLong>(text.size()));
    entry.Data.resize(packed);
    ASSERT_EQ(compress(entry.Data.data(), &packed, reinterpret_cast<const Bytef*>(text.data()),
                       static_cast<uLong>(text.size())),
              Z_OK);
    entry.Data.resize(packed);
    entry.Size = size;
    entry.CompressionFormat = hhfs::hhfsFormatZLib;
    w.AddPrepared(entry);
}

// A book as the maker makes it, except for an about text that declares
// 600 MiB and a page that declares 300 MiB.
std::string WriteHostileBook(const QTemporaryDir& dir) {
    const std::string path = dir.filePath("hostile.hhf").toStdString();
    hhfs::THHFSFileWriter w(path);
    plat::TMemoryStream images, tree;
    plat::WriteImageListResource(images, std::vector<plat::TImage16>(3));
    std::vector<plat::TTreeNodeData> nodes(2);
    nodes[0].Caption = "Small";
    nodes[1].Caption = "Big";
    plat::WriteTreeViewResource(tree, {}, nodes);
    WriteText(w, bookfile::ImageListEntry, images.ToString());
    WriteText(w, bookfile::TreeEntry, tree.ToString());
    WriteText(w, bookfile::MainLinkEntry, plat::JoinTextList({"small.htm", "big.htm"}));
    WriteText(w, "user-data\\small.htm", "<p>a needle here</p>");
    WriteDeclared(w, "user-data\\big.htm", "<p>needle in a very large page</p>\n", std::int64_t{300} << 20);
    WriteDeclared(w, bookfile::AboutEntry, std::string(1, '\0'), std::int64_t{600} << 20);
    w.Close();
    return path;
}

struct HostileBook : ::testing::Test {
    static void SetUpTestSuite() {
        dir = new QTemporaryDir;
        path = WriteHostileBook(*dir);
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    static QTemporaryDir* dir;
    static std::string path;
};
QTemporaryDir* HostileBook::dir = nullptr;
std::string HostileBook::path;

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

TEST_F(HostileBook, HugeAboutTextIsRefusedNamingTheEntry) {
    std::string got = testutil::RunUnderAddressLimit([] {
        HhfsBookAccess access;
        BookModel model;
        LoadBook(access, path, model);
        return std::string("opened");
    });
    EXPECT_EQ(got, "exception: The entry " + Quoted(bookfile::AboutEntry) +
                       " of this HHFS file is too large to be read (629145600 bytes, at most 67108864):\r\n" +
                       Quoted(path));
}

TEST_F(HostileBook, HugePageIsRefusedNamingTheEntry) {
    std::string got = testutil::RunUnderAddressLimit([] {
        HhfsBookAccess access;
        std::string small = access.Open(path, 0)->ReadEntry("user-data\\small.htm");
        access.Open(path, 0)->ReadEntry("user-data\\big.htm");
        return small;
    });
    EXPECT_EQ(got, "exception: The entry " + Quoted("user-data\\big.htm") +
                       " of this HHFS file is too large to be read (314572800 bytes, at most 268435456):\r\n" +
                       Quoted(path));
}

TEST_F(HostileBook, SearchSkipsTheHugePageAndSaysSo) {
    std::string got = testutil::RunUnderAddressLimit([] {
        HhfsBookAccess access;
        TFullTextSearch search(access);
        TSearchRequest request;
        request.Text = "needle";
        request.BookFileName = path;
        request.MainLinks = {"small.htm", "big.htm"};
        request.MainCaptions = {"Small", "Big"};
        QString status;
        QStringList links;
        TSearchView view;
        view.SetStatus = [&](const QString& s) { status = s; };
        view.AddResult = [&](const QString&, const QString& link) { links << link; };
        TSearchOutcome outcome = search.Run(request, view);
        return std::to_string(outcome.Kind) + " " + std::to_string(outcome.TooLarge) + " " +
               links.join(',').toStdString() + " | " + status.toStdString();
    });
    EXPECT_EQ(got, std::to_string(TSearchOutcome::Done) + " 1 small.htm | File count : 1 Not searched, too large: 1 files.");
}

namespace {

// `count` copies of line, each ended by CR LF, deflated at the fastest level.
void WriteLines(hhfs::THHFSCustomWriter& w, const std::string& name, const std::string& line, std::int64_t count) {
    w.BeginStream(name, 0, hhfs::hhfsFormatZLib, hhfs::hhfsLevelFastest);
    const std::string unit = line + "\r\n";
    std::string chunk;
    for (int i = 0; i < 65536; ++i) chunk += unit;
    for (std::int64_t left = count; left > 0; left -= 65536) {
        const std::int64_t n = std::min<std::int64_t>(left, 65536);
        w.WriteBuffer(chunk.data(), n * static_cast<std::int64_t>(unit.size()));
    }
}

struct BookText {
    std::string entry, line;
    std::int64_t count;
};

// A book of three pages, home.htm its homepage, with the texts given.
void WriteBookWith(const std::string& path, const std::vector<BookText>& texts, bool withMainLink = true) {
    hhfs::THHFSFileWriter w(path);
    WriteText(w, bookfile::ImageListEntry, viewer::testing::ImageListEntryBytes(viewer::testing::ThreeIcons()));
    WriteText(w, bookfile::TreeEntry,
              viewer::testing::TreeEntryBytes({{"Home", 1, {}}, {"Notes", 1, {}}, {"Small", 1, {}}}));
    if (withMainLink) WriteText(w, bookfile::MainLinkEntry, "home.htm\r\nnotes.txt\r\nsmall.htm\r\n");
    WriteText(w, bookfile::HomepageEntry, "home.htm\r\n");
    WriteText(w, "user-data\\small.htm", "<html><head><title>Small</title></head><body>small</body></html>");
    for (const BookText& t : texts) WriteLines(w, t.entry, t.line, t.count);
    w.Close();
}

// What the window shows after opening the book (and what more shows), run
// in a child under an address-space cap (1 GiB unless given); its time and
// peak memory go to the test's output.
std::string ShownInWindow(const std::string& book, const std::function<void(TForm1&, ScriptedPrompts&)>& more = {},
                          const std::deque<std::optional<QString>>& answers = {},
                          std::uint64_t addressLimit = testutil::kOneGiB) {
    return testutil::RunUnderAddressLimit([&] {
        const auto start = std::chrono::steady_clock::now();
        HhfsBookAccess access;
        ScriptedPrompts prompts;
        prompts.files = answers;
        std::string shown;
        {
            TForm1 form(access, prompts);
            form.show();
            if (!QTest::qWaitForWindowExposed(&form)) return std::string("not exposed");
            form.FormCreate(QString::fromStdString(book));
            QCoreApplication::processEvents();
            if (more) more(form, prompts);
            QCoreApplication::processEvents();
            for (const auto& p : prompts.shown)
                shown += (p.kind + ": " + (p.caption.isEmpty() ? "" : p.caption + " ") + p.text).toStdString() + "\n";
            shown += "book: " + form.BookFileName() + ", index: " + std::to_string(form.ListBox1()->count()) +
                     ", tab: " + form.PageControlHtml()->tabText(0).toStdString() +
                     ", shows: " + form.HtmlPanel1()->CurrentFile();
        }
        rusage u{};
        ::getrusage(RUSAGE_SELF, &u);
        std::fprintf(stderr, "%s: %.2f s, peak %.0f MiB\n", book.c_str(),
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                     static_cast<double>(u.ru_maxrss) / 1024);
        return shown;
    }, addressLimit);
}

std::string TooManyLines(const char* entry, std::int64_t lines, std::int64_t most, const std::string& book) {
    return "exception: The entry " + Quoted(entry) + " of this HHFS file has too many lines to be read (" +
           std::to_string(lines) + " lines, at most " + std::to_string(most) + "):\r\n" + Quoted(book) + "\n";
}

class LongLists : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::string Path(const std::string& name) { return dir.filePath(QString::fromStdString(name)).toStdString(); }
};

}  // namespace

// The lists each cost 100 to 300 bytes a line once shown: a 16 MiB index of
// short lines once took 1.5 GiB. Every list is refused before a line of it
// is made when it holds more lines than the book can use.
TEST_F(LongLists, AListLongerThanTheBookCanUseIsRefusedNamingIt) {
    struct Case {
        const char* what;
        std::vector<BookText> texts;
        const char* entry;
        std::int64_t lines, most;
    };
    const std::int64_t many = 5592405;   // 16 MiB of "k" lines
    const std::int64_t sixty = 6990506;  // 60 MiB of "keyword" lines
    const Case cases[] = {
        {"index", {{bookfile::IndexEntry, "k", many}}, bookfile::IndexEntry, many, bookfile::MaxListLines},
        {"index and links",
         {{bookfile::IndexEntry, "keyword", sixty}, {bookfile::IndexLinksEntry, "l.htm", sixty}},
         bookfile::IndexEntry, sixty, bookfile::MaxListLines},
        {"links", {{bookfile::IndexEntry, "k", 3}, {bookfile::IndexLinksEntry, "l", many}}, bookfile::IndexLinksEntry,
         many, bookfile::MaxListLines},
        {"title", {{bookfile::TitleEntry, "t", many}}, bookfile::TitleEntry, many, bookfile::MaxListLines},
        {"about", {{bookfile::AboutEntry, "a", many}}, bookfile::AboutEntry, many, bookfile::MaxListLines},
        {"tree links", {{bookfile::MainLinkEntry, "p.htm", 4}}, bookfile::MainLinkEntry, 4, 3},
        {"many tree links", {{bookfile::MainLinkEntry, "p.htm", many}}, bookfile::MainLinkEntry, many, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string book = Path(std::string(c.what) + ".hhf");
        WriteBookWith(book, c.texts, std::string(c.entry) != bookfile::MainLinkEntry);
        EXPECT_EQ(ShownInWindow(book), TooManyLines(c.entry, c.lines, c.most, book) + "book: , index: 0, tab: Blank, shows: ");
    }
}

TEST_F(LongLists, AnIndexAsLongAsTheMakerMakesOpens) {
    const std::string book = Path("million.hhf");
    WriteBookWith(book, {{bookfile::IndexEntry, "a keyword of the index", bookfile::MaxListLines},
                         {bookfile::IndexLinksEntry, "chapter\\small.htm", bookfile::MaxListLines},
                         {bookfile::AboutEntry, "about the book", bookfile::MaxListLines},
                         {bookfile::TitleEntry, "A title", 1}});
    // Half a GiB resident; the cap counts address space, which the window's
    // threads and their allocator arenas reserve far beyond that.
    EXPECT_EQ(ShownInWindow(book, {}, {}, 2 * testutil::kOneGiB), "book: " + book + ", index: 1000000, tab: Blank, shows: ");
}

TEST(ViewKind, PagesAboveTheViewLimitAreOfferedForSaving) {
    struct Case {
        const char* name;
        std::int64_t size;
        PageKind kind;
    };
    const Case cases[] = {
        {"user-data\\at.htm", ViewPageLimit, PageKind::Html},
        {"user-data\\above.htm", ViewPageLimit + 1, PageKind::Other},
        {"user-data\\at.txt", ViewPageLimit, PageKind::Text},
        {"user-data\\above.TXT", ViewPageLimit + 1, PageKind::Other},
        {"user-data\\small.pdf", 10, PageKind::Other},
        {"user-data\\missing.htm", -1, PageKind::Html},
    };
    viewer::testing::FakeBookAccess access;
    viewer::testing::FakeFile& file = access.files["/b/book.hhf"];
    for (const Case& c : cases)
        if (c.size >= 0) file.Add(c.name, std::string(static_cast<std::size_t>(c.size), 'x'));
    auto reader = access.Open("/b/book.hhf", 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ViewKindOf(*reader, c.name), c.kind);
    }
}

// A 300 KB book whose homepage is 200 MiB of <p>x</p> once held the window
// for 22 s and took 1.5 GiB; it and a 40 MiB text page are offered for saving.
TEST_F(LongLists, PagesTooLargeForTheViewAreOfferedForSaving) {
    const std::string book = Path("huge.hhf");
    WriteBookWith(book, {{"user-data\\home.htm", "<p>x</p>", (200 << 20) / 10},
                         {"user-data\\notes.txt", "a line of text", (40 << 20) / 16}});
    const std::string home = Path("home.htm"), notes = Path("notes.txt");
    auto openNotes = [](TForm1& form, ScriptedPrompts&) {
        form.TreeView1()->setCurrentItem(form.TreeItemAt(1));
        QTest::keyClick(form.TreeView1(), Qt::Key_Return);
    };
    EXPECT_EQ(ShownInWindow(book, openNotes, {QString::fromStdString(home), QString::fromStdString(notes)}),
              "save: Save the file : home.htm on disk? home.htm\n"
              "save: Save the file : notes.txt on disk? notes.txt\n"
              "book: " + book + ", index: 0, tab: Blank, shows: ");
    EXPECT_EQ(QFile(QString::fromStdString(home)).size(), std::int64_t{200} << 20);
    EXPECT_EQ(QFile(QString::fromStdString(notes)).size(), std::int64_t{40} << 20);
}
