// A folder with what a Linux documentation tree holds, made here, packed by
// build-sample-book through the maker's window and read page by page in the
// viewer's window.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <filesystem>
#include <memory>

#include "builder.h"
#include "tests/support/scriptedprompts.h"
#include "viewer/core/bookaccess.h"
#include "viewer/ui/mainwindow.h"
#include "walk.h"

namespace examples {
namespace {

namespace fs = std::filesystem;

std::string Page(const std::string& title, const std::string& head, const std::string& body) {
    return "<html><head><title>" + title + "</title>" + head + "</head><body>" + body + "</body></html>\n";
}

// The awkward cases, each reached from index.html by the reference a page
// author on Linux would write.
void MakeCorpus(const fs::path& root) {
    const std::string sheets =
        "<link rel=\"stylesheet\" type=\"text/css\" href=\"style.css?v=2\">"
        "<link rel=\"stylesheet\" href=\"plain.css\">";
    WriteFile(root / "style.css", "h1 { color: #1e5ac8; }\n");
    WriteFile(root / "plain.css", "p { margin: 1em; }\n");
    QImage png(8, 8, QImage::Format_RGB32);
    png.fill(Qt::darkGreen);
    fs::create_directories(root / "img");
    ASSERT_TRUE(png.save(QString::fromStdString((root / "img" / "p.png").string()), "PNG"));
    fs::copy_file(fs::path(LORVANE_SOURCE_DIR) / "examples/sample-book/images/logo.gif", root / "img" / "logo.gif");
    WriteFile(root / "img" / "mark.svg",
          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><rect width=\"10\" height=\"10\" "
          "fill=\"red\"/></svg>\n");

    WriteFile(root / "a b.html", Page("Blank", sheets, "<p id=\"blank\">a name with a blank <a href=\"index.html#top\">top</a></p>"));
    WriteFile(root / "+plus.html", Page("Plus", sheets, "<p>plus</p>"));
    WriteFile(root / "100%.html", Page("Percent", sheets, "<p>percent</p>"));
    WriteFile(root / "caf\xE9.html", Page("Cafe", sheets, "<p>not UTF-8</p>"));
    WriteFile(root / "other.html", Page("Other", sheets,
                                    "<h2 id=\"part\">Part</h2><p><a name=\"named\">named</a></p>"
                                    "<p><a href=\"#part\">here</a></p>"));
    WriteFile(root / "3.2" / "intro.html",
          Page("Intro", "<link rel=\"stylesheet\" href=\"../style.css?v=2\">",
               "<p><img src=\"../img/p.png\"> <a href=\"../other.html#part\">other</a></p>"));
    fs::create_directory_symlink("3.2", root / "latest");

    std::string deep, up;
    for (int i = 0; i < 40; ++i) {
        deep += "d" + std::to_string(i) + "/";
        up += "../";
    }
    WriteFile(root / (deep + "deep.html"),
          Page("Deep", "<link rel=\"stylesheet\" href=\"" + up + "plain.css\">",
               "<p><img src=\"" + up + "img/logo.gif\"> <a href=\"" + up + "index.html\">start</a></p>"));

    WriteFile(root / "index.html",
          Page("Start", sheets,
               "<h1><a name=\"top\"></a>Start</h1><ul>"
               "<li><a href=\"a%20b.html\">blank</a>"
               "<li><a href=\"%2Bplus.html\">plus</a>"
               "<li><a href=\"100%25.html\">percent</a>"
               "<li><a href=\"caf%E9.html\">cafe</a>"
               "<li><a href=\"other.html?from=index#part\">part</a>"
               "<li><a href=\"other.html#named\">named</a>"
               "<li><a href=\"latest/intro.html\">latest</a>"
               "<li><a href=\"3.2/intro.html?x=1&amp;y=2\">3.2</a>"
               "<li><a href=\"" + deep + "deep.html\">deep</a>"
               "<li><a href=\"https://example.org/\">outside</a>"
               "</ul><p><img src=\"img/p.png\"> <img src=\"img/logo.gif\"> <img src=\"img/mark.svg\"></p>"));
}

class WalkTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<viewer::TForm1>(access, prompts);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->FormCreate(QString());
    }
    void TearDown() override { form.reset(); }

    // Builds the book through the maker's window and walks it.
    WalkSummary BuildAndWalk(const std::string& source, const QStringList& options) {
        const std::string book = temp.Path() + "/walk.hhf";
        BuildOutcome built = BuildSampleBook(QString::fromStdString(source), QString::fromStdString(book), options);
        EXPECT_TRUE(built.ran && built.exitCode == 0) << built.output.toStdString();
        return WalkBook(*form, prompts, book, source);
    }

    PrivateTemp temp;
    viewer::HhfsBookAccess access;
    viewer::ScriptedPrompts prompts;
    std::unique_ptr<viewer::TForm1> form;
};

TEST_F(WalkTest, EveryPageOfAnAwkwardLinuxFolderResolves) {
    const fs::path root = fs::path(temp.Path()) / "corpus";
    MakeCorpus(root);
    WriteFile(fs::path(temp.Path()) / "corpus.index",
          "Start\tindex.html\r\nBlank\ta b.html\r\nPlus\t+plus.html\r\nPercent\t100%.html\r\n"
          "Intro\tlatest\\intro.html\r\nIntro\t3.2\\intro.html\r\n"
          // Keywords taken from a page's own links: anchors, a query, an escape.
          "Part\tother.html#part\r\nNamed\tother.html?from=index#named\r\nTop\tindex.html#top\r\n"
          "Blank part\ta%20b.html#blank\r\n");
    const WalkSummary s =
        BuildAndWalk(root.string(), {"--index", QString::fromStdString(temp.Path() + "/corpus.index")});
    std::printf("%s\n", s.Line().c_str());
    EXPECT_TRUE(s.Ok()) << s.Report();
    // Every page of the tree: index, other, the four awkward names, both
    // intro pages and the deep one.
    EXPECT_EQ(s.pages, 9);
    EXPECT_GE(s.references, 30);
    EXPECT_EQ(s.external, 1);
    EXPECT_EQ(s.notInSource, 0);
}

// The walk itself finds what a reader would meet in a stale book: a dead
// link and a missing picture; what the page's author never wrote (a style
// sheet, an anchor) is counted apart.
TEST_F(WalkTest, ReportsWhatAReaderWouldMiss) {
    const fs::path root = fs::path(temp.Path()) / "faulty";
    WriteFile(root / "index.html",
          Page("Start", "<link rel=\"stylesheet\" type=\"text/css\" href=\"gone.css\">",
               "<p><a href=\"b.html#nowhere\">b</a> <a href=\"b.html#here\">here</a> "
               "<a href=\"missing.html\">dead</a> <img src=\"gone.png\"></p>"));
    WriteFile(root / "b.html", Page("B", "", "<p id=\"here\">b</p>"));
    WriteFile(fs::path(temp.Path()) / "faulty.index", "Here\tb.html#here\r\nSlip\tb.html#nowhere\r\nDead\tmissing.html#x\r\n");
    const std::string book = temp.Path() + "/faulty.hhf";
    BuildOutcome built = BuildSampleBook(QString::fromStdString(root.string()), QString::fromStdString(book),
                                         {"--index", QString::fromStdString(temp.Path() + "/faulty.index")});
    ASSERT_TRUE(built.ran && built.exitCode == 0) << built.output.toStdString();
    // Files the book was made from, then deleted or added afterwards, as a
    // stale or damaged book would have them.
    WriteFile(root / "missing.html", "<p>made after the book</p>");
    WriteFile(root / "gone.png", "not a picture");

    const WalkSummary strict = WalkBook(*form, prompts, book, root.string());
    EXPECT_FALSE(strict.Ok());
    EXPECT_EQ(strict.pages, 2);
    EXPECT_EQ(strict.missing.at("link"), 1) << strict.Report();
    EXPECT_EQ(strict.missing.at("image"), 1) << strict.Report();
    EXPECT_EQ(strict.missing.at("index"), 1) << strict.Report();
    // gone.css and the anchor "nowhere", from a page and from the index, were
    // never there: the author's slips.
    EXPECT_EQ(strict.notInSource, 3) << strict.Report();
    EXPECT_EQ(strict.anchorsMissing, 0) << strict.Report();
    EXPECT_NE(strict.Report().find("missing.html"), std::string::npos);
    EXPECT_NE(strict.Report().find("gone.png"), std::string::npos);
}

}  // namespace
}  // namespace examples
