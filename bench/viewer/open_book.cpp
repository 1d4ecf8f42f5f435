// open-book BOOK: the viewer's own window, offscreen, opens BOOK as File >
// Open File does (the tree with its icons, the links, the index, the
// homepage) and paints once. Prints the seconds the open took and the
// process's peak memory before and after it.
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <string>

#include "container/hhfs.h"
#include "tests/support/scriptedprompts.h"
#include "viewer/core/bookaccess.h"
#include "viewer/ui/mainwindow.h"

namespace {

double PeakMiB() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;  // KiB on Linux
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc != 2) {
        std::fprintf(stderr, "usage: open-book BOOK\n");
        return 2;
    }
    hhfs::HHFS_Initialize();
    int rc = 0;
    {
        QApplication app(argc, argv);
        viewer::HhfsBookAccess access;
        viewer::ScriptedPrompts prompts;
        viewer::TForm1 form(access, prompts);
        form.show();
        QCoreApplication::processEvents();
        const double before = PeakMiB();
        QElapsedTimer clock;
        clock.start();
        form.OpenFN(argv[1]);
        QCoreApplication::processEvents();  // the first paint of what was opened
        const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        if (form.BookFileName().empty()) {
            for (const auto& p : prompts.shown) std::fprintf(stderr, "%s\n", p.text.toLocal8Bit().constData());
            rc = 1;
        }
        std::printf("open %.3f s, peak memory %.1f MiB (%.1f MiB before the open)\n", seconds, PeakMiB(), before);
    }
    hhfs::HHFS_Finalize();
    return rc;
}
