// list-book BOOK: opens a book with the container reader and lists its
// entries (size, stored size, name) with a total, as unzip -l lists a zip.
#include <cinttypes>
#include <cstdio>
#include <exception>
#include <string>

#include "container/hhfs.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: list-book BOOK\n");
        return 2;
    }
    hhfs::HHFS_Initialize();
    int rc = 0;
    try {
        std::int64_t offset = 0;
        if (!hhfs::HHFS_CheckFile(argv[1], offset)) throw std::runtime_error(std::string(argv[1]) + " is not a valid file.");
        hhfs::THHFSFileReader reader(argv[1], offset);
        std::printf("%12s %12s  %s\n", "Length", "Stored", "Name");
        std::int64_t total = 0;
        for (const hhfs::HHFS_FileEntryRecord& e : reader.Entries().Items()) {
            std::printf("%12" PRId64 " %12" PRId64 "  %s\n", e.Size, e.DataEnd - e.DataStart, e.FileName.c_str());
            total += e.Size;
        }
        std::printf("%12" PRId64 " %12s  %d entries\n", total, "", reader.GetStreamCount());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        rc = 1;
    }
    hhfs::HHFS_Finalize();
    return rc;
}
