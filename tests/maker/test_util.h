// Small helpers for the maker tests: files in a temporary folder, and a
// temporary folder as TEMP so that work folders never land elsewhere.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <optional>
#include <string>

namespace maker::test {

// Writes a file (and its folders) below root.
void WriteFile(const QString& root, const QString& relative, const QByteArray& bytes = "x");
void MakeFolder(const QString& root, const QString& relative);
// A whole file's bytes; empty when it cannot be read.
QByteArray ReadAll(const QString& path);
// Writes bytes to path, making its folders; raises when it cannot.
void WriteWhole(const QString& path, const QByteArray& bytes);

// Sets or unsets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// TEMP pointing at a fresh folder; TMP and TMPDIR unset.
class TempBase {
public:
    TempBase();
    QString Path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    ScopedEnv temp_;
    ScopedEnv tmp_;
    ScopedEnv tmpdir_;
};

}  // namespace maker::test
