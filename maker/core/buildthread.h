// The build worker: runs WriteBook on its own thread over a copied job.
#pragma once

#include <QThread>
#include <atomic>

#include "build.h"

namespace maker {

// Progress is emitted before every file whose percentage differs from the
// one emitted last, so the label and bar show what a call per file would
// show. Connect it with Qt::BlockingQueuedConnection so the worker waits
// until the GUI thread has shown it (the GUI thread must then never block in
// wait() on this thread).
// Result() is valid once finished() has been emitted.
class TMyThread : public QThread {
    Q_OBJECT
public:
    explicit TMyThread(BuildJob job, QObject* parent = nullptr);
    const BuildResult& Result() const { return result_; }
    const BuildJob& Job() const { return job_; }
    // Ends the build before its next file, as a failure that keeps the
    // earlier book; any thread may call it.
    void Stop() { stop_ = true; }

signals:
    void Progress(int percent);

protected:
    void run() override;

private:
    BuildJob job_;
    BuildResult result_;
    std::atomic<bool> stop_{false};
};

}  // namespace maker
