/*
 * Starts child programs with QProcess and collects their merged output and exit state, and gives a
 * test its own TEMP folder for as long as a PrivateTemp lives. BuildSampleBook is RunProgram with
 * the build program's path, then source and book, then options, in this process's environment. A
 * PrivateTemp made before the call is therefore the TEMP the child sees.
 */
#include "builder.h"

#include <QProcess>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/files.h"

namespace examples {

BuildOutcome RunProgram(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                        int timeoutMs) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setProcessEnvironment(env);
    p.start(program, args);
    BuildOutcome out;
    // Failing to start and running past the timeout both end here. The child is killed and reaped
    // so it does not outlive the call. ran stays false and exitCode stays -1, and errorString is
    // appended so the output says why.
    if (!p.waitForStarted() || !p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        out.output = QString::fromLocal8Bit(p.readAll()) + p.errorString();
        return out;
    }
    out.output = QString::fromLocal8Bit(p.readAll());
    // ran is true only for a normal exit. A nonzero exit code still counts as ran, so callers
    // check exitCode separately.
    out.ran = p.exitStatus() == QProcess::NormalExit;
    out.exitCode = p.exitCode();
    return out;
}

BuildOutcome BuildSampleBook(const QString& source, const QString& book, const QStringList& options, int timeoutMs) {
    return RunProgram(QStringLiteral(LORVANE_BUILD_SAMPLE_BOOK), QStringList{source, book} + options,
                      QProcessEnvironment::systemEnvironment(), timeoutMs);
}

PrivateTemp::PrivateTemp() {
    // mkdtemp replaces the XXXXXX in place, so afterwards tmpl holds the name of the folder it
    // created.
    char tmpl[] = "/tmp/lorvane-examples-XXXXXX";
    if (!::mkdtemp(tmpl)) throw std::runtime_error("cannot make a temporary folder");
    path_ = tmpl;
    // Whether TEMP was set at all is kept apart from its old value. The destructor can then unset
    // it instead of setting it to an empty string.
    if (const char* t = std::getenv("TEMP")) {
        hadOld_ = true;
        old_ = t;
    }
    ::setenv("TEMP", path_.c_str(), 1);
}

PrivateTemp::~PrivateTemp() {
    if (hadOld_) ::setenv("TEMP", old_.c_str(), 1);
    else ::unsetenv("TEMP");
    plat::RemoveTree(path_);
}

}  // namespace examples
