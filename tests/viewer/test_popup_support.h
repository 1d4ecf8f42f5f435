// A right-click that goes through the pop-up menu a user sees: the mouse
// presses and releases, the context-menu event arrives, and the item is
// clicked in the menu that opened (whether it was shown with popup() or exec()).
#pragma once

#include <QPoint>
#include <QString>

class QWidget;

namespace viewer::testing {

// Right-clicks target at pos (target coordinates) and clicks the item whose
// objectName is actionName in the pop-up menu that opens. False when no menu
// opened or it had no such enabled item; the menu is closed then.
bool RightClickAndPick(QWidget* target, const QPoint& pos, const QString& actionName);

}  // namespace viewer::testing
