// The save helper: full disks, modes, links, locks and stale temporary files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/savefile.h"
#include "tests/fullfs.h"
#include "tests/umask.h"
#include "tests/support/testfiles.h"

namespace fs = std::filesystem;
using namespace plat;

namespace {

struct Dir : testfiles::TempDir {
    Dir() : TempDir("lorvane-save") {}
};

// Returns "<missing>" when the file cannot be opened, so an absent file shows up as a mismatch
// against any expected content.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary ofstream is flushed and closed at the end of its full expression, before chmod
// runs. The chmod sets the exact mode the test asks for, whatever the umask is.
void Write(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    ::chmod(path.c_str(), mode);
}

// lstat reports a link's own mode rather than its target's. Only the permission and special bits
// (07777) are kept, and 0 is returned when the path does not exist.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Sorted, so that comparisons with expected lists do not depend on the order in which the
// directory lists its entries.
std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// A symbolic link owned by another user; false where we may not make one.
bool ForeignLink(const std::string& target, const std::string& link) {
    // Changing a link's owner normally needs privilege, so without it lchown fails and the caller
    // skips the part of the test that needs a foreign link.
    return ::symlink(target.c_str(), link.c_str()) == 0 && ::lchown(link.c_str(), 4242, 4242) == 0;
}

}  // namespace

// Each mode is set on an old file first, and the replacement must keep it, including the read-only
// 0444. Because std::to_string prints decimal, 0600, 0640, 0444 and 0755 give the names m384,
// m416, m292 and m493 that are checked at the end.
TEST(SaveFile, ReplacesKeepingTheModeAndNewFilesFollowTheUmask) {
    Dir d;
    UmaskScope mask(027);
    for (mode_t mode : {0600, 0640, 0444, 0755}) {
        std::string path = d.p + "/m" + std::to_string(mode);
        Write(path, "old", mode);
        SaveFile(path, "new content");
        EXPECT_EQ(Read(path), "new content");
        EXPECT_EQ(ModeOf(path), mode) << std::oct << mode;
    }
    // Under umask 027 a brand new file comes out as 0640, and NewFileMode reports the same value.
    SaveFile(d.p + "/fresh", "x");
    EXPECT_EQ(ModeOf(d.p + "/fresh"), 0640u);
    EXPECT_EQ(NewFileMode(), 0640u);
    // Nothing but the files themselves is left in the folder.
    EXPECT_EQ(Names(d.p), (std::vector<std::string>{"fresh", "m292", "m384", "m416", "m493"}));
}

// TSaveFile writes into a temporary beside the target, and only Commit puts it in place.
TEST(SaveFile, WhileItIsWrittenTheEarlierFileStaysAndAnAbandonedSaveLeavesNothing) {
    Dir d;
    const std::string path = d.p + "/f.txt";
    Write(path, "earlier", 0600);
    {
        TSaveFile save(path);
        save.Stream().WriteBuffer("later", 5);
        // The target still holds its old bytes while the new ones are being written.
        EXPECT_EQ(Read(path), "earlier");
        EXPECT_EQ(ModeOf(save.TempPath()), 0600u);  // private until it takes the mode
        // The folder holds the target and one temporary.
        EXPECT_EQ(Names(d.p).size(), 2u);
    }
    // Leaving scope without Commit removes the temporary and leaves the target untouched.
    EXPECT_EQ(Read(path), "earlier");
    EXPECT_EQ(Names(d.p), std::vector<std::string>{"f.txt"});
}

// Each of the three sizes must fail with the same message, and the 678 earlier bytes must survive
// every attempt.
TEST(SaveFile, OnAFullFileSystemTheEarlierFileStaysByteForByte) {
    Dir d;
    fullfs::TFullFolder full(d.p + "/full");
    const std::string path = full.Path() + "/book.bkm";
    const std::string earlier(678, 'e');
    Write(path, earlier);
    full.Fill();
    // The message names the file asked for, never the temporary one, and the system's reason.
    const std::string message = "Stream write error in \"" + path + "\":\r\n" + full.Reason();
    for (std::size_t size : {std::size_t{100}, std::size_t{5000}, std::size_t{300000}}) {
        std::string text;
        try {
            SaveFile(path, std::string(size, 'n'));
        } catch (const EWriteError& e) {
            text = e.what();
        }
        EXPECT_EQ(text, message) << full.Kind() << " " << size;
        EXPECT_EQ(Read(path), earlier) << full.Kind();
    }
    // Once space is freed, the only entry besides the filler is the book itself, so none of the
    // failed saves left a temporary behind.
    full.Unfill();
    std::vector<std::string> names = Names(full.Path());
    names.erase(std::remove(names.begin(), names.end(), ".filler"), names.end());
    EXPECT_EQ(names, std::vector<std::string>{"book.bkm"});
    // With room again, the same path saves normally.
    SaveFile(path, "fits again");
    EXPECT_EQ(Read(path), "fits again");
}

// A link owned by the current user is followed: the real file gets the content and keeps its 0640
// mode, and the link is still a link to real.txt. It is not replaced by a regular file.
TEST(SaveFile, FollowsOnlyLinksOfOurOwn) {
    Dir d;
    const std::string real = d.p + "/real.txt", own = d.p + "/own.txt";
    Write(real, "real", 0640);
    ASSERT_EQ(::symlink("real.txt", own.c_str()), 0);
    SaveFile(own, "through our link");
    EXPECT_EQ(Read(real), "through our link");
    EXPECT_EQ(ModeOf(real), 0640u);
    EXPECT_EQ(fs::read_symlink(own), "real.txt");
    std::string bytes;
    EXPECT_EQ(ReadOwnFile(own, bytes), TReadOwn::Read);
    EXPECT_EQ(bytes, "through our link");
    // ReadOwnFile tells a missing path apart from one that is refused.
    EXPECT_EQ(ReadOwnFile(d.p + "/none", bytes), TReadOwn::Missing);

    const std::string planted = d.p + "/planted.txt";
    if (!ForeignLink(real, planted)) GTEST_SKIP() << "cannot make a link of another user here";
    // A link owned by another user is refused with ENotOurFile, and its target keeps the earlier
    // content.
    EXPECT_THROW(SaveFile(planted, "must not land"), ENotOurFile);
    EXPECT_EQ(Read(real), "through our link");
    EXPECT_EQ(ReadOwnFile(planted, bytes), TReadOwn::NotOurs);
    // A link of ours to someone else's link stops there too.
    const std::string chain = d.p + "/chain.txt";
    // This link is our own, but it points at the foreign one, so the check reaches the second link
    // and refuses there.
    ASSERT_EQ(::symlink("planted.txt", chain.c_str()), 0);
    EXPECT_THROW(SaveFile(chain, "must not land"), ENotOurFile);
    EXPECT_EQ(Read(real), "through our link");
}

// A folder, a device and a path whose parent folder is missing all fail with EFCreateError. A link
// that points to itself fails with ENotOurFile instead.
TEST(SaveFile, FoldersDevicesAndMissingFoldersAreRefused) {
    Dir d;
    fs::create_directory(d.p + "/sub");
    EXPECT_THROW(SaveFile(d.p + "/sub", "x"), EFCreateError);
    EXPECT_THROW(SaveFile("/dev/null", "x"), EFCreateError);
    EXPECT_THROW(SaveFile(d.p + "/missing/x", "x"), EFCreateError);
    ASSERT_EQ(::symlink("loop", (d.p + "/loop").c_str()), 0);
    EXPECT_THROW(SaveFile(d.p + "/loop", "x"), ENotOurFile);
    // The refused save must not have touched the folder it was aimed at.
    EXPECT_TRUE(fs::is_directory(d.p + "/sub"));
}

TEST(SaveFile, AFileHeldOpenIsNotReplacedUntilItsLockIsFree) {
    Dir d;
    const std::string path = d.p + "/book.hhf";
    Write(path, "old book");
    // The reader's shared flock stands for another process that holds the file open.
    int reader = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(::flock(reader, LOCK_SH), 0);
    {
        TSaveFile save(path);
        save.Stream().WriteBuffer("new book", 8);
        // Commit without a wait fails at once while the lock is held. Leaving scope then removes
        // the temporary, as the names checked below show.
        EXPECT_THROW(save.Commit(), EFCreateError);
    }
    EXPECT_EQ(Read(path), "old book");
    EXPECT_EQ(Names(d.p), std::vector<std::string>{"book.hhf"});

    // With a wait, a reader that lets go in time does not fail the save.
    TSaveFile save(path);
    save.Stream().WriteBuffer("new book", 8);
    // Closing the only descriptor drops its flock, so the lock comes free about 100 ms after
    // Commit starts waiting.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ::close(reader);
    });
    // The wait of 5000 is far longer than the reader's 100 ms, so Commit succeeds once the lock is
    // released.
    save.Commit(5000);
    release.join();
    EXPECT_EQ(Read(path), "new book");
}

TEST(SaveFile, StaleTemporaryFilesOfDeadWritersGoLiveOnesAndOthersStay) {
    Dir d;
    const std::string book = d.p + "/book.hhf";
    Write(book, "book");
    // A writer killed in the middle of its save.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The TSaveFile is leaked and the process is killed, so its destructor never runs and its
        // temporary stays behind as a dead writer's file.
        TSaveFile* save = new TSaveFile(book);
        save->Stream().WriteBuffer("half", 4);
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(Names(d.p).size(), 2u);
    // Names are sorted, and '.' sorts before 'b', so the first entry is the dead writer's
    // temporary rather than book.hhf.
    const std::string deadTemp = Names(d.p)[0];

    TSaveFile live(book);
    TSaveFile other(d.p + "/other.txt");
    // Names like ours that are not ours, and files of the user's.
    for (const char* name : {".book.hhf.lorvane-ABCDEFGH.tmp", ".book.hhf.lorvane-abc.tmp", "book.hhf.lorvane-abcdefgh.tmp",
                             ".book.hhf.tmp", ".book.hhf.lorvane-abcdefgh.tmp.keep"})
        Write(d.p + "/" + name, "user's");

    int dir = ::open(d.p.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dir, 0);
    // The return value counts live temporaries that were found, not files removed. It is 0 here
    // because our own is excluded, even though the dead one is deleted.
    EXPECT_EQ(RemoveStaleTemps(dir, "book.hhf", live.TempName()), 0);
    EXPECT_FALSE(fs::exists(d.p + "/" + deadTemp));
    EXPECT_TRUE(fs::exists(live.TempPath()));
    EXPECT_TRUE(fs::exists(other.TempPath()));
    EXPECT_EQ(RemoveStaleTemps(dir, "book.hhf"), 1);  // our own live one counts
    // With an empty name, both live temporaries are counted: the one for other.txt as well as the
    // one for book.hhf.
    EXPECT_EQ(RemoveStaleTemps(dir, ""), 2);
    EXPECT_EQ(Names(d.p).size(), 8u);  // the book, the five of the user's, the two live ones
    ::close(dir);
    live.Stream().WriteBuffer("whole", 5);
    // Commit still works after the cleanup passes, because the live temporary was never removed.
    live.Commit();
    EXPECT_EQ(Read(book), "whole");
}

namespace {

// The temporary files of saves of name in dir, live or not.
std::vector<std::string> TempsOf(const std::string& dir, const std::string& name) {
    std::vector<std::string> out;
    for (const std::string& n : Names(dir))
        if (n.rfind("." + name + ".lorvane-", 0) == 0) out.push_back(n);
    return out;
}

// A child that saves path and is killed half way through its bytes.
void KilledSave(const std::string& path) {
    // ASSERT in a void helper only returns from the helper. The test that calls it carries on
    // afterwards.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // As above, the save is leaked and the process killed mid-write, so the 200000 bytes stay
        // in an orphaned temporary.
        TSaveFile* save = new TSaveFile(path);
        const std::string half(200000, 'h');
        save->Stream().WriteBuffer(half.data(), static_cast<std::int64_t>(half.size()));
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
}

}  // namespace

TEST(SaveFile, EverySaveRemovesWhatKilledSavesOfItsNameLeft) {
    Dir d;
    const std::string page = d.p + "/page.htm";
    Write(page, "earlier page");
    for (int kills = 1; kills <= 4; ++kills) {
        // Each new killed save removes the temporary left by the one before it, so exactly one
        // remains after every round.
        KilledSave(page);
        // The save killed now left its file; those before it were removed by it.
        EXPECT_EQ(TempsOf(d.p, "page.htm").size(), 1u) << kills;
    }
    EXPECT_EQ(Read(page), "earlier page");

    // A live save of another name and one of this name stay; the killed one goes.
    TSaveFile other(d.p + "/other.htm");
    TSaveFile live(page);
    // Creating live removed the last killed temporary, so it finds no other live save of this
    // name.
    EXPECT_EQ(live.OthersLive(), 0);
    EXPECT_EQ(TempsOf(d.p, "page.htm"), std::vector<std::string>{live.TempName()});
    TSaveFile second(page);
    // The second save counts live's temporary as a live writer and leaves it in place.
    EXPECT_EQ(second.OthersLive(), 1);
    second.Stream().WriteBuffer("whole", 5);
    second.Commit();
    EXPECT_EQ(Read(page), "whole");
    // Sorted, ".other.htm…" comes before ".page.htm…", and both come before "page.htm". second's
    // temporary has become page.htm.
    EXPECT_EQ(Names(d.p), (std::vector<std::string>{other.TempName(), live.TempName(), "page.htm"}));
}

// With the folder descriptor constructor, the data has no entry in the folder until Commit. The
// listing is empty while writing, and an abandoned or killed save leaves nothing behind.
TEST(SaveFile, ANewFileInAnOpenFolderHasNoNameUntilItIsCommitted) {
    Dir d;
    UmaskScope mask(027);
    int dir = ::open(d.p.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dir, 0);
    {
        TSaveFile save(dir, "new.txt", d.p + "/new.txt", false);
        save.Stream().WriteBuffer("fresh", 5);
        EXPECT_TRUE(Names(d.p).empty());
        save.Commit();
    }
    EXPECT_EQ(Names(d.p), std::vector<std::string>{"new.txt"});
    EXPECT_EQ(Read(d.p + "/new.txt"), "fresh");
    // Under umask 027 the committed new file gets 0640.
    EXPECT_EQ(ModeOf(d.p + "/new.txt"), 0640u);
    {
        TSaveFile abandoned(dir, "gone.txt", d.p + "/gone.txt", false);
        abandoned.Stream().WriteBuffer("half", 4);
    }
    // A writer killed in the middle leaves nothing to clean up.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TSaveFile* save = new TSaveFile(dir, "killed.txt", d.p + "/killed.txt", false);
        save->Stream().WriteBuffer("half", 4);
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(Names(d.p), std::vector<std::string>{"new.txt"});
    ::close(dir);
}

// What appears at the name while a new file is written is dealt with as a
// file that was there from the start.
TEST(SaveFile, ANameTakenWhileANewFileIsWrittenIsReplacedAsAnyOther) {
    struct Case {
        const char* what;
        bool replaced;
    };
    // A file or link that appears at the name during the write is replaced. A folder makes Commit
    // throw and stays where it is.
    for (const Case c : {Case{"file", true}, Case{"link", true}, Case{"folder", false}}) {
        SCOPED_TRACE(c.what);
        Dir d;
        Write(d.p + "/target", "target", 0600);
        int dir = ::open(d.p.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(dir, 0);
        const std::string path = d.p + "/x.htm";
        {
            TSaveFile save(dir, "x.htm", path, false);
            save.Stream().WriteBuffer("ours", 4);
            const std::string what = c.what;
            if (what == "file") {
                Write(path, "theirs", 0604);
            } else if (what == "link") {
                ASSERT_EQ(::symlink("target", path.c_str()), 0);
            } else {
                fs::create_directory(path);
            }
            if (c.replaced) {
                save.Commit();
            } else {
                EXPECT_THROW(save.Commit(), EFCreateError);
            }
        }
        // A link at the name is replaced itself, so its target keeps "target".
        EXPECT_EQ(Read(d.p + "/target"), "target");
        EXPECT_EQ(Names(d.p), (std::vector<std::string>{"target", "x.htm"}));
        if (c.replaced) {
            EXPECT_EQ(Read(path), "ours");
            // A replaced file passes its 0604 mode on. A replaced link has no mode of its own to
            // keep, so the result gets NewFileMode.
            EXPECT_EQ(ModeOf(path), std::string(c.what) == "file" ? 0604u : NewFileMode());
        } else {
            EXPECT_TRUE(fs::is_directory(path));
        }
        ::close(dir);
    }
}
