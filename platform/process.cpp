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
#include <memory>
#include <thread>

#include "eintr.h"
#include "format.h"

extern char** environ;

namespace plat {

namespace {

using Clock = std::chrono::steady_clock;

// The spawn settings, freed on every way out. Standard output and error go
// to outputFd, or to the null device when it is -1.
class TSpawnSettings {
public:
    TSpawnSettings(const std::string& folder, int outputFd) {
        posix_spawn_file_actions_init(&actions_);
        posix_spawnattr_init(&attr_);
        Check(posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0));
        if (outputFd >= 0) Check(posix_spawn_file_actions_adddup2(&actions_, outputFd, 1));
        else Check(posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0));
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

// The pipe the child writes its output to; the read end is ours and never
// blocks, the write end is the child's and is closed here once it has it.
class TOutputPipe {
public:
    // False (errno set) when the system gives no pipe.
    bool Open() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return false;
        read_ = fds[0];
        write_ = fds[1];
        // Below 3 the child's own standard descriptors would be overwritten
        // before it took this one.
        if (write_ < 3) {
            const int moved = ::fcntl(write_, F_DUPFD_CLOEXEC, 3);
            ::close(write_);
            write_ = moved;
            if (write_ < 0) return false;
        }
        return ::fcntl(read_, F_SETFL, O_NONBLOCK) == 0;
    }
    ~TOutputPipe() {
        CloseWriteEnd();
        if (read_ >= 0) ::close(read_);
    }
    TOutputPipe(const TOutputPipe&) = delete;
    TOutputPipe& operator=(const TOutputPipe&) = delete;
    TOutputPipe() = default;

    int WriteEnd() const { return write_; }
    int ReadEnd() const { return open_ ? read_ : -1; }
    void CloseWriteEnd() {
        if (write_ >= 0) ::close(write_);
        write_ = -1;
    }

    // Reads what is there now, at most limit bytes, into out. Once the pipe
    // is at its end (every writer gone) ReadEnd() is -1.
    void ReadAvailable(TProcessOutput& out, std::size_t limit) {
        char buffer[16384];
        std::size_t got = 0;
        while (open_ && got < limit) {
            const ssize_t n = NoEintr([&] { return ::read(read_, buffer, std::min(sizeof buffer, limit - got)); });
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            if (n <= 0) {
                open_ = false;
                return;
            }
            got += static_cast<std::size_t>(n);
            const std::size_t room = kMaxProcessOutput - std::min(out.Text.size(), kMaxProcessOutput);
            out.Text.append(buffer, std::min(room, static_cast<std::size_t>(n)));
            if (static_cast<std::size_t>(n) > room) out.Cut = true;
        }
    }

private:
    int read_ = -1;
    int write_ = -1;
    bool open_ = true;
};

// Read at one time while the child runs, so that its exit and the deadline
// are looked at between; and after it is gone, where a program it started
// may still hold the pipe and write on.
constexpr std::size_t kReadStep = std::size_t{64} << 10;
constexpr std::size_t kReadAfterExit = std::size_t{1} << 20;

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
    // The wait status, once reaped; -1 when it could not be had.
    int Status() const { return status_; }

    // Blocks until it has exited.
    void Reap() {
        int status = 0;
        const pid_t r = NoEintr([&] { return ::waitpid(pid_, &status, 0); });
        status_ = r == pid_ ? status : -1;
        pid_ = -1;
    }
    // True (and reaped) when it has exited.
    bool TryReap() {
        int status = 0;
        const pid_t r = NoEintr([&] { return ::waitpid(pid_, &status, WNOHANG); });
        if (r == 0) return false;
        status_ = r == pid_ ? status : -1;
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
    int status_ = -1;
};

int MillisecondsLeft(Clock::time_point deadline) {
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return 0;
    // Rounded up, so that a wait never ends just before the deadline.
    return static_cast<int>(std::min<std::int64_t>(
        std::chrono::ceil<std::chrono::milliseconds>(left).count(), 1 << 30));
}

// Waits on a descriptor of the process, which becomes readable when it
// exits, reading its output meanwhile. False when the system gives none
// (before Linux 5.3, or out of descriptors): the caller polls instead.
bool WaitByDescriptor(TChild& child, Clock::time_point deadline, TOutputPipe* pipe, TProcessOutput* out,
                      bool& exited) {
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, child.Pid(), 0));
    if (fd < 0) return false;
    exited = false;
    while (true) {
        pollfd p[2] = {{fd, POLLIN, 0}, {pipe ? pipe->ReadEnd() : -1, POLLIN, 0}};
        // The time left is asked again for every call, a retried one too.
        const int r = NoEintr([&] { return ::poll(p, 2, MillisecondsLeft(deadline)); });
        if (r > 0 && p[1].revents) pipe->ReadAvailable(*out, kReadStep);
        if (r > 0 && p[0].revents) {
            exited = true;
            break;
        }
        if (r == 0 && Clock::now() >= deadline) break;
        if (r < 0) {
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    if (exited) child.Reap();
    return true;
}

bool WaitByPolling(TChild& child, Clock::time_point deadline, TOutputPipe* pipe, TProcessOutput* out) {
    auto pause = std::chrono::microseconds(100);
    while (!child.TryReap()) {
        const auto now = Clock::now();
        if (now >= deadline) return false;
        const auto wait = std::min<Clock::duration>(pause, deadline - now);
        if (pipe && pipe->ReadEnd() >= 0) {
            pollfd p{pipe->ReadEnd(), POLLIN, 0};
            const int ms = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count());
            if (::poll(&p, 1, ms) > 0) pipe->ReadAvailable(*out, kReadStep);
        } else {
            std::this_thread::sleep_for(wait);
        }
        pause = std::min(pause * 2, std::chrono::microseconds(10000));
    }
    return true;
}

TProcessEnd Run(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
                int timeoutMs, bool polling, TProcessOutput* out) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int error = 0;
    std::unique_ptr<TOutputPipe> pipe;
    if (out) {
        *out = TProcessOutput();
        pipe = std::make_unique<TOutputPipe>();
        if (!pipe->Open()) error = errno;
    }
    TSpawnSettings settings(folder, pipe ? pipe->WriteEnd() : -1);
    if (error == 0) error = settings.Error();
    pid_t pid = -1;
    // The C library's spawn makes the child with the parent's memory shared
    // (no page tables copied), and reports a failed exec here.
    if (error == 0) error = ::posix_spawn(&pid, program.c_str(), settings.Actions(), settings.Attr(), argv.data(), environ);
    if (error != 0)
        throw EProcessStartError(
            Format("Failed to execute %s : %s", {CommandLineText(program, args), SystemErrorText(error)}), error);
    // Only the child writes to it now, so its end shows when the child is gone.
    if (pipe) pipe->CloseWriteEnd();

    TChild child(pid);
    TProcessEnd end = TProcessEnd::Exited;
    if (timeoutMs < 0 && !pipe) {
        child.Reap();
    } else {
        const auto deadline =
            timeoutMs < 0 ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(timeoutMs);
        bool exited = false;
        if (polling || !WaitByDescriptor(child, deadline, pipe.get(), out, exited))
            exited = WaitByPolling(child, deadline, pipe.get(), out);
        if (!exited) {
            child.Kill();
            end = TProcessEnd::TimedOut;
        }
    }
    if (out) {
        pipe->ReadAvailable(*out, kReadAfterExit);
        const int status = child.Status();
        if (status != -1 && WIFEXITED(status)) out->ExitCode = WEXITSTATUS(status);
        if (status != -1 && WIFSIGNALED(status)) out->Signal = WTERMSIG(status);
    }
    return end;
}

}  // namespace

std::string CommandLineText(const std::string& program, const std::vector<std::string>& args) {
    std::string text = "\"" + program + "\"";
    for (const std::string& a : args) text += " \"" + a + "\"";
    return text;
}

TProcessEnd RunProcess(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
                       int timeoutMs) {
    return Run(program, args, folder, timeoutMs, false, nullptr);
}

TProcessEnd RunProcessWithOutput(const std::string& program, const std::vector<std::string>& args,
                                 const std::string& folder, int timeoutMs, TProcessOutput& output) {
    return Run(program, args, folder, timeoutMs, false, &output);
}

namespace detail {
TProcessEnd RunProcessPolling(const std::string& program, const std::vector<std::string>& args,
                              const std::string& folder, int timeoutMs) {
    return Run(program, args, folder, timeoutMs, true, nullptr);
}

TProcessEnd RunProcessWithOutputPolling(const std::string& program, const std::vector<std::string>& args,
                                        const std::string& folder, int timeoutMs, TProcessOutput& output) {
    return Run(program, args, folder, timeoutMs, true, &output);
}
}  // namespace detail

}  // namespace plat
