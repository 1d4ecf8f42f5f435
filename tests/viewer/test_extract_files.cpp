// Extract Complete File against real books: the pool, links planted while it
// runs, the modes of what it writes and the temporary files it leaves.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>

#include <filesystem>

#include "container/hhfs.h"
#include "platform/exceptions.h"
#include "tests/umask.h"
#include "test_savebook.h"
#include "viewer/core/extract.h"
#include "tests/support/testfiles.h"

using namespace viewer;
using testbook::Entry;
namespace fs = std::filesystem;

namespace {

using testfiles::ReadFile;
using testfiles::WriteFile;

// Every name below root, hidden ones and links included, relative and
// sorted; folders end in "/", links in "@".
std::vector<std::string> AllNames(const std::string& root) {
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; it != end; it.increment(ec)) {
        std::string rel = fs::relative(it->path(), root).string();
        if (it->is_symlink()) rel += "@";
        else if (it->is_directory()) rel += "/";
        out.push_back(rel);
    }
    std::sort(out.begin(), out.end());
    return out;
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// Bytes that differ from entry to entry and do not shrink to nothing.
std::string Content(int i, std::size_t size) {
    std::string s;
    s.reserve(size);
    std::uint32_t x = 2166136261u ^ static_cast<std::uint32_t>(i);
    for (std::size_t k = 0; k < size; ++k) {
        x = x * 1103515245u + 12345u;
        s += static_cast<char>('a' + (x >> 16) % 26);
    }
    return s;
}

class ExtractFiles : public testbook::BookFolderTest {
protected:
    TExtractPlan Run(const TExtractHooks& hooks) {
        ui.log.clear();
        ui.answers = {out};
        return ExtractCompleteFile(access, book, ui.ExtractUi(), hooks);
    }
    std::vector<std::string> Progress(int count, int last) const {
        std::vector<std::string> want{"folder: Select a directory to extract files.", "process"};
        for (int i = 1; i <= last; ++i)
            want.push_back("status: " + ExtractProgressText(count, i));
        return want;
    }
};

}  // namespace

// Many entries of every size over many folders: each thread count writes the
// same files, reports in order, and leaves no temporary file.
TEST_F(ExtractFiles, PoolWritesWhatOneThreadWritesInOrder) {
    std::vector<Entry> entries;
    const std::size_t sizes[] = {0, 1, 700, 5000, 30000, 120000};
    for (int i = 0; i < 240; ++i)
        entries.push_back({"user-data\\d" + std::to_string(i % 17) + "\\s" + std::to_string(i % 3) + "\\f" +
                               std::to_string(i) + ".htm",
                           Content(i, sizes[i % 6])});
    entries.push_back({"###INTERNAL\\tree", "T"});
    entries.push_back({"user-data\\..\\evil.htm", "evil"});
    testbook::WriteBook(book, entries);
    const int count = static_cast<int>(entries.size());

    std::vector<std::string> first;
    for (unsigned threads : {1u, 2u, 7u, 0u}) {
        SCOPED_TRACE(threads);
        fs::remove_all(out);
        fs::create_directory(out);
        TExtractHooks hooks;
        hooks.Threads = threads;
        TExtractPlan plan = Run(hooks);
        EXPECT_EQ(plan.UnsafeNames, 1);
        std::vector<std::string> want = Progress(count, count);
        want.insert(want.end(), {"process", "status: " + ExtractProgressText(count, count) + " Complete.",
                                 "message: ok\r1 entry was not extracted:\r1 with a name that is no safe path "
                                 "inside the folder",
                                 "status: ", "process"});
        EXPECT_EQ(ui.log, want);
        for (int i = 0; i < 240; ++i) {
            const std::string path = out + "/user-data/d" + std::to_string(i % 17) + "/s" + std::to_string(i % 3) +
                                     "/f" + std::to_string(i) + ".htm";
            ASSERT_EQ(ReadFile(path), entries[static_cast<std::size_t>(i)].bytes) << path;
        }
        std::vector<std::string> names = AllNames(out);
        for (const std::string& n : names) EXPECT_TRUE(n[0] != '.' && n.find("/.") == std::string::npos) << n;
        if (first.empty()) first = names;
        EXPECT_EQ(names, first);
        EXPECT_EQ(ReadFile(root + "/evil.htm"), "<missing>");
    }
    EXPECT_EQ(hhfs::HHFS_ActiveReaderCount(), 0);
}

// The first damaged entry in table order ends the run, however far the
// workers got past it: what came before is in place, nothing after it, and
// the file it would have replaced is untouched.
TEST_F(ExtractFiles, PoolStopsAtTheFirstFailureInOrder) {
    std::vector<Entry> entries;
    for (int i = 0; i < 120; ++i)
        entries.push_back({"user-data\\f" + std::to_string(i) + ".htm", Content(i, i % 2 ? 20000 : 300)});
    entries[60].damaged = true;
    entries[90].damaged = true;
    testbook::WriteBook(book, entries);
    ASSERT_TRUE(fs::create_directory(out + "/user-data"));
    WriteFile(out + "/user-data/f60.htm", "previous 60");
    WriteFile(out + "/user-data/f61.htm", "previous 61");
    for (unsigned threads : {1u, 4u, 8u}) {
        SCOPED_TRACE(threads);
        TExtractHooks hooks;
        hooks.Threads = threads;
        try {
            Run(hooks);
            ADD_FAILURE() << "no error raised";
        } catch (const hhfs::EHHFSException& e) {
            EXPECT_NE(std::string(e.what()).find("user-data\\f60.htm"), std::string::npos) << e.what();
        }
        EXPECT_EQ(ui.log, Progress(120, 60));
        EXPECT_EQ(hhfs::HHFS_ActiveReaderCount(), 0);
        for (int i = 0; i < 60; ++i)
            EXPECT_EQ(ReadFile(out + "/user-data/f" + std::to_string(i) + ".htm"),
                      entries[static_cast<std::size_t>(i)].bytes);
        EXPECT_EQ(ReadFile(out + "/user-data/f60.htm"), "previous 60");
        EXPECT_EQ(ReadFile(out + "/user-data/f61.htm"), "previous 61");
        std::vector<std::string> names = AllNames(out + "/user-data");
        EXPECT_EQ(names.size(), 62u);  // f0..f61, no temporary file
        for (const std::string& n : names) EXPECT_NE(n.front(), '.') << n;
        fs::remove_all(out + "/user-data");
        ASSERT_TRUE(fs::create_directory(out + "/user-data"));
        WriteFile(out + "/user-data/f60.htm", "previous 60");
        WriteFile(out + "/user-data/f61.htm", "previous 61");
    }
}

// A second user who can write into the target swaps a folder for a link
// after the plan was made. Nothing may land where the link points; the run
// ends at the first entry under it and says which.
TEST_F(ExtractFiles, FolderSwappedForALinkAfterPlanningIsRefused) {
    const std::string victim = root + "/victim";
    struct Case {
        const char* what;
        bool folderExisted;   // the plan saw a real folder there
        const char* swapped;  // below out
    } cases[] = {
        {"existing folder", true, "user-data/sub"},
        {"missing folder", false, "user-data/sub"},
        {"top folder", true, "user-data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(out);
        fs::remove_all(victim);
        ASSERT_TRUE(fs::create_directories(out + "/user-data"));
        ASSERT_TRUE(fs::create_directory(victim));
        fs::permissions(victim, fs::perms::owner_all);
        WriteFile(victim + "/private.txt", "mine");
        if (c.folderExisted) fs::create_directories(out + "/user-data/sub");
        testbook::WriteBook(book, {{"###INTERNAL\\tree", "T"},
                                   {"user-data\\sub\\p.htm", "page"},
                                   {"user-data\\sub\\deep\\q.htm", "deep"},
                                   {"user-data\\z.htm", "last"}});
        TExtractHooks hooks;
        hooks.Threads = 3;
        bool swapped = false;
        hooks.Planned = [&](const TExtractPlan& plan) {
            ASSERT_EQ(plan.Skipped(), 0);
            const std::string at = out + "/" + c.swapped;
            if (fs::exists(at)) fs::rename(at, root + "/moved-away");
            fs::create_directory_symlink(victim, at);
            swapped = true;
        };
        const std::string refused = out + "/user-data/sub/p.htm";  // the first entry below the link
        try {
            Run(hooks);
            ADD_FAILURE() << "no error raised";
        } catch (const plat::EFCreateError& e) {
            EXPECT_EQ(std::string(e.what()), "Unable to create file \"" + refused + "\"");
        }
        EXPECT_TRUE(swapped);
        EXPECT_EQ(ui.log, Progress(4, 1));
        EXPECT_EQ(AllNames(victim), (std::vector<std::string>{"private.txt"}));
        EXPECT_EQ(ReadFile(victim + "/private.txt"), "mine");
        EXPECT_EQ(ReadFile(out + "/###INTERNAL/tree"), "T");
        EXPECT_EQ(ReadFile(out + "/user-data/z.htm"), "<missing>");
        fs::remove_all(root + "/moved-away");
    }
}

// A file swapped for a link after the plan is replaced itself: its target
// elsewhere keeps its bytes.
TEST_F(ExtractFiles, FileSwappedForALinkIsReplacedNotFollowed) {
    const std::string victim = root + "/victim.txt";
    WriteFile(victim, "mine");
    ASSERT_TRUE(fs::create_directory(out + "/user-data"));
    WriteFile(out + "/user-data/a.htm", "old");
    testbook::WriteBook(book, {{"user-data\\a.htm", "from the book"}});
    TExtractHooks hooks;
    hooks.Planned = [&](const TExtractPlan&) {
        fs::remove(out + "/user-data/a.htm");
        fs::create_symlink(victim, out + "/user-data/a.htm");
    };
    Run(hooks);
    EXPECT_EQ(ReadFile(victim), "mine");
    EXPECT_FALSE(fs::is_symlink(out + "/user-data/a.htm"));
    EXPECT_EQ(ReadFile(out + "/user-data/a.htm"), "from the book");
}

// A replaced file keeps its mode; new files and folders get the usual ones.
TEST_F(ExtractFiles, ReplacedFilesKeepTheirModeNewOnesFollowTheUmask) {
    UmaskScope mask(027);
    const std::vector<std::pair<std::string, mode_t>> planted{
        {"private.htm", 0600}, {"group.htm", 0640}, {"script.sh", 0755}, {"readonly.htm", 0444}, {"open.htm", 0666}};
    std::vector<Entry> entries;
    ASSERT_TRUE(fs::create_directory(out + "/user-data"));
    for (const auto& [name, mode] : planted) {
        WriteFile(out + "/user-data/" + name, "old");
        ASSERT_EQ(::chmod((out + "/user-data/" + name).c_str(), mode), 0);
        entries.push_back({"user-data\\" + name, "new " + name});
    }
    entries.push_back({"user-data\\fresh.htm", "fresh"});
    entries.push_back({"user-data\\made\\inside.htm", "inside"});
    testbook::WriteBook(book, entries);
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        TExtractHooks hooks;
        hooks.Threads = threads;
        Run(hooks);
        for (const auto& [name, mode] : planted) {
            EXPECT_EQ(ModeOf(out + "/user-data/" + name), mode) << name;
            EXPECT_EQ(ReadFile(out + "/user-data/" + name), "new " + name);
        }
        EXPECT_EQ(ModeOf(out + "/user-data/fresh.htm"), 0640u);
        EXPECT_EQ(ModeOf(out + "/user-data/made"), 0750u);
        EXPECT_EQ(ModeOf(out + "/user-data/made/inside.htm"), 0640u);
        fs::remove(out + "/user-data/fresh.htm");
        fs::remove_all(out + "/user-data/made");
    }
}

// Temporary files of ours that an earlier, killed run left are removed when
// the next run opens their folder; one a live writer holds, and names that
// only look alike, stay.
TEST_F(ExtractFiles, StaleTemporaryFilesOfOursAreRemoved) {
    ASSERT_TRUE(fs::create_directories(out + "/user-data/sub"));
    const std::vector<std::string> stale{"/.a.htm.lorvane-k3j9x0qa.tmp", "/user-data/.p.htm.lorvane-00000000.tmp",
                                         "/user-data/sub/.other.bin.lorvane-zzzzzzzz.tmp"};
    const std::vector<std::string> kept{"/user-data/.p.htm.lorvane-ABCDEFGH.tmp", "/user-data/.p.htm.tmp",
                                        "/user-data/p.htm.lorvane-abcdefgh.tmp", "/user-data/.lorvane-abc.tmp",
                                        "/user-data/notes.txt"};
    const std::string live = out + "/user-data/.q.htm.lorvane-liveliv3.tmp";
    for (const std::string& n : stale) WriteFile(out + n, "half");
    for (const std::string& n : kept) WriteFile(out + n, "not ours");
    WriteFile(live, "being written");
    const int holder = ::open(live.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    WriteFile(root + "/.beside.lorvane-abcdefgh.tmp", "outside the folder");

    testbook::WriteBook(book, {{"user-data\\p.htm", "p"}, {"user-data\\sub\\s.htm", "s"}});
    TExtractHooks hooks;
    hooks.Threads = 2;
    Run(hooks);
    ::close(holder);
    for (const std::string& n : stale) EXPECT_FALSE(fs::exists(out + n)) << n;
    for (const std::string& n : kept) EXPECT_EQ(ReadFile(out + n), "not ours") << n;
    EXPECT_EQ(ReadFile(live), "being written");
    EXPECT_TRUE(fs::exists(root + "/.beside.lorvane-abcdefgh.tmp"));
    EXPECT_EQ(AllNames(out).size(), 2u /* folders */ + 2u /* entries */ + kept.size() + 1u /* live */);
    EXPECT_EQ(ReadFile(out + "/user-data/p.htm"), "p");
}
