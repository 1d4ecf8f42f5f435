// build-sample-book SOURCE BOOK: makes a book from a folder by driving the
// maker's own window without showing it: choose the folder, then Make, with
// the answers a user would give. scripts/run uses it for the sample book.
#include <QApplication>
#include <QDialog>
#include <QThread>

#include <cstdio>
#include <string>

#include "container/hhfs.h"
#include "maker/ui/prompts.h"
#include "maker/ui/unit1.h"

namespace {

// Answers the folder and save dialogs with the given paths; reports every box.
class FixedAnswers : public maker::Prompts {
public:
    FixedAnswers(QString folder, QString book) : folder_(std::move(folder)), book_(std::move(book)) {}
    bool failed = false;

    void Message(QWidget*, const QString& text) override { Report("", text); }
    void Warning(QWidget*, const QString& text) override { Report("warning: ", text); }
    void Error(QWidget*, const QString& text) override {
        failed = true;
        Report("error: ", text);
    }
    bool Question(QWidget*, const QString&) override { return false; }
    bool InputQuery(QWidget*, const QString&, const QString&, QString&) override { return false; }
    QString OpenFile(QWidget*, const maker::TFileDialogSpec&) override { return {}; }
    QString SaveFile(QWidget*, const maker::TFileDialogSpec&) override { return book_; }
    QString OpenPicture(QWidget*, const maker::TFileDialogSpec&) override { return {}; }
    QString SelectFolder(QWidget*, const QString&, const QString&) override { return folder_; }
    int ShowWindow(QDialog&) override { return QDialog::Rejected; }

private:
    static void Report(const char* kind, const QString& text) {
        std::fprintf(stderr, "%s%s\n", kind, maker::DisplayText(text).toLocal8Bit().constData());
    }
    QString folder_, book_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: build-sample-book SOURCE BOOK\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    hhfs::HHFS_Initialize();
    int rc = 0;
    {
        QApplication app(argc, argv);
        FixedAnswers answers(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
        {
            maker::TForm1 form(answers);
            form.BitBtn1Click();
            form.Button1Click();
            while (form.Build) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                QThread::msleep(5);
            }
            QCoreApplication::processEvents();
        }
        rc = answers.failed ? 1 : 0;
    }
    hhfs::HHFS_Finalize();
    return rc;
}
