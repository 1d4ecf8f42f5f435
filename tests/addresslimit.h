// Runs a piece of a test in a forked child whose address space is capped,
// so that an unbounded allocation shows as what the code does under that
// limit (its own message, or "std::bad_alloc"), not as a slow test or a
// killed machine.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <string>

namespace testutil {

inline constexpr std::uint64_t kOneGiB = std::uint64_t{1} << 30;

// What f answers, or "bad_alloc" / "exception: <what>" / "signal N" / "exit N"
// for a child that did not answer. f runs with RLIMIT_AS set to limit.
inline std::string RunUnderAddressLimit(const std::function<std::string()>& f, std::uint64_t limit = kOneGiB) {
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    pid_t pid = fork();
    if (pid < 0) return "fork failed";
    if (pid == 0) {
        close(fds[0]);
        std::string answer;
        rlimit rl{limit, limit};
        if (setrlimit(RLIMIT_AS, &rl) != 0) {
            answer = "setrlimit failed";
        } else {
            try {
                answer = f();
            } catch (const std::bad_alloc&) {
                answer = "bad_alloc";
            } catch (const std::exception& e) {
                answer = std::string("exception: ") + e.what();
            }
        }
        const char* p = answer.data();
        std::size_t left = answer.size();
        while (left > 0) {
            ssize_t n = write(fds[1], p, left);
            if (n <= 0) break;
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        _exit(0);
    }
    close(fds[1]);
    std::string out;
    char buf[4096];
    for (;;) {
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0) return "exit " + std::to_string(WEXITSTATUS(status));
    return out;
}

}  // namespace testutil
