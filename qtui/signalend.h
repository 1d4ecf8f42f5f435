// Ending a program on SIGTERM, SIGHUP and SIGINT the way its Exit command
// ends it: the signal is only noted where it falls, and acted on by the
// GUI thread's event loop, so that windows are destroyed and temporary
// folders removed as usual.
#pragma once

#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace qtui {

// One per program, made once the application object exists and before its
// loop runs; while it lives the three signals no longer kill the process.
class TSignalEnd : public QObject {
public:
    // onSignal runs on the GUI thread once the loop (or any loop running
    // inside a handler) next runs; it should end the loops, typically by
    // QCoreApplication::exit, after stopping work that must not go on.
    explicit TSignalEnd(std::function<void()> onSignal);
    // The signals' default actions come back.
    ~TSignalEnd() override;
    TSignalEnd(const TSignalEnd&) = delete;
    TSignalEnd& operator=(const TSignalEnd&) = delete;

    // A signal came: before the main loop starts, it should not be run.
    static bool Came();

private:
    void Deliver();

    std::function<void()> onSignal_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace qtui
