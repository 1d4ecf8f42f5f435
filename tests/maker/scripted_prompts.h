// Prompts for tests: records everything shown and answers from a queue.
#pragma once

#include <QString>
#include <deque>
#include <functional>
#include <vector>

#include "maker/ui/prompts.h"

namespace maker::test {

struct TShown {
    QString Kind;  // "Message", "Warning", "Error", "Question", "InputQuery", "OpenFile", "SaveFile", "OpenPicture", "SelectFolder", "Window"
    QString Caption;  // dialog title or caption; empty for boxes
    QString Text;     // box text, query prompt, or start folder
    TFileDialogSpec Dialog;
};

class ScriptedPrompts : public Prompts {
public:
    // Answers for dialogs and queries, taken in order. An empty text
    // cancels. Asking with nothing queued cancels and counts as unexpected.
    std::deque<QString> Answers;
    // Drives a secondary window (shown non-modally) and gives its result.
    std::deque<std::function<int(QDialog&)>> Windows;

    std::vector<TShown> Shown;
    int Unexpected = 0;

    // The texts of the boxes shown, in order.
    std::vector<QString> Boxes() const;

    void Message(QWidget* parent, const QString& text) override;
    void Warning(QWidget* parent, const QString& text) override;
    void Error(QWidget* parent, const QString& text) override;
    // Yes for the answer "Yes"; anything else, or nothing queued, is No.
    bool Question(QWidget* parent, const QString& text) override;
    bool InputQuery(QWidget* parent, const QString& caption, const QString& prompt, QString& value) override;
    QString OpenFile(QWidget* parent, const TFileDialogSpec& dialog) override;
    QString SaveFile(QWidget* parent, const TFileDialogSpec& dialog) override;
    QString OpenPicture(QWidget* parent, const TFileDialogSpec& dialog) override;
    QString SelectFolder(QWidget* parent, const QString& caption, const QString& startFolder) override;
    int ShowWindow(QDialog& window) override;

private:
    QString Next();
};

}  // namespace maker::test
