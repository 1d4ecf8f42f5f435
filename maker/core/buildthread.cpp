#include "buildthread.h"

#include <utility>

#include "container/hhfs.h"

namespace maker {

TMyThread::TMyThread(BuildJob job, QObject* parent) : QThread(parent), job_(std::move(job)) {}

void TMyThread::run() {
    int shown = -1;
    result_ = WriteBook(job_, [this, &shown](int percent) {
        if (stop_) throw hhfs::EHHFSUserAbortedOperation(hhfs::hhfs_consts::Text(hhfs::hhfs_consts::hhfsabortedbyuser));
        // A blocking call to the GUI thread costs more than packing a small
        // file; a value the label and bar already show is not worth one.
        if (percent == shown) return;
        shown = percent;
        emit Progress(percent);
    });
}

}  // namespace maker
