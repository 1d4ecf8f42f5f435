// extract-book BOOK FOLDER: the viewer's Extract Complete File without the
// window, for benchmarks. Prints what was skipped; exits 1 on a failure.
// EXTRACT_BOOK_THREADS sets the threads that inflate (default: one per core).
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "container/hhfs.h"
#include "viewer/core/extract.h"
#include "viewer/core/messages.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: extract-book BOOK FOLDER\n");
        return 2;
    }
    const std::string book = argv[1], folder = argv[2];
    hhfs::HHFS_Initialize();
    int rc = 0;
    try {
        viewer::HhfsBookAccess access;
        if (!access.IsBook(book)) {
            std::fprintf(stderr, "%s\n", viewer::NotValidBookText(viewer::TBookUse::ExtractAll, book).c_str());
            rc = 1;
        } else {
            std::unique_ptr<viewer::BookReader> entries = access.Open(book, 0);
            viewer::TExtractHooks hooks;
            if (const char* t = std::getenv("EXTRACT_BOOK_THREADS")) hooks.Threads = static_cast<unsigned>(std::atoi(t));
            viewer::TExtractPlan plan = viewer::ExtractAll(*entries, folder, {}, hooks);
            if (plan.Skipped() > 0) {
                std::string text = viewer::ExtractDoneText(plan);
                for (char& c : text)
                    if (c == '\r') c = '\n';
                std::fprintf(stderr, "%s\n", text.c_str());
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        rc = 1;
    }
    hhfs::HHFS_Finalize();
    return rc;
}
