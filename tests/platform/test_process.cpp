// Outside programs: arguments, folder, streams, descriptors, signals, the
// time limit, and what a program that cannot be started gives.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "tests/support/testfiles.h"

namespace fs = std::filesystem;
using testfiles::ReadFile;
using testfiles::WriteFile;

namespace {

struct Dir {
    std::string p;
    Dir() {
        std::string t = (fs::temp_directory_path() / "lorvane-process-XXXXXX").string();
        p = ::mkdtemp(t.data());
    }
    ~Dir() { fs::remove_all(p); }
    std::string operator/(const std::string& name) const { return p + "/" + name; }
};

std::string Script(const Dir& d, const std::string& name, const std::string& body) {
    const std::string path = d / name;
    WriteFile(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
    return path;
}

using Runner = std::function<plat::TProcessEnd(const std::string&, const std::vector<std::string>&,
                                               const std::string&, int)>;
struct Way {
    const char* name;
    Runner run;
};
const Way kWays[] = {{"process descriptor", plat::RunProcess}, {"polling", plat::detail::RunProcessPolling}};

// True when no process of that number is left, not even one to be reaped.
bool Gone(const std::string& pidFile) {
    const pid_t pid = static_cast<pid_t>(std::atoi(ReadFile(pidFile).c_str()));
    if (pid <= 0) return false;
    return ::kill(pid, 0) < 0 && errno == ESRCH;
}

}  // namespace

TEST(RunProcess, EachArgumentArrivesWholeInTheGivenFolder) {
    Dir d;
    fs::create_directory(d / "work dir");
    const std::string prog =
        Script(d, "show args", "printf '%s\\n' \"$#\" \"$@\" > seen; pwd >> seen\n");
    const std::vector<std::string> args = {d / "work dir/my logo.gif", "two  blanks", "", "\"quoted\" $HOME *", "-x"};
    for (const Way& w : kWays) {
        fs::remove(d / "work dir/seen");
        EXPECT_EQ(w.run(prog, args, d / "work dir", 5000), plat::TProcessEnd::Exited) << w.name;
        std::string expected = "5\n";
        for (const std::string& a : args) expected += a + "\n";
        expected += d / "work dir\n";
        EXPECT_EQ(ReadFile(d / "work dir/seen"), expected) << w.name;
    }
}

TEST(RunProcess, ExitedChildIsReapedWhateverItsStatus) {
    Dir d;
    for (const Way& w : kWays) {
        for (const char* end : {"exit 0", "exit 3", "kill -9 $$"}) {
            const std::string prog = Script(d, "ends", std::string("echo $$ > pid\n") + end + "\n");
            EXPECT_EQ(w.run(prog, {}, d.p, 5000), plat::TProcessEnd::Exited) << w.name << ": " << end;
            EXPECT_TRUE(Gone(d / "pid")) << w.name << ": " << end;
        }
    }
}

TEST(RunProcess, NoLimitWaitsUntilItExits) {
    Dir d;
    const std::string prog = Script(d, "slow", "sleep 0.3\necho done > out\n");
    EXPECT_EQ(plat::RunProcess(prog, {}, d.p, -1), plat::TProcessEnd::Exited);
    EXPECT_EQ(ReadFile(d / "out"), "done\n");
}

TEST(RunProcess, OneStillRunningAtTheLimitIsKilledAndReaped) {
    Dir d;
    // It ignores the polite signal: only a kill ends it.
    const std::string prog = Script(d, "hangs", "trap '' TERM\necho $$ > pid\nexec sleep 30\n");
    for (const Way& w : kWays) {
        fs::remove(d / "pid");
        EXPECT_EQ(w.run(prog, {}, d.p, 300), plat::TProcessEnd::TimedOut) << w.name;
        EXPECT_TRUE(Gone(d / "pid")) << w.name;
    }
}

TEST(RunProcess, StandardStreamsAreTheNullDeviceAndNoOtherDescriptorIsInherited) {
    Dir d;
    // A descriptor of ours without close-on-exec, as a library might leave one.
    const int leaked = ::fcntl(STDOUT_FILENO, F_DUPFD, 100);
    ASSERT_GE(leaked, 100);
    // Looked at before anything here redirects the shell's own descriptors.
    const std::string prog = Script(d, "fds",
                                    "s=$(for n in 0 1 2; do readlink /proc/$$/fd/$n; done)\n"
                                    "[ -e /proc/$$/fd/" + std::to_string(leaked) + " ] && s=\"$s leaked\"\n"
                                    "read line; s=\"$s read $?\"\n"
                                    "echo \"$s\" > seen\n");
    EXPECT_EQ(plat::RunProcess(prog, {}, d.p, 5000), plat::TProcessEnd::Exited);
    ::close(leaked);
    EXPECT_EQ(ReadFile(d / "seen"), "/dev/null\n/dev/null\n/dev/null read 1\n");
}

TEST(RunProcess, ChildStartsWithNoSignalBlockedOrIgnored) {
    Dir d;
    const std::string prog = Script(d, "signals", "grep -E '^Sig(Blk|Ign):' /proc/$$/status > seen\n");
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGTERM);
    sigaddset(&block, SIGUSR1);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &block, &old), 0);
    struct sigaction ignore {}, oldPipe {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &oldPipe);
    const plat::TProcessEnd end = plat::RunProcess(prog, {}, d.p, 5000);
    ::sigaction(SIGPIPE, &oldPipe, nullptr);
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    EXPECT_EQ(end, plat::TProcessEnd::Exited);
    // The two highest bits shown are the C library's own signals, which it
    // leaves ignored in a child it spawns; nothing sends them to a converter.
    EXPECT_EQ(ReadFile(d / "seen").substr(0, 25), "SigBlk:\t0000000000000000\n");
    const std::string ignored = ReadFile(d / "seen").substr(25);
    ASSERT_EQ(ignored.rfind("SigIgn:\t", 0), 0u) << ignored;
    EXPECT_EQ(std::stoull(ignored.substr(8), nullptr, 16) & 0x7fffffffull, 0u) << ignored;
}

TEST(RunProcess, OneThatCannotStartNamesTheCommandLineAndTheSystemsReason) {
    Dir d;
    WriteFile(d / "not a program", std::string("\x7f" "ELF not really", 15));
    ::chmod((d / "not a program").c_str(), 0755);
    WriteFile(d / "not executable", "#!/bin/sh\nexit 0\n");
    ::chmod((d / "not executable").c_str(), 0644);
    const std::string fine = Script(d, "fine", "exit 0\n");
    struct Case {
        std::string program, folder;
        int error;
    };
    for (const Case& c : {Case{d / "missing", d.p, ENOENT}, Case{d / "not executable", d.p, EACCES},
                          Case{d / "not a program", d.p, ENOEXEC}, Case{fine, d / "no such folder", ENOENT}}) {
        try {
            plat::RunProcess(c.program, {d / "my logo.gif"}, c.folder, 5000);
            ADD_FAILURE() << c.program << " in " << c.folder << " started";
        } catch (const plat::EProcessStartError& e) {
            EXPECT_EQ(e.Error(), c.error) << c.program;
            EXPECT_EQ(e.Message(), "Failed to execute \"" + c.program + "\" \"" + d / "my logo.gif" + "\" : " +
                                       ::strerror(c.error))
                << c.program;
        }
    }
}
