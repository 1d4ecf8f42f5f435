// The maker's application object: the backstop that shows an exception a
// handler let escape instead of ending the program.
#pragma once

#include <QApplication>
#include <functional>

namespace maker {

class Prompts;

// Runs deliver; an exception is shown through prompts (when set) and the
// event counts as not handled.
bool NotifyGuarded(Prompts* prompts, const std::function<bool()>& deliver);

class TMakerApplication : public QApplication {
public:
    TMakerApplication(int& argc, char** argv);
    void SetPrompts(Prompts* prompts) { prompts_ = prompts; }
    bool notify(QObject* receiver, QEvent* event) override;

private:
    Prompts* prompts_ = nullptr;
};

}  // namespace maker
