// lorvane-viewer: one main window; the optional argument is a book to open.
#include <QApplication>
#include <QMessageBox>

#include "container/hhfs.h"
#include "viewer/core/bookaccess.h"
#include "viewer/ui/mainwindow.h"
#include "viewer/ui/prompts.h"

namespace {

// The backstop for an exception that a handler let out: its text in a box,
// and the program goes on.
class ViewerApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            QMessageBox::critical(activeWindow(), applicationName(), viewer::ShownText(QString::fromUtf8(e.what())));
        } catch (...) {
            QMessageBox::critical(activeWindow(), applicationName(), QStringLiteral("Unknown error."));
        }
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    hhfs::HHFS_Initialize();
    int rc = 0;
    {
        ViewerApplication app(argc, argv);
        QApplication::setApplicationName(QString::fromLatin1(viewer::ApplicationTitle));
        viewer::HhfsBookAccess access;
        viewer::QtPrompts prompts;
        try {
            viewer::TForm1 form(access, prompts);
            form.show();
            const QStringList args = QApplication::arguments();
            form.FormCreate(args.size() > 1 ? args.at(1) : QString());
            rc = QApplication::exec();
        } catch (const std::exception& e) {
            // The window could not be made (no writable temporary folder, say).
            QMessageBox::critical(nullptr, QApplication::applicationName(), QString::fromUtf8(e.what()));
            rc = 1;
        }
    }
    hhfs::HHFS_Finalize();
    return rc;
}
