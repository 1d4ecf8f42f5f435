// Outside programs, started without a shell and waited for with a time limit.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "exceptions.h"

namespace plat {

// An outside program that could not be started (not found, not executable,
// not a program, no such working folder): "Failed to execute %s : %s" with
// the command line and the system's reason. Error() is the system's number.
class EProcessStartError : public Exception {
public:
    EProcessStartError(std::string message, int error) : Exception(std::move(message)), error_(error) {}
    int Error() const noexcept { return error_; }

private:
    int error_;
};

enum class TProcessEnd { Exited, TimedOut };

// The command line a failure names: the program and each argument in double
// quotation marks, separated by one blank.
std::string CommandLineText(const std::string& program, const std::vector<std::string>& args);

// Runs program (a path, used as it is: no search) with args, each one
// argument as it stands, in folder, with standard input, output and error on
// /dev/null and none of our other descriptors. The child is made without a
// copy of our address space, so its start costs the same in a large
// threaded program as in a small one. Waits until it exits, or timeoutMs
// (negative: no limit); one still running then is killed and reaped, and
// TimedOut says so. Its exit status is not looked at. Raises
// EProcessStartError when it cannot be started.
TProcessEnd RunProcess(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
                       int timeoutMs);

// What a program said and how it ended.
struct TProcessOutput {
    std::string Text;   // the first kMaxProcessOutput bytes of its standard output and error
    bool Cut = false;   // it wrote more than that; the rest was read and dropped
    int ExitCode = -1;  // its exit code, when it exited by itself
    int Signal = 0;     // the signal that ended it, when one did
};
inline constexpr std::size_t kMaxProcessOutput = 4096;

// RunProcess with standard output and error on one pipe that is read while
// the program runs, so that it never waits on a full pipe however much it
// writes. What it wrote before it exited is kept, also when it timed out.
TProcessEnd RunProcessWithOutput(const std::string& program, const std::vector<std::string>& args,
                                 const std::string& folder, int timeoutMs, TProcessOutput& output);

namespace detail {
// RunProcess and RunProcessWithOutput as they wait where the system gives no
// process descriptor: by polling the child's status.
TProcessEnd RunProcessPolling(const std::string& program, const std::vector<std::string>& args,
                              const std::string& folder, int timeoutMs);
TProcessEnd RunProcessWithOutputPolling(const std::string& program, const std::vector<std::string>& args,
                                        const std::string& folder, int timeoutMs, TProcessOutput& output);
}  // namespace detail

}  // namespace plat
