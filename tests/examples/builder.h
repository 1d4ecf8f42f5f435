// Books made the way scripts/run makes the sample book: build-sample-book,
// which drives the maker's window, run as its own process.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <string>

#include "tests/support/testfiles.h"

namespace examples {

struct BuildOutcome {
    bool ran = false;  // started and exited normally
    int exitCode = -1;
    QString output;  // what it printed on stderr and stdout
};

// program ARGS... in env, killed after timeoutMs.
BuildOutcome RunProgram(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                        int timeoutMs = 600000);

// build-sample-book SOURCE BOOK OPTIONS..., with TEMP (its work folder)
// inherited from this process.
BuildOutcome BuildSampleBook(const QString& source, const QString& book, const QStringList& options = {},
                             int timeoutMs = 600000);

using testfiles::WriteFile;

// A private folder made as TEMP for as long as it lives, then removed with
// everything in it; the earlier TEMP comes back.
class PrivateTemp {
public:
    PrivateTemp();
    ~PrivateTemp();
    PrivateTemp(const PrivateTemp&) = delete;
    PrivateTemp& operator=(const PrivateTemp&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::string old_;
    bool hadOld_ = false;
};

}  // namespace examples
