/*
 * Implements the test Prompts. Every call appends a record to Shown. Calls that need an answer
 * take the next one, in order, from Answers or, for windows, from Windows. When a queue is empty
 * the call cancels and Unexpected is incremented. Boxes keeps only the message, warning and error
 * texts.
 */
#include "scripted_prompts.h"

#include <QDialog>

namespace maker::test {

std::vector<QString> ScriptedPrompts::Boxes() const {
    std::vector<QString> out;
    for (const TShown& s : Shown)
        if (s.Kind == "Message" || s.Kind == "Warning" || s.Kind == "Error") out.push_back(s.Text);
    return out;
}

// Returns an empty string when nothing is queued. Callers treat an empty answer as a cancel.
QString ScriptedPrompts::Next() {
    if (Answers.empty()) {
        ++Unexpected;
        return {};
    }
    QString a = Answers.front();
    Answers.pop_front();
    return a;
}

void ScriptedPrompts::Message(QWidget*, const QString& text) { Shown.push_back({"Message", {}, text, {}}); }
void ScriptedPrompts::Warning(QWidget*, const QString& text) { Shown.push_back({"Warning", {}, text, {}}); }
void ScriptedPrompts::Error(QWidget*, const QString& text) { Shown.push_back({"Error", {}, text, {}}); }

bool ScriptedPrompts::Question(QWidget*, const QString& text) {
    Shown.push_back({"Question", {}, text, {}});
    return Next() == "Yes";
}

bool ScriptedPrompts::InputQuery(QWidget*, const QString& caption, const QString& prompt, QString& value) {
    Shown.push_back({"InputQuery", caption, prompt, {}});
    QString a = Next();
    // An empty answer cancels and leaves value unchanged.
    if (a.isEmpty()) return false;
    value = a;
    return true;
}

QString ScriptedPrompts::OpenFile(QWidget*, const TFileDialogSpec& dialog) {
    Shown.push_back({"OpenFile", dialog.Title, dialog.InitialFolder, dialog});
    return Next();
}

QString ScriptedPrompts::SaveFile(QWidget*, const TFileDialogSpec& dialog) {
    Shown.push_back({"SaveFile", dialog.Title, dialog.InitialFolder, dialog});
    return Next();
}

QString ScriptedPrompts::OpenPicture(QWidget*, const TFileDialogSpec& dialog) {
    Shown.push_back({"OpenPicture", dialog.Title, dialog.InitialFolder, dialog});
    return Next();
}

QString ScriptedPrompts::SelectFolder(QWidget*, const QString& caption, const QString& startFolder) {
    Shown.push_back({"SelectFolder", caption, startFolder, {}});
    return Next();
}

// The window is recorded even when no script is queued for it. It is shown before the script runs,
// so the script sees a visible window, and the script's return value becomes the dialog's result.
int ScriptedPrompts::ShowWindow(QDialog& window) {
    Shown.push_back({"Window", window.windowTitle(), window.objectName(), {}});
    if (Windows.empty()) {
        ++Unexpected;
        return QDialog::Rejected;
    }
    auto drive = Windows.front();
    Windows.pop_front();
    window.show();
    int result = drive(window);
    window.hide();
    return result;
}

}  // namespace maker::test
