// A book that its writer holds: the maker holds the earlier book while it
// renames a rebuilt one over it. Every action of the viewer waits for it,
// and none calls a book that is only held an invalid one.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QTest>
#include <QTextDocument>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/exceptions.h"
#include "platform/format.h"
#include "test_savebook.h"
#include "test_searchwin_support.h"
#include "tests/support/lockwait.h"
#include "tests/support/testfiles.h"

namespace viewer::testing {
namespace {

// Takes the book exclusively at once, as a writer does, and lets go after
// ms milliseconds, or when destroyed for ms < 0.
class WriterHold {
public:
    // A non-blocking LOCK_EX must succeed at once; if another holder already has the book, the
    // EXPECT fails instead of the test hanging.
    WriterHold(const std::string& path, int ms) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0);
        // For ms < 0 no thread starts, and the lock lasts until the destructor closes fd_, because
        // closing the only descriptor drops its flock lock.
        if (ms >= 0)
            releaser_ = std::thread([this, ms] {
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                ::flock(fd_, LOCK_UN);
            });
    }
    ~WriterHold() {
        // The releaser is joined before close so it never unlocks a descriptor that is already
        // closed or reused.
        if (releaser_.joinable()) releaser_.join();
        ::close(fd_);
    }

private:
    int fd_;
    std::thread releaser_;
};

// A 20×20 single-colour image, so any pixel, such as (5, 5), tells the colour, and PngBytes of the
// same colour can be compared byte for byte.
QImage Solid(QColor color) {
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// The form is built over `real`, an HhfsBookAccess on the book written to disk, so the
// WriterHold's flock on that file is what every action meets.
class LockedBook : public WindowTest {
protected:
    struct Action {
        const char* what;
        std::function<void()> run;
        // `what` also names the action to Before, which picks the page to show first from it.
        std::function<bool()> done;  // the action's effect is there
    };

    void SetUp() override {
        WindowTest::SetUp();
        std::vector<testbook::Entry> entries;
        for (const auto& [name, bytes] :
             FlatBook({{"Intro", "intro.htm", Html("Intro", "<p>the needle</p><img src=\"blue.png\">")},
                       {"Notes", "notes.txt", "plain text\r\n"},
                       {"Manual", "manual.pdf", "%PDF-1.4 not really"}})
                 .entries)
            entries.push_back({name, bytes});
        // blue.png is referenced by the intro page and is written out by the page save. red.png is
        // in no page and is fetched only by "load an image".
        entries.push_back({"user-data\\blue.png", PngBytes(Solid(Qt::blue))});
        entries.push_back({"user-data\\red.png", PngBytes(Solid(Qt::red))});
        book = BookPath("book.hhf");
        testbook::WriteBook(book, entries);
        form = std::make_unique<TForm1>(real, prompts);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->FormCreate(QString::fromStdString(book));
        ASSERT_EQ(form->BookFileName(), book);
        // Prompts from the initial open are cleared so the tests see only what later steps say.
        prompts.Clear();
    }

    void OpenNode(int node) {
        form->TreeView1()->setCurrentItem(form->TreeItemAt(node));
        QTest::keyClick(form->TreeView1(), Qt::Key_Return);
    }
    // The book open and showing a page other than the one the action shows;
    // the image reader of that page's layout is gone.
    void Before(const Action& a) {
        // A book held past the wait can leave the window without it; it is reopened through the
        // menu so that each action starts from the open book.
        if (form->BookFileName() != book) {
            prompts.files = {QString::fromStdString(book)};
            form->MenuItem3()->trigger();
        }
        // For "show a page" node 1 (notes) is shown first, so that opening intro is a real change;
        // every other action starts from intro.
        OpenNode(std::string(a.what) == "show a page" ? 1 : 0);
        // Queued work from the page switch runs now, before the hold begins, so that the hold
        // meets only the action's own reads.
        QCoreApplication::processEvents();
        prompts.Clear();
    }
    // Everything the window said: prompts and the status bar.
    QStringList Said() const {
        QStringList said;
        for (const auto& p : prompts.shown) said << p.kind + ": " + p.text;
        said << "status: " + form->StatusText();
        return said;
    }

    std::vector<Action> Actions() {
        return {
            {"open the book",
             [&] {
                 prompts.files = {QString::fromStdString(book)};
                 form->MenuItem3()->trigger();
             },
             [&] { return form->BookFileName() == book && TabText(0) == "Intro"; }},
            {"show a page",
             [&] { OpenNode(0); },
             [&] { return form->HtmlPanel1()->CurrentFile() == "intro.htm" && TabText(0) == "Intro"; }},
            {"show a text page",
             [&] { OpenNode(1); },
             [&] { return TabText(0) == "notes.txt"; }},
            {"load an image",
             [&] {
                 // The `?N` query with a fresh number each time gives a new URL on every call, so
                 // the document cannot answer from a resource it cached under an earlier URL.
                 image = form->HtmlPanel1()->document()->resource(QTextDocument::ImageResource,
                                                                  QUrl(QString("red.png?%1").arg(++asked)));
             },
             [&] { const QImage got = image.value<QImage>();
                 return !got.isNull() && got.pixelColor(5, 5) == QColor(Qt::red); }},
            {"search",
             [&] {
                 form->LabeledEdit2()->setText("needle");
                 form->SpeedButton7()->click();
             },
             [&] { return form->StatusText() == "File count : 1"; }},
            {"save a file",
             [&] {
                 // The old copy is removed first so that `done` cannot pass on a file left by an
                 // earlier run.
                 QFile::remove(QString::fromStdString(BookPath("saved.pdf")));
                 prompts.files = {QString::fromStdString(BookPath("saved.pdf"))};
                 // The tree gets focus and its manual.pdf node (index 2) becomes current before
                 // the save command is triggered.
                 form->TreeView1()->setFocus();
                 form->TreeView1()->setCurrentItem(form->TreeItemAt(2));
                 form->MenuItem44()->trigger();
             },
             [&] { return testfiles::ReadFile(BookPath("saved.pdf")) == "%PDF-1.4 not really"; }},
            {"save the page with its image",
             [&] {
                 QDir(QString::fromStdString(BookPath("page"))).removeRecursively();
                 QDir().mkpath(QString::fromStdString(BookPath("page")));
                 prompts.files = {QString::fromStdString(BookPath("page/intro.htm"))};
                 form->MenuItem43()->trigger();
             },
             [&] {
                 // The page save must write both the HTML and the image it references, taken from
                 // the book, beside it.
                 return testfiles::ReadFile(BookPath("page/intro.htm")).find("needle") != std::string::npos &&
                        testfiles::ReadFile(BookPath("page/blue.png")) == PngBytes(Solid(Qt::blue));
             }},
            {"extract the book",
             [&] {
                 QDir(QString::fromStdString(BookPath("out"))).removeRecursively();
                 QDir().mkpath(QString::fromStdString(BookPath("out")));
                 prompts.files = {QString::fromStdString(BookPath("out"))};
                 form->MenuItem34()->trigger();
             },
             [&] { return testfiles::ReadFile(BookPath("out/user-data/manual.pdf")) == "%PDF-1.4 not really"; }},
        };
    }

    HhfsBookAccess real;
    std::string book;
    QVariant image;
    int asked = 0;
};

TEST_F(LockedBook, EveryActionWaitsForTheWriterToLetGo) {
    for (const Action& a : Actions()) {
        SCOPED_TRACE(a.what);
        Before(a);
        {
            // The block scopes the hold, so the release thread is joined and the descriptor closed
            // before `done` is checked. The 300 ms hold ends while `run` is still waiting.
            WriterHold hold(book, 300);
            a.run();
        }
        EXPECT_TRUE(a.done()) << Said().join('\n').toStdString();
        // A wait that gave up would show up as a message about the book not being valid; none may
        // appear.
        EXPECT_FALSE(Said().join('\n').contains("valid")) << Said().join('\n').toStdString();
        EXPECT_EQ(prompts.Texts("exception"), QStringList{});
    }
}

TEST_F(LockedBook, ABookHeldPastTheWaitIsNotCalledInvalid) {
    // The expected text is the SFileLocked format filled in with the book's path.
    const QString locked = QString::fromStdString(plat::Format(plat::SFileLocked, {book}));
    testfiles::ShortLockWait shortWait;
    for (const Action& a : Actions()) {
        SCOPED_TRACE(a.what);
        Before(a);
        {
            // Held with -1, the lock outlasts the whole of `run`, so every action must give up and
            // report the lock instead of finishing.
            WriterHold hold(book, -1);
            a.run();
        }
        EXPECT_FALSE(a.done());
        const QStringList said = Said();
        EXPECT_FALSE(said.join('\n').contains("valid")) << said.join('\n').toStdString();
        // A command says so in its error box; a picture, in the status bar.
        EXPECT_TRUE(said.contains("exception: " + locked) || said.contains("status: " + locked))
            << said.join('\n').toStdString();
    }
}

}  // namespace
}  // namespace viewer::testing
