#include "buildthread.h"

#include <utility>

namespace maker {

TMyThread::TMyThread(BuildJob job, QObject* parent) : QThread(parent), job_(std::move(job)) {}

void TMyThread::run() {
    int shown = -1;
    result_ = WriteBook(job_, [this, &shown](int percent) {
        // A blocking call to the GUI thread costs more than packing a small
        // file; a value the label and bar already show is not worth one.
        if (percent == shown) return;
        shown = percent;
        emit Progress(percent);
    });
}

}  // namespace maker
