// Extract Complete File through the window's File menu.
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <filesystem>

#include "test_savebook.h"
#include "test_searchwin_support.h"
#include "tests/fullfs.h"
#include "tests/viewer/formprobe.h"
#include "tests/support/testfiles.h"

namespace viewer::testing {
namespace {

using testfiles::ReadFile;

// Records the status bar's text whenever a message box is shown.
class StatusPrompts : public ScriptedPrompts {
public:
    // Reads the status bar before handing on, because the window clears it once the box closes.
    // Only this snapshot shows what the status said while "ok" or an error was on screen.
    void ShowMessage(const QString& text) override {
        if (form) statusAtMessage << (*form)->StatusText();
        ScriptedPrompts::ShowMessage(text);
    }
    // Points at the fixture's form holder rather than at a form, since the form is built after
    // these prompts are handed to it. While it is null, no status is recorded.
    std::unique_ptr<TForm1>* form = nullptr;
    QStringList statusAtMessage;
};

// Every name below dir, hidden ones included, relative to dir and sorted, so two listings compare
// as whole trees.
std::vector<std::string> Listing(const std::string& dir) {
    std::vector<std::string> out;
    QDirIterator it(QString::fromStdString(dir), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) out.push_back(QDir(QString::fromStdString(dir)).relativeFilePath(it.next()).toStdString());
    std::sort(out.begin(), out.end());
    return out;
}

class ExtractWin : public WindowTest {
protected:
    // Builds a book from one flat page plus the given entries, opens it in a shown window and
    // makes an empty output folder beside it. The count covers the flat book's entries too,
    // because the status line counts every entry.
    void Open(const std::vector<testbook::Entry>& extra) {
        std::vector<testbook::Entry> entries;
        for (const auto& [name, bytes] : FlatBook({{"Page", "page.htm", Html("Page", "<p>x</p>")}}).entries)
            entries.push_back({name, bytes});
        entries.insert(entries.end(), extra.begin(), extra.end());
        book = BookPath("books/book.hhf");
        QDir().mkpath(QString::fromStdString(tempRoot + "/books"));
        testbook::WriteBook(book, entries);
        count = entries.size();
        status.form = &form;
        form = std::make_unique<TForm1>(real, status);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->FormCreate(QString::fromStdString(book));
        ASSERT_EQ(form->BookFileName(), book);
        out = tempRoot + "/books/out";
        QDir().mkpath(QString::fromStdString(out));
    }
    HhfsBookAccess real;
    StatusPrompts status;
    std::string book, out;
    std::size_t count = 0;
};

TEST_F(ExtractWin, HostileNamesStayInsideTheFolder) {
    Open({{"user-data\\..\\x.htm", "evil1"},
          {"\\x.htm", "evil2"},
          {"C:x", "evil3"},
          {"a\\..\\..\\b", "evil4"},
          {"user-data/sub/p.htm", "slash"},
          {"user-data\\A.htm", "upper"},
          {"user-data\\a.htm", "lower"}});
    // A snapshot of the whole temporary root, so that anything written outside books/out shows up
    // afterwards.
    const std::vector<std::string> before = Listing(tempRoot);
    status.files = {QString::fromStdString(out)};
    form->MenuItem34()->trigger();
    EXPECT_EQ(status.Texts("exception"), QStringList{});
    EXPECT_EQ(status.shown.front().kind, "folder");
    EXPECT_EQ(status.shown.front().caption, "Select a directory to extract files.");
    const std::string n = std::to_string(count);
    // Four names are refused: the parent step, the leading backslash, the drive prefix and the
    // double parent step. The forward-slash path and the two names that differ only in case are
    // written.
    ASSERT_EQ(status.Texts("message"),
              QStringList{"ok\r4 entries were not extracted:\r4 with a name that is no safe path inside the folder"});
    // Total and Extracted are both the full count even though four entries were skipped, so the
    // status counts entries handled, not files written.
    EXPECT_EQ(status.statusAtMessage,
              QStringList{QString::fromStdString("Total files : " + n + ". Extracted : " + n + " Complete.")});
    EXPECT_EQ(form->StatusText(), "");

    std::vector<std::string> after = Listing(tempRoot);
    std::vector<std::string> outside;
    for (const std::string& p : after)
        if (p.rfind("books/out/", 0) != 0) outside.push_back(p);
    EXPECT_EQ(outside, before);
    EXPECT_EQ(ReadFile(out + "/user-data/A.htm"), "upper");
    EXPECT_EQ(ReadFile(out + "/user-data/a.htm"), "lower");
    EXPECT_EQ(ReadFile(out + "/user-data/sub/p.htm"), "slash");
    EXPECT_EQ(ReadFile(out + "/user-data/page.htm"), Html("Page", "<p>x</p>"));
    EXPECT_EQ(ReadFile(out + "/###INTERNAL/title"), "Test Book\r\n");
}

TEST_F(ExtractWin, NoBookCancelAndADamagedEntry) {
    // The third field marks the entry as damaged, so reading it fails.
    Open({{"user-data\\bad.bin", std::string(5000, 'q'), true}, {"user-data\\z.htm", "after"}});
    // No answer to the folder prompt acts as a cancel: no message appears and nothing is written.
    status.files = {};
    form->MenuItem34()->trigger();
    EXPECT_TRUE(status.Texts("message").isEmpty());
    EXPECT_TRUE(Listing(out).empty());

    status.files = {QString::fromStdString(out)};
    form->MenuItem34()->trigger();
    EXPECT_EQ(status.Texts("exception").size(), 1);
    EXPECT_TRUE(status.Texts("message").isEmpty());  // no "ok"
    EXPECT_FALSE(form->StatusText().contains("Complete"));
    // The entry after the damaged one is never written, because the run stopped at the failure.
    EXPECT_EQ(ReadFile(out + "/user-data/z.htm"), "<missing>");

    // After this menu item, extracting reports that no book is open.
    form->MenuItem5()->trigger();
    // Drops the prompts recorded so far, so that only this last run's message is checked.
    status.Clear();
    form->MenuItem34()->trigger();
    EXPECT_EQ(status.Texts("message"), QStringList{"No file is opened to extract."});
}

TEST_F(ExtractWin, AnEmptyBookGivesCompleteAndOk) {
    Open({});
    // A book file without entries, as the open book.
    const std::string empty = tempRoot + "/books/empty.hhf";
    testbook::WriteBook(empty, {});
    // Points the open window at another book file by hand, without reopening it. Extraction reads
    // this file name when it runs.
    TForm1Probe::BookFileName(*form) = empty;
    status.files = {QString::fromStdString(out)};
    form->MenuItem34()->trigger();
    EXPECT_EQ(status.Texts("message"), QStringList{"ok"});
    ASSERT_EQ(status.statusAtMessage.size(), 1);
    EXPECT_TRUE(status.statusAtMessage.front().endsWith(" Complete."));
    EXPECT_TRUE(Listing(out).empty());
    EXPECT_EQ(form->StatusText(), "");
}

TEST_F(ExtractWin, OnAFullDiskTheMessageNamesTheFileAndTheReason) {
    Open({});
    const std::string one = tempRoot + "/books/one.hhf";
    testbook::WriteBook(one, {{"user-data\\page.htm", std::string(100000, 'p')}});
    TForm1Probe::BookFileName(*form) = one;
    fullfs::TFullFolder full(tempRoot + "/books/full");
    QDir().mkpath(QString::fromStdString(full.Path() + "/user-data"));
    // The disk is filled only after the folders exist, then emptied again after the run so that
    // the later checks and cleanup can write.
    full.Fill();
    status.files = {QString::fromStdString(full.Path())};
    form->MenuItem34()->trigger();
    full.Unfill();
    // The expected path is made canonical to match how the error message spells it.
    const std::string page = std::filesystem::weakly_canonical(full.Path()).string() + "/user-data/page.htm";
    EXPECT_EQ(status.Texts("exception"),
              QStringList{QString::fromStdString("Stream write error in \"" + page + "\":\r\n" + full.Reason())});
    EXPECT_TRUE(status.Texts("message").isEmpty());  // no "ok"
    // Nothing is left behind, neither a partial page nor a temporary file.
    EXPECT_EQ(Listing(full.Path() + "/user-data"), std::vector<std::string>{});
}

}  // namespace
}  // namespace viewer::testing
