// The viewer window's long actions, driven through its handlers in an
// offscreen window: the full-text search of a generated book with thousands
// of hits, with the result list on screen and behind another tab, and find
// in page on a page with 1,500 and 15,000 matches: the cost of a find grows
// with the page, not with its square.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <cstdio>
#include <memory>
#include <string>

#include "container/hhfs.h"
#include "viewer/core/bookaccess.h"
#include "viewer/core/links.h"
#include "viewer/ui/mainwindow.h"
#include "viewer/ui/prompts.h"
#include "tests/viewer/formprobe.h"

namespace {

// Answers every prompt as cancelled: nothing modal stands in a benchmark.
class SilentPrompts : public viewer::Prompts {
public:
    void ShowMessage(const QString&) override {}
    void Warning(const QString&) override {}
    void Error(const QString&, const QString&) override {}
    void ExceptionBox(const QString& text) override { std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData()); }
    bool Question(const QString&) override { return false; }
    std::optional<QString> OpenFile(const QString&, const QString&) override { return std::nullopt; }
    std::optional<QString> SaveFile(const QString&, const QString&) override { return std::nullopt; }
    std::optional<QString> SelectDirectory(const QString&) override { return std::nullopt; }
    std::optional<QString> InputQuery(const QString&, const QString&, const QString&) override { return std::nullopt; }
    std::optional<QColor> SelectColor(const QString&, const QColor&) override { return std::nullopt; }
    std::optional<QFont> SelectFont(const QString&, const QFont&) override { return std::nullopt; }
    int ShowModal(QDialog&) override { return 0; }
};

// Repeatable filler words; every hit page holds the search word once.
std::string PageBytes(int n, bool hit, std::size_t size) {
    static const char* words[] = {"the ", "book ", "page ", "index ", "lorem ", "ipsum ", "42 ", "contents "};
    std::string page = "<html><head><title>Page " + std::to_string(n) + "</title></head><body><p>";
    std::uint32_t x = 12345u + static_cast<std::uint32_t>(n);
    while (page.size() < size) {
        x = x * 1103515245u + 12345u;
        page += words[(x >> 16) % 8];
        if ((x >> 8) % 13 == 0) page += "</p>\n<p>";
    }
    if (hit) page += " needle ";
    return page + "</p></body></html>";
}

struct SearchBook {
    QTemporaryDir dir;
    std::string path;
    std::vector<std::string> links;
    int hits = 0;
    std::int64_t bytes = 0;

    SearchBook(int pages, int hitEvery, std::size_t pageSize) {
        path = dir.filePath(QStringLiteral("search.hhf")).toStdString();
        hhfs::THHFSFileWriter writer(path);
        for (int n = 0; n < pages; ++n) {
            const bool hit = n % hitEvery != hitEvery - 1;
            hits += hit ? 1 : 0;
            links.push_back("chapter" + std::to_string(n / 100) + "\\page" + std::to_string(n) + ".html");
            const std::string page = PageBytes(n, hit, pageSize);
            bytes += static_cast<std::int64_t>(page.size());
            writer.BeginStream(bookfile::BookLink(links.back()).EntryName(), 0, hhfs::hhfsFormatZLib, hhfs::hhfsLevelBest);
            writer.WriteBuffer(page.data(), static_cast<std::int64_t>(page.size()));
            writer.EndStream();
        }
        writer.Close();
    }
};

// A window on the book's pages, as opening the book leaves it for the search.
struct Window {
    viewer::HhfsBookAccess access;
    SilentPrompts prompts;
    std::unique_ptr<viewer::TForm1> form;

    Window() {
        form = std::make_unique<viewer::TForm1>(access, prompts);
        form->show();
        QCoreApplication::processEvents();
    }
    void Load(const SearchBook& book) {
        viewer::TForm1Probe::BookFileName(*form) = book.path;
        viewer::TForm1Probe::SetMainLinks(*form, book.links);
        form->TreeView1()->clear();
        for (const std::string& l : book.links)
            new QTreeWidgetItem(form->TreeView1(), QStringList{QString::fromStdString(l)});
    }
};

const SearchBook& TheSearchBook() {
    // 6,000 pages of 8 KB, 5,400 of them hits.
    static SearchBook book(6000, 10, 8000);
    return book;
}

void SearchInWindow(benchmark::State& state, bool visible) {
    const SearchBook& book = TheSearchBook();
    Window w;
    w.Load(book);
    w.form->PageControl1()->setCurrentWidget(visible ? w.form->TabSheet3() : w.form->TabSheet2());
    w.form->LabeledEdit2()->setText(QStringLiteral("needle"));
    QCoreApplication::processEvents();
    for (auto _ : state) {
        w.form->SpeedButton7()->click();
        QCoreApplication::processEvents();
        if (w.form->ListBox2()->count() != book.hits) state.SkipWithError("wrong number of results");
    }
    state.counters["hits"] = book.hits;
    state.counters["MB"] = static_cast<double>(book.bytes) / 1e6;
}

void BM_SearchResultsVisible(benchmark::State& state) { SearchInWindow(state, true); }
void BM_SearchResultsHidden(benchmark::State& state) { SearchInWindow(state, false); }

// A page of about 100 bytes a paragraph whose text holds "alpha" in one
// word of each paragraph.
std::string FindPage(int matches) {
    std::string page = "<html><head><title>Find</title></head><body>";
    static const char* fill[] = {"beta ", "gamma ", "delta ", "epsilon ", "zeta "};
    for (int n = 0; n < matches; ++n) {
        page += "<p>Paragraph " + std::to_string(n) + " alpha" + std::to_string(n % 7) + " ";
        for (int k = 0; k < 12; ++k) page += fill[(n + k) % 5];
        page += "</p>\n";
    }
    return page + "</body></html>";
}

void BM_FindInPage(benchmark::State& state) {
    const int matches = static_cast<int>(state.range(0));
    const std::string page = FindPage(matches);
    Window w;
    w.form->SpeedButton3Click();
    w.form->LabeledEditFind()->setText(QStringLiteral("alpha"));
    for (auto _ : state) {
        state.PauseTiming();
        w.form->AboutBlankOrStream(&page);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        w.form->SpeedButton14()->click();
        // Shown means laid out: the view has jumped to the first hit.
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(w.form->ActivePanel()->document()->size());
        if (w.form->Finder().MatchCount() != matches) state.SkipWithError("wrong number of matches");
    }
    state.counters["page MB"] = static_cast<double>(page.size()) / 1e6;
    state.counters["matches"] = w.form->Finder().MatchCount();
}

}  // namespace

BENCHMARK(BM_SearchResultsVisible)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SearchResultsHidden)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FindInPage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2)->Arg(1500)->Arg(15000);
