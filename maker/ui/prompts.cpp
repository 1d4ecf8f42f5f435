/*
 * Implements the real modal dialogs behind Prompts, and the Guard wrapper that reports escaped
 * exceptions through Prompts.Error. Message boxes pass their text through qtui::DisplayText, and
 * Message and Question take their caption from the application name. The file dialogs share
 * RunFileDialog, which turns a TFileDialogSpec into a Qt filter string, a suffix and a mode.
 */
#include "maker/ui/prompts.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace maker {

namespace {

// Falls back to a fixed name when the application has none set.
QString Caption() { return QApplication::applicationName().isEmpty() ? QString("Lorvane Maker") : QApplication::applicationName(); }

// Qt reads the patterns between the parentheses as a space-separated list,
// so the shown description keeps its own text and the patterns follow it.
QString QtFilter(const TFileDialogSpec& dialog) {
    QStringList out;
    for (const TFileFilter& f : dialog.Filters) {
        QString patterns = f.Patterns.join(' ');
        QString text = f.Description;
        QString listed = "(" + f.Patterns.join(';') + ")";
        // For example, the description "html file (*.html)" with pattern *.html drops "(*.html)"
        // and gets it back as "html file (*.html)". "Pages (*.htm;*.html)" becomes "Pages (*.htm
        // *.html)". A description without the listed patterns keeps its text and gets them
        // appended.
        if (text.endsWith(listed)) text.chop(listed.size());
        out << text.trimmed() + " (" + patterns + ")";
    }
    // Qt separates filters with ";;". No filters give an empty string, which means no filter.
    return out.join(";;");
}

QString RunFileDialog(QWidget* parent, const TFileDialogSpec& spec, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(parent, spec.Title, spec.InitialFolder, QtFilter(spec));
    dialog.setAcceptMode(mode);
    // Saving allows a name that does not exist yet, while opening needs an existing file.
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Qt wants the suffix without its dot, so ".html" becomes "html". A suffix given without a dot
    // is kept whole.
    if (!spec.DefaultExt.isEmpty()) dialog.setDefaultSuffix(spec.DefaultExt.mid(spec.DefaultExt.startsWith('.') ? 1 : 0));
    // Clearing this option keeps Qt's overwrite confirmation on.
    if (mode == QFileDialog::AcceptSave) dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    // Cancel, or an accept with no file, answers the empty string that callers read as cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

}  // namespace

bool Guard(Prompts& prompts, QWidget* parent, const std::function<void()>& handler) {
    // Exception texts go to prompts.Error, so a scripted Prompts receives them as well. The
    // reference capture is used only while qtui::Guard runs.
    return qtui::Guard(
        handler, [&](const QString& text) { prompts.Error(parent, text); }, QString::fromLatin1(SUnknownException));
}

void QtPrompts::Message(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, Caption(), qtui::DisplayText(text), QMessageBox::Ok, parent);
    box.exec();
}

void QtPrompts::Warning(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Warning, "Warning", qtui::DisplayText(text), QMessageBox::Ok, parent);
    box.exec();
}

void QtPrompts::Error(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical, "Error", qtui::DisplayText(text), QMessageBox::Ok, parent);
    box.exec();
}

bool QtPrompts::Question(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Question, Caption(), qtui::DisplayText(text), QMessageBox::Yes | QMessageBox::No, parent);
    // No is the default button, so Enter answers No.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

bool QtPrompts::InputQuery(QWidget* parent, const QString& caption, const QString& prompt, QString& value) {
    QInputDialog dialog(parent);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(qtui::DisplayText(prompt));
    dialog.setTextValue(value);
    // On cancel, value keeps its initial text.
    if (dialog.exec() != QDialog::Accepted) return false;
    value = dialog.textValue();
    return true;
}

QString QtPrompts::OpenFile(QWidget* parent, const TFileDialogSpec& dialog) {
    return RunFileDialog(parent, dialog, QFileDialog::AcceptOpen);
}

QString QtPrompts::SaveFile(QWidget* parent, const TFileDialogSpec& dialog) {
    return RunFileDialog(parent, dialog, QFileDialog::AcceptSave);
}

// Opens exactly as OpenFile does.
QString QtPrompts::OpenPicture(QWidget* parent, const TFileDialogSpec& dialog) {
    return RunFileDialog(parent, dialog, QFileDialog::AcceptOpen);
}

QString QtPrompts::SelectFolder(QWidget* parent, const QString& caption, const QString& startFolder) {
    QFileDialog dialog(parent, caption, startFolder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    QString folder = dialog.selectedFiles().first();
    while (folder.size() > 1 && folder.endsWith('/')) folder.chop(1);
    return folder;
}

int QtPrompts::ShowWindow(QDialog& window) { return window.exec(); }

}  // namespace maker
