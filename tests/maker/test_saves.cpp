// Every file the maker writes, on a disk that fills, through planted links,
// over books with their own modes, and after a build that was killed.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTreeWidget>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "maker/core/build.h"
#include "maker/ui/indexeditor.h"
#include "maker/ui/startpage.h"
#include "maker/ui/unit1.h"
#include "platform/exceptions.h"
#include "platform/format.h"
#include "scripted_prompts.h"
#include "test_build_book.h"
#include "test_util.h"
#include "test_viewer_book.h"
#include "tests/fullfs.h"

using namespace maker;
using namespace maker::test;

namespace {

// Gives the permission bits of the path itself, including the setuid, setgid and sticky bits,
// without following a link. It returns 0 when lstat fails, so a missing file never matches an
// expected mode.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Plants a symlink to target and hands the link to another owner. Giving a link to a different
// user normally needs privilege, so false means this machine cannot plant one and the test skips
// that part.
bool ForeignLink(const std::string& target, const std::string& link) {
    return ::symlink(target.c_str(), link.c_str()) == 0 && ::lchown(link.c_str(), 4242, 4242) == 0;
}

// The folder's names, without the filler of a full tmpfs.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names = buildtest::FolderNames(folder);
    names.erase(std::remove(names.begin(), names.end(), ".filler"), names.end());
    return names;
}

// True when any message box shown so far had exactly this text. The tests use it to prove that no
// success box followed a failed save.
bool HasBox(const ScriptedPrompts& prompts, const char* text) {
    for (const QString& box : prompts.Boxes())
        if (box == text) return true;
    return false;
}

// A source folder of a few pages, and a job over it as Make copies it.
struct Source {
    buildtest::TempDir dir;
    Source() {
        ::mkdir((dir / "src").c_str(), 0755);
        // Six pages of 3000 bytes each, page i filled with the letter 'a'+i. So page2.htm is 3000
        // 'c's, and each page's content can be checked after a build.
        for (int i = 0; i < 6; ++i) buildtest::WriteAll(dir / ("src/page" + std::to_string(i) + ".htm"), std::string(3000, 'a' + i));
        ::mkdir((dir / "work").c_str(), 0700);
        ::mkdir((dir / "work/gif").c_str(), 0700);
        // Stages page0.htm into the work folder with default settings, so the job finds a staged
        // work folder as Make would leave it.
        StageTextFiles(dir / "work/", {"page0.htm"}, TBookSettings());
    }
    BuildJob Job(const std::string& bookPath) const {
        BuildJob job;
        job.SourceFolder = dir / "src";
        // Lists every file under the source folder, so the job covers all six pages and any file a
        // test adds later.
        ListFilesRecursive(job.Files, job.SourceFolder, "*");
        job.BookPath = bookPath;
        job.WorkFolder = dir / "work/";
        return job;
    }
};

}  // namespace

// ------------------------------------------------------------------ full disk

TEST(FullDisk, TheStartPageAndTheIndexFileStayAsTheyWereAndTheErrorIsShown) {
    buildtest::TempDir d;
    fullfs::TFullFolder full(d / "full");
    WriteFile(QString::fromStdString(d / "pages"), "a.htm");
    const QString start = QString::fromStdString(full.Path() + "/Start.html");
    const QString index = QString::fromStdString(full.Path() + "/index.txt");
    // Earlier contents of known sizes are written before the disk fills. After Unfill this shows
    // the failed saves neither truncated nor replaced them.
    const QByteArray earlierStart(368, 's'), earlierIndex(978, 'i');
    WriteWhole(start, earlierStart);
    WriteWhole(index, earlierIndex);
    full.Fill();

    ScriptedPrompts prompts;
    TForm5IndexStart window{prompts};
    window.LabeledEdit1->setText(QString::fromStdString(d / "pages"));
    // The scripted answer is the path the save dialog returns; BitBtn3 then tries to write the
    // start page there.
    prompts.Answers.push_back(start);
    window.BitBtn3->click();
    EXPECT_EQ(prompts.Shown.back().Kind, "Error") << full.Kind();
    // The error box quotes the path and ends, after a CRLF, with the reason the full folder gives
    // for the failed write.
    EXPECT_EQ(prompts.Shown.back().Text, "Stream write error in \"" + start + "\":\r\n" + full.Reason());
    EXPECT_FALSE(HasBox(prompts, "Done.")) << full.Kind();

    TForm3Index editor{prompts};
    std::vector<TIndexRow> rows;
    for (int i = 0; i < 40; ++i) rows.push_back({QString("Keyword %1").arg(i), QString("page%1.htm").arg(i)});
    editor.Fill(rows);
    prompts.Answers.push_back(index);
    editor.MenuItem3->trigger();
    EXPECT_EQ(prompts.Shown.back().Kind, "Error") << full.Kind();
    EXPECT_EQ(prompts.Shown.back().Text, "Stream write error in \"" + index + "\":\r\n" + full.Reason());
    EXPECT_FALSE(HasBox(prompts, SIndexFileSaved)) << full.Kind();
    full.Unfill();

    EXPECT_EQ(ReadAll(start), earlierStart) << full.Kind();
    EXPECT_EQ(ReadAll(index), earlierIndex) << full.Kind();
    // Only the two earlier files remain, so a failed save leaves no temporary or partial file
    // beside them.
    EXPECT_EQ(Names(full.Path()), (std::vector<std::string>{"Start.html", "index.txt"}));
}

TEST(FullDisk, MakeWithAFullWorkFolderStagesNothingHalfAndStartsNoBuild) {
    buildtest::TempDir d;
    fullfs::TFullFolder full(d / "full");
    // TEMP points at the full folder and TMP and TMPDIR are unset. The work folder is therefore
    // created there, as the assertion below checks.
    ScopedEnv temp("TEMP", full.Path().c_str());
    ScopedEnv tmp("TMP", nullptr);
    ScopedEnv tmpdir("TMPDIR", nullptr);
    WriteFile(QString::fromStdString(d / "src"), "a.htm", QByteArray(2000, 'a'));
    buildtest::WriteAll(d / "book.hhf", "the earlier book");

    ScriptedPrompts prompts;
    TForm1 form{prompts};
    ASSERT_TRUE(form.WorkFolder().startsWith(QString::fromStdString(full.Path())));
    // This answer is the source folder chosen through BitBtn1, and the tree must list its files
    // before the index step.
    prompts.Answers.push_back(QString::fromStdString(d / "src"));
    form.BitBtn1()->click();
    ASSERT_GT(form.TreeView1()->topLevelItemCount(), 0);

    // The index editor's OK stages its two files there too.
    prompts.Windows.push_back([](QDialog& w) {
        auto& editor = dynamic_cast<TForm3Index&>(w);
        std::vector<TIndexRow> rows;
        for (int i = 0; i < 40; ++i) rows.push_back({QString("Keyword %1").arg(i), "a.htm"});
        editor.Fill(rows);
        editor.BitBtn4->click();
        return w.result();
    });
    full.Fill();
    // Qt's setCurrentIndex does not emit activated, so the signal is emitted by hand to act as the
    // user's choice of entry 1.
    form.ComboBox1()->setCurrentIndex(1);
    emit form.ComboBox1()->activated(1);
    EXPECT_EQ(prompts.Shown.back().Kind, "Error") << full.Kind();
    EXPECT_FALSE(HasBox(prompts, "Index is set.")) << full.Kind();

    prompts.Answers.push_back(QString::fromStdString(d / "book.hhf"));
    form.Button1()->click();
    // A null build means Make refused before starting one, so book.hhf must still hold its earlier
    // text.
    EXPECT_EQ(form.Build(), nullptr) << full.Kind();
    EXPECT_EQ(prompts.Shown.back().Kind, "Error") << full.Kind();
    full.Unfill();
    EXPECT_EQ(buildtest::ReadAll(d / "book.hhf"), "the earlier book");
    EXPECT_FALSE(HasBox(prompts, SBuildOK));
}

TEST(FullDisk, ABuildOntoAFullDiskKeepsTheEarlierBookAndLeavesNoHalfBook) {
    Source src;
    fullfs::TFullFolder full(src.dir / "full");
    BuildJob job = src.Job(full.Path() + "/book.hhf");
    // The first build runs before the fill, which gives an earlier book that the failed rebuild
    // must keep.
    BuildResult first = WriteBook(job, {});
    ASSERT_TRUE(first.Ok) << first.ErrorMessage;
    const std::string earlier = buildtest::ReadAll(job.BookPath);
    // A much larger page0 makes the rebuilt book differ from the earlier one, so a partly replaced
    // book would not compare equal.
    buildtest::WriteAll(src.dir / "src/page0.htm", std::string(100000, 'z'));
    full.Fill();
    BuildResult r = WriteBook(job, {});
    // A book name with no earlier file checks that the message then lacks the "earlier book is
    // kept" line.
    BuildResult fresh = WriteBook(src.Job(full.Path() + "/new.hhf"), {});
    full.Unfill();
    EXPECT_FALSE(r.Ok) << full.Kind();
    // The %s is filled with each book's file name by plat::Format below.
    const std::string refused = std::string("Stream write error in \"") + full.Path() + "/%s\":\r\n" + full.Reason();
    EXPECT_EQ(r.ErrorMessage, plat::Format(refused, {"book.hhf"}) + "\r\nThe earlier book is kept.");
    EXPECT_FALSE(fresh.Ok) << full.Kind();
    EXPECT_EQ(fresh.ErrorMessage, plat::Format(refused, {"new.hhf"}));
    EXPECT_EQ(buildtest::ReadAll(job.BookPath), earlier) << full.Kind();
    // Only the earlier book is left, so neither failed build left a partial or temporary file.
    EXPECT_EQ(Names(full.Path()), std::vector<std::string>{"book.hhf"}) << full.Kind();
}

// ----------------------------------------------------------------- planted links

TEST(PlantedLinks, TheStartPageAndTheIndexFileFollowOnlyLinksOfOurOwn) {
    buildtest::TempDir d;
    WriteFile(QString::fromStdString(d / "pages"), "a.htm");
    const std::string mine = d / "mine.txt", theirs = d / "theirs.txt";
    struct Save {
        const char* what;
        std::function<void(ScriptedPrompts&, const QString&)> run;
        const char* done;
    };
    // Each entry saves through its own window to the path a dialog would return, and names the box
    // shown on success.
    const std::vector<Save> saves = {
        {"start page",
         [&](ScriptedPrompts& prompts, const QString& path) {
             TForm5IndexStart window{prompts};
             window.LabeledEdit1->setText(QString::fromStdString(d / "pages"));
             prompts.Answers.push_back(path);
             window.BitBtn3->click();
         },
         "Done."},
        {"index exchange file",
         [](ScriptedPrompts& prompts, const QString& path) {
             TForm3Index editor{prompts};
             editor.Fill({{"Key", "a.htm"}});
             prompts.Answers.push_back(path);
             editor.MenuItem3->trigger();
         },
         SIndexFileSaved},
    };
    // The foreign link is planted once, before the loop. If that fails, only the own-link half
    // runs and the skip is reported at the end.
    const bool canPlant = ForeignLink(theirs, d / "planted");
    for (const Save& save : saves) {
        buildtest::WriteAll(mine, "my earlier file");
        ::unlink((d / "own").c_str());
        // A relative target resolved inside d, so own points at mine.txt and belongs to the test's
        // user.
        ASSERT_EQ(::symlink("mine.txt", (d / "own").c_str()), 0);
        ScriptedPrompts prompts;
        save.run(prompts, QString::fromStdString(d / "own"));
        EXPECT_TRUE(HasBox(prompts, save.done)) << save.what;
        // A save through our own link rewrites the target and leaves the link in place rather than
        // replacing it with a plain file.
        EXPECT_NE(buildtest::ReadAll(mine), "my earlier file") << save.what;
        EXPECT_TRUE(std::filesystem::is_symlink(d / "own")) << save.what;
        if (!canPlant) continue;

        buildtest::WriteAll(theirs, "another user's file");
        ScriptedPrompts refused;
        save.run(refused, QString::fromStdString(d / "planted"));
        // Through a link owned by another user the save is refused, the other file keeps its text
        // and the link stays.
        ASSERT_EQ(refused.Shown.back().Kind, "Error") << save.what;
        EXPECT_EQ(refused.Shown.back().Text.toStdString(), "Unable to create file \"" + (d / "planted") + "\"")
            << save.what;
        EXPECT_FALSE(HasBox(refused, save.done)) << save.what;
        EXPECT_EQ(buildtest::ReadAll(theirs), "another user's file") << save.what;
        EXPECT_TRUE(std::filesystem::is_symlink(d / "planted")) << save.what;
    }
    if (!canPlant) GTEST_SKIP() << "cannot make a link of another user here";
}

// ------------------------------------------------------------- the book's file

TEST(BookFile, ARebuiltBookKeepsItsModeAndANewOneFollowsTheUmask) {
    Source src;
    // With umask 027 a new book gets 0666 & ~027 = 0640, the mode checked below. The previous mask
    // is restored at the end.
    const mode_t old = ::umask(027);
    BuildJob job = src.Job(src.dir / "new.hhf");
    ASSERT_TRUE(WriteBook(job, {}).Ok);
    EXPECT_EQ(ModeOf(job.BookPath), 0640u);
    // Each rebuild must keep the mode set by chmod rather than apply the umask again. Changing
    // page1 first makes every rebuild write different content.
    for (mode_t mode : {0600, 0644, 0660}) {
        ::chmod(job.BookPath.c_str(), mode);
        const std::string before = buildtest::ReadAll(job.BookPath);
        buildtest::WriteAll(src.dir / "src/page1.htm", "changed " + std::to_string(mode));
        BuildResult r = WriteBook(job, {});
        ASSERT_TRUE(r.Ok) << r.ErrorMessage;
        EXPECT_NE(buildtest::ReadAll(job.BookPath), before);
        EXPECT_EQ(ModeOf(job.BookPath), mode) << std::oct << mode;
    }
    ::umask(old);
}

TEST(BookFile, ABookPathThatIsALinkOfOursReplacesItsTarget) {
    Source src;
    ::mkdir((src.dir / "books").c_str(), 0755);
    BuildJob job = src.Job(src.dir / "books/real.hhf");
    ASSERT_TRUE(WriteBook(job, {}).Ok);
    ::chmod(job.BookPath.c_str(), 0600);
    // A relative link, resolved from src.dir, to the book built above, which now has mode 0600.
    ASSERT_EQ(::symlink("books/real.hhf", (src.dir / "link.hhf").c_str()), 0);
    const std::string before = buildtest::ReadAll(src.dir / "books/real.hhf");

    buildtest::WriteAll(src.dir / "src/page2.htm", "through the link");
    job.BookPath = src.dir / "link.hhf";
    // Building through the link replaces real.hhf's content. The link stays with the same text,
    // the target keeps 0600 and the books folder gets no leftover.
    BuildResult r = WriteBook(job, {});
    ASSERT_TRUE(r.Ok) << r.ErrorMessage;
    EXPECT_TRUE(std::filesystem::is_symlink(src.dir / "link.hhf"));
    EXPECT_EQ(std::filesystem::read_symlink(src.dir / "link.hhf"), "books/real.hhf");
    const std::string after = buildtest::ReadAll(src.dir / "books/real.hhf");
    EXPECT_NE(after, before);
    const buildtest::Book book = buildtest::ReadBook(src.dir / "books/real.hhf");
    // Entries in the book are named with backslash paths under user-data.
    const buildtest::BookEntry* page = book.Find("user-data\\page2.htm");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->data, "through the link");
    EXPECT_EQ(ModeOf(src.dir / "books/real.hhf"), 0600u);
    EXPECT_EQ(Names(src.dir / "books"), std::vector<std::string>{"real.hhf"});

    // A link handed to another user is refused, and the target keeps the content from the build
    // through our own link.
    if (!ForeignLink(src.dir / "books/real.hhf", src.dir / "planted.hhf")) GTEST_SKIP() << "cannot plant a link";
    job.BookPath = src.dir / "planted.hhf";
    r = WriteBook(job, {});
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.ErrorMessage, "Unable to create file \"" + job.BookPath + "\"");
    EXPECT_EQ(buildtest::ReadAll(src.dir / "books/real.hhf"), after);
}

TEST(BookFile, AKilledBuildsHalfBookGoesAtTheNextBuildOfThatBook) {
    Source src;
    ::mkdir((src.dir / "books").c_str(), 0755);
    BuildJob job = src.Job(src.dir / "books/book.hhf");
    ASSERT_TRUE(WriteBook(job, {}).Ok);
    buildtest::WriteAll(src.dir / "books/other.hhf", "another book");
    // The books folder with no build running. other.hhf shows that the cleanup touches only this
    // book's leftovers.
    const std::vector<std::string> clean = {"book.hhf", "other.hhf"};
    ASSERT_EQ(Names(src.dir / "books"), clean);

    // Each build removes what the one killed before it left.
    for (int kills = 1; kills <= 3; ++kills) {
        // Each build runs in a child that kills itself with SIGKILL once progress reaches 40 %. No
        // cleanup runs, so the half book stays; _exit is reached only if progress never reaches
        // 40.
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            WriteBook(job, [](int percent) {
                if (percent >= 40) ::kill(::getpid(), SIGKILL);
            });
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        // There is exactly one extra name after every kill, so each new build removed the previous
        // half book before leaving its own and leftovers never pile up.
        EXPECT_EQ(Names(src.dir / "books").size(), clean.size() + 1) << kills;
    }

    // A build that finishes removes the last half book, leaving only the two books.
    BuildResult r = WriteBook(job, {});
    ASSERT_TRUE(r.Ok) << r.ErrorMessage;
    EXPECT_EQ(Names(src.dir / "books"), clean);
    EXPECT_EQ(buildtest::ReadBook(job.BookPath).complete, 1);
}

// A build of job on its own thread, held at 40 % until Finish.
class PausedBuild {
public:
    // The constructor starts the build thread and returns only after the progress callback has
    // reported exactly 40 and paused. A build that never reports 40 keeps it waiting.
    explicit PausedBuild(const BuildJob& job)
        : worker_([this, job] {
              result_ = WriteBook(job, [this](int percent) {
                  if (percent != 40) return;
                  std::unique_lock<std::mutex> lock(m_);
                  paused_ = true;
                  cv_.notify_all();
                  // Waits until Finish sets resume_. The lock is released while waiting, so Finish
                  // can take it.
                  cv_.wait(lock, [this] { return resume_; });
              });
          }) {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait(lock, [this] { return paused_; });
    }
    // Finishes a build that is still held, so the thread is never destroyed while joinable, which
    // would call std::terminate.
    ~PausedBuild() {
        if (worker_.joinable()) Finish();
    }
    // Sets resume_ under the mutex before notifying, so the worker cannot miss the wake-up. It
    // then joins and returns the result, which lives as long as this object.
    const BuildResult& Finish() {
        {
            std::lock_guard<std::mutex> lock(m_);
            resume_ = true;
        }
        cv_.notify_all();
        worker_.join();
        return result_;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool paused_ = false, resume_ = false;
    BuildResult result_;
    // Declared last, so the mutex, condition variable, flags and result are constructed before the
    // thread starts using them.
    std::thread worker_;
};

// The viewer opens a book for each action: while a rebuild runs, the earlier
// book must still open and read whole, until the new one replaces it.
TEST(BookFile, TheEarlierBookReadsWholeWhileARebuildRuns) {
    Source src;
    BuildJob job = src.Job(src.dir / "book.hhf");
    ASSERT_TRUE(WriteBook(job, {}).Ok);
    buildtest::WriteAll(src.dir / "src/page0.htm", "rebuilt");
    // From here the rebuild waits at 40 %, partly written, while the earlier book is read.
    PausedBuild running(job);
    std::vector<std::string> pages;
    std::string error;
    try {
        // Every page must come from the earlier book with its original 3000 letters. An exception
        // is kept rather than thrown, so Finish still runs before the checks.
        for (int i = 0; i < 6; ++i) pages.push_back(LoadPage(job.BookPath, "page" + std::to_string(i) + ".htm"));
    } catch (const std::exception& e) {
        error = e.what();
    }
    const BuildResult& rebuild = running.Finish();
    EXPECT_EQ(error, "");
    ASSERT_EQ(pages.size(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(pages[static_cast<std::size_t>(i)], std::string(3000, 'a' + i)) << i;
    ASSERT_TRUE(rebuild.Ok) << rebuild.ErrorMessage;
    // Once the rebuild finishes, page0 reads as the rebuilt text.
    EXPECT_EQ(LoadPage(job.BookPath, "page0.htm"), "rebuilt");
}

TEST(BookFile, TwoBuildsOfOneBookNeverBothReplaceIt) {
    Source src;
    BuildJob job = src.Job(src.dir / "book.hhf");
    ASSERT_TRUE(WriteBook(job, {}).Ok);
    PausedBuild running(job);
    // Started while the first build holds the book at 40 %, this one must be refused and leave the
    // earlier book.
    BuildResult second = WriteBook(job, {});
    const BuildResult& first = running.Finish();
    EXPECT_FALSE(second.Ok);
    EXPECT_EQ(second.ErrorMessage, "Unable to create file \"" + job.BookPath +
                                       "\":\r\nAnother build of this book is running.\r\nThe earlier book is kept.");
    EXPECT_TRUE(first.Ok) << first.ErrorMessage;
    EXPECT_EQ(buildtest::ReadBook(job.BookPath).complete, 1);
    // Only book.hhf, src and work remain, so neither the refused build nor the finished one leaves
    // a lock or temporary file.
    EXPECT_EQ(Names(src.dir.path()), (std::vector<std::string>{"book.hhf", "src", "work"}));
}

// Makers started at one moment: one of them builds the book, each other one
// says why it does not, and no half book is left.
TEST(BookFile, OfBuildsOfOneBookStartedTogetherExactlyOneBuildsIt) {
    Source src;
    BuildJob job = src.Job(src.dir / "book.hhf");
    // Round 0 has no earlier book, so its refusals end here; later rounds add the "earlier book is
    // kept" line.
    const std::string refused =
        "Unable to create file \"" + job.BookPath + "\":\r\nAnother build of this book is running.";
    constexpr int kBuilds = 4;
    for (int round = 0; round < 10; ++round) {
        std::vector<BuildResult> results(kBuilds);
        std::mutex m;
        std::condition_variable cv;
        int started = 0, settled = 0;  // settled: refused, or at its first file
        auto settle = [&] {
            std::lock_guard<std::mutex> lock(m);
            ++settled;
            cv.notify_all();
        };
        std::vector<std::thread> builds;
        for (int i = 0; i < kBuilds; ++i)
            builds.emplace_back([&, i] {
                {
                    // A barrier, so no thread calls WriteBook until all four have started.
                    std::unique_lock<std::mutex> lock(m);
                    ++started;
                    cv.notify_all();
                    cv.wait(lock, [&] { return started == kBuilds; });
                }
                bool atFirstFile = false;
                // A build that got under way waits until every other one is
                // settled, so that none starts only after it has finished.
                results[static_cast<std::size_t>(i)] = WriteBook(job, [&](int) {
                    if (atFirstFile) return;
                    atFirstFile = true;
                    settle();
                    std::unique_lock<std::mutex> lock(m);
                    cv.wait(lock, [&] { return settled == kBuilds; });
                });
                // A build refused before any progress settles after WriteBook returns. Settled
                // thus reaches kBuilds once every build is either refused or under way.
                if (!atFirstFile) settle();
            });
        for (std::thread& t : builds) t.join();
        int built = 0;
        for (const BuildResult& r : results) {
            if (r.Ok) {
                ++built;
            } else if (round == 0) {
                EXPECT_EQ(r.ErrorMessage, refused) << round;
            } else {
                EXPECT_EQ(r.ErrorMessage, refused + "\r\nThe earlier book is kept.") << round;
            }
        }
        // Exactly one build succeeds in each round, the book is complete and no other file is
        // left.
        EXPECT_EQ(built, 1) << round;
        EXPECT_EQ(buildtest::ReadBook(job.BookPath).complete, 1) << round;
        EXPECT_EQ(Names(src.dir.path()), (std::vector<std::string>{"book.hhf", "src", "work"})) << round;
    }
}
