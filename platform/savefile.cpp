#include "savefile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "eintr.h"
#include "files.h"
#include "format.h"

namespace plat {

namespace {

constexpr const char* kTempMark = ".lorvane-";
constexpr const char* kTempEnd = ".tmp";
constexpr std::size_t kTempRandom = 8;
constexpr int kMaxLinks = 40;

// "." + name + ".lorvane-" + 8 letters or digits + ".tmp", the name cut so
// that the whole stays within one file name.
std::string TempPrefix(const std::string& name) {
    const std::size_t fixed = 1 + std::strlen(kTempMark) + kTempRandom + std::strlen(kTempEnd);
    return "." + name.substr(0, NAME_MAX - fixed) + kTempMark;
}

bool IsRandomPart(std::string_view s) {
    if (s.size() != kTempRandom) return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

// True for a name our temporary files have: of name when it is given.
bool IsOurTemp(std::string_view entry, const std::string& name) {
    const std::size_t end = std::strlen(kTempEnd), mark = std::strlen(kTempMark);
    if (!name.empty()) {
        std::string prefix = TempPrefix(name);
        return entry.size() == prefix.size() + kTempRandom + end && entry.substr(0, prefix.size()) == prefix &&
               IsRandomPart(entry.substr(prefix.size(), kTempRandom)) &&
               entry.substr(entry.size() - end) == kTempEnd;
    }
    if (entry.size() < 1 + mark + kTempRandom + end || entry[0] != '.') return false;
    if (entry.substr(entry.size() - end) != kTempEnd) return false;
    std::string_view random = entry.substr(entry.size() - end - kTempRandom, kTempRandom);
    std::string_view marker = entry.substr(entry.size() - end - kTempRandom - mark, mark);
    return IsRandomPart(random) && marker == kTempMark;
}

std::string RandomPart() {
    thread_local std::mt19937_64 rng{std::random_device{}()};
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string s;
    std::uint64_t r = rng();
    for (std::size_t i = 0; i < kTempRandom; ++i, r /= 36) s += alphabet[r % 36];
    return s;
}

// An unnamed file gets its name through its entry in /proc: where that is
// missing, files are made named from the start.
bool CanLinkUnnamed() {
    static const bool can = ::access("/proc/self/fd", X_OK) == 0;
    return can;
}

// Gives the unnamed file fd the name name in folderFd; fails with EEXIST
// when something has that name.
bool LinkUnnamed(int fd, int folderFd, const std::string& name) {
    char self[48];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    return ::linkat(AT_FDCWD, self, folderFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool SameInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

[[noreturn]] void FailCreate(const std::string& path) { throw EFCreateError(Format(SFCreateError, {path})); }

// Holds the folder's own lock while it lives: taken by every save in the
// folder for the moment it makes its temporary file. A folder that cannot be
// locked (some network file systems) is used without.
class TFolderLock {
public:
    explicit TFolderLock(int folderFd) : fd_(TakeShareLock(folderFd, FileMode::OpenWrite, kWaitMs) ? folderFd : -1) {}
    ~TFolderLock() {
        if (fd_ >= 0) ::flock(fd_, LOCK_UN);
    }
    TFolderLock(const TFolderLock&) = delete;
    TFolderLock& operator=(const TFolderLock&) = delete;

private:
    static constexpr int kWaitMs = 2000;
    int fd_;
};

std::string FolderPart(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NamePart(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool FollowOwnLinks(const std::string& path, std::string& target) {
    std::string cur = path;
    const uid_t me = ::geteuid();
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        struct stat st {};
        if (::lstat(cur.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            target = cur;
            return true;
        }
        if (st.st_uid != me || hops == kMaxLinks) {
            target = cur;
            return false;
        }
        std::string link(static_cast<std::size_t>(PATH_MAX), '\0');
        ssize_t n = ::readlink(cur.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) {
            target = cur;
            return false;
        }
        link.resize(static_cast<std::size_t>(n));
        cur = link.front() == '/' ? link : FolderPart(cur) + "/" + link;
    }
    target = cur;
    return false;
}

mode_t NewFileMode() {
    mode_t mask = 022;
    if (std::FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            unsigned m = 0;
            if (std::sscanf(line, "Umask: %o", &m) == 1) {
                mask = static_cast<mode_t>(m);
                break;
            }
        }
        std::fclose(f);
    }
    return 0666 & ~mask;
}

TReadOwn ReadOwnFile(const std::string& path, std::string& bytes) {
    std::string target;
    if (!FollowOwnLinks(path, target)) return TReadOwn::NotOurs;
    int fd = NoEintr([&] { return ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); });
    if (fd < 0) {
        if (errno == ENOENT) return TReadOwn::Missing;
        if (errno == ELOOP) return TReadOwn::NotOurs;  // a link planted since it was looked at
        throw EFOpenError(Format(SFOpenError, {path}));
    }
    TFileStream in(fd, path);
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw EFOpenError(Format(SFOpenError, {path}));
    if (!S_ISREG(st.st_mode)) return TReadOwn::Missing;  // a folder or device holds no file to read
    bytes.clear();
    char buffer[65536];
    for (;;) {
        std::int32_t n = in.Read(buffer, sizeof buffer);
        if (n <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return TReadOwn::Read;
}

TSaveFile::TSaveFile(const std::string& path, bool durable) : durable_(durable) {
    std::string target;
    if (!FollowOwnLinks(path, target)) throw ENotOurFile(Format(SFCreateError, {path}));
    display_ = target;
    name_ = NamePart(target);
    if (name_.empty() || name_ == "." || name_ == "..") FailCreate(path);
    const std::string folder = FolderPart(target);
    ownFolder_ = TOpenFolder(folder);
    if (!ownFolder_.IsOpen()) FailCreate(path);
    folderFd_ = ownFolder_.Descriptor();
    tempPath_ = (folder == "/" ? std::string() : folder) + "/";
    struct stat st {};
    if (::fstatat(folderFd_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        throw ENotOurFile(Format(SFCreateError, {path}));  // planted since the links were followed
    // Under the folder's lock, so that of two saves of one name started
    // together the later one sees the earlier's file: named, as a build
    // shows its temporary book to the next build of the same book.
    TFolderLock lock(folderFd_);
    Prepare(false);
    // What killed saves of this name left goes; a live one is another writer.
    othersLive_ = RemoveStaleTemps(folderFd_, name_, temp_);
}

TSaveFile::TSaveFile(int folderFd, const std::string& name, const std::string& displayPath, bool durable)
    : folderFd_(folderFd), name_(name), display_(displayPath), durable_(durable) {
    if (name_.empty() || name_ == "." || name_ == ".." || name_.find('/') != std::string::npos)
        FailCreate(displayPath);
    tempPath_ = FolderPart(displayPath) + "/";
    Prepare(true);
}

void TSaveFile::Prepare(bool mayBeUnnamed) {
    if (mayBeUnnamed && CanLinkUnnamed()) {
        // What stands at the name is seen when the file is linked in; where
        // the file system cannot make unnamed files, today's way below.
        int fd = NoEintr([&] { return ::openat(folderFd_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666); });
        if (fd >= 0) {
            unnamed_ = true;
            tempPath_.clear();
            file_ = std::make_unique<TFileStream>(fd, display_);
            return;
        }
    }
    struct stat st {};
    if (::fstatat(folderFd_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        // Folders, devices and FIFOs are never replaced.
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) FailCreate(display_);
        replacing_ = S_ISREG(st.st_mode);
    } else if (errno != ENOENT) {
        FailCreate(display_);
    }
    // Private while it is written when it replaces a file, whose mode it
    // takes at Commit; a new file gets the usual mode from the start.
    const mode_t mode = replacing_ ? 0600 : 0666;
    const std::string prefix = TempPrefix(name_);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temp = prefix + RandomPart() + kTempEnd;
        int fd = NoEintr([&] {
            return ::openat(folderFd_, temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        });
        if (fd < 0) {
            if (errno == EEXIST) continue;
            FailCreate(display_);
        }
        // The lock tells a later run that this file's writer is alive. Should
        // a cleaner have taken the file in the moment before, it is gone or
        // going: make another.
        struct stat mine {}, named {};
        if (!TakeShareLock(fd, FileMode::Create) || ::fstat(fd, &mine) != 0 ||
            ::fstatat(folderFd_, temp.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !SameInode(mine, named)) {
            ReleaseAndClose(fd);
            continue;
        }
        temp_ = temp;
        tempPath_ += temp;
        // Messages name the file the user asked for, not this one.
        file_ = std::make_unique<TFileStream>(fd, display_);
        return;
    }
    FailCreate(display_);
}

TSaveFile::~TSaveFile() {
    if (file_ && !committed_ && !unnamed_) ::unlinkat(folderFd_, temp_.c_str(), 0);
    file_.reset();
}

void TSaveFile::NameTemp() {
    // Something stands at the name: replaced as a file that was there from
    // the start. Private and locked before it has a name, so that nobody
    // reads it and a cleaner sees its writer alive.
    replacing_ = true;
    if (::fchmod(file_->Descriptor(), 0600) != 0 || !TakeShareLock(file_->Descriptor(), FileMode::Create))
        FailCreate(display_);
    const std::string prefix = TempPrefix(name_);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temp = prefix + RandomPart() + kTempEnd;
        if (LinkUnnamed(file_->Descriptor(), folderFd_, temp)) {
            unnamed_ = false;
            temp_ = temp;
            tempPath_ = FolderPart(display_) + "/" + temp;
            return;
        }
        if (errno != EEXIST) break;
    }
    FailCreate(display_);
}

void TSaveFile::Commit(int lockWaitMs) {
    if (!file_ || committed_) FailCreate(display_);
    if (durable_) file_->Flush();

    if (unnamed_) {
        if (LinkUnnamed(file_->Descriptor(), folderFd_, name_)) {
            Committed();
            return;
        }
        if (errno != EEXIST) FailCreate(display_);
        NameTemp();
    }

    // A new file needs no mode and no lock: one call when nothing took the
    // name meanwhile. Else (or where the filesystem cannot) the full way.
    if (!replacing_ && ::renameat2(folderFd_, temp_.c_str(), folderFd_, name_.c_str(), RENAME_NOREPLACE) == 0) {
        Committed();
        return;
    }

    int target = NoEintr([&] {
        return ::openat(folderFd_, name_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    });
    struct TargetCloser {
        int fd;
        ~TargetCloser() {
            if (fd >= 0) ReleaseAndClose(fd);
        }
    } closer{target};
    mode_t mode = 0;
    bool setMode = false;
    if (target >= 0) {
        struct stat st {};
        if (::fstat(target, &st) != 0 || !S_ISREG(st.st_mode)) FailCreate(display_);
        if (!TakeShareLock(target, FileMode::OpenWrite, lockWaitMs)) FailCreate(display_);
        // Set-user and set-group bits are not handed to what we wrote.
        mode = st.st_mode & 01777;
        setMode = true;
    } else if (errno == ENOENT || (errno == ELOOP && !ownFolder_.IsOpen())) {
        // ELOOP: a link at the name, which the rename replaces (the path
        // form followed links of ours, so a link now is not ours). Either
        // way the file it was made to replace has gone: a new file's mode.
        if (replacing_) {
            mode = NewFileMode();
            setMode = true;
        }
    } else {
        FailCreate(display_);
    }
    if (setMode && ::fchmod(file_->Descriptor(), mode) != 0) FailCreate(display_);
    if (::renameat(folderFd_, temp_.c_str(), folderFd_, name_.c_str()) != 0) FailCreate(display_);
    Committed();
}

void TSaveFile::Committed() {
    committed_ = true;
    if (durable_) ::fsync(folderFd_);
    file_.reset();
}

void SaveFile(const std::string& path, std::string_view bytes, bool durable) {
    TSaveFile file(path, durable);
    file.Stream().WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    file.Commit();
}

int RemoveStaleTemps(int folderFd, const std::string& name, const std::string& except) {
    std::vector<TFolderEntry> entries;
    ListFolderAt(folderFd, entries);
    const uid_t me = ::geteuid();
    int live = 0;
    for (const TFolderEntry& e : entries) {
        if (e.IsDirectory || !IsOurTemp(e.Name, name) || e.Name == except) continue;
        int fd = NoEintr([&] { return ::openat(folderFd, e.Name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); });
        if (fd < 0) continue;
        struct stat st {}, named {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == me) {
            if (!TakeShareLock(fd, FileMode::OpenWrite)) {
                ++live;
            } else if (::fstatat(folderFd, e.Name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameInode(st, named)) {
                ::unlinkat(folderFd, e.Name.c_str(), 0);
            }
        }
        ReleaseAndClose(fd);
    }
    return live;
}

}  // namespace plat
