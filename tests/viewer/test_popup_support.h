// A real pop-up menu between the user's click and the command: the tests
// open a context menu the way the user does and pick its item with the
// pointer, so a command that looks at the pointer sees it over the menu item.
#pragma once

#include <QPoint>
#include <QString>
#include <functional>

class QWidget;

namespace viewer::testing {

// Runs open, which shows a pop-up menu (by exec() or popup()); from a timer,
// once the menu is the active pop-up, moves the pointer onto the item whose
// objectName is actionName and clicks it there. Returns when the menu has
// closed. Fails the test when no pop-up came or the item is not in it, visible
// and enabled.
void PickFromPopup(const std::function<void()>& open, const QString& actionName);

// The user's road: the pointer moves to pos in widget, the right button goes
// down and up there through the window (so the widget gets its context-menu
// event), and the item actionName of the pop-up that opens is clicked.
void RightClickAndPick(QWidget* widget, const QPoint& pos, const QString& actionName);

// The global point of the item actionName of the pop-up that is open: where
// the pointer stands when the item is clicked. Null when no such item is shown.
QPoint PopupItemCentre(const QString& actionName);

}  // namespace viewer::testing
