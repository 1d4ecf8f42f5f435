// Prompts for tests: records what was shown and answers from queues.
// A secondary window is opened non-modally and left open for the test; one
// the test closed answers its own result, one left open the queued one.
#pragma once

#include <QStringList>
#include <deque>
#include <functional>

#include "viewer/ui/prompts.h"

namespace viewer {

struct ShownPrompt {
    QString kind;  // "message", "warning", "error", "exception", "question", "open", "save", "folder", "input", "color", "font", "modal"
    QString caption;
    QString text;
};

class ScriptedPrompts : public Prompts {
public:
    void ShowMessage(const QString& text) override;
    void Warning(const QString& text) override;
    void Error(const QString& caption, const QString& text) override;
    void ExceptionBox(const QString& text) override;
    bool Question(const QString& text) override;
    std::optional<QString> OpenFile(const QString& title, const QString& filter) override;
    std::optional<QString> SaveFile(const QString& title, const QString& fileName) override;
    std::optional<QString> SelectDirectory(const QString& caption) override;
    std::optional<QString> InputQuery(const QString& caption, const QString& prompt, const QString& value) override;
    std::optional<QColor> SelectColor(const QString& title, const QColor& initial) override;
    std::optional<QFont> SelectFont(const QString& title, const QFont& initial) override;
    int ShowModal(QDialog& dialog) override;

    // Answers, taken in order; an empty queue answers "cancelled".
    std::deque<std::optional<QString>> files;   // open, save and folder dialogs
    std::deque<std::optional<QString>> inputs;
    std::deque<std::optional<QColor>> colors;
    std::deque<std::optional<QFont>> fonts;
    std::deque<int> modalResults;
    std::deque<bool> answers;  // questions; an empty queue answers No
    // Runs while a secondary window is shown, before its result is answered.
    std::function<void(QDialog&)> onModal;

    std::vector<ShownPrompt> shown;
    // Texts of the shown prompts of one kind.
    QStringList Texts(const QString& kind) const;
    void Clear() { shown.clear(); }
};

}  // namespace viewer
