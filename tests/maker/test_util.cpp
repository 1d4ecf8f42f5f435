/*
 * Implements the maker test helpers: file writers that create missing parent folders and throw
 * std::runtime_error on any failure, a reader that gives empty bytes on failure, and environment
 * overrides undone by destructors.
 */
#include "test_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <stdexcept>

namespace maker::test {

void WriteFile(const QString& root, const QString& relative, const QByteArray& bytes) {
    QString path = root + "/" + relative;
    // The parent of the target path, so folders named inside the relative part are created too.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // A short write is treated like a failed open.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) throw std::runtime_error("cannot write fixture");
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

void WriteWhole(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) throw std::runtime_error("cannot write fixture");
}

void MakeFolder(const QString& root, const QString& relative) {
    if (!QDir().mkpath(root + "/" + relative)) throw std::runtime_error("cannot make folder");
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    // The previous value is kept so the destructor can restore it, or unset the variable when
    // there was none before.
    if (const char* v = std::getenv(name)) old_ = v;
    if (value)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (old_)
        ::setenv(name_.c_str(), old_->c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

// dir_ is declared first, so the folder exists before TEMP points at it; members are destroyed in
// reverse, so the variables are restored before the folder is removed.
TempBase::TempBase()
    : temp_("TEMP", dir_.path().toLocal8Bit().constData()), tmp_("TMP", nullptr), tmpdir_("TMPDIR", nullptr) {}

}  // namespace maker::test
