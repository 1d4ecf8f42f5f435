// make-book SOURCE BOOK: builds a book the way Make's worker does, with the
// default settings (no title, homepage "Blank", "No Index", no about text).
#include <sys/stat.h>

#include <QCoreApplication>

#include <cstdio>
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

        maker::BuildResult r = maker::WriteBook(job, {});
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
