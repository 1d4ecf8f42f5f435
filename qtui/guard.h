// What both programs' windows share: how a kept text is shown, the one
// guard around a handler, and the application object that is the backstop
// for an exception a handler let out.
#pragma once

#include <QApplication>
#include <QString>
#include <functional>

namespace qtui {

// Texts keep "\r" and CR LF as their line breaks; shown, each becomes a new line.
QString DisplayText(const QString& text);

// Runs handler. An exception that escapes it is handed to show as its text:
// "Out of memory" for an allocation failure, the message of a std::exception,
// unknownText for anything else. Answers false when one did. An exception
// thrown by show itself is dropped, so a guard never throws.
bool Guard(const std::function<void()>& handler, const std::function<void(const QString&)>& show,
           const QString& unknownText);

// Delivers every event inside Guard, so that an exception a handler let out
// is shown and the program goes on; the event then counts as not handled.
// Without an error handler the exception is dropped.
class TGuardedApplication : public QApplication {
public:
    TGuardedApplication(int& argc, char** argv, QString unknownText);
    // The handler must stay valid until it is replaced or cleared.
    void SetOnError(std::function<void(const QString&)> onError) { onError_ = std::move(onError); }
    bool notify(QObject* receiver, QEvent* event) override;

private:
    QString unknownText_;
    std::function<void(const QString&)> onError_;
};

}  // namespace qtui
