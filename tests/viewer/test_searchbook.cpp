// The full-text search on real book files through the container reader.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <utility>
#include <vector>

#include "container/hhfs.h"
#include "platform/text.h"
#include "viewer/core/search.h"

using namespace viewer;

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// A book as the maker writes it: the link list stored, the pages deflated.
void WriteBook(const std::string& path, const std::vector<std::string>& mainLinks, const Entries& content) {
    hhfs::THHFSFileWriter writer(path);
    const std::string list = plat::JoinTextList(mainLinks);
    writer.BeginStream("###INTERNAL\\mainlink");
    writer.WriteBuffer(list.data(), static_cast<std::int64_t>(list.size()));
    writer.EndStream();
    for (const auto& [name, bytes] : content) {
        writer.BeginStream("user-data\\" + name, 0, 1, 2, 0);
        writer.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        writer.EndStream();
    }
    writer.Close();
}

// Records results, status and progress. ProcessMessages and SelectSearchText are left unset.
struct Shown {
    QString status;
    std::vector<int> progress;
    QStringList captions, links;
    TSearchView View() {
        TSearchView v;
        v.SetStatus = [this](const QString& s) { status = s; };
        v.SetProgress = [this](int p) { progress.push_back(p); };
        v.ClearResults = [this] {
            captions.clear();
            links.clear();
        };
        v.AddResult = [this](const QString& c, const QString& l) {
            captions << c;
            links << l;
        };
        return v;
    }
};

struct SearchBook : ::testing::Test {
    QTemporaryDir dir;
    std::string book;
    TSearchRequest req;
    void SetUp() override {
        book = dir.filePath("book.hhf").toStdString();
        // A folder named like a page, and a page on two tree nodes.
        const std::vector<std::string> links = {"index.htm", "v1.htm", "v1.htm\\a.html", "v1.htm\\logo.png",
                                                "notes.txt", "v1.htm\\a.html"};
        WriteBook(book, links,
                  {{"index.htm", "<html><body>Welcome, reader</body></html>"},
                   {"v1.htm\\a.html", "<p>The READER's chapter</p>" + std::string(100000, 'x')},
                   {"v1.htm\\logo.png", "reader"},
                   {"notes.txt", "no match here"}});
        req.BookFileName = book;
        for (const auto& l : links) req.MainLinks << QString::fromStdString(l);
        req.MainCaptions = {"Welcome", "Volume 1", "Chapter A", "Logo", "Notes", "Chapter A (again)"};
    }
};

}  // namespace

TEST_F(SearchBook, ResultsCaptionsAndStatusOnARealBook) {
    HhfsBookAccess access;
    TFullTextSearch search(access);
    search.Clock = [t = std::int64_t{0}]() mutable { return t += TFullTextSearch::ShowInterval; };
    Shown shown;
    req.Text = "reader";
    auto out = search.Run(req, shown.View());
    ASSERT_EQ(out.Kind, TSearchOutcome::Done) << out.ErrorMessage.toStdString();
    EXPECT_EQ(shown.links, (QStringList{"index.htm", "v1.htm\\a.html", "v1.htm\\a.html"}));
    EXPECT_EQ(shown.captions, (QStringList{"Welcome", "Chapter A", "Chapter A"}));
    EXPECT_EQ(shown.status, "File count : 3");
    EXPECT_EQ(shown.progress, (std::vector<int>{0, 20, 40, 80, 100, 0}));
    EXPECT_EQ(hhfs::HHFS_ActiveReaderCount(), 0);

    req.CaseSensitive = true;
    req.Text = "READER";
    search.Run(req, shown.View());
    // Only a.html holds the upper-case text, and it is listed once for each of its two nodes.
    EXPECT_EQ(shown.links, (QStringList{"v1.htm\\a.html", "v1.htm\\a.html"}));
}

TEST_F(SearchBook, DamagedEntryEndsTheSearchWithItsError) {
    std::int64_t start = 0;
    {
        // The reader is scoped so it is closed before the file is rewritten.
        hhfs::THHFSFileReader reader(book);
        start = reader.Entries().FindEntry("user-data\\v1.htm\\a.html")->DataStart;
    }
    {
        // Opening for both reading and writing overwrites 16 bytes in place, 2 bytes past a.html's
        // data start, and leaves the rest of the file as it was.
        std::fstream f(book, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(start + 2);
        const char junk[16] = {'\xff', '\xff', '\xff', '\xff', '\x00', '\x13', '\x37', '\xff',
                               '\xff', '\xff', '\xff', '\xff', '\x00', '\x13', '\x37', '\xff'};
        f.write(junk, sizeof junk);
    }
    HhfsBookAccess access;
    TFullTextSearch search(access);
    Shown shown;
    req.Text = "reader";
    auto out = search.Run(req, shown.View());
    EXPECT_EQ(out.Kind, TSearchOutcome::Failed);
    EXPECT_FALSE(out.ErrorMessage.isEmpty());
    // The page read before the damage stays listed. The status is emptied and the progress goes
    // back to 0.
    EXPECT_EQ(shown.links, QStringList{"index.htm"});
    EXPECT_EQ(shown.status, "");
    EXPECT_EQ(shown.progress.back(), 0);
    EXPECT_EQ(hhfs::HHFS_ActiveReaderCount(), 0);
}

TEST_F(SearchBook, NotABookOrNoFile) {
    const std::string other = dir.filePath("plain.hhf").toStdString();
    // The file exists but is not a container, so the run reports the file as invalid. A path with
    // no file gives the same outcome.
    std::ofstream(other) << "just text, no container";
    HhfsBookAccess access;
    TFullTextSearch search(access);
    Shown shown;
    req.Text = "reader";
    req.BookFileName = other;
    EXPECT_EQ(search.Run(req, shown.View()).Kind, TSearchOutcome::InvalidBook);
    EXPECT_EQ(shown.status, QString::fromStdString(other) + " is not valid HHFS file.");
    req.BookFileName = dir.filePath("missing.hhf").toStdString();
    EXPECT_EQ(search.Run(req, shown.View()).Kind, TSearchOutcome::InvalidBook);
}
