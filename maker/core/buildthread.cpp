#include "buildthread.h"

#include <utility>

namespace maker {

TMyThread::TMyThread(BuildJob job, QObject* parent) : QThread(parent), job_(std::move(job)) {}

void TMyThread::run() {
    result_ = WriteBook(job_, [this](int percent) { emit Progress(percent); });
}

}  // namespace maker
