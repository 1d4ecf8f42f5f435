// Page loading in the core: the kind answered for a link, and which reader
// is still open when the window gets the answer.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "fakebook.h"
#include "tests/support/testfiles.h"
#include "viewer/core/loadpage.h"

namespace viewer::testing {
namespace {

// Each test gets a fresh FakeBookAccess holding one book at "/b/book.hhf". Its entries are stored
// under "user-data\\" with backslashes, while the tests pass bare links, so the loader's job of
// adding the prefix is checked throughout.
class LoadPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        FakeFile& book = access.files["/b/book.hhf"];
        book.Add("user-data\\a.htm", "<title>A</title>");
        book.Add("user-data\\notes.txt", "text");
        book.Add("user-data\\manual.pdf", "%PDF");
        book.Add("user-data\\bad.htm", "x");
        // Listing bad.htm as corrupt makes its read fail, which FailuresAreAnsweredWithTheirTexts
        // expects to come back as an MD5 check error rather than as missing.
        book.corrupt.push_back("user-data\\bad.htm");
    }
    // `shown` is the file the window already displays; empty means no page is shown. The link
    // always goes through PageLinkCandidates first, as the window's own calls do.
    TPageLoad Load(const std::string& link, const std::string& shown = {}) {
        return LoadPage(access, "/b/book.hhf", PageLinkCandidates(link), shown);
    }
    // access.live counts readers the loader has left open; the tests read it while a returned page
    // still exists and again after it is gone.
    FakeBookAccess access;
};

// Only the SaveOffer case expects a live reader, because the offer keeps its reader to save from
// later. A link equal to `shown` answers Shown without HTML, a missing .htm answers Missing, and a
// missing non-page answers Nothing.
TEST_F(LoadPageTest, EachKindIsAnsweredWithOnlyASaveOfferHoldingItsReader) {
    const struct {
        const char* link;
        const char* shown;
        TPageLoad::TKind kind;
        int liveReaders;
    } cases[] = {
        {"a.htm#top", "", TPageLoad::Html, 0},      {"a.htm#top", "a.htm", TPageLoad::Shown, 0},
        {"gone.htm", "", TPageLoad::Missing, 0},    {"notes.txt", "", TPageLoad::Text, 0},
        {"manual.pdf", "", TPageLoad::SaveOffer, 1}, {"gone.pdf", "", TPageLoad::Nothing, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        const TPageLoad page = Load(c.link, c.shown);
        EXPECT_EQ(page.Kind, c.kind);
        // The page of each case is destroyed at the end of its iteration, so the next case's count
        // of 0 shows that the save offer's reader closed with it.
        EXPECT_EQ(access.live, c.liveReaders);
    }
    EXPECT_EQ(access.live, 0);
}

TEST_F(LoadPageTest, AnHtmlPageComesWithItsBytesAnchorAndEntry) {
    // The leading "/" is dropped from Link, the part after "#" becomes Anchor, and Entry gains the
    // "user-data\\" prefix with backslashes.
    const TPageLoad page = Load("/a.htm#top");
    EXPECT_EQ(page.Link, "a.htm");
    EXPECT_EQ(page.Anchor, "top");
    EXPECT_EQ(page.Entry, "user-data\\a.htm");
    EXPECT_EQ(page.Bytes, "<title>A</title>");
    EXPECT_FALSE(page.Error);
}

TEST_F(LoadPageTest, FailuresAreAnsweredWithTheirTexts) {
    EXPECT_EQ(Load("gone.htm").Message, "Can not find the requested file: user-data\\gone.htm");
    const TPageLoad bad = Load("bad.htm");
    ASSERT_TRUE(bad.Error);
    EXPECT_EQ(*bad.Error, "MD5 check failed for user-data\\bad.htm");
    // With complete set to false the same book stops being a valid HHFS file, so even an existing
    // page answers NotValid.
    access.files["/b/book.hhf"].complete = false;
    const TPageLoad invalid = Load("a.htm");
    EXPECT_EQ(invalid.Kind, TPageLoad::NotValid);
    EXPECT_EQ(invalid.Message, "Not a valid HHFS file.");
    // An empty book path is answered as NotValid too, not as a missing page.
    EXPECT_EQ(LoadPage(access, "", PageLinkCandidates("a.htm"), "").Kind, TPageLoad::NotValid);
}

TEST_F(LoadPageTest, ASaveOfferSavesTheEntryItFound) {
    TPageLoad page = Load("manual.pdf");
    EXPECT_EQ(page.SaveTitle(), "Save the file : manual.pdf on disk?");
    EXPECT_EQ(page.SaveName(), "manual.pdf");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = folder.path().toStdString() + "/saved.pdf";
    // SaveTo writes the bytes of the entry the load found, so the copy on disk matches the stored
    // "%PDF".
    page.SaveTo(path);
    EXPECT_EQ(testfiles::ReadFile(path), "%PDF");
}

// LoadTextPage accepts "/" in the entry path and escapes the text into HTML titled with the file
// name. The status for a missing file drops the "user-data\\" prefix, while an invalid book is
// named by its path. No reader stays open after any of the three calls.
TEST(LoadTextPage, TheHtmlOrTheStatusThatSaysWhyNot) {
    FakeBookAccess access;
    access.files["/b/book.hhf"].Add("user-data\\d\\notes.txt", "a<b");
    const TTextPage shown = LoadTextPage(access, "/b/book.hhf", "user-data/d/notes.txt");
    ASSERT_TRUE(shown.Html);
    EXPECT_NE(shown.Html->find("<title>notes.txt</title>"), std::string::npos);
    EXPECT_NE(shown.Html->find("a&lt;b"), std::string::npos);
    const TTextPage missing = LoadTextPage(access, "/b/book.hhf", "user-data\\d\\gone.txt");
    EXPECT_FALSE(missing.Html);
    EXPECT_EQ(missing.Status, "File not found: d\\gone.txt");
    access.files["/b/book.hhf"].complete = false;
    EXPECT_EQ(LoadTextPage(access, "/b/book.hhf", "user-data\\d\\notes.txt").Status,
              "/b/book.hhf is not valid HHFS file.");
    EXPECT_EQ(access.live, 0);
}

}  // namespace
}  // namespace viewer::testing
