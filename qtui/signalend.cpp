/*
 * Turns SIGTERM, SIGHUP and SIGINT into a callback on the GUI thread. The handler sets a flag and
 * writes a byte into a non-blocking pipe, and a notifier on the read end calls Deliver from the
 * event loop. The pipe and the flag are file-wide, so one TSignalEnd serves the process at a time.
 */
#include "qtui/signalend.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <stdexcept>

namespace qtui {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

volatile sig_atomic_t came = 0;
int pipeRead = -1;
int pipeWrite = -1;

void OnSignal(int) {
    // errno is restored because write may change it under the code the signal interrupted.
    const int saved = errno;
    came = 1;
    const char byte = 1;
    // A full pipe already holds a byte that wakes the loop.
    [[maybe_unused]] ssize_t n = ::write(pipeWrite, &byte, 1);
    errno = saved;
}

}  // namespace

TSignalEnd::TSignalEnd(std::function<void()> onSignal) : onSignal_(std::move(onSignal)) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("no pipe for the signals");
    pipeRead = fds[0];
    pipeWrite = fds[1];
    came = 0;
    notifier_ = std::make_unique<QSocketNotifier>(pipeRead, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &TSignalEnd::Deliver);
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : kSignals) ::sigaction(s, &action, nullptr);
}

TSignalEnd::~TSignalEnd() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    // Default actions come back before the pipe closes, so no handler writes to a closed
    // descriptor.
    for (int s : kSignals) ::sigaction(s, &action, nullptr);
    notifier_.reset();
    ::close(pipeRead);
    ::close(pipeWrite);
    pipeRead = pipeWrite = -1;
}

bool TSignalEnd::Came() { return came != 0; }

void TSignalEnd::Deliver() {
    char bytes[64];
    // The non-blocking pipe is drained until read fails, so signals that arrive close together
    // lead to a single call.
    while (::read(pipeRead, bytes, sizeof bytes) > 0) {
    }
    if (onSignal_) onSignal_();
}

}  // namespace qtui
