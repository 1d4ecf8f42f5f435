/*
 * Wraps each event delivery so that an escaping exception is shown through Prompts by Guard, or
 * dropped when no Prompts is set; either way the event then counts as not handled.
 */
#include "maker/ui/application.h"

#include "maker/ui/prompts.h"

namespace maker {

bool NotifyGuarded(Prompts* prompts, const std::function<bool()>& deliver) {
    bool handled = false;
    auto run = [&] { handled = deliver(); };
    if (prompts) {
        Guard(*prompts, nullptr, run);
        return handled;
    }
    try {
        run();
    } catch (...) {
    }
    return handled;
}

TMakerApplication::TMakerApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TMakerApplication::notify(QObject* receiver, QEvent* event) {
    return NotifyGuarded(prompts_, [&] { return QApplication::notify(receiver, event); });
}

}  // namespace maker
