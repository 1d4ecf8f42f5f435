// Pages that would crash or freeze the layout engine, each opened by the
// viewer's own loading code in a child process that is killed after 30 s:
// shown, simplified, with their text.
#include <QProcess>
#include <QScrollBar>
#include <QTest>

#include "test_window_support.h"

namespace viewer::testing {
namespace {

constexpr const char* kShapeVariable = "LORVANE_PAGE_SHAPE";

std::string Repeat(const std::string& s, int n) {
    std::string out;
    out.reserve(s.size() * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

struct Shape {
    const char* name;
    std::string html;
    bool simplified;
};

Shape MakeShape(const std::string& name) {
    if (name == "tables5000" || name == "tables30") {
        const int n = name == "tables30" ? 30 : 5000;
        return {"", Repeat("<table><tr><td>", n) + "deep" + Repeat("</td></tr></table>", n), true};
    }
    if (name == "divs100000") return {"", Repeat("<div>", 100000) + "deep" + Repeat("</div>", 100000), true};
    if (name == "word2mb") return {"", "<p>" + std::string(2 * 1024 * 1024, 'w') + "deep</p>", true};
    if (name == "paragraphs10mb") {
        std::string p;
        for (int i = 0; p.size() < 10u * 1024 * 1024; ++i)
            p += "<p>Paragraph " + std::to_string(i) + " of ordinary words that wrap as text does.</p>\n";
        return {"", p + "<p>deep</p>", false};
    }
    return {"", "", false};
}

// Runs in the child only.
class PageCostChild : public WindowTest {};

TEST_F(PageCostChild, DISABLED_ShowsThePage) {
    const char* name = std::getenv(kShapeVariable);
    ASSERT_NE(name, nullptr);
    Shape shape = MakeShape(name);
    ASSERT_FALSE(shape.html.empty()) << name;
    FakeFile book = SampleBook();
    book.Remove("###INTERNAL\\homepage");
    book.Add("user-data\\p.htm", "<html><head><title>Cost</title></head><body>" + shape.html + "</body></html>");
    AddBook("book.hhf", std::move(book));
    Start(QString::fromStdString(BookPath("book.hhf")));
    form->OpenHTMLFile("p.htm", true);
    HtmlPanel* panel = form->HtmlPanel1;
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
