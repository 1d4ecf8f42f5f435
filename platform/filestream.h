// File streams on POSIX descriptors with share modes on flock.
#pragma once

#include <string>

#include "stream.h"

namespace plat {

enum class FileMode {
    OpenRead,       // existing file, read only; others may read, nobody may write
    OpenWrite,      // existing file, read and write; nobody else may open it
    Create,         // create or replace, read and write; nobody else may open it
};

// Opens regular files only. Readers hold a shared lock and writers an exclusive
// one, both taken without waiting; a refused lock raises EFOpenError (or
// EFCreateError for Create) before anything in the file was changed. Create
// truncates only after its lock is held, so a file that another stream has
// open is never destroyed.
class TFileStream : public TStream {
public:
    TFileStream(const std::string& fileName, FileMode mode);
    ~TFileStream() override;

    std::int32_t Read(void* buffer, std::int32_t count) override;
    std::int32_t Write(const void* buffer, std::int32_t count) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    void SetSize(std::int64_t newSize) override;

    const std::string& FileName() const { return fileName_; }
    // Flushes written data to the disk; raises EWriteError on failure.
    void Flush();

private:
    std::string fileName_;
    int fd_ = -1;
};

bool FileExists(const std::string& fileName);       // a regular file
bool DirectoryExists(const std::string& dirName);

}  // namespace plat
