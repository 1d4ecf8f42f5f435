// GIF conversion during the build, with fake converters written as scripts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "maker/core/build.h"
#include "maker/core/gifconvert.h"
#include "platform/text.h"
#include "test_build_book.h"

using namespace buildtest;

namespace {

// A source folder with a page and one GIF, a work folder, and two converter
// places: a folder for PATH and a maker folder.
struct GifBuild {
    // Every folder and file of the fixture is made below this temporary folder.
    TempDir d;
    maker::BuildJob job;
    // pathDir is the folder named "on path", whose blank tests quoting; makerDir stands for the
    // folder beside the maker.
    std::string pathDir, makerDir;

    explicit GifBuild(const std::string& gifName = "logo.gif") {
        // work/gif is made up front here; one test removes it to check that the build makes it
        // again.
        for (const char* sub : {"src", "src/pics", "work", "work/gif", "on path", "maker"})
            ::mkdir((d / sub).c_str(), 0755);
        WriteAll(d / "src/page.htm", "<img src=\"pics/logo.gif\">");
        // Only the GIF's file name varies while the page still links logo.gif; the test that
        // passes another name still expects its PNG, so conversion does not depend on the link.
        WriteAll(d / ("src/pics/" + gifName), "GIF89a fake bytes");
        pathDir = d / "on path";
        makerDir = d / "maker";
        job.SourceFolder = d / "src/";
        // Listed only after both files exist, so job.Files holds the page and the GIF; tests that
        // add files later must list again or push them by hand.
        maker::ListFilesRecursive(job.Files, job.SourceFolder, "*");
        job.BookPath = d / "book.hhf";
        job.WorkFolder = d / "work/";
        // The first entry names no existing folder, so lookup has to pass over it before it
        // reaches pathDir.
        job.SearchPath = "/nonexistent:" + pathDir;
        job.MakerFolder = makerDir;
        // Five seconds for a fake script; the failure cases set their own limit, 300 ms for the
        // hanging one.
        job.ConverterTimeoutMs = 5000;
    }
    // Builds with an empty second argument, checks that the build succeeded, and reads the written
    // book back; the test whose build must fail calls WriteBook itself.
    Book Run(maker::BuildResult& r) {
        r = maker::WriteBook(job, {});
        EXPECT_TRUE(r.Ok) << r.ErrorMessage;
        return ReadBook(job.BookPath);
    }
};

// Writes "$tag" into the PNG named after its one argument.
std::string TaggingConverter(const std::string& tag) {
    // The script exits 3 unless it gets exactly one argument, so a path split at a blank fails it;
    // ${1%.*} drops the last extension, e.g. /w/gif/logo.gif gives /w/gif/logo.png. The tag sits
    // inside single quotes, so it must not contain one.
    return "[ $# -eq 1 ] || exit 3\nprintf '%s' '" + tag + "' > \"${1%.*}.png\"\n";
}

}  // namespace

// Only the extension of the last path part counts, in any case: .GIFF counts, while a .gif folder
// or a .gif before .bak does not, and a backslash separates parts too. ChangeExtToPng swaps the
// last extension or, when the last part has none, appends .png, as gif/readme gives
// gif/readme.png.
TEST(GifNames, ExtensionTests) {
    struct Case {
        const char* path;
        bool gif;
        const char* png;
    };
    for (const Case& c : {Case{"pics/logo.gif", true, "pics/logo.png"}, Case{"a/picture.Gif", true, "a/picture.png"},
                          Case{"x.GIFF", true, "x.png"}, Case{"gif/readme", false, "gif/readme.png"},
                          Case{"my.gif.bak", false, "my.gif.png"}, Case{"dir.gif/file", false, "dir.gif/file.png"},
                          Case{"pics\\logo.gif", true, "pics\\logo.png"}}) {
        EXPECT_EQ(maker::IsGifPath(c.path), c.gif) << c.path;
        EXPECT_EQ(maker::ChangeExtToPng(c.path), c.png) << c.path;
    }
}

TEST(GifConverterLookup, PathBeforeMakerFolderAndNeverTheCurrentFolder) {
    TempDir d;
    for (const char* sub : {"p1", "p2", "maker", "cwd"}) ::mkdir((d / sub).c_str(), 0755);
    WriteScript(d / "maker/gif2png", "exit 0\n");
    WriteScript(d / "cwd/gif2png", "exit 0\n");
    // Present but not executable, so lookup passes over p1.
    WriteAll(d / "p1/gif2png", "not executable");
    // p2 holds nothing yet, so the maker folder's converter is the answer.
    EXPECT_EQ(maker::FindConverter(d / "p1:" + d / "p2", d / "maker"), d / "maker/gif2png");
    WriteScript(d / "p2/gif2png", "exit 0\n");
    // Once p2 has an executable converter, the search path wins over the maker folder.
    EXPECT_EQ(maker::FindConverter(d / "p1:" + d / "p2", d / "maker"), d / "p2/gif2png");

    // The current folder is changed only for the next lookup and restored before any expectation,
    // so a failing check cannot leave later tests running in cwd.
    char old[4096];
    ASSERT_NE(::getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(::chdir((d / "cwd").c_str()), 0);
    // An empty entry, "." and the relative "cwd" would each reach cwd/gif2png if relative entries
    // counted; with p1 unusable and no maker folder, no converter is found.
    std::string relative = maker::FindConverter(":.:cwd:" + d / "p1", "");
    ASSERT_EQ(::chdir(old), 0);
    EXPECT_EQ(relative, "");
}

// Each script writes its own tag, so the PNG's content shows which converter ran.
TEST(GifBuildConversion, ConverterOnPathIsUsedBeforeTheOneBesideTheMaker) {
    GifBuild b;
    WriteScript(b.pathDir + "/gif2png", TaggingConverter("from path"));
    WriteScript(b.makerDir + "/gif2png", TaggingConverter("from maker"));
    maker::BuildResult r;
    Book book = b.Run(r);
    // Book names use backslashes under user-data, and the PNG takes the GIF's place: the GIF
    // itself is not packed.
    ASSERT_NE(book.Find("user-data\\pics\\logo.png"), nullptr);
    EXPECT_EQ(book.Find("user-data\\pics\\logo.png")->data, "from path");
    EXPECT_EQ(book.Find("user-data\\pics\\logo.gif"), nullptr);
    // Neither the copy nor its PNG stays behind in work/gif after the build.
    EXPECT_TRUE(FolderNames(b.job.WorkFolder + "gif").empty());
    // A clean conversion adds no message past OK.
    EXPECT_EQ(maker::BuildMessages(r, b.makerDir), std::vector<std::string>{"OK"});
}

TEST(GifBuildConversion, GifFolderRemovedFromTheWorkFolderIsMadeAgain) {
    GifBuild b;
    // work/gif is gone before the build; the PNG entry below shows that the build made it again
    // and converted into it.
    plat::RemoveTree(b.job.WorkFolder + "gif");
    WriteScript(b.pathDir + "/gif2png", TaggingConverter("converted"));
    maker::BuildResult r;
    Book book = b.Run(r);
    ASSERT_NE(book.Find("user-data\\pics\\logo.png"), nullptr);
    EXPECT_TRUE(FolderNames(b.job.WorkFolder + "gif").empty());
}

TEST(GifBuildConversion, PathWithBlanksArrivesAsOneArgument) {
    GifBuild b("my logo.Gif");
    // The work folder lies below "on path" (a folder with a blank).
    b.job.WorkFolder = b.pathDir + "/work dir/";
    ::mkdir(b.job.WorkFolder.c_str(), 0755);
    ::mkdir((b.job.WorkFolder + "gif").c_str(), 0755);
    // This converter also fails when its argument names no file, and it writes that argument as
    // the PNG, so the entry shows the exact path it got.
    WriteScript(b.makerDir + "/gif2png",
                "[ $# -eq 1 ] || exit 3\n[ -f \"$1\" ] || exit 4\nprintf '%s' \"$1\" > \"${1%.*}.png\"\n");
    maker::BuildResult r;
    Book book = b.Run(r);
    const BookEntry* png = book.Find("user-data\\pics\\my logo.png");
    ASSERT_NE(png, nullptr);
    // The copy keeps the source name, with its blank and its .Gif case, inside the work folder's
    // gif folder.
    EXPECT_EQ(png->data, b.job.WorkFolder + "gif/my logo.Gif");
}

// No gif2png exists on the search path or in the maker folder.
TEST(GifBuildConversion, MissingConverterGivesOkThenTheNoteAndNoEntry) {
    GifBuild b;
    maker::BuildResult r;
    Book book = b.Run(r);
    EXPECT_TRUE(r.GifConverterMissing);
    // Neither a PNG nor the raw GIF goes in, but the rest of the book still does.
    EXPECT_EQ(book.Find("user-data\\pics\\logo.png"), nullptr);
    EXPECT_EQ(book.Find("user-data\\pics\\logo.gif"), nullptr);
    ASSERT_NE(book.Find("user-data\\page.htm"), nullptr);
    std::vector<std::string> messages = maker::BuildMessages(r, b.makerDir);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "OK");
    // Messages join their lines with \r; the note names the maker folder with a trailing slash on
    // a line of its own, followed by a blank line.
    EXPECT_EQ(messages[1], maker::ConverterNote(b.makerDir));
    EXPECT_NE(messages[1].find("\r" + b.makerDir + "/\r\r"), std::string::npos);
    EXPECT_EQ(messages[1].rfind("Gif file found. To view the gif file it has to be converted to png format.\r", 0), 0u);
    EXPECT_TRUE(messages[1].ends_with("\r\rNow the file has built without gif pictures."));
}

TEST(GifBuildConversion, ConverterFailuresLeaveTheGifOutAndNameItWithWhatTheConverterSaid) {
    struct Case {
        const char* what;
        std::string script;
        int timeoutMs;
        std::string why;
    };
    // Text past kMaxFailureText characters is cut and marked with "...", so the flood case expects
    // exactly that many x's.
    const std::string flood(maker::kMaxFailureText, 'x');
    // Each reason is the converter's own words followed by "; exit code N"; without words only the
    // exit code remains, and a signal or the time limit takes the code's place. Runs of newlines,
    // blanks, tabs and control characters become one space and the ends are trimmed, so the escape
    // character before [1m turns into a space.
    for (const Case& c :
         {Case{"writes no PNG", "exit 0\n", 10000, "no PNG written; exit code 0"},
          Case{"fails", "echo broken >&2\nexit 1\n", 10000, "broken; exit code 1"},
          Case{"says it on standard output", "echo 'not a GIF'\nexit 2\n", 10000, "not a GIF; exit code 2"},
          Case{"fails silently", "exit 7\n", 10000, "exit code 7"},
          Case{"is killed", "kill -9 $$\n", 10000, "ended by signal 9"},
          Case{"hangs", "exec sleep 30\n", 300, "stopped after 300 ms"},
          Case{"says it on lines with control characters",
               "printf 'first\\n\\n  second\\tthird\\033[1m\\r\\n' >&2\nexit 2\n", 10000,
               "first second third [1m; exit code 2"},
          // Far more than a pipe holds: the build reads it all, keeps the start.
          Case{"floods its output", "head -c 4000000 /dev/zero | tr '\\0' x\nexit 1\n", 20000,
               flood + "...; exit code 1"}}) {
        GifBuild b;
        // The hanging case gets 300 ms; its exec makes sleep replace the shell, so the process
        // stopped at the limit is the sleep itself.
        b.job.ConverterTimeoutMs = c.timeoutMs;
        WriteScript(b.pathDir + "/gif2png", c.script);
        // A page added at the end of the file list, so its entry shows the build went on past the
        // failed GIF.
        WriteAll(b.d / "src/zz.htm", "after the gif");
        b.job.Files.push_back(b.d / "src/zz.htm");
        maker::BuildResult r;
        Book book = b.Run(r);
        EXPECT_FALSE(r.GifConverterMissing) << c.what;
        // The GIF is named by its path relative to the source folder, with backslashes.
        EXPECT_EQ(r.GifsNotConverted, (std::vector<maker::TGifNotConverted>{{"pics\\logo.gif", c.why}})) << c.what;
        EXPECT_EQ(book.Find("user-data\\pics\\logo.png"), nullptr) << c.what;
        EXPECT_NE(book.Find("user-data\\zz.htm"), nullptr) << c.what << ": the build goes on";
        std::vector<std::string> messages = maker::BuildMessages(r, b.makerDir);
        ASSERT_EQ(messages.size(), 2u) << c.what;
        EXPECT_EQ(messages[0], "OK");
        // The message has a heading line, then each GIF left out with its reason in brackets.
        EXPECT_EQ(messages[1], "These GIF files could not be converted to PNG and were left out of the book:\r"
                               "pics\\logo.gif (" + c.why + ")")
            << c.what;
    }
}

// A copy that cannot be made is the build's failure, and says so: not the GIF's.
TEST(GifBuildConversion, ACopyThatFailsIsReportedAsTheCopysFailure) {
    GifBuild b;
    WriteScript(b.pathDir + "/gif2png", TaggingConverter("converted"));
    // A folder where the copy would go.
    ::mkdir((b.job.WorkFolder + "gif/logo.gif").c_str(), 0755);
    WriteAll(b.job.WorkFolder + "gif/logo.gif/keep", "");
    maker::BuildResult r;
    b.Run(r);
    ASSERT_EQ(r.GifsNotConverted.size(), 1u);
    // The reason has a fixed prefix and then the copier's own message with the target path; the
    // build itself still succeeds, since Run checks Ok.
    EXPECT_EQ(r.GifsNotConverted[0].Why,
              "the copy for the converter failed: Unable to create file \"" + b.job.WorkFolder + "gif/logo.gif\"");
}

// A real PNG plus two GIFs whose names differ only in case, all mapping to pics/logo.png.
TEST(GifBuildConversion, GifWhosePngIsPackedAlreadyIsNotConverted) {
    GifBuild b;
    WriteAll(b.d / "src/pics/logo.png", "the real png");
    WriteAll(b.d / "src/pics/logo.GIF", "a second gif of the same name");
    // The list is rebuilt so it holds the files written above.
    b.job.Files.clear();
    maker::ListFilesRecursive(b.job.Files, b.job.SourceFolder, "*");
    WriteScript(b.pathDir + "/gif2png", TaggingConverter("converted"));
    maker::BuildResult r;
    Book book = b.Run(r);
    int pngs = 0;
    for (const auto& e : book.entries) pngs += e.name == "user-data\\pics\\logo.png";
    EXPECT_EQ(pngs, 1);
    // The source PNG is kept as is; no converted PNG takes its place.
    EXPECT_EQ(book.Find("user-data\\pics\\logo.png")->data, "the real png");
    // Both GIFs are reported as having a PNG already, in this order.
    EXPECT_EQ(r.GifsPngExists, (std::vector<std::string>{"pics\\logo.GIF", "pics\\logo.gif"}));
    std::vector<std::string> messages = maker::BuildMessages(r, b.makerDir);
    ASSERT_EQ(messages.size(), 2u);
    // In the message they stand on consecutive lines joined by \r.
    EXPECT_NE(messages[1].find("\rpics\\logo.GIF\rpics\\logo.gif"), std::string::npos);
}

// Two GIFs that differ only in case: the one converted first takes the PNG name, and the
// expectation below shows logo.GIF went first and logo.gif was reported.
TEST(GifBuildConversion, TwoGifsOfOnePngNameGiveOneEntry) {
    GifBuild b;
    WriteAll(b.d / "src/pics/logo.GIF", "second");
    b.job.Files.clear();
    maker::ListFilesRecursive(b.job.Files, b.job.SourceFolder, "*");
    WriteScript(b.pathDir + "/gif2png", TaggingConverter("converted"));
    maker::BuildResult r;
    Book book = b.Run(r);
    int pngs = 0;
    for (const auto& e : book.entries) pngs += e.name == "user-data\\pics\\logo.png";
    EXPECT_EQ(pngs, 1);
    EXPECT_EQ(r.GifsPngExists, std::vector<std::string>{"pics\\logo.gif"});
}

// A reader finds entries ignoring case, so a name in another case is held too.
TEST(GifBuildConversion, APngNameHeldInAnotherCaseGivesNoSecondEntry) {
    struct Case {
        const char* other;  // beside pics/logo.gif
        const char* kept;   // the one PNG entry
        const char* data;
    };
    // An uppercase LOGO.png already in the source is kept with its own data, while a Logo.GIF is
    // converted into Logo.png; either way pics/logo.gif is the one reported.
    for (const Case& c : {Case{"pics/LOGO.png", "user-data\\pics\\LOGO.png", "another file"},
                          Case{"pics/Logo.GIF", "user-data\\pics\\Logo.png", "converted"}}) {
        GifBuild b;
        WriteAll(b.d / (std::string("src/") + c.other), "another file");
        b.job.Files.clear();
        maker::ListFilesRecursive(b.job.Files, b.job.SourceFolder, "*");
        WriteScript(b.pathDir + "/gif2png", TaggingConverter("converted"));
        maker::BuildResult r;
        Book book = b.Run(r);
        std::vector<std::string> pngs;
        for (const auto& e : book.entries)
            if (plat::AsciiUpperCase(e.name) == "USER-DATA\\PICS\\LOGO.PNG") pngs.push_back(e.name);
        EXPECT_EQ(pngs, std::vector<std::string>{c.kept}) << c.other;
        ASSERT_NE(book.Find(c.kept), nullptr) << c.other;
        EXPECT_EQ(book.Find(c.kept)->data, c.data) << c.other;
        EXPECT_EQ(r.GifsPngExists, std::vector<std::string>{"pics\\logo.gif"}) << c.other;
    }
}

TEST(GifBuildConversion, ConverterThatCannotStartFailsTheBuild) {
    GifBuild b;
    // An earlier book on disk, to show that a failed build does not replace it.
    WriteAll(b.d / "book.hhf", "earlier");
    // The file is marked executable, but its content is not a program the system can start.
    WriteAll(b.pathDir + "/gif2png", std::string("\x7f" "ELF not really", 15));
    ::chmod((b.pathDir + "/gif2png").c_str(), 0755);
    // Called directly because Run expects success.
    maker::BuildResult r = maker::WriteBook(b.job, {});
    EXPECT_FALSE(r.Ok);
    // The message quotes the converter and the copy's path, then the system's text after " : ".
    EXPECT_EQ(r.ErrorMessage.rfind("Failed to execute \"" + b.pathDir + "/gif2png\" \"" + b.job.WorkFolder +
                                       "gif/logo.gif\" : ",
                                   0),
              0u)
        << r.ErrorMessage;
    // The system's reason, not a number.
    EXPECT_NE(r.ErrorMessage.find("Exec format error"), std::string::npos) << r.ErrorMessage;
    EXPECT_EQ(ReadAll(b.d / "book.hhf"), "earlier");
}
