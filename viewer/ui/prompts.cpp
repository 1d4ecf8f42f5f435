/*
 * Implements QtPrompts with Qt's standard dialogs, each parented to parent_. Message boxes pass
 * their text through qtui::DisplayText first; the choosers return std::nullopt when the user
 * cancels and the chosen value otherwise.
 */
#include "prompts.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>

#include "qtui/guard.h"

namespace viewer {

void QtPrompts::ShowMessage(const QString& text) {
    QMessageBox::information(parent_, QApplication::applicationName(), qtui::DisplayText(text), QMessageBox::Ok);
}

void QtPrompts::Warning(const QString& text) {
    QMessageBox::warning(parent_, QStringLiteral("Warning"), qtui::DisplayText(text), QMessageBox::Ok);
}

void QtPrompts::Error(const QString& caption, const QString& text) {
    // Unlike the other message boxes, the error box offers only Cancel.
    QMessageBox::critical(parent_, caption, qtui::DisplayText(text), QMessageBox::Cancel);
}

void QtPrompts::ExceptionBox(const QString& text) {
    QMessageBox::critical(parent_, QApplication::applicationName(), qtui::DisplayText(text), QMessageBox::Ok);
}

bool QtPrompts::Question(const QString& text) {
    // No is the default button, so pressing Enter declines.
    return QMessageBox::question(parent_, QApplication::applicationName(), qtui::DisplayText(text),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

std::optional<QString> QtPrompts::OpenFile(const QString& title, const QString& filter) {
    QFileDialog dlg(parent_, title, QString(), filter);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    // The default suffix hhf is added to a typed name that has none.
    dlg.setDefaultSuffix(QStringLiteral("hhf"));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
    return dlg.selectedFiles().first();
}

std::optional<QString> QtPrompts::SaveFile(const QString& title, const QString& fileName) {
    QFileDialog dlg(parent_, title);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    // The dialog asks no confirmation before returning a file that already exists.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    dlg.selectFile(fileName);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
    return dlg.selectedFiles().first();
}

std::optional<QString> QtPrompts::SelectDirectory(const QString& caption) {
    // An empty result is how this dialog reports cancellation.
    QString dir = QFileDialog::getExistingDirectory(parent_, caption);
    if (dir.isEmpty()) return std::nullopt;
    return dir;
}

std::optional<QString> QtPrompts::InputQuery(const QString& caption, const QString& prompt, const QString& value) {
    bool ok = false;
    QString s = QInputDialog::getText(parent_, caption, prompt, QLineEdit::Normal, value, &ok);
    if (!ok) return std::nullopt;
    return s;
}

std::optional<QColor> QtPrompts::SelectColor(const QString& title, const QColor& initial) {
    QColor c = QColorDialog::getColor(initial, parent_, title);
    // An invalid colour is what QColorDialog returns on cancel.
    if (!c.isValid()) return std::nullopt;
    return c;
}

std::optional<QFont> QtPrompts::SelectFont(const QString& title, const QFont& initial) {
    bool ok = false;
    QFont f = QFontDialog::getFont(&ok, initial, parent_, title);
    if (!ok) return std::nullopt;
    return f;
}

// Returns the exec result code, such as QDialog::Accepted.
int QtPrompts::ShowModal(QDialog& dialog) { return dialog.exec(); }

}  // namespace viewer
