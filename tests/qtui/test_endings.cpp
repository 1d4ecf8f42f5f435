// How the two programs end: killed, what they leave and the next start
// removes; on SIGTERM, SIGHUP and SIGINT, cleanly as on Exit.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "qtui/signalend.h"

// Needed to copy the test's own environment into each spawned program.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// One program under test: a label for failure messages, its executable path, and the name prefix
// of the folders it makes in its temporary directory.
struct Program {
    const char* what;
    const char* path;
    const char* prefix;  // of its temporary folder
};

const Program kPrograms[] = {
    {"viewer", LORVANE_VIEWER_PATH, "internal"},
    {"maker", LORVANE_MAKER_PATH, "internal_files"},
};

// Name of the lock file a running program keeps open inside its folder; Holds looks for this path
// among the process's open descriptors.
constexpr const char* kLockName = ".lorvane-instance.lock";

// Each test gets a fresh, uniquely named directory to pass as TEMP, so folders from other tests
// are never counted. It is removed with its contents at scope end, and canonical resolves links so
// lock paths built from it compare equal to the link targets read from /proc.
struct TempDir {
    std::string path;
    TempDir() {
        std::string t = (fs::temp_directory_path() / "lorvane-endings-XXXXXX").string();
        path = fs::canonical(mkdtemp(t.data())).string();
    }
    ~TempDir() { fs::remove_all(path); }
};

// True only for the prefix followed by at least one character, all digits. With prefix "internal",
// "internal42" matches, while "internal" alone and "internal_files7" do not, which keeps the two
// programs' folders apart.
bool IsNumbered(const std::string& name, const std::string& prefix) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
    return name.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
}

// The program's temporary folders in temp, by inode.
std::set<ino_t> Folders(const std::string& temp, const std::string& prefix) {
    // Folders are identified by inode so that Started can tell a folder that existed before the
    // spawn from a new one. lstat means a symlink with a matching name is not counted as a folder.
    std::set<ino_t> out;
    for (const auto& e : fs::directory_iterator(temp)) {
        struct stat st {};
        if (IsNumbered(e.path().filename().string(), prefix) && ::lstat(e.path().c_str(), &st) == 0 &&
            S_ISDIR(st.st_mode))
            out.insert(st.st_ino);
    }
    return out;
}

// True when the process has lockPath open.
bool Holds(pid_t pid, const std::string& lockPath) {
    // Each entry in /proc/PID/fd is a link to an open file. An error, such as the process having
    // gone, ends the loop and gives false instead of throwing.
    std::error_code ec;
    for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code ec2;
        // ec2 keeps an unreadable link from throwing; it then gives an empty path, which matches
        // no lock path.
        if (fs::read_symlink(it->path(), ec2) == lockPath) return true;
    }
    return false;
}

// One run of a program with TEMP set to temp, offscreen.
class TProgramRun {
public:
    TProgramRun(const Program& program, const std::string& temp) : program_(program), temp_(temp) {
        // Records the folders present before the spawn, so that a new one can be recognised as
        // this run's.
        known_ = Folders(temp, program.prefix);
        std::vector<std::string> env;
        // Drops the inherited temporary-directory and platform variables, so that only the two
        // values pushed below reach the child.
        auto replaced = [](const std::string& var) {
            for (const char* name : {"TEMP=", "TMP=", "TMPDIR=", "QT_QPA_PLATFORM="})
                if (var.rfind(name, 0) == 0) return true;
            return false;
        };
        for (char** e = environ; *e; ++e)
            if (!replaced(*e)) env.push_back(*e);
        env.push_back("TEMP=" + temp);
        env.push_back("QT_QPA_PLATFORM=offscreen");
        std::vector<char*> envp;
        // envp points into env's strings, so env must stay unchanged until posix_spawn has copied
        // them.
        for (std::string& v : env) envp.push_back(v.data());
        envp.push_back(nullptr);
        std::string path = program.path;
        char* argv[] = {path.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's stdout and stderr go to /dev/null so that program output does not mix into
        // the test log.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // If the spawn fails, pid_ is set to -1, so Started returns false at once and the
        // destructor sends nothing.
        if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~TProgramRun() {
        // A run still alive when its scope ends, for instance after a failed ASSERT, is killed and
        // reaped so that no process outlives the test.
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
    }

    // Waits until the program holds a folder of its own (by its lock), or
    // has made a new one that takes no lock; false when it ended first or
    // did neither within a minute.
    bool Started() {
        QElapsedTimer timer;
        timer.start();
        // Elapsed time at which a new lockless folder was first seen; -1 until then.
        qint64 seen = -1;
        while (pid_ > 0 && timer.elapsed() < 60000) {
            // A child that has already exited is reaped here and counts as not started.
            if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
                reaped_ = true;
                return false;
            }
            for (const auto& e : fs::directory_iterator(temp_)) {
                struct stat st {};
                if (!IsNumbered(e.path().filename().string(), program_.prefix) || ::lstat(e.path().c_str(), &st) != 0 ||
                    !S_ISDIR(st.st_mode))
                    continue;
                // The lock open inside a folder marks that folder as this run's own, which counts
                // as started at once.
                if (Holds(pid_, e.path().string() + "/" + kLockName)) return true;
                if (!known_.count(st.st_ino) && seen < 0) seen = timer.elapsed();
            }
            // A new folder without the lock counts as a start only once more than 3000 ms have
            // passed since it was first seen, giving the program time to take a lock first.
            if (seen >= 0 && timer.elapsed() - seen > 3000) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    void Signal(int signal) const { ::kill(pid_, signal); }

    // Blocks until the child ends and keeps the waitpid status; later calls return the same status
    // without waiting again.
    int Wait() {
        if (!reaped_ && pid_ > 0) {
            ::waitpid(pid_, &status_, 0);
            reaped_ = true;
        }
        return status_;
    }

private:
    // Held by reference, so the Program must outlive the run; the entries of kPrograms do.
    const Program& program_;
    std::string temp_;
    std::set<ino_t> known_;
    pid_t pid_ = -1;
    int status_ = 0;
    bool reaped_ = false;
};

}  // namespace

// Four kills in a row on one TEMP. Each start must remove the folder the previous killed run left,
// so exactly one folder exists both while the program runs and after it is killed.
TEST(Endings, AKilledProgramsFolderGoesAtTheNextStart) {
    for (const Program& program : kPrograms) {
        TempDir temp;
        for (int kill = 1; kill <= 4; ++kill) {
            TProgramRun run(program, temp.path);
            ASSERT_TRUE(run.Started()) << program.what << " " << kill;
            // Its own: the one the run before left went as it started.
            EXPECT_EQ(Folders(temp.path, program.prefix).size(), 1u) << program.what << " " << kill;
            run.Signal(SIGKILL);
            // A killed program leaves its folder behind, so the count stays at one until the next
            // start removes it.
            EXPECT_TRUE(WIFSIGNALED(run.Wait())) << program.what;
            EXPECT_EQ(Folders(temp.path, program.prefix).size(), 1u) << program.what << " " << kill;
        }
    }
}

// For each of the three signals the program must exit with status 0 and leave no folder, as on a
// normal exit.
TEST(Endings, OnTermHangUpAndInterruptEachProgramEndsAsOnExit) {
    for (const Program& program : kPrograms) {
        TempDir temp;
        for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
            TProgramRun run(program, temp.path);
            ASSERT_TRUE(run.Started()) << program.what << " " << strsignal(signal);
            run.Signal(signal);
            const int status = run.Wait();
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << program.what << " " << strsignal(signal) << " status " << status;
            EXPECT_EQ(Folders(temp.path, program.prefix).size(), 0u) << program.what << " " << strsignal(signal);
        }
        // Two at once: a start never takes the folder of a live one.
        TProgramRun first(program, temp.path);
        ASSERT_TRUE(first.Started()) << program.what;
        TProgramRun second(program, temp.path);
        ASSERT_TRUE(second.Started()) << program.what;
        EXPECT_EQ(Folders(temp.path, program.prefix).size(), 2u) << program.what;
        first.Signal(SIGTERM);
        second.Signal(SIGTERM);
        first.Wait();
        second.Wait();
        EXPECT_EQ(Folders(temp.path, program.prefix).size(), 0u) << program.what;
    }
}

// TSignalEnd catches the three signals instead of letting them end the process. raise delivers
// each one synchronously, so Came must be true straight away, while the callback runs later from
// the event loop, hence the processEvents loop with a 10 s limit.
TEST(SignalEnd, ASignalIsActedOnByTheLoopAndNotedBeforeIt) {
    int ran = 0;
    {
        qtui::TSignalEnd ending([&] { ++ran; });
        EXPECT_FALSE(qtui::TSignalEnd::Came());
        for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
            ::raise(signal);  // the process lives on
            EXPECT_TRUE(qtui::TSignalEnd::Came());
            // Comparing with the value from before each signal means every signal must run the
            // callback exactly once.
            const int before = ran;
            QElapsedTimer timer;
            timer.start();
            while (ran == before && timer.elapsed() < 10000) QCoreApplication::processEvents();
            EXPECT_EQ(ran, before + 1) << strsignal(signal);
        }
    }
    // Gone, it leaves the signals their default action.
    struct sigaction old {};
    // Once the TSignalEnd has gone out of scope, the handler must be back at SIG_DFL; SIGHUP is
    // the one checked.
    ASSERT_EQ(::sigaction(SIGHUP, nullptr, &old), 0);
    EXPECT_EQ(old.sa_handler, SIG_DFL);
}
