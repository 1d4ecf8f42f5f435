// Bookmarks through the window: adding, removing, showing, and the file
// beside the book.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>
#include <unistd.h>

#include "container/hhfs.h"
#include "test_nav_support.h"
#include "tests/fullfs.h"
#include "viewer/core/bookaccess.h"
#include "tests/support/testfiles.h"

namespace viewer::testing {
namespace {

using testfiles::ReadFile;
using testfiles::WriteFile;

// Writes each entry into a real container file in table order, so the real access layer can open
// the book. An empty entry gets only a begin and an end, with no buffer written.
void WriteRealBook(const std::string& path, const FakeFile& content) {
    hhfs::THHFSFileWriter writer(path);
    for (const auto& [name, bytes] : content.entries) {
        writer.BeginStream(name, 0, 1, 2);
        if (!bytes.empty()) writer.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        writer.EndStream();
    }
    writer.Close();
}

class BookmarkWin : public NavTest {
protected:
    // The bookmark file of nav.hhf: same folder, different extension.
    std::string Bkm() const { return BookPath("nav.bkm"); }
    QStringList Captions() const {
        QStringList out;
        // Captions in the order the bookmark list shows them.
        for (int i = 0; i < form->ListBox3()->count(); ++i) out << form->ListBox3()->item(i)->text();
        return out;
    }
    void ShowBookmarkTab() { form->PageControl1()->setCurrentWidget(form->TabSheet4()); }
};

TEST_F(BookmarkWin, AddingTwiceGivesTwoEqualLines) {
    StartNav();
    // The button and Ctrl+D both add the page shown, giving two identical lines.
    QTest::mouseClick(form->SpeedButton10(), Qt::LeftButton);  // "Add"
    // The window must be active for the shortcut to reach it.
    form->activateWindow();
    QTest::keyClick(form.get(), Qt::Key_D, Qt::ControlModifier);  // Navigate > Bookmark
    EXPECT_EQ(Captions(), (QStringList{"A", "A"}));
    EXPECT_EQ(ReadFile(Bkm()), "A\ta.htm\r\nA\ta.htm\r\n");
    EXPECT_EQ(form->Bookmarks().Lines(), (QStringList{"A\ta.htm", "A\ta.htm"}));
    // The toolbar button is the menu item's action.
    KeyOnNode(NodeB);
    QTest::mouseClick(form->SpeedButton8(), Qt::LeftButton);
    EXPECT_EQ(ReadFile(Bkm()), "A\ta.htm\r\nA\ta.htm\r\nB\tfolder\\b.htm\r\n");
    // A successful add shows no prompt of any kind.
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(BookmarkWin, APageOutsideTheTreeCannotBeBookmarked) {
    WriteFile(Bkm(), "Kept\tc.htm\r\n");
    StartNav();
    // x.htm is reached by a link, not from the tree, so it is not among the tree links.
    ClickLink(form->HtmlPanel1(), "x.htm");
    ASSERT_EQ(Shown(), "x.htm");
    QTest::mouseClick(form->SpeedButton10(), Qt::LeftButton);
    // The refusal is a plain message, and neither the list nor the file changes.
    EXPECT_EQ(prompts.Texts("message"), QStringList{"Error. Can not make bookmark."});
    EXPECT_EQ(Captions(), QStringList{"Kept"});
    EXPECT_EQ(ReadFile(Bkm()), "Kept\tc.htm\r\n");
}

TEST_F(BookmarkWin, WithoutAPageAddDoesNothing) {
    // Started with false, no page is shown. The add is skipped silently and no bookmark file is
    // created.
    StartNav(false);
    form->MenuItem27()->trigger();
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(form->ListBox3()->count(), 0);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Bkm())));
}

TEST_F(BookmarkWin, RemovingWithoutASelectionThenTheLastLeavesAnEmptyFile) {
    WriteFile(Bkm(), "First\ta.htm\r\nSecond\tc.htm\r\n");
    StartNav();
    ShowBookmarkTab();
    // Focus is put elsewhere first, so the test can see Remove move it to the list.
    form->LabeledEdit1()->setFocus();
    form->ListBox3()->clearSelection();
    // With no selection, Remove removes nothing, selects row 0 and focuses the list.
    QTest::mouseClick(form->SpeedButton9(), Qt::LeftButton);
    EXPECT_EQ(Captions(), (QStringList{"First", "Second"}));
    EXPECT_TRUE(form->ListBox3()->item(0)->isSelected());
    EXPECT_EQ(form->focusWidget(), form->ListBox3());
    EXPECT_EQ(ReadFile(Bkm()), "First\ta.htm\r\nSecond\tc.htm\r\n");

    form->ListBox3()->setCurrentRow(1);
    QTest::mouseClick(form->SpeedButton9(), Qt::LeftButton);
    EXPECT_EQ(Captions(), QStringList{"First"});
    EXPECT_EQ(ReadFile(Bkm()), "First\ta.htm\r\n");
    QTest::mouseClick(form->SpeedButton9(), Qt::LeftButton);  // item 0 was selected again
    EXPECT_EQ(form->ListBox3()->count(), 0);
    EXPECT_TRUE(form->Bookmarks().Lines().isEmpty());
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(Bkm())));
    // Removing the last bookmark leaves an empty file rather than deleting it.
    EXPECT_EQ(ReadFile(Bkm()), "");
    // Remove on an empty list neither changes anything nor prompts.
    QTest::mouseClick(form->SpeedButton9(), Qt::LeftButton);
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(BookmarkWin, StoredLinesAreShownAndDisplayedAsWritten) {
    // Three lines ending in CRLF, CR and LF; the first has no TAB.
    WriteFile(Bkm(), "c.htm\r\n  Spaced\tfolder\\b.htm\rLast\td.htm\n");
    StartNav();
    ShowBookmarkTab();
    EXPECT_EQ(Captions(), (QStringList{"", "Spaced", "Last"}));
    EXPECT_EQ(form->Bookmarks().Lines(), (QStringList{"c.htm", "  Spaced\tfolder\\b.htm", "Last\td.htm"}));
    // A line without a TAB is a link as a whole.
    form->ListBox3()->setCurrentRow(0);
    QTest::mouseClick(form->SpeedButton11(), Qt::LeftButton);
    EXPECT_EQ(Shown(), "c.htm");
    form->ListBox3()->setCurrentRow(1);
    // Selecting a row shows its caption in the status bar.
    EXPECT_EQ(form->StatusText(), "Spaced");
    // The Display button, Return and a double-click each open the selected link, and each adds to
    // the panel's history.
    QTest::keyClick(form->ListBox3(), Qt::Key_Return);
    EXPECT_EQ(Shown(), "folder\\b.htm");
    DoubleClickRow(form->ListBox3(), 2);
    EXPECT_EQ(Shown(), "d.htm");
    EXPECT_EQ(form->HtmlPanel1()->TabHistory().History, (QStringList{"a.htm", "c.htm", "folder\\b.htm", "d.htm"}));
    // Open in new tab from the list.
    form->ListBox3()->setFocus();
    form->ListBox3()->setCurrentRow(0);
    // With the list focused, the new-tab item opens the selected bookmark in a second tab.
    form->MenuItem42()->trigger();
    ASSERT_EQ(form->PageControlHtml()->count(), 2);
    EXPECT_EQ(form->ActivePanel()->CurrentFile(), "c.htm");
    // The new tab was for that one opening: Display opens in the active tab.
    form->SpeedButton11()->click();
    EXPECT_EQ(form->PageControlHtml()->count(), 2);
}

TEST_F(BookmarkWin, TheLinkKeepsTheLetterCaseOfThePageShown) {
    StartNav();
    // The page is asked for in upper case with a slash. It is shown with a backslash, and the
    // bookmark keeps that case.
    form->OpenHTMLFile("FOLDER/B.HTM", true);
    ASSERT_EQ(Shown(), "FOLDER\\B.HTM");
    QTest::mouseClick(form->SpeedButton10(), Qt::LeftButton);
    EXPECT_EQ(ReadFile(Bkm()), "B\tFOLDER\\B.HTM\r\n");
}

TEST_F(BookmarkWin, BookmarksComeBackAfterClosingAndReopeningTheBook) {
    StartNav();
    KeyOnNode(NodeD);
    form->MenuItem27()->trigger();
    KeyOnNode(NodeB);
    form->MenuItem27()->trigger();
    // Kept from before closing, so the test can check that reopening does not rewrite the file.
    const std::string saved = ReadFile(Bkm());
    // Closing the book empties both the list and the store.
    form->MenuItem5()->trigger();
    EXPECT_EQ(form->ListBox3()->count(), 0);
    EXPECT_TRUE(form->Bookmarks().Lines().isEmpty());
    form->OpenFN(BookPath("nav.hhf"));
    EXPECT_EQ(Captions(), (QStringList{"D", "B"}));
    EXPECT_EQ(form->Bookmarks().Lines(), (QStringList{"D\td.htm", "B\tfolder\\b.htm"}));
    EXPECT_EQ(ReadFile(Bkm()), saved);
}

TEST_F(BookmarkWin, AFileThatCannotBeWrittenKeepsTheBookmarkInMemory) {
    // mkpath makes a folder at the bookmark path, so writing the file fails.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Bkm())));  // a folder where the file would be
    StartNav();
    QTest::mouseClick(form->SpeedButton10(), Qt::LeftButton);
    // The failure appears once, as an exception prompt naming the file, while the bookmark stays
    // listed.
    ASSERT_EQ(prompts.Texts("exception").size(), 1);
    EXPECT_TRUE(prompts.Texts("exception")[0].contains("nav.bkm"));
    EXPECT_EQ(Captions(), QStringList{"A"});
    EXPECT_EQ(form->Bookmarks().Lines(), (QStringList{"A\ta.htm"}));
}

// Runs the window on the container-reading access and books written by WriteRealBook, not on fake
// books.
class RealBookmarks : public BookmarkWin {
protected:
    void StartReal(const std::string& path) {
        // The window reads through real. Prompts raised during setup are cleared so each test sees
        // only its own.
        form = std::make_unique<TForm1>(real, prompts);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->FormCreate(QString::fromStdString(path));
        prompts.Clear();
    }
    HhfsBookAccess real;
};

TEST_F(RealBookmarks, ABookNamedBkmIsNeverOverwritten) {
    const std::string path = BookPath("guide.bkm");
    WriteRealBook(path, NavBook());
    // The book's bytes before anything runs, to show later that it is untouched.
    const std::string bytes = ReadFile(path);
    StartReal(path);
    ASSERT_EQ(form->BookFileName(), path);
    ASSERT_EQ(Shown(), "a.htm");
    // The book itself is not read as bookmark lines.
    EXPECT_EQ(form->ListBox3()->count(), 0);
    QTest::mouseClick(form->SpeedButton10(), Qt::LeftButton);
    EXPECT_EQ(Captions(), QStringList{"A"});
    // The refusal appears in the status bar, not as a prompt.
    EXPECT_EQ(form->StatusText(), "Bookmarks can not be saved: the bookmark file would be the book itself.");
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(ReadFile(path), bytes);
    form->ListBox3()->setCurrentRow(0);
    // Removing likewise changes only the list in memory.
    QTest::mouseClick(form->SpeedButton9(), Qt::LeftButton);
    EXPECT_EQ(form->ListBox3()->count(), 0);
    EXPECT_EQ(ReadFile(path), bytes);
    // Still a good book.
    form->MenuItem5()->trigger();
    form->OpenFN(path);
    EXPECT_EQ(form->BookFileName(), path);
    EXPECT_EQ(Shown(), "a.htm");
}

TEST_F(RealBookmarks, ARelativeBookPathIsMadeAbsoluteWhenTheBookOpens) {
    WriteRealBook(BookPath("rel.hhf"), NavBook());
    char old[4096];
    ASSERT_NE(::getcwd(old, sizeof old), nullptr);
    // The book is opened from the temporary root, so rel.hhf resolves there. The earlier folder is
    // put back right after.
    ASSERT_EQ(::chdir(tempRoot.c_str()), 0);
    StartReal("rel.hhf");
    ASSERT_EQ(::chdir(old), 0);
    EXPECT_EQ(form->BookFileName(), BookPath("rel.hhf"));
    // The folder changed since: pages and bookmarks still use the book's folder.
    KeyOnNode(NodeC);
    EXPECT_EQ(Shown(), "c.htm");
    // The bookmark lands in rel.bkm beside the book, not in the current folder.
    form->MenuItem27()->trigger();
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(ReadFile(BookPath("rel.bkm")), "C\tc.htm\r\n");
}


TEST_F(RealBookmarks, ABookmarkFileLinkedByAnotherUserIsLeftAloneAndTheStatusBarSaysSo) {
    const std::string path = BookPath("shared.hhf"), other = BookPath("private.txt");
    WriteRealBook(path, NavBook());
    WriteFile(other, "secret\tsecret.htm\r\n");
    const std::string bkm = BookPath("shared.bkm");
    // Giving the link another owner needs privileges; without them the test is skipped.
    if (::symlink(other.c_str(), bkm.c_str()) != 0 || ::lchown(bkm.c_str(), 4242, 4242) != 0)
        GTEST_SKIP() << "cannot make a link of another user here";
    StartReal(path);
    ASSERT_EQ(Shown(), "a.htm");
    EXPECT_EQ(form->ListBox3()->count(), 0);
    // The notice shows as soon as the book opens, before any change.
    EXPECT_EQ(form->StatusText(), SBookmarksNotOurs);
    // The add works in memory only, and no prompt appears.
    QTest::mouseClick(form->SpeedButton10(), Qt::LeftButton);
    EXPECT_EQ(Captions(), QStringList{"A"});
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(ReadFile(other), "secret\tsecret.htm\r\n");
    EXPECT_TRUE(QFileInfo(QString::fromStdString(bkm)).isSymLink());
}

TEST_F(RealBookmarks, ABookmarkThatCannotReachAFullDiskIsReportedAndTheFileStays) {
    // Book and bookmark file both live on the disk that can be filled.
    fullfs::TFullFolder full(BookPath("full"));
    const std::string path = full.Path() + "/nav.hhf", bkm = full.Path() + "/nav.bkm";
    WriteRealBook(path, NavBook());
    const std::string earlier = "Earlier one\tb.htm\r\nEarlier two\tc.htm\r\n";
    WriteFile(bkm, earlier);
    StartReal(path);
    ASSERT_EQ(Shown(), "a.htm");
    ASSERT_EQ(form->ListBox3()->count(), 2);
    // Filled after opening, so both earlier bookmarks were read, and unfilled right after the
    // click, so the checks can read the file.
    full.Fill();
    QTest::mouseClick(form->SpeedButton10(), Qt::LeftButton);
    full.Unfill();
    ASSERT_EQ(prompts.Texts("exception").size(), 1u) << full.Kind();
    // The error text names the bookmark file's path exactly.
    EXPECT_EQ(prompts.Texts("exception")[0].toStdString(), "Unable to create file \"" + bkm + "\"");
    // The new bookmark is appended in memory, while the file keeps only the earlier two lines.
    EXPECT_EQ(Captions(), (QStringList{"Earlier one", "Earlier two", "A"}));
    EXPECT_EQ(ReadFile(bkm), earlier);
}

}  // namespace
}  // namespace viewer::testing
