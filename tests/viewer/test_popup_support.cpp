#include "test_popup_support.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace viewer::testing {

bool RightClickAndPick(QWidget* target, const QPoint& pos, const QString& actionName) {
    bool done = false;
    bool picked = false;
    QElapsedTimer waited;
    waited.start();
    // Polls from inside whatever event loop runs the menu.
    QPointer<QTimer> poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            if (waited.elapsed() > 2000) done = true;
            return;
        }
        poll->stop();
        done = true;
        for (QAction* a : menu->actions()) {
            if (a->objectName() != actionName || !a->isEnabled() || !a->isVisible()) continue;
            const QPoint at = menu->actionGeometry(a).center();
            QTest::mouseMove(menu, at);
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, at);
            picked = true;
            break;
        }
        if (menu->isVisible()) menu->close();
    });
    poll->start();
    QTest::mousePress(target, Qt::RightButton, Qt::NoModifier, pos);
    QTest::mouseRelease(target, Qt::RightButton, Qt::NoModifier, pos);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, target->mapToGlobal(pos));
    QApplication::sendEvent(target, &event);
    while (!done) QTest::qWait(5);
    delete poll;
    QCoreApplication::processEvents();
    return picked;
}

}  // namespace viewer::testing
