/*
 * Drives a real pop-up menu from a test. PickFromPopup starts a 10 ms polling timer before calling
 * open, so the timer still fires inside the nested event loop of a menu shown by exec(). Once a
 * visible QMenu is the active pop-up, the timer stops itself, finds the named item and clicks its
 * centre through WindowClick. It records success or a failure text in a shared State. After open
 * returns, the function waits for the timer and then for the pop-up to go away before it checks
 * the outcome.
 */
#include "test_popup_support.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace viewer::testing {

namespace {

// Only the first action with that objectName counts: if it is hidden the result is nullptr, even
// when a later action has the same name.
QAction* ShownItem(QMenu* menu, const QString& actionName) {
    for (QAction* a : menu->actions())
        if (a->objectName() == actionName) return a->isVisible() ? a : nullptr;
    return nullptr;
}

// A click in a window goes through the window system interface, as the
// user's would: pop-up grabs, context-menu events and the pointer apply.
void WindowClick(QWidget* widget, Qt::MouseButton button, const QPoint& pos) {
    // The click goes to the top-level QWindow, so pos is converted from widget to global to
    // window-local coordinates. The real cursor is moved there too, so code that reads
    // QCursor::pos sees the same point.
    QWindow* window = widget->window()->windowHandle();
    ASSERT_NE(window, nullptr) << "the widget is not in a shown window";
    const QPoint global = widget->mapToGlobal(pos);
    QCursor::setPos(global);
    const QPoint local = window->mapFromGlobal(global);
    QTest::mouseMove(window, local);
    QTest::mousePress(window, button, Qt::NoModifier, local);
    QTest::mouseRelease(window, button, Qt::NoModifier, local);
}

}  // namespace

QPoint PopupItemCentre(const QString& actionName) {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    // Both early returns give a null QPoint: either no QMenu is the active pop-up, or the item is
    // absent or hidden.
    if (!menu) return {};
    QAction* item = ShownItem(menu, actionName);
    if (!item) return {};
    return menu->mapToGlobal(menu->actionGeometry(item).center());
}

void PickFromPopup(const std::function<void()>& open, const QString& actionName) {
    struct State {
        bool picked = false;
        QString failure;
    };
    // The timer lambda captures this by value, so its writes are still readable here after the
    // timer is deleted.
    auto state = std::make_shared<State>();
    QElapsedTimer clock;
    clock.start();
    QPointer<QTimer> poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [state, actionName, &clock, poll] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible()) {
            // About five seconds without a visible menu ends the polling with a failure, so a test
            // whose open never shows a pop-up does not wait forever.
            if (clock.elapsed() > 5000) {
                state->failure = QStringLiteral("no pop-up menu opened");
                poll->stop();
            }
            return;
        }
        // The timer is stopped before the click, so events processed during the click cannot start
        // a second pick.
        poll->stop();
        QAction* item = ShownItem(menu, actionName);
        if (!item || !item->isEnabled()) {
            state->failure = QStringLiteral("the pop-up has no enabled item ") + actionName;
            // Closing the menu lets an exec() inside open return, so the failure is reported
            // instead of blocking.
            menu->close();
            return;
        }
        const QPoint centre = menu->actionGeometry(item).center();
        WindowClick(menu, Qt::LeftButton, centre);
        state->picked = true;
    });
    poll->start();
    open();
    while (poll && poll->isActive()) QTest::qWait(10);
    delete poll;
    // Up to 500 waits of 10 ms, about five seconds, for the menu to close after the click;
    // processEvents then delivers what the click queued.
    for (int i = 0; i < 500 && QApplication::activePopupWidget(); ++i) QTest::qWait(10);
    QCoreApplication::processEvents();
    EXPECT_TRUE(state->failure.isEmpty()) << state->failure.toStdString();
    EXPECT_TRUE(state->picked);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the pop-up stayed open";
}

void RightClickAndPick(QWidget* widget, const QPoint& pos, const QString& actionName) {
    PickFromPopup([&] { WindowClick(widget, Qt::RightButton, pos); }, actionName);
}

}  // namespace viewer::testing
