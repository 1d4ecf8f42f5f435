#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <chrono>
#include <thread>

#include "format.h"

extern char** environ;

namespace plat {

namespace {

using Clock = std::chrono::steady_clock;

// The spawn settings, freed on every way out.
class TSpawnSettings {
public:
    explicit TSpawnSettings(const std::string& folder) {
        posix_spawn_file_actions_init(&actions_);
        posix_spawnattr_init(&attr_);
        Check(posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0));
        Check(posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0));
        Check(posix_spawn_file_actions_adddup2(&actions_, 1, 2));
#if defined(__GLIBC__) && __GLIBC_PREREQ(2, 34)
        // Ours are opened close-on-exec; this also keeps out any a library left open.
        Check(posix_spawn_file_actions_addclosefrom_np(&actions_, 3));
#endif
        if (!folder.empty()) Check(posix_spawn_file_actions_addchdir_np(&actions_, folder.c_str()));
        // The child starts with no signal blocked and none ignored, whatever
        // the thread that starts it has set.
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        Check(posix_spawnattr_setsigmask(&attr_, &none));
        Check(posix_spawnattr_setsigdefault(&attr_, &all));
        Check(posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
    }
    ~TSpawnSettings() {
        posix_spawnattr_destroy(&attr_);
        posix_spawn_file_actions_destroy(&actions_);
    }
    TSpawnSettings(const TSpawnSettings&) = delete;
    TSpawnSettings& operator=(const TSpawnSettings&) = delete;

    const posix_spawn_file_actions_t* Actions() const { return &actions_; }
    const posix_spawnattr_t* Attr() const { return &attr_; }
    int Error() const { return error_; }

private:
    void Check(int rc) {
        if (rc != 0 && error_ == 0) error_ = rc;
    }

    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attr_;
    int error_ = 0;
};

// A started child until it is reaped; one left by an exception is killed.
class TChild {
public:
    explicit TChild(pid_t pid) : pid_(pid) {}
    ~TChild() {
        if (pid_ > 0) Kill();
    }
    TChild(const TChild&) = delete;
    TChild& operator=(const TChild&) = delete;

    pid_t Pid() const { return pid_; }

    // Blocks until it has exited.
    void Reap() {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
    // True (and reaped) when it has exited.
    bool TryReap() {
        int status = 0;
        pid_t r;
        do {
            r = ::waitpid(pid_, &status, WNOHANG);
        } while (r < 0 && errno == EINTR);
        if (r == 0) return false;
        pid_ = -1;  // reaped, or not ours to wait for any more (ECHILD)
        return true;
    }
    void Kill() {
        // Not reaped yet, so the number still names our child.
        ::kill(pid_, SIGKILL);
        Reap();
    }

private:
    pid_t pid_;
};

int MillisecondsLeft(Clock::time_point deadline) {
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return 0;
    // Rounded up, so that a wait never ends just before the deadline.
    return static_cast<int>(std::min<std::int64_t>(
        std::chrono::ceil<std::chrono::milliseconds>(left).count(), 1 << 30));
}

// Waits on a descriptor of the process, which becomes readable when it
// exits. False when the system gives none (before Linux 5.3, or out of
// descriptors): the caller polls instead.
bool WaitByDescriptor(TChild& child, Clock::time_point deadline, bool& exited) {
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, child.Pid(), 0));
    if (fd < 0) return false;
    exited = false;
    while (true) {
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, MillisecondsLeft(deadline));
        if (r > 0) {
            exited = true;
            break;
        }
        if (r == 0 && Clock::now() >= deadline) break;
        if (r < 0 && errno != EINTR) {
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    if (exited) child.Reap();
    return true;
}

bool WaitByPolling(TChild& child, Clock::time_point deadline) {
    auto pause = std::chrono::microseconds(100);
    while (!child.TryReap()) {
        const auto now = Clock::now();
        if (now >= deadline) return false;
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::microseconds(10000));
    }
    return true;
}

TProcessEnd Run(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
                int timeoutMs, bool polling) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    TSpawnSettings settings(folder);
    int error = settings.Error();
    pid_t pid = -1;
    // The C library's spawn makes the child with the parent's memory shared
    // (no page tables copied), and reports a failed exec here.
    if (error == 0) error = ::posix_spawn(&pid, program.c_str(), settings.Actions(), settings.Attr(), argv.data(), environ);
    if (error != 0)
        throw EProcessStartError(
            Format("Failed to execute %s : %s", {CommandLineText(program, args), SystemErrorText(error)}), error);

    TChild child(pid);
    if (timeoutMs < 0) {
        child.Reap();
        return TProcessEnd::Exited;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    bool exited = false;
    if (polling || !WaitByDescriptor(child, deadline, exited)) exited = WaitByPolling(child, deadline);
    if (exited) return TProcessEnd::Exited;
    child.Kill();
    return TProcessEnd::TimedOut;
}

}  // namespace

std::string CommandLineText(const std::string& program, const std::vector<std::string>& args) {
    std::string text = "\"" + program + "\"";
    for (const std::string& a : args) text += " \"" + a + "\"";
    return text;
}

TProcessEnd RunProcess(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
                       int timeoutMs) {
    return Run(program, args, folder, timeoutMs, false);
}

namespace detail {
TProcessEnd RunProcessPolling(const std::string& program, const std::vector<std::string>& args,
                              const std::string& folder, int timeoutMs) {
    return Run(program, args, folder, timeoutMs, true);
}
}  // namespace detail

}  // namespace plat
