// Qt's own dialogs answered as a user answers them, and a test run again in
// a child whose HOME and XDG_CONFIG_HOME are an empty folder: for what a
// program's real prompts leave behind in the user's folders.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <string>

namespace testsupport {

// Answers the modal dialogs Qt shows while it lives: a file dialog with the
// next path, typed and confirmed with its button (none left: cancelled); a
// message box with its default button.
class DialogAnswers : public QObject {
public:
    explicit DialogAnswers(QStringList paths) : paths_(std::move(paths)) {
        connect(&timer_, &QTimer::timeout, this, &DialogAnswers::Answer);
        timer_.start(20);
    }
    // "file dialog: TITLE" and "box: TEXT", in the order they came.
    QStringList seen;

private:
    void Answer() {
        QWidget* w = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<QFileDialog*>(w)) {
            if (dialog != answered_) {
                answered_ = dialog;
                seen << QStringLiteral("file dialog: ") + dialog->windowTitle();
                path_ = paths_.isEmpty() ? QString() : paths_.takeFirst();
            }
            if (path_.isEmpty()) {
                dialog->reject();
                return;
            }
            // Typed into the name box just before the button is pressed: the
            // dialog's own preset name, put there once its folder is read,
            // cannot come in between.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!name) {
                ADD_FAILURE() << "the file dialog has no name box";
                dialog->reject();
                return;
            }
            name->setText(path_);
            QDialogButtonBox* buttons = dialog->findChild<QDialogButtonBox*>();
            for (QAbstractButton* b : buttons ? buttons->buttons() : QList<QAbstractButton*>())
                if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole) b->click();
        } else if (auto* box = qobject_cast<QMessageBox*>(w)) {
            seen << QStringLiteral("box: ") + box->text();
            box->accept();
        }
    }
    QStringList paths_;
    QString path_;
    QPointer<QFileDialog> answered_;
    QTimer timer_;
};

// Runs the (disabled) test `filter` of this binary in a child whose HOME and
// XDG_CONFIG_HOME are a new empty folder, with `variable` set; fails when the
// child fails, and answers every file and folder the child left in that one.
inline QStringList LeftInAnEmptyHome(const char* filter, const char* variable) {
    QTemporaryDir home;
    EXPECT_TRUE(home.isValid());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(variable), QStringLiteral("1"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + filter});
    EXPECT_TRUE(child.waitForStarted());
    const bool finished = child.waitForFinished(120000);
    if (!finished) {
        child.kill();
        child.waitForFinished();
    }
    const std::string output = child.readAll().toStdString();
    EXPECT_TRUE(finished) << "killed after 120 s\n" << output;
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(child.exitCode(), 0) << output;
    QStringList written;
    QDirIterator it(home.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) written << it.next();
    return written;
}

}  // namespace testsupport
