// A folder on a file system that fills, for the tests of every save: a
// 64 KiB tmpfs in this process's own mount namespace where that is permitted
// (as root), else an ordinary folder under a file size limit. Either way,
// once Fill has run, no file can take another byte.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace fullfs {

class TFullFolder {
public:
    // Creates the folder path (it must not exist yet).
    explicit TFullFolder(const std::string& path) : path_(path) {
        if (::mkdir(path.c_str(), 0755) != 0) throw std::runtime_error("cannot make " + path);
        tmpfs_ = OwnMountNamespace() &&
                 ::mount("tmpfs", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755") == 0;
    }
    ~TFullFolder() {
        Unfill();
        if (tmpfs_) ::umount2(path_.c_str(), MNT_DETACH);
        ::rmdir(path_.c_str());
    }
    TFullFolder(const TFullFolder&) = delete;
    TFullFolder& operator=(const TFullFolder&) = delete;

    const std::string& Path() const { return path_; }
    bool IsTmpfs() const { return tmpfs_; }
    const char* Kind() const { return tmpfs_ ? "full tmpfs" : "file size limit"; }
    // The system's words for a write refused here (in the C locale).
    const char* Reason() const { return tmpfs_ ? "No space left on device" : "File too large"; }

    // The tmpfs is filled to its last block; without it no file may grow
    // past kLimit bytes (so a write is cut short, then refused with EFBIG).
    void Fill() {
        if (filled_) return;
        filled_ = true;
        if (tmpfs_) {
            filler_ = path_ + "/.filler";
            int fd = ::open(filler_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd < 0) throw std::runtime_error("cannot make the filler");
            std::vector<char> block(4096, 'f');
            while (::write(fd, block.data(), block.size()) > 0) {
            }
            while (::write(fd, block.data(), 1) > 0) {
            }
            ::close(fd);
            return;
        }
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = kLimit;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }

    void Unfill() {
        if (!filled_) return;
        filled_ = false;
        if (tmpfs_) {
            ::unlink(filler_.c_str());
            return;
        }
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, oldHandler_);
    }

    static constexpr rlim_t kLimit = 16;

private:
    // Mounts made after this stay in this process; once per process.
    static bool OwnMountNamespace() {
        // LORVANE_FULLFS=limit tries the other way where both are possible.
        static const bool own = !ForcedLimit() && ::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0 &&
                                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        return own;
    }

    static bool ForcedLimit() {
        const char* v = std::getenv("LORVANE_FULLFS");
        return v && std::string(v) == "limit";
    }

    std::string path_;
    std::string filler_;
    bool tmpfs_ = false;
    bool filled_ = false;
    rlimit saved_{};
    sighandler_t oldHandler_ = SIG_DFL;
};

}  // namespace fullfs
