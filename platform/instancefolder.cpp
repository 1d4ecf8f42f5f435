#include "instancefolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "exceptions.h"
#include "files.h"
#include "filestream.h"
#include "format.h"

namespace plat {

namespace {

constexpr const char* kLockName = ".lorvane-instance.lock";

bool IsNumbered(const std::string& name, const std::string& prefix) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

bool SameInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// True when the folder name in top is ours and its lock is free; the lock is
// then held through lock (closed by the caller) so that no instance can take
// the folder while it is removed.
bool TakeStale(int top, const std::string& name, int& dir, int& lock) {
    const uid_t me = ::geteuid();
    struct stat folder {}, named {};
    if (::fstatat(top, name.c_str(), &folder, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(folder.st_mode) ||
        folder.st_uid != me)
        return false;
    dir = ::openat(top, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return false;
    lock = ::openat(dir, kLockName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (lock < 0) return false;  // none: not a folder of ours
    struct stat held {}, lockNamed {};
    if (::fstat(lock, &held) != 0 || !S_ISREG(held.st_mode) || held.st_uid != me) return false;
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) return false;  // a live instance holds it
    // Still this folder and this lock under their names, now that the lock
    // is ours: another cleaner may have removed them and an instance made
    // new ones meanwhile.
    return ::fstat(dir, &named) == 0 && SameInode(folder, named) &&
           ::fstatat(top, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameInode(folder, named) &&
           ::fstatat(dir, kLockName, &lockNamed, AT_SYMLINK_NOFOLLOW) == 0 && SameInode(held, lockNamed);
}

}  // namespace

TInstanceFolder::TInstanceFolder(const std::string& base, const std::string& prefix) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = CreateNumberedFolder(base, prefix);
        const std::string lockPath = path + kLockName;
        int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            RemoveTree(path);
            throw EFCreateError(Format(SFCreateError, {lockPath}));
        }
        struct stat mine {}, named {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &mine) == 0 &&
            ::lstat(lockPath.c_str(), &named) == 0 && SameInode(mine, named)) {
            path_ = std::move(path);
            lock_ = fd;
            return;
        }
        // A cleaner took the folder in the moment before the lock: it is
        // gone or going, and it is the cleaner's to remove.
        ReleaseAndClose(fd);
    }
    throw EFCreateError(Format(SFCreateError, {base + "/" + prefix}));
}

TInstanceFolder::~TInstanceFolder() { Remove(); }

TInstanceFolder::TInstanceFolder(TInstanceFolder&& other) noexcept
    : path_(std::exchange(other.path_, {})), lock_(std::exchange(other.lock_, -1)) {}

TInstanceFolder& TInstanceFolder::operator=(TInstanceFolder&& other) noexcept {
    if (this != &other) {
        Remove();
        path_ = std::exchange(other.path_, {});
        lock_ = std::exchange(other.lock_, -1);
    }
    return *this;
}

void TInstanceFolder::Empty() const {
    if (!path_.empty()) EmptyFolder(path_, kLockName);
}

void TInstanceFolder::Remove() noexcept {
    // The lock goes last, so that no cleaner takes the folder half removed.
    if (!path_.empty()) {
        try {
            RemoveTree(path_);
        } catch (...) {
        }
        path_.clear();
    }
    if (lock_ >= 0) ReleaseAndClose(lock_);
    lock_ = -1;
}

int RemoveStaleInstanceFolders(const std::string& base, const std::string& prefix) {
    TOpenFolder top(base);
    if (!top.IsOpen()) return 0;
    std::vector<TFolderEntry> entries;
    top.List(entries);
    int removed = 0;
    for (const TFolderEntry& e : entries) {
        if (!e.IsDirectory || !IsNumbered(e.Name, prefix)) continue;
        int dir = -1, lock = -1;
        if (TakeStale(top.Descriptor(), e.Name, dir, lock)) {
            RemoveTree(WithSlash(base) + e.Name);
            ++removed;
        }
        if (lock >= 0) ReleaseAndClose(lock);
        if (dir >= 0) ::close(dir);
    }
    return removed;
}

}  // namespace plat
