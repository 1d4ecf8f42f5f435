/*
 * Tests the platform file helpers on real folders made by Dir in the system temp folder. Covers
 * numbered work folders, the temp-folder lookup order, sorted listings, the mapping of backslash
 * entry names to paths that must stay inside an output folder even through symlinks, removal that
 * does not follow links, and folder handles that list, open and create subfolders relative to an
 * open descriptor. It ends with shell-style masks and the small wrappers that answer with a bool.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>

#include "platform/files.h"

namespace fs = std::filesystem;
using namespace plat;

namespace {
// A fresh folder per test, removed with its contents when the object goes out of scope.
struct Dir {
    fs::path p;
    Dir() {
        std::string t = (fs::temp_directory_path() / "lorvane-files-XXXXXX").string();
        // mkdtemp replaces XXXXXX in place and creates the folder with owner-only access.
        p = mkdtemp(t.data());
    }
    // remove_all deletes symlinks themselves, not what they point to.
    ~Dir() { fs::remove_all(p); }
};
}  // namespace

TEST(Files, NumberedFoldersAreTakenInOrderAndPrivate) {
    Dir d;
    std::string base = d.p.string();
    // The lowest unused number is taken: 0 first, then 1, then 3 because internal2 already exists;
    // the returned path ends with a slash.
    EXPECT_EQ(CreateNumberedFolder(base, "internal"), base + "/internal0/");
    fs::create_directory(d.p / "internal2");
    EXPECT_EQ(CreateNumberedFolder(base, "internal"), base + "/internal1/");
    EXPECT_EQ(CreateNumberedFolder(base, "internal"), base + "/internal3/");
    struct stat st {};
    ASSERT_EQ(stat((base + "/internal0").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A missing base folder makes it throw rather than create the base.
    EXPECT_ANY_THROW(CreateNumberedFolder(base + "/missing", "x"));
}

// The three variables are saved and restored afterwards, since the test sets and unsets them for
// the whole process.
TEST(Files, TempFolderOrder) {
    const char* vars[] = {"TEMP", "TMP", "TMPDIR"};
    std::string saved[3];
    bool had[3];
    for (int i = 0; i < 3; ++i) {
        const char* v = getenv(vars[i]);
        had[i] = v != nullptr;
        if (v) saved[i] = v;
    }
    setenv("TEMP", "/t1/", 1);
    setenv("TMP", "/t2", 1);
    setenv("TMPDIR", "/t3", 1);
    // TEMP wins over TMP and TMPDIR, with /tmp as the last resort; a trailing slash is dropped, so
    // "/t1/" gives "/t1".
    EXPECT_EQ(SystemTempFolder(), "/t1");
    unsetenv("TEMP");
    EXPECT_EQ(SystemTempFolder(), "/t2");
    unsetenv("TMP");
    EXPECT_EQ(SystemTempFolder(), "/t3");
    unsetenv("TMPDIR");
    EXPECT_EQ(SystemTempFolder(), "/tmp");
    for (int i = 0; i < 3; ++i)
        if (had[i]) setenv(vars[i], saved[i].c_str(), 1);
}

TEST(Files, ListingIsSortedAndSkipsHiddenAndSpecialFiles) {
    Dir d;
    for (const char* n : {"b.htm", "B.htm", "a.htm", ".hidden", "Z.txt"}) std::ofstream(d.p / n) << "x";
    fs::create_directory(d.p / "sub");
    fs::create_directory(d.p / ".git");
    ASSERT_EQ(mkfifo((d.p / "fifo").c_str(), 0600), 0);
    auto list = ListFolder(d.p.string());
    std::vector<std::string> names;
    for (auto& e : list) names.push_back(e.Name + (e.IsDirectory ? "/" : ""));
    // Sorted without regard to case, "B" before "b" on a tie, folders mixed in by name; dot
    // entries and the fifo are left out.
    EXPECT_EQ(names, (std::vector<std::string>{"a.htm", "B.htm", "b.htm", "sub/", "Z.txt"}));
}

// Backslash and slash both separate. Refused: empty names, empty components, leading or trailing
// separators, drive letters, NUL, any "." or ".." component, and any path that passes through a
// link leading out of the folder. Links that stay inside are accepted, and the path keeps the
// link's name rather than its target.
TEST(Files, EntryNamesBecomePathsOnlyInsideTheFolder) {
    Dir d;
    fs::create_directory(d.p / "out");
    fs::create_directory_symlink("/", d.p / "out" / "escape");
    // Links that already stand in the folder: out of it, and back into it.
    fs::create_directory(d.p / "out" / "sub");
    fs::create_symlink("/etc/passwd", d.p / "out" / "sub" / "leak");
    fs::create_symlink(d.p / "out" / "a.htm", d.p / "out" / "sub" / "inner");
    fs::create_directory_symlink(d.p / "out", d.p / "out" / "here");
    std::string out = (d.p / "out").string();
    struct Case {
        std::string name;
        bool ok;
        std::string rel;
    } cases[] = {
        {"a.htm", true, "a.htm"},
        {"user-data\\sub\\p.htm", true, "user-data/sub/p.htm"},
        {"mixed/sep\\x", true, "mixed/sep/x"},
        {"", false, ""},
        {"dir\\", false, ""},
        {"\\abs", false, ""},
        {"/etc/passwd", false, ""},
        {"a\\..\\..\\x", false, ""},
        {"a\\.\\x", false, ""},
        {"..", false, ""},
        {"c:\\x", false, ""},
        {std::string("a\0b", 3), false, ""},
        {"a\\\\b", false, ""},
        {"escape\\etc\\passwd", false, ""},
        {"sub\\leak", false, ""},
        {"sub\\inner", true, "sub/inner"},
        {"sub\\new.htm", true, "sub/new.htm"},
        {"here\\sub\\p.htm", true, "here/sub/p.htm"},
        {"here\\sub\\leak", false, ""},
        {"here\\escape\\x", false, ""},
    };
    // One name at a time, and all of them (twice, so answers also come from
    // the folders it has already resolved) through one resolver.
    TEntryPaths many(out);
    // Round 0 uses the one-shot function; rounds 1 and 2 share one resolver.
    for (int round = 0; round < 3; ++round) {
        for (const auto& c : cases) {
            std::string p;
            bool ok = round == 0 ? EntryNameToPath(out, c.name, p) : many.Resolve(c.name, p);
            EXPECT_EQ(ok, c.ok) << c.name << " round " << round;
            if (c.ok) {
                EXPECT_EQ(p, out + "/" + c.rel);
            }
        }
    }
    std::string p;
    // A resolver with an empty root accepts nothing.
    EXPECT_FALSE(TEntryPaths("").Resolve("a.htm", p));
}

TEST(Files, RemoveTreeDoesNotFollowLinks) {
    Dir d;
    fs::create_directories(d.p / "keep");
    std::ofstream(d.p / "keep" / "f") << "x";
    fs::create_directories(d.p / "gone" / "deep");
    fs::create_directory_symlink(d.p / "keep", d.p / "gone" / "link");
    // Empties the folder but keeps it; the link inside is removed as a link, so keep/f survives
    // both calls.
    EmptyFolder((d.p / "gone").string());
    EXPECT_TRUE(fs::exists(d.p / "gone"));
    EXPECT_TRUE(fs::is_empty(d.p / "gone"));
    RemoveTree((d.p / "gone").string());
    EXPECT_FALSE(fs::exists(d.p / "gone"));
    EXPECT_TRUE(fs::exists(d.p / "keep" / "f"));
}

namespace {

// Sorted with SortListing so comparisons do not depend on the order the system returns entries in;
// folders get a trailing "/".
std::vector<std::string> Names(std::vector<TFolderEntry> entries) {
    SortListing(entries);
    std::vector<std::string> names;
    for (const TFolderEntry& e : entries) names.push_back(e.Name + (e.IsDirectory ? "/" : ""));
    return names;
}

}  // namespace

// Unlike ListFolder, the descriptor listing keeps dot entries and reports links as what they point
// to; anything that is neither a file nor a folder goes to leftOut.
TEST(OpenFolder, ListsEverythingPackableAndCountsLinksAsTheirTargets) {
    Dir d;
    for (const char* n : {"b.htm", ".hidden"}) std::ofstream(d.p / n) << "x";
    fs::create_directory(d.p / "sub");
    fs::create_directory_symlink(d.p / "sub", d.p / "alias");
    fs::create_symlink(d.p / "b.htm", d.p / "page");
    fs::create_symlink(d.p / "missing", d.p / "dangling");
    // The relative target "loop" names the link itself, so resolving it never ends.
    fs::create_symlink("loop", d.p / "loop");
    ASSERT_EQ(mkfifo((d.p / "fifo").c_str(), 0600), 0);

    TOpenFolder folder(d.p.string());
    ASSERT_TRUE(folder.IsOpen());
    std::vector<TFolderEntry> entries;
    std::vector<std::string> leftOut;
    EXPECT_TRUE(folder.List(entries, &leftOut));
    EXPECT_EQ(Names(entries), (std::vector<std::string>{".hidden", "alias/", "b.htm", "page", "sub/"}));
    // Neither a file nor a folder: named, never opened.
    std::sort(leftOut.begin(), leftOut.end());
    EXPECT_EQ(leftOut, (std::vector<std::string>{"dangling", "fifo", "loop"}));
    // A second listing of one descriptor starts at the top again.
    std::vector<TFolderEntry> again;
    EXPECT_TRUE(ListFolderAt(folder.Descriptor(), again));
    EXPECT_EQ(Names(again), Names(entries));

    // A folder and a link to it are one folder; a file is none.
    TOpenFolder sub = folder.Sub("sub"), alias = folder.Sub("alias");
    ASSERT_TRUE(sub.IsOpen());
    ASSERT_TRUE(alias.IsOpen());
    // Id identifies the folder itself, so the folder and a link to it compare equal.
    EXPECT_EQ(sub.Id(), alias.Id());
    EXPECT_NE(sub.Id(), folder.Id());
    TFileId id;
    ASSERT_TRUE(FileIdOf((d.p / "alias").string(), id));
    EXPECT_EQ(id, sub.Id());
    // FileIdOf follows links, so a dangling one fails.
    EXPECT_FALSE(FileIdOf((d.p / "dangling").string(), id));

    struct Case {
        const char* name;
        bool missing;
    } failures[] = {{"gone", true}, {"dangling", true}, {"b.htm", false}, {"fifo", false}, {"", false},
                    {"sub/..", false}};
    // Missing is true only when nothing is there (a dangling link counts); a file, a fifo, an
    // empty name or a name with a separator fail without being missing.
    for (const Case& c : failures) {
        TOpenFolder f = folder.Sub(c.name);
        EXPECT_FALSE(f.IsOpen()) << c.name;
        EXPECT_EQ(f.Missing(), c.missing) << c.name;
        std::vector<TFolderEntry> none;
        EXPECT_FALSE(f.List(none)) << c.name;
        EXPECT_TRUE(none.empty());
    }
    EXPECT_TRUE(TOpenFolder((d.p / "gone").string()).Missing());
    EXPECT_FALSE(TOpenFolder((d.p / "b.htm").string()).Missing());
    EXPECT_FALSE(TOpenFolder().IsOpen());
    EXPECT_FALSE(TOpenFolder("").IsOpen());
    // An empty name is a failure, not a missing folder.
    EXPECT_FALSE(TOpenFolder("").Missing());  // no name is no missing folder
}

// Twenty names of 250 bytes add 5,020 characters to the path; each folder is made and opened
// relative to the previous descriptor, so none of these calls sees the whole path.
TEST(OpenFolder, WalksBelowTheLongestPathTheSystemTakes) {
    Dir d;
    // Each name as long as a name may be: about twenty of them pass PATH_MAX.
    const std::string name(250, 'd');
    TOpenFolder folder(d.p.string());
    std::string path = d.p.string();
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(mkdirat(folder.Descriptor(), name.c_str(), 0755), 0);
        folder = folder.Sub(name);
        ASSERT_TRUE(folder.IsOpen()) << i;
        path += "/" + name;
    }
    ASSERT_GT(path.size(), static_cast<std::size_t>(PATH_MAX));
    int fd = openat(folder.Descriptor(), "leaf.htm", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    close(fd);

    // Opened by the full path, longer than PATH_MAX; it must reach the same folder as the
    // descriptor walk.
    TOpenFolder deep(path);
    ASSERT_TRUE(deep.IsOpen());
    EXPECT_EQ(deep.Id(), folder.Id());
    std::vector<TFolderEntry> entries;
    EXPECT_TRUE(deep.List(entries));
    EXPECT_EQ(Names(entries), std::vector<std::string>{"leaf.htm"});
    TFileId id;
    EXPECT_TRUE(FileIdOf(path + "/leaf.htm", id));
    EXPECT_EQ(Names(ListFolder(path)), std::vector<std::string>{"leaf.htm"});
}

// Folders the extraction writes into: made where missing, never entered
// through a link, whatever stands there.
TEST(OpenFolder, MakeSubMakesWhatIsMissingAndNeverFollowsALink) {
    Dir d;
    fs::create_directory(d.p / "there");
    fs::create_directory(d.p / "elsewhere");
    fs::create_directory_symlink(d.p / "elsewhere", d.p / "link");
    std::ofstream(d.p / "file") << "x";
    bool made = false;
    // Both "new" and "base" are missing, and Make creates them.
    TOpenFolder base = TOpenFolder::Make((d.p / "new" / "base").string(), made);
    ASSERT_TRUE(base.IsOpen());
    EXPECT_TRUE(made);
    TOpenFolder existing = TOpenFolder::Make(d.p.string(), made);
    EXPECT_TRUE(existing.IsOpen());
    EXPECT_FALSE(made);
    TOpenFolder top(d.p.string());
    struct Case {
        const char* name;
        bool open;
        bool made;
    } cases[] = {{"missing", true, true}, {"there", true, false}, {"link", false, false},
                 {"file", false, false},  {"", false, false},     {"a/b", false, false}};
    for (const Case& c : cases) {
        // Set to the opposite of the expected value, so the check shows the call wrote it.
        made = !c.made;
        TOpenFolder sub = top.MakeSub(c.name, made);
        EXPECT_EQ(sub.IsOpen(), c.open) << c.name;
        EXPECT_EQ(made, c.made) << c.name;
    }
    EXPECT_TRUE(fs::is_directory(d.p / "missing"));
    EXPECT_FALSE(fs::exists(d.p / "a"));
    // Nothing was created through the link.
    EXPECT_TRUE(fs::is_empty(d.p / "elsewhere"));
}

// Matching is case-sensitive; "*" also matches a leading dot and the empty name, while an empty
// mask matches only the empty name.
TEST(Files, MasksMatchAsTheShellMatchesNames) {
    struct Case {
        const char* mask;
        const char* name;
        bool match;
    } cases[] = {
        {"*", "a.htm", true},         {"*", ".hidden", true},       {"*.htm*", "a.html", true},
        {"*.htm*", "a.HTM", false},   {"*.htm*", "htm", false},     {"?.gif", "a.gif", true},
        {"?.gif", "ab.gif", false},   {"[ab].txt", "b.txt", true},  {"[ab].txt", "c.txt", false},
        {"a.htm", "a.htm", true},     {"", "a", false},             {"*", "", true},
    };
    for (const Case& c : cases) EXPECT_EQ(MatchesMask(c.mask, c.name), c.match) << c.mask << " " << c.name;
}

TEST(Files, SmallFileCallsAnswerWhatHappened) {
    Dir d;
    const std::string base = d.p.string();
    EXPECT_TRUE(CreateFolder(base + "/made"));
    struct stat st {};
    ASSERT_EQ(stat((base + "/made").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // False when the folder already exists, its parent is missing or the name is empty; a new
    // folder gets mode 0700.
    EXPECT_FALSE(CreateFolder(base + "/made"));
    EXPECT_FALSE(CreateFolder(base + "/no/parent"));
    EXPECT_FALSE(CreateFolder(""));

    std::ofstream(d.p / "file") << "x";
    fs::create_symlink(d.p / "file", d.p / "link");
    EXPECT_TRUE(DeleteFile(base + "/link"));
    EXPECT_TRUE(fs::exists(d.p / "file"));  // the link goes, not what it points to
    EXPECT_TRUE(DeleteFile(base + "/file"));
    // False once the file is gone, for a folder and for an empty name.
    EXPECT_FALSE(DeleteFile(base + "/file"));
    EXPECT_FALSE(DeleteFile(base + "/made"));
    EXPECT_FALSE(DeleteFile(""));

    fs::create_directory_symlink(d.p / "made", d.p / "via");
    const std::string real = RealPath(base);
    ASSERT_FALSE(real.empty());
    // Links and dot components are resolved: via/../via/. ends at the real path of "made".
    EXPECT_EQ(RealPath(base + "/via/../via/."), real + "/made");
    EXPECT_EQ(RealPath(base + "/missing"), "");
    EXPECT_EQ(RealPath(""), "");

    std::ofstream(d.p / "tool") << "#!/bin/sh\n";
    std::ofstream(d.p / "text") << "x";
    fs::permissions(d.p / "tool", fs::perms::owner_all);
    fs::permissions(d.p / "text", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(IsExecutableFile(base + "/tool"));
    EXPECT_FALSE(IsExecutableFile(base + "/text"));
    // Needs a regular file with execute permission; a folder or a missing path gives false.
    EXPECT_FALSE(IsExecutableFile(base + "/made"));  // a searchable folder is no program
    EXPECT_FALSE(IsExecutableFile(base + "/missing"));
}
