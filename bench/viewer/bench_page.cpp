// The cost of showing a page: the viewer's page preparation, the parse and
// the layout in a page panel the size of the viewer's, then painting it at
// its top and at its end. Pages that once crashed or froze the viewer, an
// ordinary 10 MB page, and text pages of 1 and 10 MB; style sheets of
// nested @media rules.
#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QScrollBar>

#include "bench/pages.h"
#include "viewer/core/pageload_markup.h"
#include "viewer/core/textpage.h"
#include "viewer/ui/htmlpanel.h"

namespace {

constexpr std::size_t MB = 1024 * 1024;

void Show(benchmark::State& state, const std::string& bytes) {
    viewer::HtmlPanel panel;
    panel.resize(380, 330);
    panel.show();
    bool simplified = false;
    for (auto _ : state) {
        auto* doc = new viewer::TSimpleHtml;
        doc->LoadFromBytes(bytes);
        simplified = doc->Simplified();
        panel.SetDocument(doc);
        benchmark::DoNotOptimize(doc->documentLayout()->documentSize());
        panel.viewport()->repaint();
        panel.ScrollBy(viewer::HtmlPanel::Scroll::End);
        panel.viewport()->repaint();
        panel.ScrollBy(viewer::HtmlPanel::Scroll::Home);
    }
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

void BM_StyleSheet(benchmark::State& state) {
    const QString css = QString::fromStdString(bench::NestedMediaSheet(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(viewer::PrepareStyleSheet(css, "a\\b.css"));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * css.size() * 2));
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
// Nested @media rules: each level once, not the rest of the sheet once per level.
BENCHMARK(BM_StyleSheet)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
