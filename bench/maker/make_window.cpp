// make-window SOURCE BOOK: the maker's own window, offscreen: the folder
// button chooses SOURCE, Make is pressed with BOOK as the save dialog's
// answer, and the build runs to its end as it does for a user. Prints the
// seconds from pressing Make to the end of the build's termination handler
// ("OK" shown), which bench/compare sets against bench/make-book.
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTreeWidget>

#include <cstdio>
#include <memory>
#include <string>

#include "container/hhfs.h"
#include "maker/ui/prompts.h"
#include "maker/ui/unit1.h"

namespace {

// Answers the folder and save dialogs; keeps the last message shown.
class BenchPrompts : public maker::Prompts {
public:
    BenchPrompts(QString folder, QString book) : folder_(std::move(folder)), book_(std::move(book)) {}
    void Message(QWidget*, const QString& text) override { Shown(text); }
    void Warning(QWidget*, const QString& text) override { Shown(text); }
    void Error(QWidget*, const QString& text) override {
        failed = true;
        Shown(text);
    }
    bool Question(QWidget*, const QString&) override { return false; }
    bool InputQuery(QWidget*, const QString&, const QString&, QString&) override { return false; }
    QString OpenFile(QWidget*, const maker::TFileDialogSpec&) override { return {}; }
    QString SaveFile(QWidget*, const maker::TFileDialogSpec&) override { return book_; }
    QString OpenPicture(QWidget*, const maker::TFileDialogSpec&) override { return {}; }
    QString SelectFolder(QWidget*, const QString&, const QString&) override { return folder_; }
    int ShowWindow(QDialog&) override { return 0; }

    bool failed = false;
    QString last;

private:
    void Shown(const QString& text) {
        last = text;
        std::fprintf(stderr, "%s\n", qtui::DisplayText(text).toLocal8Bit().constData());
    }
    QString folder_, book_;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc != 3) {
        std::fprintf(stderr, "usage: make-window SOURCE BOOK\n");
        return 2;
    }
    hhfs::HHFS_Initialize();
    int rc = 0;
    {
        QApplication app(argc, argv);
        BenchPrompts prompts(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
        auto form = std::make_unique<maker::TForm1>(prompts);
        form->BitBtn1()->click();
        if (form->TreeView1()->topLevelItemCount() == 0) {
            std::fprintf(stderr, "make-window: no tree for %s\n", argv[1]);
            rc = 1;
        } else {
            QElapsedTimer clock;
            clock.start();
            form->Button1()->click();
            while (form->Build()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
            rc = prompts.failed || prompts.last != "OK" ? 1 : 0;
            std::printf("%.6f\n", seconds);
        }
        form.reset();
    }
    hhfs::HHFS_Finalize();
    return rc;
}
