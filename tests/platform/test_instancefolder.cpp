// A program's own temporary folder, and what killed programs left.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/exceptions.h"
#include "platform/instancefolder.h"
#include "tests/support/testfiles.h"

namespace fs = std::filesystem;
using namespace plat;

namespace {

// Base folder for the instance folders, made through the shared test support under this name and
// reached as d.p.
struct Dir : testfiles::TempDir {
    Dir() : TempDir("lorvane-instance") {}
};

// Lists the entries of dir by file name only and sorts them, so comparisons with expected vectors
// do not depend on the order the directory iterator yields.
std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Creates or truncates the file with one byte; the temporary stream is flushed and closed at the
// end of the statement.
void Touch(const std::string& path) { std::ofstream(path) << "x"; }

// A child that makes its folder, puts a file in it and is killed.
void KilledInstance(const std::string& base, const std::string& prefix) {
    // The folder is made on the heap and never deleted, and SIGKILL ends the child before any
    // destructor or exit handler can run, so the folder and whatever is in it stay as a killed
    // program leaves them.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto* folder = new TInstanceFolder(base, prefix);
        Touch(folder->Path() + "page.png");
        ::kill(::getpid(), SIGKILL);
    }
    // WIFSIGNALED shows the child ended by the signal and did not carry on into the rest of the
    // test run.
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
}

}  // namespace

// internal0 already exists but is not an instance, so the lowest free number is 1; the path ends
// with a slash, and the folder must be private to its owner (0700).
TEST(InstanceFolder, TakesTheNextNumberPrivatelyAndEmptyingKeepsItsLock) {
    Dir d;
    fs::create_directory(d.p + "/internal0");
    TInstanceFolder folder(d.p, "internal");
    EXPECT_EQ(folder.Path(), d.p + "/internal1/");
    struct stat st {};
    ASSERT_EQ(::stat(folder.Path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Right after creation the folder holds one entry, its lock; this snapshot is what Empty must
    // leave behind.
    const std::vector<std::string> lockOnly = Names(folder.Path());
    ASSERT_EQ(lockOnly.size(), 1u);

    Touch(folder.Path() + "a.png");
    fs::create_directory(folder.Path() + "sub");
    Touch(folder.Path() + "sub/b.png");
    folder.Empty();
    EXPECT_EQ(Names(folder.Path()), lockOnly);
    // Emptied, it is still held: no start takes it for a killed one's.
    EXPECT_EQ(RemoveStaleInstanceFolders(d.p, "internal"), 0);

    // Kept before Remove, so the check does not depend on what Path returns afterwards.
    const std::string path = folder.Path();
    folder.Remove();
    EXPECT_FALSE(fs::exists(path));
    // internal0 is left alone: only the folder this object made is removed.
    EXPECT_EQ(Names(d.p), std::vector<std::string>{"internal0"});
    // A base folder that does not exist makes construction throw rather than create it.
    EXPECT_THROW(TInstanceFolder(d.p + "/missing", "internal"), EFCreateError);
}

TEST(InstanceFolder, OnlyOursThatNoLiveInstanceHoldsAreRemoved) {
    Dir d;
    // Three killed starts leave internal0, internal1 and internal2, and the longer prefix leaves
    // internal_files0, so the live instance takes internal3.
    for (int kills = 1; kills <= 3; ++kills) KilledInstance(d.p, "internal");
    KilledInstance(d.p, "internal_files");
    TInstanceFolder live(d.p, "internal");
    EXPECT_EQ(live.Path(), d.p + "/internal3/");
    // Names like ours that are not ours.
    fs::create_directory(d.p + "/internal7");  // no lock in it
    // A non-numeric suffix, a plain file and a symlink to a killed instance's folder.
    fs::create_directory(d.p + "/internalx");
    Touch(d.p + "/internal8");
    fs::create_directory_symlink(d.p + "/internal0", d.p + "/internal9");
    const std::vector<std::string> before = Names(d.p);
    // internal0 to internal3, internal7, internal8, internal9, internalx and internal_files0 make
    // nine.
    ASSERT_EQ(before.size(), 9u);

    // Only internal0 to internal2 go; internal_files0 is not counted for "internal" even though
    // its name starts with it.
    EXPECT_EQ(RemoveStaleInstanceFolders(d.p, "internal"), 3);
    EXPECT_EQ(Names(d.p), (std::vector<std::string>{"internal3", "internal7", "internal8", "internal9",
                                                     "internal_files0", "internalx"}));
    EXPECT_EQ(RemoveStaleInstanceFolders(d.p, "internal_files"), 1);
    EXPECT_EQ(RemoveStaleInstanceFolders(d.p, "internal"), 0);
    // The freed numbers are taken again.
    TInstanceFolder next(d.p, "internal");
    // The lowest free number is reused, even though internal3, internal7, internal8 and internal9
    // still exist above it.
    EXPECT_EQ(next.Path(), d.p + "/internal0/");
    EXPECT_TRUE(fs::exists(live.Path()));
}
