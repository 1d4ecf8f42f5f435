/*
 * Implements file streams on raw descriptors with flock share locks, plus helpers that open or
 * stat paths too long for one system call. A TFileStream keeps its descriptor in a shared
 * TOpenFile holder. OpenWindow gives that same holder to read-only TFileWindow streams, so the
 * descriptor and its lock are released only when the stream and every window are gone. The opening
 * constructor keeps a fixed order: open, check for a regular file, clear non-blocking mode, lock,
 * and only then truncate. Windows read at absolute offsets with pread, leaving the stream's own
 * position alone.
 */
#include "filestream.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <string_view>
#include <thread>

#include "eintr.h"
#include "exceptions.h"
#include "format.h"

namespace plat {

namespace detail {

// One open descriptor, shared by a stream and its windows.
struct TOpenFile {
    explicit TOpenFile(int f) : fd(f) {}
    ~TOpenFile();
    TOpenFile(const TOpenFile&) = delete;
    TOpenFile& operator=(const TOpenFile&) = delete;
    const int fd;
};

}  // namespace detail

namespace {

// errno is read first: nothing may run between the failed call and this.
[[noreturn]] void FailWrite(const std::string& name) {
    const int error = errno;
    throw EWriteError(Format(SFWriteError, {name, SystemErrorText(error)}));
}

[[noreturn]] void Fail(FileMode mode, const std::string& name) {
    if (mode == FileMode::Create) throw EFCreateError(Format(SFCreateError, {name}));
    throw EFOpenError(Format(SFOpenError, {name}));
}

// Reads with pread, so windows on one open file never move each other.
class TFileWindow : public TStream {
public:
    TFileWindow(std::shared_ptr<const detail::TOpenFile> file, std::int64_t start, std::int64_t end)
        : file_(std::move(file)), start_(start) {
        // A negative start, an end before start, or a length that overflows gives an empty window;
        // start 100 and end 250 give 150 bytes.
        if (start < 0 || end < start || __builtin_sub_overflow(end, start, &size_)) size_ = 0;
    }

    std::int32_t Read(void* buffer, std::int32_t count) override {
        std::int64_t left = size_ - pos_;
        // count is clamped to what is left. A negative count makes want negative, so nothing is
        // read.
        std::int32_t want = static_cast<std::int32_t>(std::min<std::int64_t>(count, left));
        auto* p = static_cast<char*>(buffer);
        std::int32_t done = 0;
        while (done < want) {
            const ssize_t n = NoEintr([&] {
                return ::pread(file_->fd, p + done, static_cast<size_t>(want - done), static_cast<off_t>(start_ + pos_));
            });
            if (n < 0) throw EReadError(SReadError);
            // pread answering 0 means the file is now shorter than the window; what was read so
            // far is returned.
            if (n == 0) break;
            done += static_cast<std::int32_t>(n);
            pos_ += n;
        }
        return done;
    }

    std::int32_t Write(const void*, std::int32_t) override { throw EWriteError(SWriteError); }

    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override {
        // offset is compared against size_ - base and -base, so the sum is formed only when it
        // lies in range. In a 150-byte window, Seek(200, Beginning) lands on 150 and Seek(-10,
        // Beginning) on 0.
        std::int64_t base = origin == SeekOrigin::Beginning ? 0 : origin == SeekOrigin::Current ? pos_ : size_;
        if (offset > size_ - base) pos_ = size_;
        else if (offset < -base) pos_ = 0;
        else pos_ = base + offset;
        return pos_;
    }

    void SetSize(std::int64_t) override { throw EWriteError(SWriteError); }

private:
    std::shared_ptr<const detail::TOpenFile> file_;
    std::int64_t start_;
    std::int64_t size_ = 0;
    std::int64_t pos_ = 0;
};

// Opens the folders of path one name at a time and leaves the last name in
// leaf; AT_FDCWD stands for the current folder.
int OpenParentByParts(const std::string& path, std::string& leaf) {
    int dir = AT_FDCWD;
    std::size_t pos = 0;
    // An absolute path starts from an O_PATH descriptor on "/", used only as an anchor for openat.
    if (!path.empty() && path[0] == '/') {
        dir = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0) return -1;
    }
    const std::size_t end = path.find_last_of('/');
    const std::string_view last = end == std::string::npos ? std::string_view(path) : std::string_view(path).substr(end + 1);
    // A path ending in "/" gets leaf ".", so "a/b/" opens a/b itself in the parent a/b.
    leaf.assign(last.empty() ? std::string_view(".") : last);
    if (end == std::string::npos) return dir;
    while (pos < end) {
        std::size_t slash = path.find('/', pos);
        // The leading slash and doubled slashes give empty names, which are skipped one character
        // at a time.
        if (slash == pos) {
            ++pos;
            continue;
        }
        std::string name = path.substr(pos, slash - pos);
        int next = ::openat(dir, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        // errno is saved before close can change it, so the caller sees why openat failed.
        int err = errno;
        if (dir != AT_FDCWD) ::close(dir);
        if (next < 0) {
            errno = err;
            return -1;
        }
        dir = next;
        pos = slash + 1;
    }
    return dir;
}

}  // namespace

int OpenPath(const std::string& path, int flags, unsigned mode) {
    int fd = ::open(path.c_str(), flags, static_cast<mode_t>(mode));
    // Only ENAMETOOLONG takes the walk one folder at a time; any other failure returns with errno
    // from open.
    if (fd >= 0 || errno != ENAMETOOLONG) return fd;
    std::string leaf;
    int dir = OpenParentByParts(path, leaf);
    if (dir == -1) return -1;
    fd = ::openat(dir, leaf.c_str(), flags, static_cast<mode_t>(mode));
    int err = errno;
    if (dir != AT_FDCWD) ::close(dir);
    errno = err;
    return fd;
}

bool StatPath(const std::string& path, struct stat& st) {
    if (::stat(path.c_str(), &st) == 0) return true;
    if (errno != ENAMETOOLONG) return false;
    std::string leaf;
    int dir = OpenParentByParts(path, leaf);
    if (dir == -1) return false;
    int rc = ::fstatat(dir, leaf.c_str(), &st, 0);
    int err = errno;
    if (dir != AT_FDCWD) ::close(dir);
    errno = err;
    return rc == 0;
}

bool TakeShareLock(int fd, FileMode mode, int waitMs) {
    // LOCK_NB makes each try return at once, and the loop polls every 10 ms until waitMs have
    // passed. A waitMs of 0 gives a single try.
    const int lock = (mode == FileMode::OpenRead ? LOCK_SH : LOCK_EX) | LOCK_NB;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (NoEintr([&] { return ::flock(fd, lock); }) != 0) {
        // Any error other than EWOULDBLOCK ends the wait at once, with its errno kept.
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void ReleaseAndClose(int fd) {
    // LOCK_UN acts on the open file, which every duplicate shares.
    NoEintr([&] { return ::flock(fd, LOCK_UN); });
    ::close(fd);
}

detail::TOpenFile::~TOpenFile() { ReleaseAndClose(fd); }

namespace {
// The holder that closes fd once its last window is gone; fd is closed when no holder can be made.
std::shared_ptr<const detail::TOpenFile> HoldOpenFile(int fd) {
    // If the holder cannot be allocated, fd would have no owner, so it is released here and the
    // exception passed on.
    try {
        return std::make_shared<const detail::TOpenFile>(fd);
    } catch (...) {
        ReleaseAndClose(fd);
        throw;
    }
}
}  // namespace

TFileStream::TFileStream(int fd, const std::string& fileName) : fileName_(fileName) {
    file_ = HoldOpenFile(fd);
    fd_ = fd;
}

std::unique_ptr<TStream> TFileStream::OpenWindow(std::int64_t start, std::int64_t end) const {
    return std::make_unique<TFileWindow>(file_, start, end);
}

TFileStream::TFileStream(const std::string& fileName, FileMode mode, int lockWaitMs) : fileName_(fileName) {
    int flags = O_CLOEXEC | O_NONBLOCK;  // non-blocking open: a FIFO must not hang us
    switch (mode) {
        case FileMode::OpenRead: flags |= O_RDONLY; break;
        case FileMode::OpenWrite: flags |= O_RDWR; break;
        case FileMode::Create: flags |= O_RDWR | O_CREAT; break;
    }
    // Create's mode 0666 is reduced by the umask for a new file.
    const int fd = NoEintr([&] { return OpenPath(fileName, flags, 0666); });
    if (fd < 0) Fail(mode, fileName);

    struct stat st {};
    // The check runs on the opened descriptor, so it looks at the very file that was opened.
    // Anything but a regular file counts as a failed open.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        Fail(mode, fileName);
    }
    int cur = ::fcntl(fd, F_GETFL);
    // Non-blocking mode is cleared after the check, so reads and writes block as usual.
    if (cur >= 0) ::fcntl(fd, F_SETFL, cur & ~O_NONBLOCK);

    if (!TakeShareLock(fd, mode, lockWaitMs)) {
        // held is read from errno before close can change it.
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        // A reader that waited for the writer says the writer is still at it.
        if (held && mode == FileMode::OpenRead && lockWaitMs > 0) throw EFileLocked(Format(SFileLocked, {fileName}));
        Fail(mode, fileName);
    }
    // Truncation waits for the exclusive lock, so a file another stream holds is refused before it
    // is emptied. A size of 0 from the earlier fstat skips truncation.
    if (mode == FileMode::Create && st.st_size != 0) {
        if (::ftruncate(fd, 0) != 0) {
            // The lock is held by now, so it is released along with the descriptor.
            ReleaseAndClose(fd);
            Fail(mode, fileName);
        }
    }
    file_ = HoldOpenFile(fd);
    fd_ = fd;
}

TFileStream::~TFileStream() = default;

std::int32_t TFileStream::Read(void* buffer, std::int32_t count) {
    // Reads until count bytes or end of file, so a short answer means end of file; a count of zero
    // or less reads nothing.
    if (count <= 0) return 0;
    auto* p = static_cast<char*>(buffer);
    std::int32_t done = 0;
    while (done < count) {
        const ssize_t n = NoEintr([&] { return ::read(fd_, p + done, static_cast<size_t>(count - done)); });
        if (n < 0) throw EReadError(SReadError);
        if (n == 0) break;
        done += static_cast<std::int32_t>(n);
    }
    return done;
}

std::int32_t TFileStream::Write(const void* buffer, std::int32_t count) {
    if (count <= 0) return 0;
    const auto* p = static_cast<const char*>(buffer);
    std::int32_t done = 0;
    while (done < count) {
        const ssize_t n = NoEintr([&] { return ::write(fd_, p + done, static_cast<size_t>(count - done)); });
        if (n < 0) FailWrite(fileName_);
        // A write answering 0 ends the loop with a short count instead of repeating.
        if (n == 0) break;
        done += static_cast<std::int32_t>(n);
    }
    return done;
}

std::int64_t TFileStream::Seek(std::int64_t offset, SeekOrigin origin) {
    int whence = origin == SeekOrigin::Beginning ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
    // lseek allows positions past the end; only a failure, such as a seek before the start,
    // throws.
    off_t r = ::lseek(fd_, static_cast<off_t>(offset), whence);
    if (r < 0) throw EStreamError("Invalid stream seek");
    return static_cast<std::int64_t>(r);
}

void TFileStream::SetSize(std::int64_t newSize) {
    if (newSize < 0) throw EWriteError(SWriteError);
    if (::ftruncate(fd_, static_cast<off_t>(newSize)) != 0) FailWrite(fileName_);
    // A position past the new end is pulled back to it: after writing 10 bytes, SetSize(4) leaves
    // the position at 4.
    if (Position() > newSize) Seek(newSize, SeekOrigin::Beginning);
}

void TFileStream::Flush() {
    // EINVAL, a descriptor that cannot be synced, is not treated as a failure.
    if (::fsync(fd_) != 0 && errno != EINVAL) FailWrite(fileName_);
}

bool FileExists(const std::string& fileName) {
    struct stat st {};
    // StatPath follows links, so a link to a regular file counts.
    return !fileName.empty() && StatPath(fileName, st) && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& dirName) {
    struct stat st {};
    return !dirName.empty() && StatPath(dirName, st) && S_ISDIR(st.st_mode);
}

}  // namespace plat
