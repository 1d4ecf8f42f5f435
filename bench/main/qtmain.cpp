// For benchmarks of windows and pages: offscreen unless told otherwise, and
// any temporary folder a window makes goes under a private TEMP.
#include <QApplication>
#include <QTemporaryDir>

#include "bench/main/run.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir temp;
    qputenv("TEMP", temp.path().toLocal8Bit());
    QApplication app(argc, argv);
    return bench::RunBenchmarks(argc, argv);
}
