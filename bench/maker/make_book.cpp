// make-book SOURCE BOOK: builds a book the way Make's worker does, with the
// default settings (no title, homepage "Blank", "No Index", no about text).
// With MAKE_BOOK_TIMES set it prints the build's wall time, the CPU time of
// the whole process and that of the writing thread alone (the part that
// more cores cannot shorten).
#include <sys/resource.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "container/hhfs.h"
#include "maker/core/build.h"
#include "platform/files.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: make-book SOURCE BOOK\n");
        return 2;
    }
    hhfs::HHFS_Initialize();
    int rc = 0;
    std::string work;
    try {
        const std::string source = argv[1];
        if (!maker::IsValidSourceFolder(source)) {
            std::fprintf(stderr, "%s\n", maker::SInvalidDirectory);
            hhfs::HHFS_Finalize();
            return 1;
        }
        work = plat::CreateNumberedFolder(plat::SystemTempFolder(), "internal_files");
        if (::mkdir((work + "gif").c_str(), 0700) != 0) throw std::runtime_error("cannot create " + work + "gif");

        maker::BuildJob job;
        job.SourceFolder = maker::SourceFolderWithSeparator(source);
        maker::ListFilesRecursive(job.Files, job.SourceFolder, "*", {work});
        job.BookPath = argv[2];
        job.WorkFolder = work;
        maker::TakeConverterPlaces(job);

        QElapsedTimer clock;
        clock.start();
        maker::BuildResult r = maker::WriteBook(job, {});
        if (std::getenv("MAKE_BOOK_TIMES")) {
            auto seconds = [](const rusage& u) {
                return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
                       static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
            };
            rusage self{}, thread{};
            ::getrusage(RUSAGE_SELF, &self);
            ::getrusage(RUSAGE_THREAD, &thread);
            std::fprintf(stderr, "build %.3f s wall; cpu %.3f s, of which the writing thread %.3f s\n",
                         static_cast<double>(clock.nsecsElapsed()) / 1e9, seconds(self), seconds(thread));
        }
        std::vector<std::string> messages = maker::BuildMessages(r, job.MakerFolder);
        if (messages.size() > 1 || !r.Ok)
            for (const std::string& m : messages) std::fprintf(stderr, "%s\n", m.c_str());
        rc = r.Ok ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        rc = 1;
    }
    if (!work.empty()) plat::RemoveTree(work);
    hhfs::HHFS_Finalize();
    return rc;
}
