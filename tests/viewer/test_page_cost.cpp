// Pages that would crash or freeze the layout engine, each opened by the
// viewer's own loading code in a child process that is killed after 30 s:
// shown, simplified, with their text.
#include <QProcess>
#include <QScrollBar>
#include <QTest>

#include "bench/pages.h"
#include "test_window_support.h"

namespace viewer::testing {
namespace {

constexpr const char* kShapeVariable = "LORVANE_PAGE_SHAPE";

struct Shape {
    std::string body;
    bool simplified = false;
};

Shape MakeShape(const std::string& name) {
    constexpr std::size_t MB = 1024 * 1024;
    if (name == "tables5000") return {bench::NestedTables(5000), true};
    if (name == "tables30") return {bench::NestedTables(30), true};
    if (name == "divs100000") return {bench::NestedElements("div", 100000), true};
    if (name == "word2mb") return {bench::LongWord(2 * MB), true};
    if (name == "paragraphs10mb") return {bench::Paragraphs(10 * MB), false};
    return {};
}

// Runs in the child only.
class PageCostChild : public WindowTest {};

TEST_F(PageCostChild, DISABLED_ShowsThePage) {
    const char* name = std::getenv(kShapeVariable);
    ASSERT_NE(name, nullptr);
    Shape shape = MakeShape(name);
    ASSERT_FALSE(shape.body.empty()) << name;
    FakeFile book = SampleBook();
    book.Remove("###INTERNAL\\homepage");
    book.Add("user-data\\p.htm", bench::HtmlPage("Cost", shape.body));
    AddBook("book.hhf", std::move(book));
    Start(QString::fromStdString(BookPath("book.hhf")));
    form->OpenHTMLFile("p.htm", true);
    HtmlPanel* panel = form->HtmlPanel1();
    panel->viewport()->repaint();
    panel->ScrollBy(HtmlPanel::Scroll::End);
    panel->viewport()->repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->CurrentFile, "p.htm");
    EXPECT_EQ(TabText(0), "Cost");
    EXPECT_EQ(form->StatusText().contains(QString::fromLatin1(SPageSimplified)), shape.simplified)
        << form->StatusText().toStdString();
    EXPECT_TRUE(panel->toPlainText().contains(QStringLiteral("deep")));
    if (std::string(name) == "word2mb") {
        EXPECT_GE(panel->toPlainText().remove(QChar(0x200B)).count(u'w'), 2 * 1024 * 1024);
    }
}

class PageCost : public ::testing::TestWithParam<const char*> {};

TEST_P(PageCost, ShowsWithoutCrashOrFreeze) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kShapeVariable), QString::fromLatin1(GetParam()));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=PageCostChild.DISABLED_ShowsThePage")});
    ASSERT_TRUE(child.waitForStarted());
    const bool finished = child.waitForFinished(30000);
    if (!finished) {
        child.kill();
        child.waitForFinished();
    }
    const std::string output = child.readAll().toStdString();
    ASSERT_TRUE(finished) << "killed after 30 s\n" << output;
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(child.exitCode(), 0) << output;
}

INSTANTIATE_TEST_SUITE_P(Shapes, PageCost,
                         ::testing::Values("tables5000", "tables30", "divs100000", "word2mb", "paragraphs10mb"));

}  // namespace
}  // namespace viewer::testing
