// walk-book BOOK [SOURCE]: opens BOOK in the viewer's window (offscreen),
// loads every page of its contents tree and checks every link, image and
// style sheet on it. With SOURCE, the folder the book was made from, a
// reference to a file that folder lacks as well is counted apart. Prints the
// summary line and the first misses; exits 1 when anything was missing.
#include <QApplication>
#include <cstdio>
#include <exception>
#include <string>

#include "container/hhfs.h"
#include "tests/examples/builder.h"
#include "tests/examples/walk.h"
#include "tests/support/scriptedprompts.h"
#include "viewer/core/bookaccess.h"
#include "viewer/ui/mainwindow.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: walk-book BOOK [SOURCE]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::string book = argv[1], source = argc > 2 ? argv[2] : "";
    hhfs::HHFS_Initialize();
    int rc = 0;
    {
        QApplication app(argc, argv);
        try {
            examples::PrivateTemp temp;
            viewer::HhfsBookAccess access;
            viewer::ScriptedPrompts prompts;
            viewer::TForm1 form(access, prompts);
            form.show();
            form.FormCreate(QString());
            const examples::WalkSummary summary = examples::WalkBook(form, prompts, book, source);
            std::fputs(summary.Report().c_str(), stdout);
            rc = summary.Ok() ? 0 : 1;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "walk-book: %s\n", e.what());
            rc = 1;
        }
    }
    hhfs::HHFS_Finalize();
    return rc;
}
