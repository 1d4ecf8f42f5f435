// Save and extract against real book files written by the container writer.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "container/hhfs.h"
#include "platform/files.h"
#include "test_savebook.h"
#include "viewer/core/extract.h"
#include "viewer/core/savepage.h"
#include "tests/support/testfiles.h"

using namespace viewer;
using testbook::Entry;

namespace {

using testfiles::ReadFile;
using testfiles::WriteFile;

// Every file and folder below root, relative, sorted; folders end in "/".
std::vector<std::string> Listing(const std::string& root) {
    // Each folder is recorded with its trailing "/" before the walker recurses into it, as in
    // test_extract.cpp.
    std::vector<std::string> out;
    std::function<void(const std::string&, const std::string&)> walk = [&](const std::string& dir,
                                                                           const std::string& rel) {
        for (const plat::TFolderEntry& e : plat::ListFolder(dir)) {
            std::string r = rel.empty() ? e.Name : rel + "/" + e.Name;
            out.push_back(e.IsDirectory ? r + "/" : r);
            if (e.IsDirectory) walk(dir + "/" + e.Name, r);
        }
    };
    walk(root, "");
    return out;
}

// The result is deterministic, so a written copy can be compared byte for byte: i = 0 gives 'a',
// and i = 1 gives 7919 % 26 = 15, which is 'p'.
std::string Big(std::size_t n) {
    std::string s;
    s.reserve(n);
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('a' + (i * 7919 % 26));
    return s;
}

class SaveExtractBook : public testbook::BookFolderTest {};

}  // namespace

// The eleven entries include four unsafe names (x.htm twice, "C:x" and "a\\..\\..\\b") and one
// taken path (the backslash "sub\\p.htm"), which gives the 4 and 1 in the expected message.
TEST_F(SaveExtractBook, ExtractHostileNamesStaysInsideTheFolder) {
    const std::string big = Big(100000);
    testbook::WriteBook(book, {{"###INTERNAL\\mainlink", "a.htm\r\n"},
                               {"user-data\\..\\x.htm", "evil1"},
                               {"\\x.htm", "evil2"},
                               {"C:x", "evil3"},
                               {"a\\..\\..\\b", "evil4"},
                               {"user-data/sub/p.htm", "slash"},
                               {"user-data\\A.htm", "upper"},
                               {"user-data\\a.htm", "lower"},
                               {"user-data\\sub\\p.htm", "second"},
                               {"user-data\\empty.txt", ""},
                               {"user-data\\big.bin", big}});
    std::vector<std::string> before = Listing(root);
    ui.answers = {out};
    TExtractPlan plan = ExtractCompleteFile(access, book, ui.ExtractUi());
    // No container reader may stay open once the run returns.
    EXPECT_EQ(hhfs::HHFS_ActiveReaderCount(), 0);

    std::vector<std::string> want{"folder: Select a directory to extract files.", "process"};
    // Progress counts all 11 entries, the skipped ones included.
    for (int i = 1; i <= 11; ++i) want.push_back("status: Total files : 11. Extracted : " + std::to_string(i));
    want.insert(want.end(), {"process", "status: Total files : 11. Extracted : 11 Complete.",
                             "message: ok\r5 entries were not extracted:\r4 with a name that is no safe path inside "
                             "the folder\r1 landing on the path of an earlier entry",
                             "status: ", "process"});
    EXPECT_EQ(ui.log, want);

    std::vector<std::string> after = Listing(root);
    std::vector<std::string> outside;
    for (const std::string& p : after)
        if (p.rfind("out/", 0) != 0 || p == "out/") outside.push_back(p);
    // Everything outside the "out" folder must match the listing taken before the run, so nothing
    // is written next to the folder.
    EXPECT_EQ(outside, before);
    // The zero-byte empty.txt is still created, and the skipped names leave no files or folders.
    EXPECT_EQ(Listing(out), (std::vector<std::string>{"###INTERNAL/", "###INTERNAL/mainlink", "user-data/",
                                                      "user-data/A.htm", "user-data/a.htm", "user-data/big.bin",
                                                      "user-data/empty.txt", "user-data/sub/", "user-data/sub/p.htm"}));
    EXPECT_EQ(ReadFile(out + "/user-data/A.htm"), "upper");
    EXPECT_EQ(ReadFile(out + "/user-data/a.htm"), "lower");
    EXPECT_EQ(ReadFile(out + "/user-data/sub/p.htm"), "slash");  // the first of the two stays
    EXPECT_EQ(ReadFile(out + "/user-data/empty.txt"), "");
    EXPECT_EQ(ReadFile(out + "/user-data/big.bin"), big);
    EXPECT_EQ(ReadFile(out + "/###INTERNAL/mainlink"), "a.htm\r\n");

    // A second run replaces every file without a question.
    WriteFile(out + "/user-data/a.htm", "changed");
    ui.answers = {out};
    ExtractCompleteFile(access, book, ui.ExtractUi());
    EXPECT_EQ(ReadFile(out + "/user-data/a.htm"), "lower");
}

TEST_F(SaveExtractBook, EmptyBookAndInvalidBook) {
    // A book written with no entries runs through to "ok" and creates nothing in the output
    // folder.
    testbook::WriteBook(book, {});
    ui.status = "Open a file.";
    ui.answers = {out};
    ExtractCompleteFile(access, book, ui.ExtractUi());
    // The status shown before the run only gets " Complete." appended, because no progress text
    // replaces it.
    EXPECT_EQ(ui.log, (std::vector<std::string>{"folder: Select a directory to extract files.", "process", "process",
                                                "status: Open a file. Complete.", "message: ok", "status: ",
                                                "process"}));
    EXPECT_TRUE(Listing(out).empty());

    ui.log.clear();
    std::string junk = root + "/junk.hhf";
    WriteFile(junk, "not a book at all");
    ui.answers = {out};
    // A file that is not a book is rejected with a warning after the folder dialog, before any
    // "process" entry.
    ExtractCompleteFile(access, junk, ui.ExtractUi());
    EXPECT_EQ(ui.log, (std::vector<std::string>{"folder: Select a directory to extract files.",
                                                "warning: " + junk + " is not valid HHFS file."}));
}

TEST_F(SaveExtractBook, DamagedEntryStopsTheRunAndLeavesTheOldFile) {
    testbook::WriteBook(book, {{"user-data\\a.htm", "first entry"},
                               {"user-data\\b.htm", "damaged entry bytes", true},
                               {"user-data\\c.htm", "third entry"}});
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(out + "/user-data")));
    WriteFile(out + "/user-data/b.htm", "previous b");
    ui.answers = {out};
    // The exception is caught, not expected with EXPECT_THROW, so that its message can be checked
    // for the name of the failing entry.
    try {
        ExtractCompleteFile(access, book, ui.ExtractUi());
        ADD_FAILURE() << "no error raised";
    } catch (const hhfs::EHHFSException& e) {
        EXPECT_NE(std::string(e.what()).find("user-data\\b.htm"), std::string::npos) << e.what();
    }
    EXPECT_EQ(hhfs::HHFS_ActiveReaderCount(), 0);
    // The run stops after the first entry's progress text, with no completion, message or status
    // reset.
    EXPECT_EQ(ui.log, (std::vector<std::string>{"folder: Select a directory to extract files.", "process",
                                                "status: Total files : 3. Extracted : 1"}));
    EXPECT_EQ(ReadFile(out + "/user-data/a.htm"), "first entry");
    EXPECT_EQ(ReadFile(out + "/user-data/b.htm"), "previous b");
    EXPECT_EQ(ReadFile(out + "/user-data/c.htm"), "<missing>");
    EXPECT_EQ(Listing(out + "/user-data"), (std::vector<std::string>{"a.htm", "b.htm"}));  // no temporary left
}

// The page's image references cover a percent-encoded space, a parent folder and a file that is
// not in the book.
TEST_F(SaveExtractBook, SavePageWithImages) {
    testbook::WriteBook(book, {{"user-data\\guide\\p.htm",
                                "<html><body><img src=\"img/pic.gif\"><img src=\"img/my%20pic.png\">"
                                "<img src=\"../top.png\"><img src=\"nothere.png\"></body></html>"},
                               {"user-data\\guide\\img\\pic.png", "PNG-1"},
                               {"user-data\\guide\\img\\my pic.png", "PNG-2"},
                               {"user-data\\top.png", "PNG-3"}});
    ui.answers = {out + "/saved.htm"};
    // The page is given as a name relative to user-data, with backslashes.
    SavePage(access, book, "guide\\p.htm", "guide\\p.htm", ui.SaveUi());
    // The save dialog offers the page's own file name, and the only message afterwards is
    // SFileSavedGif, so the missing nothere.png raises no prompt.
    EXPECT_EQ(ui.log, (std::vector<std::string>{"dialog: p.htm", std::string("message: ") + SFileSavedGif}));
    // The images land flat beside saved.htm: "my%20pic.png" is stored as "my pic.png",
    // "../top.png" resolves from guide to user-data\\top.png, and nothere.png leaves no file.
    EXPECT_EQ(Listing(out), (std::vector<std::string>{"my pic.png", "pic.png", "saved.htm", "top.png"}));
    EXPECT_EQ(ReadFile(out + "/pic.png"), "PNG-1");
    EXPECT_EQ(ReadFile(out + "/my pic.png"), "PNG-2");
    EXPECT_EQ(ReadFile(out + "/top.png"), "PNG-3");
    EXPECT_EQ(hhfs::HHFS_ActiveReaderCount(), 0);
}

TEST_F(SaveExtractBook, SaveThisFileWithPlusAndDamagedEntry) {
    testbook::WriteBook(book, {{"user-data\\a+b.htm", "plus"}, {"user-data\\bad.htm", "bad bytes here", true}});
    ui.answers = {out + "/a+b.htm"};
    // SaveThisFile returns the path it wrote, and the "+" in the name is kept as it is.
    EXPECT_EQ(SaveThisFile(access, book, "user-data\\a+b.htm", ui.SaveUi()), out + "/a+b.htm");
    EXPECT_EQ(ReadFile(out + "/a+b.htm"), "plus");

    WriteFile(out + "/bad.htm", "kept as it was");
    ui.answers = {out + "/bad.htm"};
    // A damaged entry throws without touching an existing file at the chosen path.
    EXPECT_THROW(SaveThisFile(access, book, "user-data\\bad.htm", ui.SaveUi()), hhfs::EHHFSException);
    EXPECT_EQ(ReadFile(out + "/bad.htm"), "kept as it was");
    // Only the two files remain, so the failed save leaves no extra file behind.
    EXPECT_EQ(Listing(out), (std::vector<std::string>{"a+b.htm", "bad.htm"}));
    EXPECT_EQ(hhfs::HHFS_ActiveReaderCount(), 0);
}
