// lorvane-maker: turns a folder of pages into one book file.
#include <memory>

#include "container/hhfs.h"
#include "maker/ui/prompts.h"
#include "maker/ui/unit1.h"
#include "qtui/guard.h"
#include "qtui/signalend.h"

int main(int argc, char** argv) {
    hhfs::HHFS_Initialize();
    int rc = 0;
    {
        // Declared before the application, so the backstop's box outlives it.
        maker::QtPrompts prompts;
        qtui::TGuardedApplication app(argc, argv, QString::fromLatin1(maker::SUnknownException));
        QApplication::setApplicationName(maker::SAppTitle);
        app.SetOnError([&prompts](const QString& text) { prompts.Error(nullptr, text); });
        std::unique_ptr<maker::TForm1> form;
        // Alive until the window is gone: a signal during its clean-up
        // does not cut that short.
        qtui::TSignalEnd ending([&form] {
            if (form) form->EndBySignal();
            QCoreApplication::exit(0);
        });
        // Without its work folder the maker cannot stage a book, so it stops.
        if (maker::Guard(prompts, nullptr, [&] { form = std::make_unique<maker::TForm1>(prompts); })) {
            form->show();
            if (!qtui::TSignalEnd::Came()) rc = app.exec();
            form.reset();
        } else {
            rc = 1;
        }
    }
    hhfs::HHFS_Finalize();
    return rc;
}
