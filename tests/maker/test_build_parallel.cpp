// The build compresses, and converts GIFs, on several threads: the book must
// be the one a single thread writes, byte for byte, and failures must come
// out as they would there.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "maker/core/build.h"
#include "platform/datetime.h"
#include "platform/filestream.h"
#include "platform/text.h"
#include "test_build_book.h"

using namespace buildtest;

namespace {

// Page-like bytes that compress unevenly, different for every seed.
std::string Text(std::size_t size, unsigned seed) {
    static const char* words[] = {"book ", "page ", "<p>", "index ", "lorvane ", "</p>\r\n", "a ", "contents "};
    std::string s;
    unsigned x = seed * 2654435761u + 1;
    while (s.size() < size) {
        x = x * 1103515245u + 12345u;
        s += words[(x >> 16) % 8];
        if ((x >> 8) % 17 == 0) s += static_cast<char>(x >> 24);
    }
    s.resize(size);
    return s;
}

std::string PageName(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "src/deep/page%03d.html", i);
    return name;
}

// A job on d/src, written to d/book.hhf through d/work, with the converter in d/bin.
maker::BuildJob JobIn(const TempDir& d) {
    maker::BuildJob job;
    job.SourceFolder = d / "src/";
    maker::ListFilesRecursive(job.Files, job.SourceFolder, "*");
    job.BookPath = d / "book.hhf";
    job.WorkFolder = d / "work/";
    job.SearchPath = d / "bin";
    job.ConverterTimeoutMs = 20000;
    return job;
}

// The same build, the same clock: only the number of threads differs.
struct ParallelBuild {
    TempDir d;
    maker::BuildJob job;

    ParallelBuild() {
        for (const char* sub : {"src", "src/pics", "src/empty", "src/deep", "src/deep/er", "work", "work/gif", "bin"})
            ::mkdir((d / sub).c_str(), 0755);
        for (int i = 0; i < 300; ++i)
            WriteAll(d / PageName(i), Text(static_cast<std::size_t>(i * 97 % 9000), i));
        for (const char* empty : {"src/empty/a.htm", "src/empty/b.txt", "src/zero.css"}) WriteAll(d / empty, "");
        WriteAll(d / "src/deep/er/chunk.htm", Text(32768, 7));       // exactly one copy chunk
        WriteAll(d / "src/deep/er/chunk1.htm", Text(32769, 8));
        // Large: its pieces are deflated apart and joined.
        WriteAll(d / "src/big.txt", Text((std::size_t{4} << 20) + 5, 12));
        WriteAll(d / "src/pics/logo.gif", "GIF89a logo");
        WriteAll(d / "src/deep/logo.gif", "GIF89a deep logo");  // converted under the same name
        WriteAll(d / "src/pics/broken.gif", "GIF89a broken");  // the converter gives no PNG
        WriteAll(d / "src/pics/Photo.GIF", "GIF89a photo");
        for (int i = 0; i < 6; ++i) WriteAll(d / ("src/pics/g" + std::to_string(i) + ".gif"), "GIF89a " + std::to_string(i));
        WriteAll(d / "src/pics/n\xc3\xa4me.png", Text(5000, 11));
        // Copies the GIF as its PNG, slowly for the logos so that later ones
        // finish first, and fails for the broken one.
        WriteScript(d / "bin/gif2png", "case \"$1\" in *broken*) exit 1;; *logo*) sleep 0.2;; esac\n"
                                       "cp \"$1\" \"${1%.*}.png\"\n");
        job = JobIn(d);
        job.Settings.Title = "Parallel";
        job.Settings.AboutText = {"about"};
        maker::StageTextFiles(job.WorkFolder, {"deep", "deep\\page0.html"}, job.Settings);
        WriteAll(job.WorkFolder + "tree", "tree");
        WriteAll(job.WorkFolder + "imagelist", "images");
    }

    // The book's bytes after a build with threads, or the error.
    std::string Build(int threads, maker::BuildResult& r, std::vector<int>* progress = nullptr) {
        job.Threads = threads;
        plat::SetClock([] { return 46000.25; });
        r = maker::WriteBook(job, [&](int p) {
            if (progress) progress->push_back(p);
        });
        plat::SetClock({});
        return plat::FileExists(job.BookPath) ? ReadAll(job.BookPath) : std::string();
    }
};

}  // namespace

TEST(BuildParallel, TheBookEqualsTheSingleThreadedOneByteForByte) {
    ParallelBuild b;
    maker::BuildResult one;
    std::vector<int> progressOne;
    const std::string single = b.Build(1, one, &progressOne);
    ASSERT_TRUE(one.Ok) << one.ErrorMessage;
    EXPECT_EQ(one.GifsNotConverted, (std::vector<maker::TGifNotConverted>{{"pics\\broken.gif", "exit code 1"}}));

    Book book = ReadBook(b.job.BookPath);
    ASSERT_EQ(book.complete, 1);
    // Every file but the broken GIF, the GIFs as PNGs, and the internal entries.
    EXPECT_EQ(book.entries.size(), b.job.Files.size() - 1 + 5);
    ASSERT_NE(book.Find("user-data\\pics\\logo.png"), nullptr);
    EXPECT_EQ(book.Find("user-data\\pics\\logo.png")->data, "GIF89a logo");
    ASSERT_NE(book.Find("user-data\\deep\\logo.png"), nullptr);
    EXPECT_EQ(book.Find("user-data\\deep\\logo.png")->data, "GIF89a deep logo");
    EXPECT_EQ(book.Find("user-data\\pics\\g5.png")->data, "GIF89a 5");
    EXPECT_EQ(book.Find("user-data\\big.txt")->data, ReadAll(b.d / "src/big.txt"));
    EXPECT_EQ(book.Find("user-data\\empty\\a.htm")->size, 0);
    EXPECT_EQ(book.Find("user-data\\deep\\er\\chunk.htm")->data, ReadAll(b.d / "src/deep/er/chunk.htm"));

    for (int threads : {2, 4, 8}) {
        maker::BuildResult r;
        std::vector<int> progress;
        const std::string parallel = b.Build(threads, r, &progress);
        ASSERT_TRUE(r.Ok) << r.ErrorMessage;
        EXPECT_EQ(parallel.size(), single.size()) << threads << " threads";
        EXPECT_TRUE(parallel == single) << threads << " threads";
        EXPECT_EQ(progress, progressOne) << threads << " threads";
        EXPECT_EQ(r.GifsNotConverted, one.GifsNotConverted);
        EXPECT_EQ(r.EntriesWritten, one.EntriesWritten);
    }
    EXPECT_TRUE(FolderNames(b.job.WorkFolder + "gif").empty());
}

TEST(BuildParallel, TheFirstFailureInListOrderWinsAndTheEarlierBookStays) {
    ParallelBuild b;
    maker::BuildResult r;
    const std::string earlier = b.Build(1, r);
    ASSERT_TRUE(r.Ok) << r.ErrorMessage;

    // An early file that another program holds, and a later one that is gone:
    // the pool meets the later one first, but the earlier one is reported.
    const std::string held = b.d / PageName(30);
    const std::string gone = b.d / PageName(250);
    ASSERT_NE(std::find(b.job.Files.begin(), b.job.Files.end(), held), b.job.Files.end());
    ::unlink(gone.c_str());
    plat::TFileStream holder(held, plat::FileMode::OpenWrite);
    for (int threads : {1, 4}) {
        std::vector<int> progress;
        const std::string after = b.Build(threads, r, &progress);
        EXPECT_FALSE(r.Ok) << threads << " threads";
        EXPECT_EQ(r.ErrorMessage, "Unable to open file \"" + held + "\"" + maker::SEarlierBookKept) << threads << " threads";
        EXPECT_TRUE(after == earlier) << threads << " threads";
        EXPECT_EQ(FolderNames(b.d.path()), (std::vector<std::string>{"bin", "book.hhf", "src", "work"}));
        // Progress went up to the held file and no further.
        const auto at = std::find(b.job.Files.begin(), b.job.Files.end(), held) - b.job.Files.begin();
        ASSERT_EQ(progress.size(), static_cast<std::size_t>(at + 1)) << threads << " threads";
        EXPECT_EQ(progress.back(), maker::ProgressPercent(at, static_cast<std::int64_t>(b.job.Files.size())));
    }
}

TEST(BuildParallel, AGifThatCannotBeConvertedFailsInItsPlaceInTheList) {
    ParallelBuild b;
    ::mkdir((b.d / "src/zz").c_str(), 0755);
    const std::string late = b.d / "src/zz/late.htm";  // listed after every GIF
    WriteAll(late, "late");
    b.job.Files.clear();
    maker::ListFilesRecursive(b.job.Files, b.job.SourceFolder, "*");
    ASSERT_EQ(b.job.Files.back(), late);
    WriteAll(b.d / "bin/gif2png", std::string("\x7f" "ELF not really", 15));  // cannot be started
    const std::string held = b.d / "src/big.txt";  // listed before every GIF, and cut into pieces
    const std::string failedGif = "Failed to execute \"" + b.d / "bin/gif2png" + "\" \"" + b.job.WorkFolder + "gif/logo.gif\" : ";
    struct Case {
        const char* what;
        bool holdEarlier;
        std::string message;  // its start
    };
    for (const Case& c : {Case{"a large file before the GIFs is held", true, "Unable to open file \"" + held + "\""},
                          Case{"a file after the GIFs is gone", false, failedGif}}) {
        std::optional<plat::TFileStream> holder;
        if (c.holdEarlier) holder.emplace(held, plat::FileMode::OpenWrite);
        else ::unlink(late.c_str());
        for (int threads : {1, 8}) {
            maker::BuildResult r;
            b.Build(threads, r);
            EXPECT_FALSE(r.Ok) << c.what << ", " << threads << " threads";
            EXPECT_EQ(r.ErrorMessage.rfind(c.message, 0), 0u) << c.what << ", " << threads << " threads: " << r.ErrorMessage;
            EXPECT_FALSE(plat::FileExists(b.job.BookPath));
            EXPECT_TRUE(FolderNames(b.job.WorkFolder + "gif").empty());
        }
    }
}

TEST(BuildParallel, GifsAreConvertedAtOnceAndAddedInListOrder) {
    TempDir d;
    for (const char* sub : {"src", "src/a", "src/b", "work", "work/gif", "bin", "running"}) ::mkdir((d / sub).c_str(), 0755);
    for (const char* gif : {"src/a/one.gif", "src/a/two.gif", "src/b/three.gif", "src/four.gif"}) WriteAll(d / gif, gif);
    WriteAll(d / "src/page.htm", "page");
    // Each conversion waits for all four to run at once (for 5 s at most),
    // and says whether they did.
    const std::string running = d / "running";
    WriteScript(d / "bin/gif2png",
                "touch \"" + running + "/$$\"\n"
                "i=0\n"
                "while [ $(ls \"" + running + "\" | wc -l) -lt 4 ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i+1)); done\n"
                "if [ $i -lt 100 ]; then echo together >> \"" + d / "log" + "\"; else echo alone >> \"" + d / "log" + "\"; fi\n"
                "cp \"$1\" \"${1%.*}.png\"\n");
    maker::BuildJob job = JobIn(d);
    job.Threads = 4;
    maker::StageTextFiles(job.WorkFolder, {"page.htm"}, job.Settings);
    maker::BuildResult r = maker::WriteBook(job, {});
    ASSERT_TRUE(r.Ok) << r.ErrorMessage;
    EXPECT_EQ(ReadAll(d / "log"), "together\ntogether\ntogether\ntogether\n");
    std::vector<std::string> names;
    for (const BookEntry& e : ReadBook(job.BookPath).entries) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"###INTERNAL\\mainlink", "user-data\\four.png", "user-data\\page.htm",
                                               "user-data\\a\\one.png", "user-data\\a\\two.png",
                                               "user-data\\b\\three.png"}));
    EXPECT_EQ(ReadBook(job.BookPath).Find("user-data\\b\\three.png")->data, "src/b/three.gif");
}

TEST(BuildParallel, TheEarlierBookUnderAnotherNameInTheSourceIsNotPacked) {
    ParallelBuild b;
    maker::BuildResult r;
    b.Build(1, r);
    ASSERT_TRUE(r.Ok) << r.ErrorMessage;
    ASSERT_EQ(::symlink(b.job.BookPath.c_str(), (b.d / "src/latest.hhf").c_str()), 0);
    b.job.Files.clear();
    maker::ListFilesRecursive(b.job.Files, b.job.SourceFolder, "*");
    ASSERT_NE(std::find(b.job.Files.begin(), b.job.Files.end(), b.d / "src/latest.hhf"), b.job.Files.end());

    const std::string single = b.Build(1, r);
    ASSERT_TRUE(r.Ok) << r.ErrorMessage;
    EXPECT_EQ(ReadBook(b.job.BookPath).Find("user-data\\latest.hhf"), nullptr);
    const std::string parallel = b.Build(4, r);
    ASSERT_TRUE(r.Ok) << r.ErrorMessage;
    EXPECT_TRUE(parallel == single);
    EXPECT_EQ(ReadBook(b.job.BookPath).Find("user-data\\latest.hhf"), nullptr);
}
