// The viewer keeps no settings between runs: Save Page, Save Link As and
// Open File through Qt's own dialogs leave the user's folders as they were.
#include <QTest>
#include <QTextBlock>

#include "test_popup_support.h"
#include "test_searchwin_support.h"
#include "tests/support/realdialogs.h"
#include "tests/support/testfiles.h"
#include "viewer/ui/prompts.h"

namespace viewer::testing {
namespace {

// Runs a real-dialog session in a child process and checks that it leaves nothing in the user's
// folders. The parent test passes the disabled child test's name and this variable to
// LeftInAnEmptyHome and expects an empty list of written files back. The child asserts that the
// variable is set and opens a two-page book with Qt prompts. It answers three dialogs from a
// script, saving a page and a link, and then opens a second book.
constexpr const char* kChildVariable = "LORVANE_SETTINGS_CHILD";

// Runs in the child only.
class SettingsChild : public BookWindowTest {
protected:
    // The point of the link with this href in the active panel.
    QPoint LinkPoint(const QString& href) {
        HtmlPanel* panel = form->ActivePanel();
        for (QTextBlock b = panel->document()->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().anchorHref() == href) {
                    QTextCursor c(panel->document());
                    // One past the fragment's start puts the cursor inside the link text, so the
                    // rectangle lies over the link.
                    c.setPosition(it.fragment().position() + 1);
                    return panel->cursorRect(c).center();
                }
        ADD_FAILURE() << "no link " << href.toStdString();
        return {};
    }
    QtPrompts qtPrompts;
};

// The DISABLED_ prefix keeps normal runs from starting this test; it runs only in the child.
TEST_F(SettingsChild, DISABLED_RealDialogs) {
    ASSERT_NE(std::getenv(kChildVariable), nullptr);
    const std::string out = tempRoot + "/out";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(out)));
    FakeFile book = FlatBook({{"Page", "page.htm", Html("Page", "<p><a href=\"other.htm\">other</a></p>")},
                              {"Other", "other.htm", Html("Other", "<p>other</p>")}});
    AddBook("book.hhf", book);
    AddBook("second.hhf", book);
    form = std::make_unique<TForm1>(access, qtPrompts);
    qtPrompts.SetParent(form.get());
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->FormCreate(QString::fromStdString(BookPath("book.hhf")));
    ASSERT_EQ(form->HtmlPanel1()->CurrentFile(), "page.htm");

    // The answers are used in order: save page, save link, open book.
    testsupport::DialogAnswers answers({QString::fromStdString(out + "/saved.htm"),
                                        QString::fromStdString(out + "/link.htm"),
                                        QString::fromStdString(BookPath("second.hhf"))});
    form->MenuItem43()->trigger();
    RightClickAndPick(form->ActivePanel()->viewport(), LinkPoint(QStringLiteral("other.htm")),
                      QStringLiteral("MenuItem45"));
    form->MenuItem3()->trigger();

    // The file-saved box follows the first save only.
    EXPECT_EQ(answers.seen.join(u'|').toStdString(),
              "file dialog: Save file as|box: File saved.|file dialog: Save file as|file dialog: Open existing file");
    EXPECT_EQ(testfiles::ReadFile(out + "/saved.htm"), Html("Page", "<p><a href=\"other.htm\">other</a></p>"));
    EXPECT_EQ(testfiles::ReadFile(out + "/link.htm"), Html("Other", "<p>other</p>"));
    EXPECT_EQ(form->BookFileName(), BookPath("second.hhf"));
    // The window is destroyed before the child test ends.
    form.reset();
}

TEST(Settings, RealDialogsWriteNothingIntoTheUsersFolders) {
    const QStringList written = testsupport::LeftInAnEmptyHome("SettingsChild.DISABLED_RealDialogs", kChildVariable);
    EXPECT_TRUE(written.isEmpty()) << written.join(u' ').toStdString();
}

}  // namespace
}  // namespace viewer::testing
