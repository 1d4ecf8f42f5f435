#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/files.h"

namespace fs = std::filesystem;
using namespace plat;

namespace {
struct Dir {
    fs::path p;
    Dir() {
        std::string t = (fs::temp_directory_path() / "lorvane-files-XXXXXX").string();
        p = mkdtemp(t.data());
    }
    ~Dir() { fs::remove_all(p); }
};
}  // namespace

TEST(Files, NumberedFoldersAreTakenInOrderAndPrivate) {
    Dir d;
    std::string base = d.p.string();
    EXPECT_EQ(CreateNumberedFolder(base, "internal"), base + "/internal0/");
    fs::create_directory(d.p / "internal2");
    EXPECT_EQ(CreateNumberedFolder(base, "internal"), base + "/internal1/");
    EXPECT_EQ(CreateNumberedFolder(base, "internal"), base + "/internal3/");
    struct stat st {};
    ASSERT_EQ(stat((base + "/internal0").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_ANY_THROW(CreateNumberedFolder(base + "/missing", "x"));
}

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
    EXPECT_EQ(names, (std::vector<std::string>{"a.htm", "B.htm", "b.htm", "sub/", "Z.txt"}));
}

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
    EXPECT_FALSE(TEntryPaths("").Resolve("a.htm", p));
}

TEST(Files, RemoveTreeDoesNotFollowLinks) {
    Dir d;
    fs::create_directories(d.p / "keep");
    std::ofstream(d.p / "keep" / "f") << "x";
    fs::create_directories(d.p / "gone" / "deep");
    fs::create_directory_symlink(d.p / "keep", d.p / "gone" / "link");
    EmptyFolder((d.p / "gone").string());
    EXPECT_TRUE(fs::exists(d.p / "gone"));
    EXPECT_TRUE(fs::is_empty(d.p / "gone"));
    RemoveTree((d.p / "gone").string());
    EXPECT_FALSE(fs::exists(d.p / "gone"));
    EXPECT_TRUE(fs::exists(d.p / "keep" / "f"));
}
