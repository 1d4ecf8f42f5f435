// The cost of showing a page: the viewer's page preparation, the parse and
// the layout in a page panel the size of the viewer's, then painting it at
// its top and at its end. Pages that once crashed or froze the viewer, an
// ordinary 10 MB page, and text pages of 1 and 10 MB; style sheets of
// nested @media rules; a page whose own sheet asks much of the selector
// matcher; large pages of the installed Python documentation with their
// style sheets and without them.
#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QScrollBar>
#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/pages.h"
#include "viewer/core/charset.h"
#include "viewer/core/links.h"
#include "viewer/core/pageload_markup.h"
#include "viewer/core/textpage.h"
#include "viewer/ui/htmlpanel.h"

namespace {

constexpr std::size_t MB = 1024 * 1024;

// The style sheets of a page read from a folder on disk, resolved and
// prepared as the viewer does it from the book.
using SheetSource = viewer::TSimpleHtml::StyleRequest;

// The page loaded into the panel, laid out, and painted at its top and end;
// true when it was shown simplified.
bool ShowOnce(viewer::HtmlPanel& panel, const std::string& bytes, const SheetSource& sheets,
              const std::string& pageLink) {
    auto* doc = new viewer::TSimpleHtml;
    doc->PageLink = pageLink;
    doc->OnGetStyleSheet = sheets;
    doc->LoadFromBytes(bytes);
    const bool simplified = doc->Simplified();
    panel.SetDocument(doc);
    benchmark::DoNotOptimize(doc->documentLayout()->documentSize());
    panel.viewport()->repaint();
    panel.ScrollBy(viewer::HtmlPanel::Scroll::End);
    panel.viewport()->repaint();
    panel.ScrollBy(viewer::HtmlPanel::Scroll::Home);
    return simplified;
}

void Show(benchmark::State& state, const std::string& bytes, const SheetSource& sheets = {},
          const std::string& pageLink = {}) {
    viewer::HtmlPanel panel;
    panel.resize(380, 330);
    panel.show();
    bool simplified = false;
    for (auto _ : state) simplified = ShowOnce(panel, bytes, sheets, pageLink);
    state.counters["simplified"] = simplified ? 1 : 0;
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

void BM_Page(benchmark::State& state, std::string body) { Show(state, bench::HtmlPage("Cost", body)); }

void BM_TextPageConversion(benchmark::State& state) {
    const std::string text = bench::TextLines(static_cast<std::size_t>(state.range(0)) * MB);
    for (auto _ : state) benchmark::DoNotOptimize(viewer::TextPageHtml("big.txt", text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_TextPageShown(benchmark::State& state) {
    const std::string text = bench::TextLines(static_cast<std::size_t>(state.range(0)) * MB);
    Show(state, viewer::TextPageHtml("big.txt", text));
}

void BM_Preparation(benchmark::State& state, std::string body) {
    const QString html = QString::fromStdString(bench::HtmlPage("Cost", body));
    for (auto _ : state) benchmark::DoNotOptimize(viewer::PreparePageHtml(html));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * html.size() * 2));
}

// The page's own sheet settled against its elements, and the page shown.
void BM_SelectorHeavy(benchmark::State& state) {
    const std::string page = bench::SelectorHeavyPage(200, static_cast<std::size_t>(state.range(0)));
    Show(state, page);
}

void BM_StyleSheet(benchmark::State& state) {
    const QString css = QString::fromStdString(bench::NestedMediaSheet(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(viewer::PrepareStyleSheet(css, "a\\b.css"));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * css.size() * 2));
}

const std::string kPythonDocs = "/usr/share/doc/python3.11/html/";

std::string ReadFile(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

SheetSource DiskSheets(const std::string& folder) {
    return [folder](viewer::TSimpleHtml& doc, const QString& href) {
        for (const viewer::LinkTry& t : viewer::ReferenceCandidates(href.toStdString(), doc.PageLink).tries) {
            std::string path = t.link;
            for (char& c : path)
                if (c == '\\') c = '/';
            QFile f(QString::fromStdString(folder + path));
            if (!f.open(QIODevice::ReadOnly)) continue;
            return viewer::PrepareStyleSheet(viewer::DecodePageBytes(f.readAll().toStdString(), false), t.link);
        }
        return QString();
    };
}

// A page of the Python documentation (python3.11-doc) and its page link,
// by which its style sheets resolve; false, the benchmark skipped, without it.
bool ReadPythonPage(benchmark::State& state, const std::string& page, std::string& bytes, std::string& link) {
    bytes = ReadFile(kPythonDocs + page);
    if (bytes.empty()) {
        state.SkipWithError("python3.11-doc is not installed");
        return false;
    }
    link = page;
    for (char& c : link)
        if (c == '/') c = '\\';
    return true;
}

// Such a page with its sheets, or with none answered.
void BM_PythonPage(benchmark::State& state, std::string page, bool withSheets) {
    std::string bytes, link;
    if (!ReadPythonPage(state, page, bytes, link)) return;
    Show(state, bytes, withSheets ? DiskSheets(kPythonDocs) : SheetSource(), link);
}

// The same page with and without its sheets in pairs, in turn first, each
// shown and taken down within its own time: on a machine whose speed drifts
// the ratio of the medians holds where two separate runs would not.
void BM_PythonPagePair(benchmark::State& state, std::string page) {
    std::string bytes, link;
    if (!ReadPythonPage(state, page, bytes, link)) return;
    viewer::HtmlPanel panel;
    panel.resize(380, 330);
    panel.show();
    const SheetSource sheets = DiskSheets(kPythonDocs);
    auto once = [&](bool withSheets) {
        const auto start = std::chrono::steady_clock::now();
        ShowOnce(panel, bytes, withSheets ? sheets : SheetSource(), link);
        panel.SetDocument(new viewer::TSimpleHtml);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    once(true);
    once(false);
    std::vector<double> with, without;
    bool sheetsFirst = true;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (sheetsFirst) {
            with.push_back(once(true));
            without.push_back(once(false));
        } else {
            without.push_back(once(false));
            with.push_back(once(true));
        }
        sheetsFirst = !sheetsFirst;
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    const double w = median(with), wo = median(without);
    state.counters["sheets_ms"] = w;
    state.counters["no_sheets_ms"] = wo;
    state.counters["ratio"] = wo > 0 ? w / wo : 0;
}

}  // namespace

BENCHMARK_CAPTURE(BM_Page, tables_5000, bench::NestedTables(5000))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Page, tables_30, bench::NestedTables(30))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Page, tables_8, bench::NestedTables(8))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Page, divs_100000, bench::NestedElements("div", 100000))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Page, spans_100000, bench::NestedElements("span", 100000))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Page, word_1mb, bench::LongWord(MB))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Page, word_2mb, bench::LongWord(2 * MB))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Page, one_line_10mb, bench::OneLine(10 * MB))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Page, paragraphs_10mb, bench::Paragraphs(10 * MB))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextPageConversion)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextPageShown)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Preparation, paragraphs_10mb, bench::Paragraphs(10 * MB))->Unit(benchmark::kMillisecond);
// Descendant selectors against deep nesting: bounded by the ancestor filter
// and the matching budget, whatever the rules.
BENCHMARK(BM_SelectorHeavy)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond);
// Nested @media rules: each level once, not the rest of the sheet once per level.
BENCHMARK(BM_StyleSheet)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

// Each warmed up first: the first page shown also pays for the fonts and
// the rest the process sets up once.
#define PYTHON_PAGE(name, page)                                                                                     \
    BENCHMARK_CAPTURE(BM_PythonPage, name##_sheets, page, true)->MinWarmUpTime(1)->Unit(benchmark::kMillisecond);   \
    BENCHMARK_CAPTURE(BM_PythonPage, name##_no_sheets, page, false)->MinWarmUpTime(1)->Unit(benchmark::kMillisecond)
PYTHON_PAGE(contents, "contents.html");
PYTHON_PAGE(genindex_all, "genindex-all.html");
PYTHON_PAGE(os, "library/os.html");
PYTHON_PAGE(stdtypes, "library/stdtypes.html");
PYTHON_PAGE(logging_cookbook, "howto/logging-cookbook.html");

// The ratio of those five, from seven pairs.
#define PYTHON_PAIR(name, page) \
    BENCHMARK_CAPTURE(BM_PythonPagePair, name, page)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond)
PYTHON_PAIR(contents, "contents.html");
PYTHON_PAIR(genindex_all, "genindex-all.html");
PYTHON_PAIR(os, "library/os.html");
PYTHON_PAIR(stdtypes, "library/stdtypes.html");
PYTHON_PAIR(logging_cookbook, "howto/logging-cookbook.html");
