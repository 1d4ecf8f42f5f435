// Pages that would crash or freeze the layout engine, each opened by the
// viewer's own loading code in a child process whose address space is
// capped and that is killed after 30 s: shown, simplified, with their text.
// Each child reports its time and peak memory.
#include <sys/resource.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <cstdio>

#include "bench/pages.h"
#include "test_window_support.h"

namespace viewer::testing {
namespace {

// Names the shape for the child; the parent sets it in the child's environment, and both child
// tests refuse to run without it.
constexpr const char* kShapeVariable = "LORVANE_PAGE_SHAPE";
// The child's address space: the viewer's own mappings (libraries, fonts,
// thread stacks, allocator arenas) take about 1 GiB of it before any page.
constexpr std::uint64_t kChildAddressLimit = std::uint64_t{1536} << 20;

// A page body, and whether the status bar must report that page as simplified.
struct Shape {
    std::string body;
    bool simplified = false;
};

// An unknown name gives an empty body, which the child test rejects before opening anything.
Shape MakeShape(const std::string& name) {
    constexpr std::size_t MB = 1024 * 1024;
    if (name == "tables5000") return {bench::NestedTables(5000), true};
    if (name == "tables30") return {bench::NestedTables(30), true};
    if (name == "divs100000") return {bench::NestedElements("div", 100000), true};
    if (name == "word2mb") return {bench::LongWord(2 * MB), true};
    if (name == "paragraphs10mb") return {bench::Paragraphs(10 * MB), false};
    // Builds p:not(:not(...q...)) with 13000 nested :not( and as many closing parentheses; is13000
    // does the same with :is(.
    if (name == "not13000") return {"<style>p" + bench::Repeat(":not(", 13000) + "q" + bench::Repeat(")", 13000) + " { color: red }</style><p>deep</p>", false};
    if (name == "is13000") return {"<style>p" + bench::Repeat(":is(", 13000) + "p" + bench::Repeat(")", 13000) + " { color: red }</style><p>deep</p>", false};
    // 60000 nested @media screen blocks around a single rule.
    if (name == "media60000") return {"<style>" + bench::Repeat("@media screen { ", 60000) + "p { color: red }" + bench::Repeat("}", 60000) + "</style><p>deep</p>", false};
    if (name == "images40000") return {bench::Repeat("<img src=\"images/logo.png\">", 40000) + "<p>deep</p>", true};
    if (name == "picturesintext15mb")
        return {bench::Repeated(bench::Repeat("text ", 200) + bench::Repeat("<img src=\"images/logo.png\">", 16), 15 * MB), true};
    if (name == "breaks4mb") return {bench::Repeated("<br>", 4 * MB), true};
    if (name == "spans15mb") return {bench::Repeated("<span>word</span> ", 15 * MB), true};
    if (name == "links15mb") return {bench::Repeated("<a href=\"p.htm\">link</a> ", 15 * MB), true};
    if (name == "blocks15mb") return {bench::Repeated(bench::NestedElements("div", 50), 15 * MB), true};
    if (name == "attributes3500") return {bench::ManyAttributes(3500, 400), true};
    return {};
}

// The peak resident memory of this process, in MiB, as the kernel counts it.
long PeakMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong() / 1024;
    return -1;
}

void Report(const QElapsedTimer& timer) {
    // The line begins with "cost: " so that the parent can find it and echo it.
    std::printf("cost: %lld ms, peak %ld MiB\n", static_cast<long long>(timer.elapsed()), PeakMiB());
}

// The test `filter` of this binary in a child, given shape, under the cap;
// killed after 30 s. Fails unless the child passes; prints what it cost.
void RunCostChild(const char* filter, const char* shape) {
    QProcess child;
    // The child inherits this environment plus the shape and Qt's offscreen platform, and its
    // stderr is merged into the output read below.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kShapeVariable), QString::fromLatin1(shape));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The modifier runs in the child after fork and before exec, so the address-space cap applies
    // to the child alone, with equal soft and hard limits.
    child.setChildProcessModifier([] {
        const rlimit cap{kChildAddressLimit, kChildAddressLimit};
        ::setrlimit(RLIMIT_AS, &cap);
    });
    // Reruns this same binary; the disabled-tests flag and the filter select exactly the one child
    // test.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + filter});
    ASSERT_TRUE(child.waitForStarted());
    // The limit is 30000 ms; a child still running is killed and waited for, so that its output
    // can be read in full.
    const bool finished = child.waitForFinished(30000);
    if (!finished) {
        child.kill();
        child.waitForFinished();
    }
    const std::string output = child.readAll().toStdString();
    ASSERT_TRUE(finished) << "killed after 30 s\n" << output;
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(child.exitCode(), 0) << output;
    // Echoes the child's cost line after the shape, as in "tables30 cost: 120 ms, peak 300 MiB";
    // nothing is printed if the child never reached Report.
    const std::size_t cost = output.find("cost: ");
    if (cost != std::string::npos) std::printf("%s %s", shape, output.substr(cost, output.find('\n', cost) - cost + 1).c_str());
}

// Runs in the child only.
class PageCostChild : public WindowTest {};

// The DISABLED_ prefix keeps this test out of ordinary runs; the parent reaches it only through
// the flags passed in RunCostChild.
TEST_F(PageCostChild, DISABLED_ShowsThePage) {
    const char* name = std::getenv(kShapeVariable);
    ASSERT_NE(name, nullptr);
    Shape shape = MakeShape(name);
    ASSERT_FALSE(shape.body.empty()) << name;
    FakeFile book = SampleBook();
    book.Remove("###INTERNAL\\homepage");
    book.Add("user-data\\p.htm", bench::HtmlPage("Cost", shape.body));
    shape.body.clear();
    AddBook("book.hhf", std::move(book));
    Start(QString::fromStdString(BookPath("book.hhf")));
    // Timing starts after the book is open, so it measures only opening the page, the two
    // repaints, scrolling to the end and the queued events.
    QElapsedTimer timer;
    timer.start();
    form->OpenHTMLFile("p.htm", true);
    HtmlPanel* panel = form->HtmlPanel1();
    panel->viewport()->repaint();
    panel->ScrollBy(HtmlPanel::Scroll::End);
    panel->viewport()->repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->CurrentFile(), "p.htm");
    EXPECT_EQ(TabText(0), "Cost");
    // The simplification note must appear in the status bar exactly when the shape says so.
    EXPECT_EQ(form->StatusText().contains(QString::fromLatin1(SPageSimplified)), shape.simplified)
        << form->StatusText().toStdString();
    // The text deep must survive whatever the layout does; several shapes end in <p>deep</p>.
    EXPECT_TRUE(panel->toPlainText().contains(QStringLiteral("deep")));
    if (std::string(name) == "word2mb") {
        // With the U+200B characters removed, at least 2 * 1024 * 1024 = 2097152 letters w of the
        // long word must remain.
        EXPECT_GE(panel->toPlainText().remove(QChar(0x200B)).count(u'w'), 2 * 1024 * 1024);
    }
    Report(timer);
}

// Each parameter is a shape name, run in its own child process.
class PageCost : public ::testing::TestWithParam<const char*> {};

TEST_P(PageCost, ShowsWithoutCrashOrFreeze) { RunCostChild("PageCostChild.DISABLED_ShowsThePage", GetParam()); }

// Each name listed here must be one that MakeShape knows, or the child fails on an empty body.
INSTANTIATE_TEST_SUITE_P(Shapes, PageCost,
                         ::testing::Values("tables5000", "tables30", "divs100000", "word2mb", "paragraphs10mb",
                                           "not13000", "is13000", "media60000",
                                           "images40000", "picturesintext15mb", "breaks4mb", "spans15mb", "links15mb", "blocks15mb",
                                           "attributes3500"));

// A contents tree of a million nodes, half of them open, within the tree
// entry's limit: the book opens in seconds.
class TreeCostChild : public WindowTest {};

TEST_F(TreeCostChild, DISABLED_OpensTheBook) {
    // Only the variable's presence matters here; the parent sets it to tree.
    ASSERT_NE(std::getenv(kShapeVariable), nullptr);
    // 500000 top-level nodes with one leaf each make a million nodes; every top-level node is
    // open, so half of all nodes are open.
    std::vector<FakeNode> nodes(500000);
    for (FakeNode& n : nodes) {
        n.caption = "node";
        n.children = {{"leaf", 1, {}}};
        n.expanded = true;
    }
    FakeFile book = SampleBook();
    book.Remove("###INTERNAL\\tree");
    book.Add("###INTERNAL\\tree", TreeEntryBytes(nodes));
    // The nodes are no longer needed once the tree entry's bytes are built.
    nodes.clear();
    AddBook("book.hhf", std::move(book));
    QElapsedTimer timer;
    // Unlike the page test, timing here covers opening the whole book, tree included.
    timer.start();
    Start(QString::fromStdString(BookPath("book.hhf")));
    QTreeWidget* tree = form->TreeView1();
    tree->viewport()->repaint();
    QCoreApplication::processEvents();
    ASSERT_EQ(tree->topLevelItemCount(), 500000);
    EXPECT_TRUE(tree->topLevelItem(0)->isExpanded());
    EXPECT_TRUE(tree->topLevelItem(499999)->isExpanded());
    EXPECT_EQ(tree->topLevelItem(499999)->child(0)->text(0), "leaf");
    // Hit-testing at x = 4 on the first leaf's row must return that leaf, so the expanded rows are
    // laid out where they are painted.
    EXPECT_EQ(tree->indexAt(QPoint(4, tree->visualItemRect(tree->topLevelItem(0)->child(0)).center().y())),
              tree->indexFromItem(tree->topLevelItem(0)->child(0)));
    Report(timer);
}

// Runs the tree test in a child under the same address cap and 30 s limit.
TEST(TreeCost, AMillionNodesOpenWithoutFreezing) { RunCostChild("TreeCostChild.DISABLED_OpensTheBook", "tree"); }

}  // namespace
}  // namespace viewer::testing
