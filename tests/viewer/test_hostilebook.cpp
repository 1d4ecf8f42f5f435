// Books with entries that inflate far beyond what a reader should hold:
// the viewer refuses them with a message naming the entry, the search skips
// such a page and says so. Each case runs under a 1 GiB address space.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "container/hhfs.h"
#include "platform/component.h"
#include "book/entries.h"
#include "platform/text.h"
#include "tests/addresslimit.h"
#include "viewer/core/bookaccess.h"
#include "viewer/core/openbook.h"
#include "viewer/core/search.h"

using namespace viewer;

namespace {

void WriteRepeated(hhfs::THHFSCustomWriter& w, const std::string& unit, std::int64_t total) {
    std::string chunk;
    while (chunk.size() < (1u << 20)) chunk += unit;
    chunk.resize(1u << 20);
    for (std::int64_t done = 0; done < total; done += static_cast<std::int64_t>(chunk.size()))
        w.WriteBuffer(chunk.data(), static_cast<std::int64_t>(chunk.size()));
}

void WriteText(hhfs::THHFSCustomWriter& w, const std::string& name, const std::string& text) {
    w.BeginStream(name);
    w.WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
}

// A book as the maker makes it, except for an about text of 600 MiB and a
// page of 300 MiB; both deflate to about a megabyte.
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
    w.BeginStream("user-data\\big.htm", 0, 1, 0);
    WriteRepeated(w, "<p>needle in a very large page</p>\n", std::int64_t{300} << 20);
    w.BeginStream(bookfile::AboutEntry, 0, 1, 0);
    WriteRepeated(w, std::string(1, '\0'), std::int64_t{600} << 20);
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
