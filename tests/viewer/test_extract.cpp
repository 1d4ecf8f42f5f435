/*
 * Checks the extraction of a book's entries into a folder at two levels. PlanExtraction is tested
 * alone: for each entry name it decides whether the entry is written, skipped as an unsafe name,
 * or skipped because its path is already taken. ExtractCompleteFile is tested against a
 * FakeBookAccess: it asks the recorder-backed UI for a folder, carries out the plan and reports
 * progress. ExtractDoneText turns a plan's two skip counts into the closing message. The run tests
 * compare the recorder's log entry by entry, so the order of prompts, status texts and messages is
 * part of what is checked.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/files.h"
#include "test_savebook.h"
#include "viewer/core/extract.h"
#include "tests/support/testfiles.h"

using namespace viewer;
using testbook::Book;

namespace {

using testfiles::ReadFile;

// Every file below root, relative, sorted.
std::vector<std::string> Listing(const std::string& root) {
    std::vector<std::string> out;
    // The walker is a std::function so that the lambda can call itself for subfolders; rel is the
    // path from root with "/" separators and is empty at the top.
    std::function<void(const std::string&, const std::string&)> walk = [&](const std::string& dir,
                                                                           const std::string& rel) {
        for (const plat::TFolderEntry& e : plat::ListFolder(dir)) {
            std::string r = rel.empty() ? e.Name : rel + "/" + e.Name;
            if (e.IsDirectory) {
                // A folder is pushed with a trailing "/" before its contents, so "user-data/"
                // comes before "user-data/A.htm" in the result.
                out.push_back(r + "/");
                walk(dir + "/" + e.Name, r);
            } else {
                out.push_back(r);
            }
        }
    };
    walk(root, "");
    return out;
}

}  // namespace

TEST(ExtractPlan, HostileNamesAreSkippedAndCounted) {
    QTemporaryDir tmp;
    std::string folder = tmp.path().toStdString() + "/out";
    std::vector<std::string> names{
        "###INTERNAL\\mainlink",  // 0
        "user-data\\..\\x.htm",   // 1 unsafe
        "\\x.htm",                // 2 unsafe
        "C:x",                    // 3 unsafe
        "a\\..\\..\\b",           // 4 unsafe
        "user-data/sub/p.htm",    // 5 "/" is a separator too
        "user-data\\A.htm",       // 6
        "user-data\\a.htm",       // 7 its own file: names are compared exactly
        "user-data\\sub\\p.htm",  // 8 same path as 5: the first stays
        "user-data\\sub",         // 9 a folder of an earlier entry
        "user-data\\A.htm\\in",   // 10 below an earlier file
        "",                       // 11 unsafe
        "user-data\\dir\\",       // 12 unsafe: trailing separator
        "user-data\\.\\y",        // 13 unsafe
    };
    TExtractPlan plan = PlanExtraction(folder, names);
    // The plan has one item per input name, in input order, skipped names included.
    ASSERT_EQ(plan.Items.size(), names.size());
    std::vector<TSkipReason> want{TSkipReason::None,       TSkipReason::UnsafeName, TSkipReason::UnsafeName,
                                  TSkipReason::UnsafeName, TSkipReason::UnsafeName, TSkipReason::None,
                                  TSkipReason::None,       TSkipReason::None,       TSkipReason::PathTaken,
                                  TSkipReason::PathTaken,  TSkipReason::PathTaken,  TSkipReason::UnsafeName,
                                  TSkipReason::UnsafeName, TSkipReason::UnsafeName};
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(plan.Items[i].Index, static_cast<int>(i));
        EXPECT_EQ(plan.Items[i].Skip, want[i]);
        // Path is empty exactly for the skipped items, so a caller can tell from Path alone
        // whether an entry is written.
        EXPECT_EQ(plan.Items[i].Path.empty(), want[i] != TSkipReason::None);
    }
    // Item 5 was given with "/" separators, but its Name comes back with backslashes while its
    // Path uses "/" below the folder.
    EXPECT_EQ(plan.Items[5].Name, "user-data\\sub\\p.htm");
    EXPECT_EQ(plan.Items[5].Path, folder + "/user-data/sub/p.htm");
    EXPECT_EQ(plan.Items[0].Path, folder + "/###INTERNAL/mainlink");
    // The unsafe names are items 1, 2, 3, 4, 11, 12 and 13, which makes 7; the taken paths are
    // items 8, 9 and 10, which makes 3.
    EXPECT_EQ(plan.UnsafeNames, 7);
    EXPECT_EQ(plan.PathsTaken, 3);
    // The 10 in the message is 7 + 3; the lines are joined with "\r".
    EXPECT_EQ(ExtractDoneText(plan),
              "ok\r10 entries were not extracted:\r7 with a name that is no safe path inside the folder"
              "\r3 landing on the path of an earlier entry");
    // With nothing skipped, only "ok" remains.
    EXPECT_EQ(ExtractDoneText(PlanExtraction(folder, {"a"})), "ok");
}

TEST(ExtractPlan, FileAfterItsFolderIsTaken) {
    // "d\\e\\f" comes first and makes d and d\e folders, so the later files "d\\e" and "d" land on
    // those folders and are taken, while "d\\g" is a new file inside the existing folder d.
    TExtractPlan plan = PlanExtraction("/tmp/x", {"d\\e\\f", "d\\e", "d", "d\\g"});
    EXPECT_EQ(plan.Items[0].Skip, TSkipReason::None);
    EXPECT_EQ(plan.Items[1].Skip, TSkipReason::PathTaken);
    EXPECT_EQ(plan.Items[2].Skip, TSkipReason::PathTaken);
    EXPECT_EQ(plan.Items[3].Skip, TSkipReason::None);
}

TEST(ExtractRun, WritesSafeEntriesWithTheirOwnBytesAndReportsInOrder) {
    QTemporaryDir tmp;
    std::string parent = tmp.path().toStdString();
    std::string folder = parent + "/out";
    // The folder is created beforehand so that the listing of parent already holds "out/" before
    // the run.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    viewer::testing::FakeBookAccess access;
    // The six entries include one unsafe name and a second "s/p.htm" spelled with backslashes.
    Book(access, {{"###INTERNAL\\tree", "T"},  {"user-data\\..\\x.htm", "evil"}, {"user-data\\A.htm", "upper"},
                  {"user-data\\a.htm", "lower"}, {"user-data/s/p.htm", "slash"},   {"user-data\\s\\p.htm", "dup"}});
    std::vector<std::string> before = Listing(parent);
    testbook::Recorder ui;
    // The status set here is overwritten by the progress texts, so it never reaches the final "
    // Complete." line; it only shows through when the book has no entries, as the empty-book test
    // shows.
    ui.status = "before";
    // The recorder's single answer becomes the folder picked in the dialog.
    ui.answers = {folder};
    TExtractPlan plan = ExtractCompleteFile(access, "/b/book.hhf", ui.ExtractUi());
    // live 0 means no reader is left open after the run; opens 1 means the book is opened once for
    // the whole run, not once per entry.
    EXPECT_EQ(access.live, 0);
    EXPECT_EQ(access.opens, 1);
    // The progress count includes the two skipped entries, so it reaches 6 even though only four
    // files are written.
    EXPECT_EQ(ui.log, (std::vector<std::string>{
                          "folder: Select a directory to extract files.",
                          "process",
                          "status: Total files : 6. Extracted : 1",
                          "status: Total files : 6. Extracted : 2",
                          "status: Total files : 6. Extracted : 3",
                          "status: Total files : 6. Extracted : 4",
                          "status: Total files : 6. Extracted : 5",
                          "status: Total files : 6. Extracted : 6",
                          "process",
                          "status: Total files : 6. Extracted : 6 Complete.",
                          "message: ok\r2 entries were not extracted:\r1 with a name that is no safe path inside "
                          "the folder\r1 landing on the path of an earlier entry",
                          "status: ",
                          "process",
                      }));
    EXPECT_EQ(ReadFile(folder + "/###INTERNAL/tree"), "T");
    EXPECT_EQ(ReadFile(folder + "/user-data/A.htm"), "upper");
    EXPECT_EQ(ReadFile(folder + "/user-data/a.htm"), "lower");
    // The file holds "slash" from the first entry of that path; the later "dup" entry is skipped.
    EXPECT_EQ(ReadFile(folder + "/user-data/s/p.htm"), "slash");
    // Nothing outside the folder.
    std::vector<std::string> after = Listing(parent);
    auto outside = [](const std::vector<std::string>& list) {
        std::vector<std::string> out;
        for (const std::string& p : list)
            if (p.rfind("out/", 0) != 0 || p == "out/") out.push_back(p);
        return out;
    };
    EXPECT_EQ(outside(after), outside(before));
    EXPECT_EQ(outside(before), (std::vector<std::string>{"out/"}));
    EXPECT_EQ(Listing(folder), (std::vector<std::string>{"###INTERNAL/", "###INTERNAL/tree", "user-data/",
                                                         "user-data/A.htm", "user-data/a.htm", "user-data/s/",
                                                         "user-data/s/p.htm"}));
}

TEST(ExtractRun, EarlyStopsAndEmptyBook) {
    viewer::testing::FakeBookAccess access;
    testbook::Recorder ui;
    // With no book name the run stops at a message and never shows the folder dialog.
    ExtractCompleteFile(access, "", ui.ExtractUi());
    EXPECT_EQ(ui.log, (std::vector<std::string>{"message: No file is opened to extract."}));

    ui.log.clear();  // cancelled folder dialog
    // answers is now empty, so the recorder treats the folder dialog as cancelled and the run
    // stops right after it.
    ExtractCompleteFile(access, "/b/book.hhf", ui.ExtractUi());
    EXPECT_EQ(ui.log, (std::vector<std::string>{"folder: Select a directory to extract files."}));

    ui.log.clear();
    // An incomplete book is rejected after the folder is chosen, and opens stays 0, so no entry is
    // read.
    access.files["/b/book.hhf"].complete = false;
    ui.answers = {"/nowhere"};
    ExtractCompleteFile(access, "/b/book.hhf", ui.ExtractUi());
    EXPECT_EQ(ui.log, (std::vector<std::string>{"folder: Select a directory to extract files.",
                                                "warning: /b/book.hhf is not valid HHFS file."}));
    EXPECT_EQ(access.opens, 0);

    ui.log.clear();
    access.files["/b/book.hhf"].complete = true;
    // This book has no entries, so no progress text replaces this status and the run only appends
    // " Complete." to it.
    ui.status = "Shown before";
    QTemporaryDir tmp;
    ui.answers = {tmp.path().toStdString()};
    ExtractCompleteFile(access, "/b/book.hhf", ui.ExtractUi());
    EXPECT_EQ(ui.log, (std::vector<std::string>{"folder: Select a directory to extract files.", "process", "process",
                                                "status: Shown before Complete.", "message: ok", "status: ",
                                                "process"}));
}

TEST(ExtractRun, FailureStopsWithoutOkAndKeepsEarlierFiles) {
    QTemporaryDir tmp;
    std::string folder = tmp.path().toStdString();
    // b.htm already exists with other bytes so that the test can show a failed entry leaves it
    // untouched.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder + "/user-data")));
    {
        QFile old(QString::fromStdString(folder + "/user-data/b.htm"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("previous");
    }
    viewer::testing::FakeBookAccess access;
    // The third field marks b.htm as a damaged entry, and reading it throws.
    Book(access, {{"user-data\\a.htm", "A"}, {"user-data\\b.htm", "B", true}, {"user-data\\c.htm", "C"}});
    testbook::Recorder ui;
    ui.answers = {folder};
    EXPECT_THROW(ExtractCompleteFile(access, "/b/book.hhf", ui.ExtractUi()), hhfs::EHHFSException);
    EXPECT_EQ(access.live, 0);
    // The log ends at the first progress text: no second "process", no " Complete.", no message
    // and no status reset, and the status stays as shown in the next check.
    EXPECT_EQ(ui.log, (std::vector<std::string>{"folder: Select a directory to extract files.", "process",
                                                "status: Total files : 3. Extracted : 1"}));
    EXPECT_EQ(ui.status, "Total files : 3. Extracted : 1");
    EXPECT_EQ(ReadFile(folder + "/user-data/a.htm"), "A");
    EXPECT_EQ(ReadFile(folder + "/user-data/b.htm"), "previous");
    // c.htm comes after the failure, so it is never written.
    EXPECT_EQ(ReadFile(folder + "/user-data/c.htm"), "<missing>");
}
