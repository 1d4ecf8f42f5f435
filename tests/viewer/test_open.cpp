// Opening and closing a book.
#include <QAbstractItemModel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <fstream>

#include "test_window_support.h"

namespace viewer::testing {
namespace {

// Fixture for opening books into the window; ExpectClosed lists every piece of book state that a
// close or a refused open must reset.
class Open : public WindowTest {
protected:
    // Nothing of an earlier book is left.
    void ExpectClosed() {
        EXPECT_TRUE(form->BookFileName().empty());
        EXPECT_EQ(form->StatusText(), "Open a file.");
        EXPECT_EQ(form->TreeView1()->topLevelItemCount(), 0);
        EXPECT_TRUE(form->MainLinks().empty());
        EXPECT_TRUE(form->IndexLinks().empty());
        EXPECT_TRUE(form->Bookmarks().Lines().isEmpty());
        EXPECT_TRUE(form->HomePage().empty());
        EXPECT_TRUE(form->InfoList().empty());
        EXPECT_EQ(form->ListBox1()->count(), 0);
        EXPECT_EQ(form->ListBox3()->count(), 0);
        EXPECT_EQ(form->ListBox4()->count(), 0);
        EXPECT_FALSE(form->SpeedButton4()->isEnabled());
        // The window title falls back to the plain application title once no book's title is left.
        EXPECT_EQ(form->windowTitle(), "Lorvane Viewer v1.1");
        EXPECT_EQ(TabText(0), "Blank");
        EXPECT_TRUE(form->HtmlPanel1()->TabHistory().History.isEmpty());
    }

    // "book.hhf": the sample book with one of its entries written anew.
    void AddSampleBookWith(const std::string& entry, const std::string& bytes) {
        FakeFile book = SampleBook();
        // The old entry is removed first because, of two entries with one name, the first is read,
        // so a bare Add would leave the old bytes in effect.
        book.Remove(entry);
        book.Add(entry, bytes);
        AddBook("book.hhf", book);
    }
};

TEST_F(Open, BookArgumentShowsItsHomepage) {
    AddBook("book.hhf", SampleBook());
    Start(QString::fromStdString(BookPath("book.hhf")));
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(form->BookFileName(), BookPath("book.hhf"));
    EXPECT_EQ(form->Caption(), "My Book\r\n");
    // The tab text is cut to ten characters ("Introducti"), while the status bar shows the page's
    // full title.
    EXPECT_EQ(TabText(0), "Introducti");
    EXPECT_EQ(form->StatusText(), "Introduction to the book");
    EXPECT_EQ(form->HtmlPanel1()->CurrentFile(), "intro.htm");
    EXPECT_EQ(form->HtmlPanel1()->TabHistory().History, QStringList{"intro.htm"});
    EXPECT_EQ(form->ListBox4()->count(), 1);
    EXPECT_EQ(form->HomePage(), "intro.htm");
    EXPECT_TRUE(form->SpeedButton4()->isEnabled());
    EXPECT_EQ(form->MainLinks(),
              (QStringList{"intro.htm", "chapter", "chapter\\one.htm", "notes.txt"}));
    EXPECT_TRUE(form->HtmlPanel1()->toPlainText().contains("Hello"));
}

TEST_F(Open, TheTreeAndItsImagesComeFromTheBook) {
    AddBook("book.hhf", SampleBook());
    Start(QString::fromStdString(BookPath("book.hhf")));
    QTreeWidget* tree = form->TreeView1();
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Introduction");
    QTreeWidgetItem* chapter = tree->topLevelItem(1);
    EXPECT_EQ(chapter->text(0), "Chapter");
    ASSERT_EQ(chapter->childCount(), 1);
    EXPECT_EQ(chapter->child(0)->text(0), "One");
    EXPECT_TRUE(chapter->isExpanded());
    // TreeItemAt counts nodes depth first over the whole tree: 0 Introduction, 1 Chapter, 2 One, 3
    // Notes; 4 is past the end and gives null.
    EXPECT_EQ(form->TreeItemAt(2), chapter->child(0));
    EXPECT_EQ(form->TreeItemAt(3)->text(0), "Notes");
    EXPECT_EQ(form->TreeItemAt(4), nullptr);
    ASSERT_EQ(form->TreeImages().size(), 3u);
    EXPECT_EQ(form->TreeImages()[1].pixel(3, 3), QColor(0, 0, 200).rgb());
    // A folder shows image 0, a page image 1.
    QImage folderIcon = chapter->icon(0).pixmap(16, 16).toImage();
    EXPECT_EQ(folderIcon.pixel(8, 8), QColor(200, 160, 0).rgb());
    // TreeStream holds the tree entry's bytes exactly as stored in the book.
    EXPECT_EQ(form->TreeStream(), SampleBook().entries[2].second);
}

// A book's tree joins the view whole: no item announces its caption, icon or
// data one by one, which costs more than the rest of opening a big book.
TEST_F(Open, TheTreeJoinsTheViewWholeAsStored) {
    AddSampleBookWith("###INTERNAL\\tree",
                      TreeEntryBytes({{"A", 0, {{"A1", 1, {}}, {"A2", 0, {{"A2a", 1, {}}, {"A2b", 2, {}}}, true}}},
                                      {"B", 0, {{"B1", 1, {}}}, true},
                                      {"C", 1, {}}}));
    // The counters are connected after a start without a book, so they count only the model
    // signals of the menu open.
    Start();
    int changed = 0, inserted = 0;
    QAbstractItemModel* model = form->TreeView1()->model();
    QObject::connect(model, &QAbstractItemModel::dataChanged, [&] { ++changed; });
    QObject::connect(model, &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
    prompts.files.push_back(QString::fromStdString(BookPath("book.hhf")));
    form->MenuItem3()->trigger();
    ASSERT_EQ(form->BookFileName(), BookPath("book.hhf"));
    EXPECT_EQ(changed, 0);
    // One rowsInserted and no dataChanged mean the whole tree was added in a single insert, with
    // every item already filled.
    EXPECT_EQ(inserted, 1);

    std::vector<std::string> nodes;
    for (int i = 0; QTreeWidgetItem* item = form->TreeItemAt(i); ++i)
        nodes.push_back(item->text(0).toStdString() + " " + std::to_string(item->data(0, Qt::UserRole).toInt()) +
                        (item->isExpanded() ? " open" : ""));
    EXPECT_EQ(nodes, (std::vector<std::string>{"A 0", "A1 1", "A2 0 open", "A2a 1", "A2b 2", "B 0 open", "B1 1",
                                               "C 1"}));
    const QColor folder(200, 160, 0);
    EXPECT_EQ(form->TreeItemAt(0)->icon(0).pixmap(16, 16).toImage().pixel(8, 8), folder.rgb());
    // Node 7 is C, with image 1; node 0 is A, a folder with image 0.
    EXPECT_EQ(form->TreeItemAt(7)->icon(0).pixmap(16, 16).toImage().pixel(3, 3), QColor(0, 0, 200).rgb());
}

// Captions become the view's texts once: UTF-8 as it is, anything else
// read as Windows-1252.
TEST_F(Open, TreeCaptionsThatAreNotUtf8AreReadAsWindows1252) {
    AddSampleBookWith("###INTERNAL\\tree", TreeEntryBytes({{"caf\xe9 \x80", 1, {}},
                                                           {"na\xc3\xafve", 0, {{"", 1, {}}, {"r\xe9sum\xe9", 1, {}}}}}));
    Start(QString::fromStdString(BookPath("book.hhf")));
    std::vector<QString> captions;
    for (int i = 0; QTreeWidgetItem* item = form->TreeItemAt(i); ++i) captions.push_back(item->text(0));
    EXPECT_EQ(captions, (std::vector<QString>{QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac"),
                                              QString::fromUtf8("na\xc3\xafve"), QString(),
                                              QString::fromUtf8("r\xc3\xa9sum\xc3\xa9")}));
}

// Links likewise, with every "/" made "\" and any of the three line ends.
TEST_F(Open, MainLinksThatAreNotUtf8AreReadAsWindows1252) {
    // The links end in "\n", then "\r", then "\r\n". The "\r" after "chapter" ends that line, so
    // the following "\r\n" yields an empty link. The last line has no line end and is still kept.
    AddSampleBookWith("###INTERNAL\\mainlink", "caf\xe9.htm\nchapter\r\r\nchapter/r\xe9sum\xe9/one.htm");
    Start(QString::fromStdString(BookPath("book.hhf")));
    EXPECT_EQ(form->MainLinks(), (QStringList{QString::fromUtf8("caf\xc3\xa9.htm"), "chapter", "",
                                              QString::fromUtf8("chapter\\r\xc3\xa9sum\xc3\xa9\\one.htm")}));
}

TEST_F(Open, ADamagedTreeEntryIsReportedAndNothingIsShown) {
    AddBook("good.hhf", SampleBook());
    FakeFile bad = SampleBook();
    bad.Remove("###INTERNAL\\tree");
    std::string tree = TreeEntryBytes({{"A", 1, {}}});
    // Cutting 5 bytes leaves the tree entry too short to parse, which is reported as "Invalid
    // stream format".
    tree.resize(tree.size() - 5);
    bad.Add("###INTERNAL\\tree", tree);
    AddBook("bad.hhf", bad);
    // A good book is open first, so ExpectClosed shows that the failed open also cleared it.
    Start(QString::fromStdString(BookPath("good.hhf")));
    prompts.files.push_back(QString::fromStdString(BookPath("bad.hhf")));
    form->MenuItem3()->trigger();
    EXPECT_EQ(prompts.Texts("exception"), QStringList{"Invalid stream format"});
    ExpectClosed();
}

TEST_F(Open, AMissingArgumentFileIsNamedInAWarning) {
    // A path that does not exist is named in a warning, and the blank page stays.
    Start(QString::fromStdString(BookPath("nothing.hhf")));
    EXPECT_EQ(prompts.Texts("warning"), QStringList{QString::fromStdString(BookPath("nothing.hhf") + " is not a valid file.")});
    EXPECT_TRUE(form->BookFileName().empty());
    EXPECT_EQ(TabText(0), "Blank");
}

TEST_F(Open, AnEmptyArgumentIsNoBook) {
    Start(QString());
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_TRUE(form->BookFileName().empty());
}

TEST_F(Open, OptionalEntriesFillTheirLists) {
    FakeFile book = SampleBook();
    book.Add("###INTERNAL\\index", "Alpha\r\nBeta\r\n");
    // Index links keep their "/" as stored, unlike main links.
    book.Add("###INTERNAL\\indexlinks", "intro.htm\r\nchapter/one.htm\r\n");
    book.Add("###INTERNAL\\about", "About line 1\r\nline 2\r\n");
    book.Add("###INTERNAL\\title", "Two\r\nLines\r\n");
    book.Remove("###INTERNAL\\homepage");
    book.Add("###INTERNAL\\homepage", "  chapter\\ONE.HTM \r\n");
    // Of two entries of one name the first is read: the title stays "My Book".
    AddBook("book.hhf", book);
    {
        // book.bkm beside the book supplies the bookmarks.
        std::ofstream bkm(BookPath("book.bkm"), std::ios::binary);
        // The list shows "Intro" with its leading spaces trimmed. A line without a tab gives an
        // empty item. Bookmarks().Lines() keeps both lines raw.
        bkm << "  Intro\tintro.htm\r\nno tab here\r\n";
    }
    Start(QString::fromStdString(BookPath("book.hhf")));
    EXPECT_EQ(form->ListBox1()->count(), 2);
    EXPECT_EQ(form->ListBox1()->item(1)->text(), "Beta");
    EXPECT_EQ(form->IndexLinks(), (QStringList{"intro.htm", "chapter/one.htm"}));
    EXPECT_EQ(form->InfoList(), (std::vector<std::string>{"About line 1", "line 2"}));
    EXPECT_EQ(form->Caption(), "My Book\r\n");
    // Trimmed, and looked up without regard to case.
    EXPECT_EQ(form->HomePage(), "chapter\\ONE.HTM");
    EXPECT_EQ(TabText(0), "One");
    ASSERT_EQ(form->ListBox3()->count(), 2);
    EXPECT_EQ(form->ListBox3()->item(0)->text(), "Intro");
    EXPECT_EQ(form->ListBox3()->item(1)->text(), "");
    EXPECT_EQ(form->Bookmarks().Lines(), (QStringList{"  Intro\tintro.htm", "no tab here"}));
}

TEST_F(Open, BookWithoutHomepageKeepsTheBlankPage) {
    // A homepage that names no entry leaves the book open with Home disabled and the blank tab.
    AddSampleBookWith("###INTERNAL\\homepage", "gone.htm\r\n");
    Start(QString::fromStdString(BookPath("book.hhf")));
    EXPECT_EQ(form->BookFileName(), BookPath("book.hhf"));
    EXPECT_TRUE(form->HomePage().empty());
    EXPECT_FALSE(form->SpeedButton4()->isEnabled());
    EXPECT_EQ(TabText(0), "Blank");
}

struct MissingCase {
    const char* entry;
    const char* message;
};

// Each case removes one required entry; the bad book is opened after a good one, so the refusal
// must also close the good book.
class MissingEntry : public Open, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingEntry, RefusesTheBookAndLeavesTheWindowClosed) {
    AddBook("good.hhf", SampleBook());
    FakeFile bad = SampleBook();
    bad.Remove(GetParam().entry);
    AddBook("bad.hhf", bad);
    Start(QString::fromStdString(BookPath("good.hhf")));
    ASSERT_EQ(form->BookFileName(), BookPath("good.hhf"));
    form->OpenFN(BookPath("bad.hhf"));
    EXPECT_EQ(prompts.Texts("message"), QStringList{GetParam().message});
    ExpectClosed();
}

INSTANTIATE_TEST_SUITE_P(Required, MissingEntry,
                         ::testing::Values(MissingCase{"###INTERNAL\\imagelist", "Error reading tree-image."},
                                           MissingCase{"###INTERNAL\\tree", "Error reading tree-data."},
                                           MissingCase{"###INTERNAL\\mainlink", "Error reading main-link."}));

TEST_F(Open, AFileThatIsNoBookGivesTheWarning) {
    Start();
    FakeFile notBook;
    // With complete false the file is not a book at all: a warning follows the open dialog, and no
    // exception is shown.
    notBook.complete = false;
    AddBook("plain.hhf", notBook);
    prompts.files.push_back(QString::fromStdString(BookPath("plain.hhf")));
    form->MenuItem3()->trigger();
    ASSERT_EQ(prompts.shown.size(), 2u);
    EXPECT_EQ(prompts.shown[0].kind, "open");
    EXPECT_EQ(prompts.shown[0].caption, "Open existing file");
    EXPECT_EQ(prompts.shown[1].kind, "warning");
    EXPECT_EQ(prompts.shown[1].text, QString::fromStdString(BookPath("plain.hhf") + " is not a valid file."));
    EXPECT_TRUE(form->BookFileName().empty());
}

TEST_F(Open, OpenFileAfterAFailedOpenKeepsNothingOfTheEarlierBook) {
    FakeFile first = SampleBook();
    first.Add("###INTERNAL\\index", "Alpha\r\n");
    first.Add("###INTERNAL\\indexlinks", "intro.htm\r\n");
    first.Add("###INTERNAL\\about", "About\r\n");
    AddBook("first.hhf", first);
    {
        std::ofstream bkm(BookPath("first.bkm"), std::ios::binary);
        bkm << "Intro\tintro.htm\r\n";
    }
    FakeFile broken = SampleBook();
    // A corrupt mainlink fails while it is read; the exception names the entry.
    broken.corrupt.push_back("###INTERNAL\\mainlink");
    AddBook("broken.hhf", broken);
    Start(QString::fromStdString(BookPath("first.hhf")));
    ASSERT_EQ(form->ListBox3()->count(), 1);

    prompts.files.push_back(QString::fromStdString(BookPath("broken.hhf")));
    form->MenuItem3()->trigger();
    // The reader's exception is shown, and the window is closed.
    ASSERT_EQ(prompts.Texts("exception").size(), 1);
    EXPECT_TRUE(prompts.Texts("exception")[0].contains("mainlink"));
    ExpectClosed();

    // Open File again on a book without index or bookmarks: nothing of the first.
    FakeFile plain = SampleBook();
    // plain.hhf has no title, index, about or .bkm file, so any leftover from first.hhf would show
    // in the lists or the title.
    plain.Remove("###INTERNAL\\title");
    AddBook("plain.hhf", plain);
    prompts.files.push_back(QString::fromStdString(BookPath("plain.hhf")));
    form->MenuItem3()->trigger();
    EXPECT_EQ(form->BookFileName(), BookPath("plain.hhf"));
    EXPECT_EQ(form->ListBox1()->count(), 0);
    EXPECT_EQ(form->ListBox3()->count(), 0);
    EXPECT_TRUE(form->InfoList().empty());
    EXPECT_EQ(form->windowTitle(), "Lorvane Viewer v1.1");
}

TEST_F(Open, CancellingTheOpenDialogKeepsTheBook) {
    AddBook("book.hhf", SampleBook());
    Start(QString::fromStdString(BookPath("book.hhf")));
    // No file is queued in prompts, so the open dialog returns no file, as a cancel does, and the
    // book stays.
    form->MenuItem3()->trigger();
    EXPECT_EQ(form->BookFileName(), BookPath("book.hhf"));
    EXPECT_EQ(TabText(0), "Introducti");
}

TEST_F(Open, CloseFileReturnsToTheClosedState) {
    AddBook("book.hhf", SampleBook());
    Start(QString::fromStdString(BookPath("book.hhf")));
    // An extra tab holding an HtmlPanel stands for a second opened tab; closing must remove it and
    // leave only the first.
    auto* sheet = new QWidget;
    new HtmlPanel(sheet);
    form->PageControlHtml()->addTab(sheet, "Tabsheet0");
    form->LabeledEditFind()->setText("x");
    form->MenuItem5()->trigger();
    EXPECT_EQ(form->PageControlHtml()->count(), 1);
    EXPECT_TRUE(form->LabeledEditFind()->text().isEmpty());
    EXPECT_TRUE(form->HtmlPanel1()->CurrentFile().empty());
    EXPECT_TRUE(form->BookFileName().empty());
    EXPECT_EQ(form->StatusText(), "Open a file.");
    // The caption belongs to the book and stays until another is opened.
    EXPECT_EQ(form->Caption(), "My Book\r\n");
    // Reopening the same book shows its homepage again.
    form->OpenFN(BookPath("book.hhf"));
    EXPECT_EQ(TabText(0), "Introducti");
}

TEST_F(Open, ADamagedContainerIsReportedAndLeavesTheWindowClosed) {
    FakeFile damaged = SampleBook();
    // With damaged set, the container itself is refused with "Entry table is corrupted." before
    // any entry is read.
    damaged.damaged = true;
    AddBook("damaged.hhf", damaged);
    Start(QString::fromStdString(BookPath("damaged.hhf")));
    EXPECT_EQ(prompts.Texts("exception"), QStringList{"Entry table is corrupted."});
    ExpectClosed();
}

}  // namespace
}  // namespace viewer::testing
