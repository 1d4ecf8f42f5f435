// The about box from the Help menu and from the About button.
#include <QAction>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "test_window_support.h"
#include "viewer/ui/aboutbox.h"

namespace viewer::testing {
namespace {

// What the box showed while it was open. The onModal hook fills it in because Form2() is null
// again once Show returns. wraps starts true and ranges at 0, so a hook that never ran shows up as
// wrong values.
struct Seen {
    QString caption;
    QStringList lines;
    bool wraps = true;
    int horizontalRange = 0;
    int verticalRange = 0;
    int result = -1;
};

class AboutBox : public WindowTest {
protected:
    // Adds the book and starts the window on it. If it did not become the open book, a fatal
    // failure is recorded and this helper ends.
    void OpenBook(FakeFile book) {
        AddBook("book.hhf", std::move(book));
        Start(QString::fromStdString(BookPath("book.hhf")));
        ASSERT_EQ(form->BookFileName(), BookPath("book.hhf"));
    }
    // Shows the box by trigger and closes it with "&OK".
    Seen Show(const std::function<void()>& trigger) {
        Seen seen;
        // seen is captured by reference, so the hook is cleared after trigger and never outlives
        // it.
        prompts.onModal = [&](QDialog& dialog) {
            auto* box = qobject_cast<TForm2*>(&dialog);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(form->Form2(), box);
            seen.caption = box->windowTitle();
            seen.lines = box->Lines();
            seen.wraps = box->Memo1->lineWrapMode() != QPlainTextEdit::NoWrap;
            // Lets the editor lay out its text so the scroll bar ranges are computed before they
            // are read.
            QCoreApplication::processEvents();
            seen.horizontalRange = box->Memo1->horizontalScrollBar()->maximum();
            seen.verticalRange = box->Memo1->verticalScrollBar()->maximum();
            // Clicking OK must already have hidden the box before the modal call returns.
            QTest::mouseClick(box->BitBtn1, Qt::LeftButton);
            EXPECT_FALSE(box->isVisible());
        };
        trigger();
        prompts.onModal = nullptr;
        EXPECT_EQ(form->Form2(), nullptr);
        return seen;
    }
};

TEST_F(AboutBox, BothWaysInWithTheBooksText) {
    FakeFile book = SampleBook();
    // The about entry has CRLF line ends, and the box shows two lines with no trailing empty one.
    book.Add("###INTERNAL\\about", "My about line\r\nsecond line\r\n");
    OpenBook(book);
    const QString caption = form->windowTitle();
    ASSERT_EQ(caption, "My Book");

    Seen help = Show([&] { form->MenuItem22()->trigger(); });
    EXPECT_EQ(help.caption, "About Lorvane Viewer");
    EXPECT_EQ(help.lines, AboutCredits());
    EXPECT_EQ(help.lines.first(), "Lorvane Viewer");
    EXPECT_TRUE(help.lines.contains("Version 1.1"));

    Seen button = Show([&] { QTest::mouseClick(form->SpeedButton2(), Qt::LeftButton); });
    EXPECT_EQ(button.caption, "About " + caption);
    EXPECT_EQ(button.lines, (QStringList{"My about line", "second line"}));

    // A fresh box each time: the credits again after the book's text.
    Seen again = Show([&] { form->MenuItem22()->trigger(); });
    EXPECT_EQ(again.caption, "About Lorvane Viewer");
    EXPECT_EQ(again.lines, AboutCredits());
    // Each of the three showings went through ShowModal once, and each was recorded as Form2.
    EXPECT_EQ(prompts.Texts("modal"), (QStringList{"Form2", "Form2", "Form2"}));
}

TEST_F(AboutBox, BookWithoutAboutTextAndNoBook) {
    Start();
    // With no book, the caption carries the version suffix and the box is empty.
    Seen none = Show([&] { form->SpeedButton2()->click(); });
    EXPECT_EQ(none.caption, "About Lorvane Viewer v1.1");
    EXPECT_TRUE(none.lines.isEmpty());

    FakeFile book = SampleBook();
    // The title entry is taken away and no about entry is added. The box therefore falls back to
    // the same caption and empty text as with no book.
    book.Remove("###INTERNAL\\title");
    AddBook("plain.hhf", book);
    form->OpenFN(BookPath("plain.hhf"));
    ASSERT_EQ(form->BookFileName(), BookPath("plain.hhf"));
    Seen empty = Show([&] { form->SpeedButton2()->click(); });
    EXPECT_EQ(empty.caption, "About Lorvane Viewer v1.1");
    EXPECT_TRUE(empty.lines.isEmpty());
}

TEST_F(AboutBox, LongTextScrollsUnwrapped) {
    FakeFile book = SampleBook();
    // One 400-character line and then 60 numbered ones make 61 lines. The first is wider than the
    // box and the total is taller than it, so both scroll bars get a range above zero while
    // nothing wraps.
    std::string about = std::string(400, 'w') + "\r\n";
    for (int i = 0; i < 60; ++i) about += "line " + std::to_string(i) + "\r\n";
    book.Add("###INTERNAL\\about", about);
    OpenBook(book);
    Seen seen = Show([&] { form->SpeedButton2()->click(); });
    ASSERT_EQ(seen.lines.size(), 61);
    EXPECT_EQ(seen.lines.first().size(), 400);
    EXPECT_FALSE(seen.wraps);
    EXPECT_GT(seen.horizontalRange, 0);
    EXPECT_GT(seen.verticalRange, 0);
}

}  // namespace
}  // namespace viewer::testing
