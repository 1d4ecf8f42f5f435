// The index editor's Insert Row on a grid that grows: the time per inserted
// row should stay flat from ten thousand rows to a million.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include "maker/ui/indexeditor.h"

namespace {

// Nothing here shows a box or a dialog; any that were shown would count as a fault.
class NoPrompts : public maker::Prompts {
public:
    int shown = 0;
    void Message(QWidget*, const QString&) override { ++shown; }
    void Warning(QWidget*, const QString&) override { ++shown; }
    void Error(QWidget*, const QString&) override { ++shown; }
    bool Question(QWidget*, const QString&) override { return ++shown, false; }
    bool InputQuery(QWidget*, const QString&, const QString&, QString&) override { return ++shown, false; }
    QString OpenFile(QWidget*, const maker::TFileDialogSpec&) override { return ++shown, QString(); }
    QString SaveFile(QWidget*, const maker::TFileDialogSpec&) override { return ++shown, QString(); }
    QString OpenPicture(QWidget*, const maker::TFileDialogSpec&) override { return ++shown, QString(); }
    QString SelectFolder(QWidget*, const QString&, const QString&) override { return ++shown, QString(); }
    int ShowWindow(QDialog&) override { return ++shown, 0; }
};

// Inserts state.range(0) rows below the first of three, through the button.
void InsertRows(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        NoPrompts prompts;
        auto editor = std::make_unique<maker::TForm3Index>(prompts);
        editor->Fill({{"a", "a.htm"}, {"b", "b.htm"}, {"c", "c.htm"}});
        editor->StringGrid1->selectRow(0);
        editor->SpinEdit1->setValue(rows);
        state.ResumeTiming();
        editor->BitBtn2->click();
        state.PauseTiming();
        if (prompts.shown != 0 || editor->StringGrid1->rowCount() != rows + 3) state.SkipWithError("rows not inserted");
        editor.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(InsertRows)->Arg(10000)->Arg(100000)->Arg(999997)->Unit(benchmark::kMillisecond);

}  // namespace
