// lorvane-maker: turns a folder of pages into one book file.
#include <exception>
#include <memory>

#include "container/hhfs.h"
#include "maker/ui/application.h"
#include "maker/ui/prompts.h"
#include "maker/ui/unit1.h"

int main(int argc, char** argv) {
    hhfs::HHFS_Initialize();
    int rc = 0;
    {
        maker::TMakerApplication app(argc, argv);
        QApplication::setApplicationName(maker::SAppTitle);
        maker::QtPrompts prompts;
        app.SetPrompts(&prompts);
        std::unique_ptr<maker::TForm1> form;
        // Without its work folder the maker cannot stage a book, so it stops.
        if (maker::Guard(prompts, nullptr, [&] { form = std::make_unique<maker::TForm1>(prompts); })) {
            form->show();
            rc = app.exec();
            form.reset();
        } else {
            rc = 1;
        }
        app.SetPrompts(nullptr);
    }
    hhfs::HHFS_Finalize();
    return rc;
}
