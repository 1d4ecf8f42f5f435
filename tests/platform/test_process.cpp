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

// Folder for each test's scripts and the files they write, made through the shared test support.
struct Dir : testfiles::TempDir {
    Dir() : TempDir("lorvane-process") {}
};

// Writes a /bin/sh script and makes it executable; names may contain blanks, which the program
// path must survive.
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
// Every test run over kWays holds both ways of waiting to the same results.
const Way kWays[] = {{"process descriptor", plat::RunProcess}, {"polling", plat::detail::RunProcessPolling}};

// True when no process of that number is left, not even one to be reaped.
bool Gone(const std::string& pidFile) {
    // atoi gives 0 for a missing or unreadable file, which counts as not gone; kill with signal 0
    // succeeds for an unreaped child, so only ESRCH shows it was reaped.
    const pid_t pid = static_cast<pid_t>(std::atoi(ReadFile(pidFile).c_str()));
    if (pid <= 0) return false;
    return ::kill(pid, 0) < 0 && errno == ESRCH;
}

}  // namespace

// The arguments hold a blank in a path, a double blank, an empty string, quotes, $HOME and *, and
// a leading dash; the script prints the count, then each argument on its own line, then its
// working folder.
TEST(RunProcess, EachArgumentArrivesWholeInTheGivenFolder) {
    Dir d;
    fs::create_directory(d / "work dir");
    const std::string prog =
        Script(d, "show args", "printf '%s\\n' \"$#\" \"$@\" > seen; pwd >> seen\n");
    const std::vector<std::string> args = {d / "work dir/my logo.gif", "two  blanks", "", "\"quoted\" $HOME *", "-x"};
    for (const Way& w : kWays) {
        // Removed so that a file left by the other way cannot pass the check.
        fs::remove(d / "work dir/seen");
        EXPECT_EQ(w.run(prog, args, d / "work dir", 5000), plat::TProcessEnd::Exited) << w.name;
        std::string expected = "5\n";
        for (const std::string& a : args) expected += a + "\n";
        expected += d / "work dir\n";
        EXPECT_EQ(ReadFile(d / "work dir/seen"), expected) << w.name;
    }
}

// Exited covers any ending of the child's own, whether with code 0 or 3 or killed by itself; Gone
// shows it was also reaped.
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
    // A limit of -1 waits as long as the child takes.
    EXPECT_EQ(plat::RunProcess(prog, {}, d.p, -1), plat::TProcessEnd::Exited);
    EXPECT_EQ(ReadFile(d / "out"), "done\n");
}

TEST(RunProcess, OneStillRunningAtTheLimitIsKilledAndReaped) {
    Dir d;
    // It ignores the polite signal: only a kill ends it.
    const std::string prog = Script(d, "hangs", "trap '' TERM\necho $$ > pid\nexec sleep 30\n");
    for (const Way& w : kWays) {
        // Removed so that Gone reads this run's pid, not the last way's.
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
    // No "leaked" mark, and read returns 1 at the end of input from /dev/null.
    EXPECT_EQ(ReadFile(d / "seen"), "/dev/null\n/dev/null\n/dev/null read 1\n");
}

TEST(RunProcess, ChildStartsWithNoSignalBlockedOrIgnored) {
    Dir d;
    // Read by the shell itself: a command it forks would see the mask the
    // shell holds while it forks, not the one it was started with.
    const std::string prog = Script(d, "signals",
                                    "while IFS= read -r line; do case \"$line\" in SigBlk:*|SigIgn:*) "
                                    "printf '%s\\n' \"$line\";; esac; done < /proc/$$/status > seen\n");
    // TERM and USR1 are blocked in this thread and SIGPIPE is ignored while the child starts, then
    // both are restored so later tests are unaffected.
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
    // Bit n - 1 stands for signal n, so the mask covers signals 1 to 31, SIGPIPE among them.
    EXPECT_EQ(std::stoull(ignored.substr(8), nullptr, 16) & 0x7fffffffull, 0u) << ignored;
}

TEST(RunProcess, OneThatCannotStartNamesTheCommandLineAndTheSystemsReason) {
    Dir d;
    // A file with execute permission whose contents the system cannot run.
    WriteFile(d / "not a program", std::string("\x7f" "ELF not really", 15));
    ::chmod((d / "not a program").c_str(), 0755);
    WriteFile(d / "not executable", "#!/bin/sh\nexit 0\n");
    ::chmod((d / "not executable").c_str(), 0644);
    const std::string fine = Script(d, "fine", "exit 0\n");
    struct Case {
        std::string program, folder;
        int error;
    };
    // A missing program, one without execute permission, one the system cannot run, and a good
    // script in a missing folder, each with the errno it must report.
    for (const Case& c : {Case{d / "missing", d.p, ENOENT}, Case{d / "not executable", d.p, EACCES},
                          Case{d / "not a program", d.p, ENOEXEC}, Case{fine, d / "no such folder", ENOENT}}) {
        try {
            plat::RunProcess(c.program, {d / "my logo.gif"}, c.folder, 5000);
            // Reached only if RunProcess returned instead of throwing.
            ADD_FAILURE() << c.program << " in " << c.folder << " started";
        } catch (const plat::EProcessStartError& e) {
            EXPECT_EQ(e.Error(), c.error) << c.program;
            // The message quotes the program and each argument, then gives the system's text for
            // the error after " : ".
            EXPECT_EQ(e.Message(), "Failed to execute \"" + c.program + "\" \"" + d / "my logo.gif" + "\" : " +
                                       ::strerror(c.error))
                << c.program;
        }
    }
}

namespace {

using OutputRunner = std::function<plat::TProcessEnd(const std::string&, const std::vector<std::string>&,
                                                     const std::string&, int, plat::TProcessOutput&)>;
struct OutputWay {
    const char* name;
    OutputRunner run;
};
// Both ways of waiting that collect output are run against the same cases.
const OutputWay kOutputWays[] = {{"process descriptor", plat::RunProcessWithOutput},
                                 {"polling", plat::detail::RunProcessWithOutputPolling}};

}  // namespace

TEST(RunProcessWithOutput, KeepsWhatItWroteOnBothStreamsInOrderAndHowItEnded) {
    Dir d;
    struct Case {
        const char* what;
        std::string body;
        std::string text;
        int exitCode, signal;
    };
    // killed reports exit code -1 and signal 9 but still ends as Exited, since the child ended
    // without the time limit.
    const Case cases[] = {
        {"says nothing", "exit 0\n", "", 0, 0},
        {"both streams", "echo one\necho two >&2\necho three\nexit 3\n", "one\ntwo\nthree\n", 3, 0},
        {"no line end", "printf 'Unable to read image data' >&2\nexit 2\n", "Unable to read image data", 2, 0},
        {"killed", "echo before\nkill -9 $$\n", "before\n", -1, 9},
    };
    for (const OutputWay& w : kOutputWays) {
        for (const Case& c : cases) {
            // With and without a time limit, since the two can collect output through different
            // paths.
            for (int limit : {5000, -1}) {
                const std::string prog = Script(d, "says", c.body);
                plat::TProcessOutput out;
                // Pre-filled so that a run which appends to Text instead of replacing it fails.
                out.Text = "left from before";
                const std::string what = std::string(w.name) + ", limit " + std::to_string(limit) + ": " + c.what;
                EXPECT_EQ(w.run(prog, {}, d.p, limit, out), plat::TProcessEnd::Exited) << what;
                EXPECT_EQ(out.Text, c.text) << what;
                EXPECT_FALSE(out.Cut) << what;
                EXPECT_EQ(out.ExitCode, c.exitCode) << what;
                EXPECT_EQ(out.Signal, c.signal) << what;
            }
        }
    }
}

TEST(RunProcessWithOutput, AFloodIsReadToItsEndAndOnlyItsStartKept) {
    Dir d;
    // Far more than a pipe holds: a child whose output is not read blocks
    // until the time limit kills it.
    const std::string prog = Script(d, "floods", "printf 'start'\nhead -c 10000000 /dev/zero\nexit 5\n");
    for (const OutputWay& w : kOutputWays) {
        plat::TProcessOutput out;
        EXPECT_EQ(w.run(prog, {}, d.p, 30000, out), plat::TProcessEnd::Exited) << w.name;
        ASSERT_EQ(out.Text.size(), plat::kMaxProcessOutput) << w.name;
        EXPECT_EQ(out.Text.substr(0, 5), "start") << w.name;
        EXPECT_EQ(out.Text.substr(5), std::string(plat::kMaxProcessOutput - 5, '\0')) << w.name;
        EXPECT_TRUE(out.Cut) << w.name;
        // The exit code 5 is known only if the output was read to the end and the child then
        // exited.
        EXPECT_EQ(out.ExitCode, 5) << w.name;
    }
}

TEST(RunProcessWithOutput, OneKilledAtTheLimitKeepsWhatItSaid) {
    Dir d;
    const std::string prog = Script(d, "hangs", "trap '' TERM\necho $$ > pid\necho working\nexec sleep 30\n");
    for (const OutputWay& w : kOutputWays) {
        fs::remove(d / "pid");
        plat::TProcessOutput out;
        // Ignoring TERM, the script is ended by SIGKILL at 1000 ms; the text it wrote before is
        // still returned.
        EXPECT_EQ(w.run(prog, {}, d.p, 1000, out), plat::TProcessEnd::TimedOut) << w.name;
        EXPECT_EQ(out.Text, "working\n") << w.name;
        EXPECT_EQ(out.Signal, SIGKILL) << w.name;
        EXPECT_TRUE(Gone(d / "pid")) << w.name;
    }
}

// A program it started keeps the pipe open: the end is the child's exit.
TEST(RunProcessWithOutput, EndsWithTheChildNotWithAProgramItLeftRunning) {
    Dir d;
    // The one left running ends when told to (or after 30 s), and says so.
    const std::string prog =
        Script(d, "leaves",
               "(for i in $(seq 300); do [ -e stop ] && break; sleep 0.1; done; echo ended > ended) &\n"
               "echo done\nexit 0\n");
    for (const OutputWay& w : kOutputWays) {
        fs::remove(d / "stop");
        fs::remove(d / "ended");
        plat::TProcessOutput out;
        const plat::TProcessEnd end = w.run(prog, {}, d.p, 20000, out);
        // "<missing>" is compared as the mark of an absent file, here and in the wait below; ended
        // must not exist yet, or the run waited for the background subshell.
        EXPECT_EQ(ReadFile(d / "ended"), "<missing>") << w.name << ": it waited for the one left running";
        WriteFile(d / "stop", "");
        EXPECT_EQ(end, plat::TProcessEnd::Exited) << w.name;
        EXPECT_EQ(out.Text, "done\n") << w.name;
        EXPECT_EQ(out.ExitCode, 0) << w.name;
        // Waits up to 100 × 50 ms for the background subshell to see stop and end, so it does not
        // run on into the next way.
        for (int i = 0; i < 100 && ReadFile(d / "ended") == "<missing>"; ++i) ::usleep(50000);
    }
}

TEST(RunProcessWithOutput, StandardInputIsTheNullDeviceAndOutputAndErrorOnePipe) {
    Dir d;
    // b becomes "pipe" only when standard output is a pipe and standard error names the same one;
    // otherwise the raw link text is printed and the check fails.
    const std::string prog = Script(d, "fds",
                                    "a=$(readlink /proc/$$/fd/0); b=$(readlink /proc/$$/fd/1); c=$(readlink /proc/$$/fd/2)\n"
                                    "read line; r=$?\n"
                                    "case $b in pipe:*) [ \"$b\" = \"$c\" ] && b=pipe;; esac\n"
                                    "echo \"$a $b read $r\"\n");
    plat::TProcessOutput out;
    EXPECT_EQ(plat::RunProcessWithOutput(prog, {}, d.p, 5000, out), plat::TProcessEnd::Exited);
    EXPECT_EQ(out.Text, "/dev/null pipe read 1\n");
}
