/*
 * Runs window handlers under one error guard that passes an escaping exception's text to a display
 * callback. TGuardedApplication routes every event delivery through that guard.
 */
#include "qtui/guard.h"

#include <exception>
#include <new>

#include "platform/exceptions.h"

namespace qtui {

QString DisplayText(const QString& text) {
    QString s = text;
    // CR LF is replaced before a lone CR, or each CR LF would show as two breaks.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

bool Guard(const std::function<void()>& handler, const std::function<void(const QString&)>& show,
           const QString& unknownText) {
    QString text;
    try {
        handler();
        return true;
    } catch (...) {
        text = QString::fromStdString(plat::CurrentExceptionText(unknownText.toStdString()));
    }
    // show runs outside the first try, so an exception it throws is caught separately and dropped.
    try {
        if (show) show(text);
    } catch (...) {
    }
    return false;
}

TGuardedApplication::TGuardedApplication(int& argc, char** argv, QString unknownText)
    : QApplication(argc, argv), unknownText_(std::move(unknownText)) {}

bool TGuardedApplication::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    Guard([&] { handled = QApplication::notify(receiver, event); }, onError_, unknownText_);
    return handled;
}

}  // namespace qtui
