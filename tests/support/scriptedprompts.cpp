/*
 * Answers the viewer's prompts from a script. Each call appends a record of kind, caption and text
 * to shown, and the answers come from queues a test fills beforehand: answers, files, inputs,
 * colors, fonts and modalResults, where an empty queue gives "no", cancelled or rejected.
 * OpenFile, SaveFile and SelectDirectory all draw from the one files queue, in call order. Texts
 * later picks out what was shown of one kind.
 */
#include "tests/support/scriptedprompts.h"

#include <QDialog>

namespace viewer {

namespace {
// Pops the front of q. A queued nullopt gives nullopt just as an empty queue does, so a test can
// script a cancel between real answers.
template <typename T>
std::optional<T> Take(std::deque<std::optional<T>>& q) {
    std::optional<T> v;
    if (!q.empty()) {
        if (q.front().has_value()) v.emplace(*q.front());
        q.pop_front();
    }
    return v;
}
}  // namespace

void ScriptedPrompts::ShowMessage(const QString& text) { shown.push_back({"message", {}, text}); }
void ScriptedPrompts::Warning(const QString& text) { shown.push_back({"warning", {}, text}); }
void ScriptedPrompts::Error(const QString& caption, const QString& text) { shown.push_back({"error", caption, text}); }
void ScriptedPrompts::ExceptionBox(const QString& text) { shown.push_back({"exception", {}, text}); }

bool ScriptedPrompts::Question(const QString& text) {
    shown.push_back({"question", {}, text});
    // An empty answers queue means "no".
    if (answers.empty()) return false;
    const bool yes = answers.front();
    answers.pop_front();
    return yes;
}

std::optional<QString> ScriptedPrompts::OpenFile(const QString& title, const QString& filter) {
    shown.push_back({"open", title, filter});
    return Take(files);
}

std::optional<QString> ScriptedPrompts::SaveFile(const QString& title, const QString& fileName) {
    shown.push_back({"save", title, fileName});
    return Take(files);
}

std::optional<QString> ScriptedPrompts::SelectDirectory(const QString& caption) {
    shown.push_back({"folder", caption, {}});
    return Take(files);
}

std::optional<QString> ScriptedPrompts::InputQuery(const QString& caption, const QString& prompt,
                                                   const QString& value) {
    // The prompt and the preset value are recorded together in the text, joined by '|'.
    shown.push_back({"input", caption, prompt + "|" + value});
    return Take(inputs);
}

std::optional<QColor> ScriptedPrompts::SelectColor(const QString& title, const QColor&) {
    shown.push_back({"color", title, {}});
    return Take(colors);
}

std::optional<QFont> ScriptedPrompts::SelectFont(const QString& title, const QFont&) {
    shown.push_back({"font", title, {}});
    return Take(fonts);
}

int ScriptedPrompts::ShowModal(QDialog& dialog) {
    shown.push_back({"modal", dialog.windowTitle(), dialog.objectName()});
    dialog.show();
    // onModal can act on the shown dialog, for instance fill it in or close it, before a result is
    // chosen.
    if (onModal) onModal(dialog);
    // A window the script closed answers its own result.
    if (!dialog.isVisible()) return dialog.result();
    // A dialog left open with no scripted result counts as rejected.
    if (modalResults.empty()) return QDialog::Rejected;
    int r = modalResults.front();
    modalResults.pop_front();
    return r;
}

// Keeps the order in which the prompts of that kind were shown.
QStringList ScriptedPrompts::Texts(const QString& kind) const {
    QStringList out;
    for (const auto& p : shown)
        if (p.kind == kind) out << p.text;
    return out;
}

}  // namespace viewer
