// build-sample-book run on a folder of one's own, as a user types it: the
// folder as tab completion gives it, a homepage link written with "/", and
// settings that cannot be taken, which end the run with a reason.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <filesystem>
#include <fstream>

#include "builder.h"
#include "viewer/core/bookaccess.h"
#include "viewer/core/openbook.h"

namespace examples {
namespace {

namespace fs = std::filesystem;

// Makes any missing parent folders, then writes the text byte for byte. The temporary stream
// closes at the end of the statement.
void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Each test gets its own PrivateTemp holding the folder mine and, beside it, mine.title,
// mine.index and mine.about. The built book must reflect what those files hold.
class OwnFolder : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path base = temp.Path();
        root = (base / "mine").string();
        Write(base / "mine/index.html", "<p>start</p>");
        Write(base / "mine/sub/b.html", "<p>b</p>");
        Write(base / "mine.title", "My Own Book\n");
        // Index rows are keyword TAB link with CRLF endings, and links use backslashes.
        Write(base / "mine.index", "Bee\tsub\\b.html\r\nStart\tindex.html\r\n");
        Write(base / "mine.about", "Made by me\n");
        book = (base / "mine.hhf").string();
    }

    BuildOutcome Build(const std::string& source, const QStringList& options = {}) {
        // The previous book is removed first, so a failed run cannot pass by leaving an earlier
        // book behind.
        fs::remove(book);
        return BuildSampleBook(QString::fromStdString(source), QString::fromStdString(book), options);
    }

    viewer::BookModel Open() {
        viewer::HhfsBookAccess access;
        viewer::BookModel model;
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value. On failure the caller gets a default model and its own checks fail too.
        EXPECT_EQ(viewer::LoadBook(access, book, model), viewer::OpenStatus::Ok);
        return model;
    }

    PrivateTemp temp;
    std::string root, book;
};

TEST_F(OwnFolder, TakesTheFilesBesideTheFolderWithOrWithoutItsSlash) {
    // With one or two trailing slashes, the settings files must still be found beside the folder,
    // not inside it.
    for (const std::string& source : {root, root + "/", root + "//"}) {
        SCOPED_TRACE(source);
        const BuildOutcome built = Build(source);
        ASSERT_TRUE(built.ran) << built.output.toStdString();
        ASSERT_EQ(built.exitCode, 0) << built.output.toStdString();
        const viewer::BookModel m = Open();
        // The title's newline comes back as CRLF, while the about line comes back without any line
        // end.
        EXPECT_EQ(m.caption, std::optional<std::string>("My Own Book\r\n"));
        EXPECT_EQ(m.indexItems, (std::vector<std::string>{"Bee", "Start"}));
        EXPECT_EQ(m.indexLinks, (std::vector<std::string>{"sub\\b.html", "index.html"}));
        EXPECT_EQ(m.about, std::vector<std::string>{"Made by me"});
        EXPECT_EQ(m.homePage, "index.html");
    }
}

TEST_F(OwnFolder, TakesAHomepageLinkWithEitherSeparator) {
    // Either separator given to --homepage ends up as the backslash form in the book.
    for (const char* link : {"sub/b.html", "sub\\b.html"}) {
        SCOPED_TRACE(link);
        const BuildOutcome built = Build(root, {"--homepage", link});
        ASSERT_TRUE(built.ran) << built.output.toStdString();
        ASSERT_EQ(built.exitCode, 0) << built.output.toStdString();
        EXPECT_EQ(Open().homePage, "sub\\b.html");
    }
}

TEST_F(OwnFolder, EndsNonZeroWithTheReasonWhenASettingCannotBeTaken) {
    const QString missing = QString::fromStdString(temp.Path() + "/missing.index");
    const QString folder = QString::fromStdString(temp.Path());
    struct Case {
        QStringList options;
        QString says;
    };
    // A missing file and a folder given as --index both fail to load. An unknown homepage fails
    // with its link shown using backslashes, as in sub\c.html.
    for (const Case& c : {Case{{"--index", missing}, "cannot load the index file " + missing},
                          Case{{"--index", folder}, "cannot load the index file " + folder},
                          Case{{"--homepage", "nothere.html"}, "the homepage nothere.html is not in the contents tree"},
                          Case{{"--homepage", "sub/c.html"}, "the homepage sub\\c.html is not in the contents tree"}}) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        const BuildOutcome built = Build(root, c.options);
        ASSERT_TRUE(built.ran) << built.output.toStdString();
        EXPECT_NE(built.exitCode, 0) << built.output.toStdString();
        EXPECT_TRUE(built.output.contains(c.says)) << built.output.toStdString();
        // A setting that fails must leave no book file at all. Build already removed any earlier
        // one, so any file here came from this run.
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(book))) << "no book without its settings";
    }
}

}  // namespace
}  // namespace examples
