// lorvane-viewer: one main window; the optional argument is a book to open.
#include <QApplication>
#include <memory>

#include "container/hhfs.h"
#include "qtui/guard.h"
#include "qtui/signalend.h"
#include "viewer/core/bookaccess.h"
#include "viewer/ui/mainwindow.h"
#include "viewer/ui/prompts.h"

int main(int argc, char** argv) {
    hhfs::HHFS_Initialize();
    int rc = 0;
    {
        // Declared before the application, so the backstop's box outlives it.
        viewer::QtPrompts prompts;
        const QString unknown = QString::fromLatin1(viewer::SUnknownException);
        qtui::TGuardedApplication app(argc, argv, unknown);
        QApplication::setApplicationName(QString::fromLatin1(viewer::ApplicationTitle));
        app.SetOnError([&prompts](const QString& text) { prompts.ExceptionBox(text); });
        viewer::HhfsBookAccess access;
        std::unique_ptr<viewer::TForm1> form;
        // Alive until the window is gone: a signal during its clean-up
        // does not cut that short.
        qtui::TSignalEnd ending([&form] {
            if (form) form->StopSearch();
            QCoreApplication::exit(0);
        });
        // The window could not be made (no writable temporary folder, say):
        // the box has no window to sit on, and the program stops.
        const auto failed = [&prompts](const QString& text) {
            prompts.SetParent(nullptr);
            prompts.ExceptionBox(text);
        };
        if (qtui::Guard([&] { form = std::make_unique<viewer::TForm1>(access, prompts); }, failed, unknown)) {
            form->show();
            const QStringList args = QApplication::arguments();
            form->FormCreate(args.size() > 1 ? args.at(1) : QString());
            if (!qtui::TSignalEnd::Came()) rc = QApplication::exec();
            form.reset();
        } else {
            rc = 1;
        }
        prompts.SetParent(nullptr);
    }
    hhfs::HHFS_Finalize();
    return rc;
}
