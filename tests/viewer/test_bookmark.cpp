/*
 * Exercises the bookmark store directly on real files. The fixture writes a small book file in a
 * temporary folder, and each test opens the store for it, then checks the in-memory lines and the
 * bytes of the .bkm file beside it. The tests cover naming that file, adding and removing, and
 * reading lines exactly as stored. They also check that the store refuses to write over the book
 * or through another user's link, that changes stay in memory when a write fails, and that
 * eight-bit files are read and rewritten as UTF-8.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/exceptions.h"
#include "tests/fullfs.h"
#include "viewer/core/bookmark.h"

using viewer::TBookmarkStore;

namespace {

// A file that cannot be opened reads as "<missing>", so an absent file compares like any content.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // ASSERT inside a void helper ends only this helper, not the test that called it.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class Bookmarks : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        book = dir.filePath("guide.hhf");
        WriteAll(book, "book bytes");
        bkm = dir.filePath("guide.bkm");
    }
    QTemporaryDir dir;
    QString book, bkm;
    QStringList mainLinks{"docs", "docs\\Intro.htm", "docs\\b.htm"};
    // Caption for tree node i. The store picking "Node 1" for docs\Intro.htm ties the caption to
    // that link's index 1 in mainLinks.
    std::function<QString(int)> caption = [](int i) { return QStringLiteral("Node %1").arg(i); };
};

}  // namespace

TEST(BookmarkFile, PathBesideTheBook) {
    // Only the last extension is replaced or added. guide.v2.hhf keeps .v2, and the dot in b.d is
    // not taken as an extension.
    EXPECT_EQ(viewer::BookmarkFileFor("/b/guide.hhf"), "/b/guide.bkm");
    EXPECT_EQ(viewer::BookmarkFileFor("/b/guide"), "/b/guide.bkm");
    EXPECT_EQ(viewer::BookmarkFileFor("/b.d/guide"), "/b.d/guide.bkm");
    EXPECT_EQ(viewer::BookmarkFileFor("/b/guide.v2.hhf"), "/b/guide.v2.bkm");
    // A book already named .bkm maps to itself, which is the case the store must refuse to write.
    EXPECT_EQ(viewer::BookmarkFileFor("/b/x.bkm"), "/b/x.bkm");
    QString abs = viewer::AbsoluteBookFileName("sub/../guide.hhf");
    EXPECT_TRUE(QDir::isAbsolutePath(abs));
    EXPECT_TRUE(abs.endsWith("/guide.hhf"));
    EXPECT_FALSE(abs.contains(".."));
}

TEST_F(Bookmarks, AddTwiceRemoveAndRoundTrip) {
    TBookmarkStore store;
    store.Open(book);
    EXPECT_EQ(store.FileName(), bkm);
    EXPECT_EQ(store.Count(), 0);

    // The link keeps the letter case of the page shown, "/" become "\".
    auto r = store.AddPage("DOCS/intro.HTM", mainLinks, caption);
    EXPECT_TRUE(r.changed);
    EXPECT_TRUE(r.message.isEmpty());
    // Adding the same page again is not merged, and both lines are kept.
    r = store.AddPage("DOCS/intro.HTM", mainLinks, caption);
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(store.Captions(), (QStringList{"Node 1", "Node 1"}));
    // Each line is caption, TAB, link and CRLF, and the file already holds both lines after the
    // second add.
    EXPECT_EQ(ReadAll(bkm), "Node 1\tDOCS\\intro.HTM\r\nNode 1\tDOCS\\intro.HTM\r\n");
    store.AddBookMark("Second", "docs\\b.htm");

    TBookmarkStore again;
    // A second store reading the same file must see identical lines and links, so the written
    // format reads back.
    again.Open(book);
    EXPECT_EQ(again.Lines(), store.Lines());
    EXPECT_EQ(again.Captions(), store.Captions());
    EXPECT_EQ(again.LinkAt(2), "docs\\b.htm");

    // Remove without a selection removes nothing and selects item 0.
    EXPECT_EQ(again.RemoveSelected(-1), 0);
    EXPECT_EQ(again.Count(), 3);
    EXPECT_EQ(again.RemoveSelected(1), 0);
    EXPECT_EQ(ReadAll(bkm), "Node 1\tDOCS\\intro.HTM\r\nSecond\tdocs\\b.htm\r\n");
    EXPECT_EQ(again.RemoveSelected(0), 0);
    EXPECT_EQ(again.RemoveSelected(0), -1);
    EXPECT_EQ(again.Count(), 0);
    EXPECT_EQ(ReadAll(bkm), "");  // the last removal leaves an empty file
    EXPECT_EQ(again.RemoveSelected(0), -1);
    EXPECT_FALSE(QFile::exists(bkm + ".tmp"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);  // no temporary file left behind
}

TEST_F(Bookmarks, PageNotInTreeOrNoPage) {
    TBookmarkStore store;
    store.Open(book);
    auto r = store.AddPage("other\\linked.htm", mainLinks, caption);
    EXPECT_FALSE(r.changed);
    EXPECT_EQ(r.message, viewer::SCanNotMakeBookmark);
    // An empty page is ignored silently: no message and no change.
    r = store.AddPage("", mainLinks, caption);
    EXPECT_FALSE(r.changed);
    EXPECT_TRUE(r.message.isEmpty());
    EXPECT_FALSE(QFile::exists(bkm));  // untouched
}

TEST_F(Bookmarks, ControlCharactersInCaptionAndLink) {
    TBookmarkStore store;
    store.Open(book);
    // TAB, CR and LF in a caption each become a space, which keeps the one-line format intact.
    auto r = store.AddBookMark("a\tb\rc\nd", "x.htm");
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(store.Lines().at(0), "a b c d\tx.htm");
    // In a link these characters are not replaced. The bookmark is refused with the error message
    // and nothing is written.
    for (const char* bad : {"x\r.htm", "x\n.htm", "x\r\ny\tz.htm"}) {
        r = store.AddBookMark("c", bad);
        EXPECT_FALSE(r.changed);
        EXPECT_EQ(r.message, viewer::SCanNotMakeBookmark);
    }
    EXPECT_EQ(store.Count(), 1);
    EXPECT_EQ(ReadAll(bkm), "a b c d\tx.htm\r\n");
}

TEST_F(Bookmarks, ReadingLinesAsStored) {
    // Ends with CRLF, then CR, then LF, and then no newline at all, making four lines. The text
    // also has padding, a line without TAB, a second TAB and a leading TAB.
    WriteAll(bkm, "  Padded\tdocs\\a.htm\r\nno tab line.htm\rlast\tsub\\b.htm\tmore\n\t lead.htm");
    TBookmarkStore store;
    store.Open(book);
    ASSERT_EQ(store.Count(), 4);
    // Captions are trimmed while links are not, and a line splits at its first TAB only.
    EXPECT_EQ(store.Captions(), (QStringList{"Padded", "", "last", ""}));
    EXPECT_EQ(store.LinkAt(0), "docs\\a.htm");
    EXPECT_EQ(store.LinkAt(1), "no tab line.htm");  // a line without TAB is a link as a whole
    EXPECT_EQ(store.LinkAt(2), "sub\\b.htm\tmore");
    EXPECT_EQ(store.LinkAt(3), " lead.htm");         // untrimmed
    // An index past the end gives an empty string rather than raising.
    EXPECT_EQ(store.LinkAt(4), QString());
    // Save File takes only what follows a TAB.
    EXPECT_EQ(store.SaveLinkAt(0), "docs\\a.htm");
    // Entry 1 has no TAB, so Save File gets nothing, even though display takes the whole line as
    // its link.
    EXPECT_EQ(store.SaveLinkAt(1), QString());
    EXPECT_EQ(store.SaveLinkAt(2), "sub\\b.htm\tmore");
    EXPECT_EQ(store.SaveLinkAt(3), " lead.htm");
    EXPECT_EQ(store.SaveLinkAt(4), QString());
    // Close drops the lines held in memory.
    store.Close();
    EXPECT_EQ(store.Count(), 0);
}

TEST_F(Bookmarks, BookNamedBkmIsNeverOverwritten) {
    QString bkmBook = dir.filePath("notes.bkm");
    WriteAll(bkmBook, "the book itself");
    TBookmarkStore store;
    store.Open(bkmBook);
    // For a book named .bkm the store works in memory only. The book is not read as bookmarks, and
    // each change reports SBookmarksNotSaved.
    EXPECT_TRUE(store.MemoryOnly());
    EXPECT_EQ(store.Count(), 0);  // the book is not read as bookmarks
    auto r = store.AddBookMark("c", "a.htm");
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(r.status, viewer::SBookmarksNotSaved);
    r = store.DelBookMark(0);
    EXPECT_EQ(r.status, viewer::SBookmarksNotSaved);
    EXPECT_EQ(ReadAll(bkmBook), "the book itself");
}

TEST_F(Bookmarks, BookmarkFileLinkedToTheBookLeavesTheBookAlone) {
    // guide.bkm becomes a link to the book itself, so writing through it would overwrite the book.
    ASSERT_TRUE(QFile::link(book, bkm));
    TBookmarkStore store;
    store.Open(book);
    EXPECT_TRUE(store.MemoryOnly());
    store.AddBookMark("c", "a.htm");
    EXPECT_EQ(ReadAll(book), "book bytes");
}

TEST_F(Bookmarks, FailedWriteKeepsTheChangeInMemory) {
    // A folder where the bookmark file should be: nothing can replace it.
    ASSERT_TRUE(QDir().mkdir(bkm));
    // A file inside keeps the folder non-empty, so it can be neither removed nor replaced by a
    // file.
    WriteAll(bkm + "/inside", "kept");
    TBookmarkStore store;
    store.Open(book);
    EXPECT_EQ(store.Count(), 0);
    // The add must raise a create error naming the bookmark path, yet still keep the new bookmark
    // in memory.
    try {
        store.AddBookMark("new", "new.htm");
        ADD_FAILURE() << "no error raised";
    } catch (const plat::EFCreateError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to create file \"" + bkm.toStdString() + "\"");
    }
    EXPECT_EQ(store.Count(), 1);
    EXPECT_EQ(ReadAll(bkm + "/inside"), "kept");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);  // only the book: no temporary file left
}

TEST_F(Bookmarks, EightBitFileIsReadAsWindows1252AndWrittenBackAsUtf8) {
    // é is written as a single Windows-1252 byte, which is not valid UTF-8.
    WriteAll(bkm, "Caf\xe9\tcaf\xe9.htm\r\n");
    TBookmarkStore store;
    store.Open(book);
    ASSERT_EQ(store.Count(), 1);
    EXPECT_EQ(store.Captions().at(0), QString::fromUtf8("Caf\xc3\xa9"));
    EXPECT_EQ(store.LinkAt(0), QString::fromUtf8("caf\xc3\xa9.htm"));
    store.AddBookMark(QString::fromUtf8("\xc3\x9c"), "u.htm");
    // Adding rewrites the whole file, so the earlier line comes back UTF-8 encoded too.
    EXPECT_EQ(ReadAll(bkm), "Caf\xc3\xa9\tcaf\xc3\xa9.htm\r\n\xc3\x9c\tu.htm\r\n");
}

namespace {

// A symbolic link owned by another user; false where we may not make one.
bool ForeignLink(const QString& target, const QString& link) {
    // Both calls must succeed. Giving a link another owner needs privileges the test may lack, in
    // which case the caller skips.
    return ::symlink(target.toLocal8Bit().constData(), link.toLocal8Bit().constData()) == 0 &&
           ::lchown(link.toLocal8Bit().constData(), 4242, 4242) == 0;
}

}  // namespace

TEST_F(Bookmarks, OnAFullDiskTheFileStaysByteForByteAndTheErrorIsReported) {
    // A folder whose disk can be filled on demand. Kind() is printed with each failure to tell
    // which setup was used.
    fullfs::TFullFolder full(dir.filePath("full").toStdString());
    const QString fullBook = QString::fromStdString(full.Path()) + "/guide.hhf";
    const QString fullBkm = QString::fromStdString(full.Path()) + "/guide.bkm";
    WriteAll(fullBook, "book bytes");
    QByteArray earlier;
    // Twenty lines, so a rewrite needs more room than remains once the disk is full.
    for (int i = 0; i < 20; ++i) earlier += "Chapter " + QByteArray::number(i) + "\tdocs\\chapter" + QByteArray::number(i) + ".htm\r\n";
    WriteAll(fullBkm, earlier);
    TBookmarkStore store;
    store.Open(fullBook);
    ASSERT_EQ(store.Count(), 20);
    // Filled only after Open, so the earlier lines were read while there was still room.
    full.Fill();
    EXPECT_THROW(store.AddBookMark("one more", "docs\\more.htm"), plat::EFCreateError) << full.Kind();
    EXPECT_THROW(store.DelBookMark(0), plat::EFCreateError) << full.Kind();
    // Neither failed rewrite may truncate or partly replace the earlier file.
    EXPECT_EQ(ReadAll(fullBkm), earlier) << full.Kind();
    full.Unfill();
    QStringList left = QDir(QString::fromStdString(full.Path())).entryList(QDir::Files | QDir::Hidden);
    // The filler belongs to the full-disk helper. Apart from it, only the two original files may
    // remain.
    left.removeAll(".filler");
    EXPECT_EQ(left, (QStringList{"guide.bkm", "guide.hhf"}));
}

TEST_F(Bookmarks, ALinkOfOursIsFollowedForReadingAndWriting) {
    const QString real = dir.filePath("kept.bkm");
    WriteAll(real, "Kept\tkept.htm\r\n");
    // A relative link to a file of ours in the same folder. It is followed for reading and
    // writing, and afterwards it is still a link.
    ASSERT_EQ(::symlink("kept.bkm", bkm.toLocal8Bit().constData()), 0);
    TBookmarkStore store;
    store.Open(book);
    EXPECT_FALSE(store.MemoryOnly());
    ASSERT_EQ(store.Count(), 1);
    EXPECT_EQ(store.AddBookMark("New", "new.htm").status, QString());
    EXPECT_EQ(ReadAll(real), "Kept\tkept.htm\r\nNew\tnew.htm\r\n");
    EXPECT_EQ(QFileInfo(bkm).symLinkTarget(), real);
}

TEST_F(Bookmarks, ALinkOfAnotherUserIsNeitherReadNorWritten) {
    const QString other = dir.filePath("private.txt");
    const QByteArray secret = "line one\tof another file\r\nline two\r\n";
    WriteAll(other, secret);
    if (!ForeignLink(other, bkm)) GTEST_SKIP() << "cannot make a link of another user here";
    TBookmarkStore store;
    store.Open(book);
    EXPECT_EQ(store.Count(), 0);
    EXPECT_TRUE(store.MemoryOnly());
    // The store states why it ignores the file, and the same notice is the status of each change.
    EXPECT_EQ(store.Notice(), viewer::SBookmarksNotOurs);
    auto r = store.AddBookMark("c", "a.htm");
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(r.status, viewer::SBookmarksNotOurs);
    EXPECT_EQ(store.Count(), 1);
    EXPECT_EQ(store.DelBookMark(0).status, viewer::SBookmarksNotOurs);
    // The link's target is neither read nor written.
    EXPECT_EQ(ReadAll(other), secret);
    EXPECT_TRUE(QFileInfo(bkm).isSymLink());
}
