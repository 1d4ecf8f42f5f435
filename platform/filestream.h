// File streams on POSIX descriptors with share modes on flock.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>

#include "stream.h"

namespace plat {

namespace detail {
struct TOpenFile;
}  // namespace detail

enum class FileMode {
    OpenRead,       // existing file, read only; others may read, nobody may write
    OpenWrite,      // existing file, read and write; nobody else may open it
    Create,         // create or replace, read and write; nobody else may open it
};

// Opens regular files only. Readers hold a shared lock and writers an
// exclusive one, each asked for again for up to lockWaitMs while someone
// else holds the file; a refused lock raises EFOpenError (EFileLocked for a
// reader that waited, EFCreateError for Create) before anything in the file
// was changed. Create truncates only after its lock is held, so a file that
// another stream has open is never destroyed. A write, resize or flush that
// the system refuses raises EWriteError naming the file and the system's
// reason.
class TFileStream : public TStream {
public:
    TFileStream(const std::string& fileName, FileMode mode, int lockWaitMs = 0);
    // Takes over fd, an open descriptor of a regular file, as it stands
    // (its lock, if any, included); it is closed with this stream. fileName
    // is the name messages give it.
    TFileStream(int fd, const std::string& fileName);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    std::int32_t Read(void* buffer, std::int32_t count) override;
    std::int32_t Write(const void* buffer, std::int32_t count) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    void SetSize(std::int64_t newSize) override;

    const std::string& FileName() const { return fileName_; }
    int Descriptor() const { return fd_; }
    // Flushes written data to the disk; raises EWriteError on failure.
    void Flush();
    // The bytes [start, end) of this file, read only, with a position of its
    // own: it reads the file this stream opened even after that was renamed
    // over, keeps its lock, and may outlive this stream. The descriptor and
    // its lock go with the last of the stream and its windows. Seeks are
    // clamped to the window.
    std::unique_ptr<TStream> OpenWindow(std::int64_t start, std::int64_t end) const;

private:
    std::string fileName_;
    std::shared_ptr<const detail::TOpenFile> file_;  // owns fd_
    int fd_ = -1;
};

// Closes fd after giving up any flock lock on it. A started child holds a
// duplicate of each of our descriptors (close-on-exec ones too) until it
// reaches exec, and a lock ends with the last duplicate, not with close: a
// file we closed would stay locked to everyone else for that while.
void ReleaseAndClose(int fd);

// The share-mode rule on an open descriptor: OpenRead shares the file with
// other readers, the other modes hold it alone. Asks again every few
// milliseconds for up to waitMs while someone else holds it; false (errno
// set, EWOULDBLOCK when it was held) when the lock cannot be had.
bool TakeShareLock(int fd, FileMode mode, int waitMs = 0);

bool FileExists(const std::string& fileName);       // a regular file
bool DirectoryExists(const std::string& dirName);

// open(2) and stat(2) (following links) for paths of any length: a path the
// system refuses as too long is resolved one folder at a time. -1 or false
// with errno set on failure.
int OpenPath(const std::string& path, int flags, unsigned mode = 0);
bool StatPath(const std::string& path, struct stat& st);

}  // namespace plat
