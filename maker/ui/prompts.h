// Everything modal the maker shows goes through Prompts, so that tests can
// answer it from a script. No handler calls exec() itself.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "maker/core/build.h"
#include "qtui/guard.h"

class QDialog;
class QWidget;

namespace maker {

struct TFileFilter {
    QString Description;  // shown as it is
    QStringList Patterns;
};

// The settings of an open, save or picture dialog.
struct TFileDialogSpec {
    QString Title;
    QString DefaultExt;  // with its "."; empty for none
    std::vector<TFileFilter> Filters;
    QString InitialFolder;
};

class Prompts {
public:
    virtual ~Prompts() = default;

    // Texts may hold "\r" line breaks; they are shown as line breaks.
    virtual void Message(QWidget* parent, const QString& text) = 0;
    virtual void Warning(QWidget* parent, const QString& text) = 0;
    virtual void Error(QWidget* parent, const QString& text) = 0;
    // A Yes/No question; true for Yes. No is the default.
    virtual bool Question(QWidget* parent, const QString& text) = 0;
    // False when cancelled; value holds the initial text and takes the answer.
    virtual bool InputQuery(QWidget* parent, const QString& caption, const QString& prompt, QString& value) = 0;
    // Empty when cancelled.
    virtual QString OpenFile(QWidget* parent, const TFileDialogSpec& dialog) = 0;
    virtual QString SaveFile(QWidget* parent, const TFileDialogSpec& dialog) = 0;
    virtual QString OpenPicture(QWidget* parent, const TFileDialogSpec& dialog) = 0;
    // The chosen folder without a trailing "/"; empty when cancelled.
    virtual QString SelectFolder(QWidget* parent, const QString& caption, const QString& startFolder) = 0;
    // Shows a secondary window modally and answers its result code.
    virtual int ShowWindow(QDialog& window) = 0;
};

// Runs a handler; an exception that escapes it is shown in an error box.
// Answers false when one did.
bool Guard(Prompts& prompts, QWidget* parent, const std::function<void()>& handler);

// Real dialogs.
class QtPrompts : public Prompts {
public:
    void Message(QWidget* parent, const QString& text) override;
    void Warning(QWidget* parent, const QString& text) override;
    void Error(QWidget* parent, const QString& text) override;
    bool Question(QWidget* parent, const QString& text) override;
    bool InputQuery(QWidget* parent, const QString& caption, const QString& prompt, QString& value) override;
    QString OpenFile(QWidget* parent, const TFileDialogSpec& dialog) override;
    QString SaveFile(QWidget* parent, const TFileDialogSpec& dialog) override;
    QString OpenPicture(QWidget* parent, const TFileDialogSpec& dialog) override;
    QString SelectFolder(QWidget* parent, const QString& caption, const QString& startFolder) override;
    int ShowWindow(QDialog& window) override;
};

}  // namespace maker
