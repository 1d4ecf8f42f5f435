// The one retry of a system call that a signal interrupted.
#pragma once

#include <cerrno>

namespace plat {

// Calls f until it answers something other than a failure with EINTR; its
// last answer, with errno as that call left it.
template <typename F>
auto NoEintr(F f) {
    decltype(f()) r;
    do {
        r = f();
    } while (r < 0 && errno == EINTR);
    return r;
}

}  // namespace plat
