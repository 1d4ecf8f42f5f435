// Make in the maker window: the save dialog, the staged files, the worker,
// progress, the termination messages, and the book read back.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <sys/stat.h>
#include <QTreeWidget>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "container/hhfs.h"
#include "maker/core/build.h"
#include "maker/core/gifconvert.h"
#include "maker/ui/unit1.h"
#include "platform/component.h"
#include "platform/filestream.h"
#include "platform/text.h"
#include "scripted_prompts.h"
#include "test_build_book.h"
#include "test_make_window.h"
#include "test_util.h"

using namespace maker;
using namespace maker::test;

namespace {

const QString kSample = QStringLiteral(LORVANE_SOURCE_DIR "/examples/sample-book");

// Reads an entry through the library's own reader, unlike buildtest::ReadBook, which uses the
// tests' parser. It opens the stream by stored name and reads exactly the size the reader reports,
// so an entry of size 0 gives an empty string.
std::string Entry(hhfs::THHFSFileReader& reader, const std::string& name) {
    std::int64_t size = 0;
    std::unique_ptr<plat::TStream> s = reader.OpenStream(name, size);
    std::string data(static_cast<std::size_t>(size), '\0');
    s->ReadBuffer(data.data(), size);
    return data;
}

// Where gif2png is built.
std::string ConverterFolder() { return QCoreApplication::applicationDirPath().toStdString() + "/../../maker"; }

// Counts a node together with all of its descendants, recursively. For example, a folder with two
// files under it gives 1 + 2 = 3. The tree must have one node per mainlink line, and mainlink
// lists folders too.
int CountNodes(const std::vector<plat::TTreeNodeData>& nodes) {
    int n = 0;
    for (const auto& node : nodes) n += 1 + CountNodes(node.Children);
    return n;
}

// Make forwards to the fixture's MakeInto, so each test reads as one step that produces the book
// at the given path.
class MakeTest : public MakeWindowTest {
protected:
    void Make(const std::string& book) { MakeInto(book); }
};

}  // namespace

// The whole sample folder is built with gif2png on PATH. That is why the book holds
// images\logo.png rather than a GIF: the sample's logo.gif is converted.
TEST_F(MakeTest, SampleFolderBecomesABookThatReadsBack) {
    ScopedEnv path("PATH", ConverterFolder().c_str());
    ChooseFolder(kSample);
    PickHomepage("guide\\intro.html");
    SaveAboutText("About this book\nsecond line");
    // Records how many boxes were shown before Make, so only the boxes Make adds are compared.
    const std::size_t mark = prompts.Boxes().size();
    const std::string book = out / "sample.hhf";
    Make(book);
    // A lone "OK" means there was no converter note and no list of refused GIFs.
    EXPECT_EQ(BoxesSince(mark), std::vector<QString>{"OK"});
    auto save = std::find_if(prompts.Shown.begin(), prompts.Shown.end(), [](const TShown& s) { return s.Kind == "SaveFile"; });
    ASSERT_NE(save, prompts.Shown.end());
    EXPECT_EQ(save->Caption.toStdString(), "Save file as");
    EXPECT_EQ(save->Dialog.DefaultExt.toStdString(), ".hhf");
    // Once the build has ended, the progress bar is back at 0, the status label is empty and Make
    // can be pressed again.
    EXPECT_EQ(form->ProgressBar1()->value(), 0);
    EXPECT_EQ(form->Label7()->text(), "");
    EXPECT_TRUE(form->Button1()->isEnabled());

    hhfs::THHFSFileReader reader(book);
    std::vector<std::string> names;
    for (const auto& e : reader.Entries().Items()) names.push_back(e.FileName);
    // ASSERT_EQ compares in order, so the order is under test. The six internal entries come first
    // in a fixed order. Then come the user files, with each folder's files before its subfolders
    // and names sorted within each level.
    const std::vector<std::string> want = {"###INTERNAL\\mainlink",
                                           "###INTERNAL\\imagelist",
                                           "###INTERNAL\\tree",
                                           "###INTERNAL\\homepage",
                                           "###INTERNAL\\title",
                                           "###INTERNAL\\about",
                                           "user-data\\index.html",
                                           "user-data\\notes.txt",
                                           "user-data\\style.css",
                                           "user-data\\guide\\intro.html",
                                           "user-data\\guide\\details\\checklist.txt",
                                           "user-data\\guide\\details\\deep page.html",
                                           "user-data\\images\\diagram.png",
                                           "user-data\\images\\logo.png",
                                           "user-data\\images\\photo.jpg"};
    ASSERT_EQ(names, want);
    for (const auto& e : reader.Entries().Items()) {
        bool internal = e.FileName.starts_with("###INTERNAL\\");
        // Internal entries are stored with format 0 and level 0, and every user file with format 1
        // and level 2.
        EXPECT_EQ(e.CompressionFormat, internal ? 0 : 1) << e.FileName;
        EXPECT_EQ(e.CompressionLevel, internal ? 0 : 2) << e.FileName;
    }

    // mainlink: every node, folders too, depth first, each line ended by CR LF.
    std::vector<std::string> links;
    // The tree's link list leaves out style.css and the files under images, although the book
    // packs them. Mainlink must equal this list, not the folder contents.
    for (const QString& l : form->TreeView1()->Links()) links.push_back(l.toStdString());
    EXPECT_EQ(links, (std::vector<std::string>{"guide", "guide\\details", "guide\\details\\checklist.txt",
                                               "guide\\details\\deep page.html", "guide\\intro.html", "images",
                                               "index.html", "notes.txt"}));
    EXPECT_EQ(Entry(reader, "###INTERNAL\\mainlink"), plat::JoinTextList(links));
    // Each text entry ends in CR LF, and the about text's LF between its lines is stored as CR LF
    // too.
    EXPECT_EQ(Entry(reader, "###INTERNAL\\homepage"), "guide\\intro.html\r\n");
    EXPECT_EQ(Entry(reader, "###INTERNAL\\title"), "sample-book\r\n");
    EXPECT_EQ(Entry(reader, "###INTERNAL\\about"), "About this book\r\nsecond line\r\n");

    // The tree entry is a component resource whose Items.Data property holds the encoded nodes. It
    // is read back from a memory stream rewound to position 0.
    plat::TMemoryStream tree;
    std::string treeBytes = Entry(reader, "###INTERNAL\\tree");
    tree.WriteBuffer(treeBytes.data(), static_cast<std::int64_t>(treeBytes.size()));
    tree.SetPosition(0);
    plat::TComponentData component = plat::ReadComponentResource(tree);
    ASSERT_NE(component.Find("Items.Data"), nullptr);
    EXPECT_EQ(CountNodes(plat::DecodeTreeItems(component.Find("Items.Data")->Value.Text)),
              static_cast<int>(links.size()));
    plat::TMemoryStream images;
    std::string imageBytes = Entry(reader, "###INTERNAL\\imagelist");
    images.WriteBuffer(imageBytes.data(), static_cast<std::int64_t>(imageBytes.size()));
    images.SetPosition(0);
    // The image list resource must decode to exactly 3 images.
    EXPECT_EQ(plat::ReadImageListResource(images).size(), 3u);

    // These files are stored unchanged, so each is compared byte for byte with its source. The
    // paths are written with '/' and turned into the book's '\\' form below.
    for (const char* rel : {"index.html", "notes.txt", "style.css", "guide/intro.html",
                            "guide/details/checklist.txt", "guide/details/deep page.html", "images/diagram.png",
                            "images/photo.jpg"}) {
        std::string name = std::string("user-data\\") + rel;
        std::replace(name.begin(), name.end(), '/', '\\');
        EXPECT_EQ(Entry(reader, name), buildtest::ReadAll((kSample + "/" + rel).toStdString())) << rel;
    }
    // logo.png is made by the converter, so only its 8-byte PNG signature is checked, not its
    // content.
    EXPECT_EQ(Entry(reader, "user-data\\images\\logo.png").substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

// Pressing Make is refused with the invalid-directory box three times: with no folder chosen, with
// a folder that does not exist, and with an empty folder field. The save dialog is never shown in
// any of these cases.
TEST_F(MakeTest, InvalidDirectoryWithoutATreeOrWithoutTheFolder) {
    form->Button1()->click();
    EXPECT_EQ(prompts.Boxes(), std::vector<QString>{SInvalidDirectory});

    ChooseFolder(kSample);
    form->Edit1SelDir()->setText(out.path().c_str() + QString("missing"));
    form->Button1()->click();
    form->Edit1SelDir()->setText("");
    form->Button1()->click();
    EXPECT_EQ(prompts.Boxes(), (std::vector<QString>{SInvalidDirectory, SInvalidDirectory, SInvalidDirectory}));
    for (const TShown& s : prompts.Shown) EXPECT_NE(s.Kind, "SaveFile");
    EXPECT_EQ(prompts.Unexpected, 0);
}

// An empty answer to the save dialog counts as cancelling. No worker starts, no box appears and
// nothing is written to the output folder.
TEST_F(MakeTest, CancelledSaveDialogBuildsNothing) {
    ChooseFolder(kSample);
    prompts.Answers.push_back("");
    form->Button1()->click();
    EXPECT_EQ(form->Build(), nullptr);
    EXPECT_TRUE(prompts.Boxes().empty());
    EXPECT_TRUE(buildtest::FolderNames(out.path()).empty());
}

// While the worker runs, Build() is non-null, every listed control is disabled and closing the
// window is refused with SBuildRunning. The loop then runs events in slices of up to 20 ms until
// Build() turns null. After that the "OK" box follows and the controls are enabled again.
TEST_F(MakeTest, WhileBuildingTheControlsAreOffAndClosingIsRefused) {
    ScopedEnv path("PATH", ConverterFolder().c_str());
    ChooseFolder(kSample);
    prompts.Answers.push_back(QString::fromStdString(out / "b.hhf"));
    form->Button1()->click();
    // The worker waits on its first progress call until events run here.
    ASSERT_NE(form->Build(), nullptr);
    for (QWidget* w : std::vector<QWidget*>{form->Button1(), form->SpeedButton2(), form->ComboBox1(),
                                                      form->ComboBox2(), form->BitBtn6(), form->BitBtn1(), form->BitBtn3()})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_FALSE(form->close());
    EXPECT_EQ(prompts.Boxes(), std::vector<QString>{SBuildRunning});
    while (form->Build()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(prompts.Boxes(), (std::vector<QString>{SBuildRunning, "OK"}));
    EXPECT_TRUE(form->Button1()->isEnabled());
    EXPECT_TRUE(form->BitBtn1()->isEnabled());
}

// Destroying the window mid-build must wait for the worker. Afterwards the work folder is gone and
// the book on disk is marked complete.
TEST_F(MakeTest, DestroyingTheWindowWaitsForTheBuild) {
    ChooseFolder(kSample);
    const QString work = form->WorkFolder();
    prompts.Answers.push_back(QString::fromStdString(out / "b.hhf"));
    form->Button1()->click();
    ASSERT_NE(form->Build(), nullptr);
    form.reset();
    EXPECT_FALSE(QDir(work).exists());
    EXPECT_EQ(buildtest::ReadBook(out / "b.hhf").complete, 1);
}

// A first build makes the earlier book. Changing p19.htm means a finished second build would
// differ from it. A signal during the second build must leave the earlier bytes untouched, leave
// no other file beside the book, remove the work folder and add no box.
TEST_F(MakeTest, ASignalDuringABuildStopsItKeepingTheEarlierBookAndShowingNothing) {
    buildtest::TempDir src;
    // Twenty pages give the build enough entries that it is still running when the signal arrives.
    for (int i = 0; i < 20; ++i) buildtest::WriteAll(src / ("p" + std::to_string(i) + ".htm"), "page");
    ChooseFolder(QString::fromStdString(src.path()));
    const std::string book = out / "b.hhf";
    Make(book);
    ASSERT_EQ(prompts.Boxes(), std::vector<QString>{"OK"});
    const std::string earlier = buildtest::ReadAll(book);
    buildtest::WriteAll(src / "p19.htm", "changed");
    const QString work = form->WorkFolder();
    prompts.Answers.push_back(QString::fromStdString(book));
    form->Button1()->click();
    // The worker waits on its first progress call until events run here.
    ASSERT_NE(form->Build(), nullptr);
    form->EndBySignal();
    form.reset();
    EXPECT_EQ(prompts.Boxes(), std::vector<QString>{"OK"});
    EXPECT_EQ(buildtest::ReadAll(book), earlier);
    EXPECT_EQ(buildtest::FolderNames(out.path()), std::vector<std::string>{"b.hhf"});
    EXPECT_FALSE(QDir(work).exists());
}

// PATH points at a folder that does not exist, so gif2png cannot be found. The build still ends
// with "OK", followed by the converter note. The window records that the converter is missing, and
// the GIF's PNG is absent from the book.
TEST_F(MakeTest, MissingConverterShowsOkThenTheNote) {
    ScopedEnv path("PATH", "/nonexistent");
    ChooseFolder(kSample);
    Make(out / "b.hhf");
    ASSERT_EQ(prompts.Boxes().size(), 2u);
    EXPECT_EQ(prompts.Boxes()[0], "OK");
    EXPECT_EQ(prompts.Boxes()[1].toStdString(), ConverterNote(QCoreApplication::applicationDirPath().toStdString()));
    EXPECT_TRUE(form->GifConverterMissing());
    EXPECT_EQ(buildtest::ReadBook(out / "b.hhf").Find("user-data\\images\\logo.png"), nullptr);
}

// The list after "OK" says what the converter said of each GIF it refused;
// a good GIF beside them is converted.
TEST_F(MakeTest, GifsTheConverterRefusesAreListedWithItsOwnMessage) {
    // Three GIFs are built together: a valid one copied from the sample, one cut short after its
    // header, and a text file under a .gif name.
    ScopedEnv path("PATH", ConverterFolder().c_str());
    buildtest::TempDir src;
    buildtest::WriteAll(src / "page.htm", "<img src=\"good.gif\"><img src=\"pics/cut.gif\">");
    buildtest::WriteAll(src / "good.gif", buildtest::ReadAll(kSample.toStdString() + "/images/logo.gif"));
    ::mkdir((src / "pics").c_str(), 0755);
    // A screen and a colour table, then nothing of the picture.
    buildtest::WriteAll(src / "pics/cut.gif", std::string("GIF89a\x02\x00\x02\x00\x80\x00\x00", 13));
    // This file is plain text, not a GIF, so the converter rejects its format rather than its
    // data.
    buildtest::WriteAll(src / "pics/text.gif", "not a picture");
    ChooseFolder(QString::fromStdString(src.path()));
    const std::string book = out / "b.hhf";
    Make(book);
    // The converter reports the path of the copy it was given, which lies in the work folder's
    // gif/ subfolder, so the expected messages are built from it.
    const std::string copies = form->WorkFolder().toStdString() + "gif/";
    std::vector<std::string> boxes;
    for (const QString& box : prompts.Boxes()) boxes.push_back(box.toStdString());
    // Each refused GIF takes one line, separated by CR. A line gives the path relative to the
    // source folder with '\\', then the converter's own message and its exit code. good.gif is not
    // listed.
    EXPECT_EQ(boxes, (std::vector<std::string>{
                         "OK", "These GIF files could not be converted to PNG and were left out of the book:"
                               "\rpics\\cut.gif (gif2png: " + copies + "cut.gif: Unable to read image data; exit code 2)"
                               "\rpics\\text.gif (gif2png: " + copies + "text.gif: Unsupported image format; exit code 2)"}));
    buildtest::Book b = buildtest::ReadBook(book);
    EXPECT_NE(b.Find("user-data\\good.png"), nullptr);
    EXPECT_EQ(b.Find("user-data\\pics\\cut.png"), nullptr);
}

// A first build succeeds. Then b.htm is held open for writing while a second build runs, and the
// test expects that build to fail opening it. The error box names the file and says the earlier
// book is kept. The book's bytes stay the same, no stray file is left beside it, and Make is
// enabled again.
TEST_F(MakeTest, FailedBuildShowsTheErrorAndKeepsTheEarlierBook) {
    buildtest::TempDir src;
    buildtest::WriteAll(src / "a.htm", "a");
    buildtest::WriteAll(src / "b.htm", "b");
    ChooseFolder(QString::fromStdString(src.path()));
    const std::string book = out / "b.hhf";
    Make(book);
    ASSERT_EQ(prompts.Boxes(), std::vector<QString>{"OK"});
    const std::string earlier = buildtest::ReadAll(book);

    plat::TFileStream holder(src / "b.htm", plat::FileMode::OpenWrite);  // another program holds it
    Make(book);
    ASSERT_EQ(prompts.Shown.back().Kind, "Error");
    EXPECT_EQ(prompts.Shown.back().Text.toStdString(),
              "Unable to open file \"" + (src / "b.htm") + "\"\r\nThe earlier book is kept.");
    EXPECT_EQ(buildtest::ReadAll(book), earlier);
    EXPECT_EQ(buildtest::FolderNames(out.path()), std::vector<std::string>{"b.hhf"});
    EXPECT_TRUE(form->Button1()->isEnabled());
}

// Names containing LF or CR are kept out of the tree, so Links shows only a.htm and mainlink holds
// only that line. Those files are still packed, under names that keep the raw characters. That
// includes a file inside a folder whose name ends in CR.
TEST_F(MakeTest, NameWithALineBreakIsPackedButLeftOutOfTreeAndLists) {
    buildtest::TempDir src;
    buildtest::WriteAll(src / "a.htm", "a");
    buildtest::WriteAll(src / "two\nlines.htm", "b");
    ::mkdir((src / "folder\r").c_str(), 0755);
    buildtest::WriteAll(src / "folder\r/c.htm", "c");
    ChooseFolder(QString::fromStdString(src.path()));
    EXPECT_EQ(form->TreeView1()->Links(), QStringList{"a.htm"});
    const std::string book = out / "b.hhf";
    Make(book);
    ASSERT_EQ(prompts.Boxes(), std::vector<QString>{"OK"});
    buildtest::Book b = buildtest::ReadBook(book);
    EXPECT_EQ(b.Find("###INTERNAL\\mainlink")->data, "a.htm\r\n");
    ASSERT_NE(b.Find("user-data\\two\nlines.htm"), nullptr);
    EXPECT_EQ(b.Find("user-data\\two\nlines.htm")->data, "b");
    ASSERT_NE(b.Find("user-data\\folder\r\\c.htm"), nullptr);
}
