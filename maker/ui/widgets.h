// Small helpers for building windows in code.
#pragma once

#include <QApplication>
#include <QWidget>

#include <utility>

namespace maker {

// A new child widget named like the component it stands for, so tests find it.
template <typename T, typename... Args>
T* Make(const char* name, QWidget* parent, Args&&... args) {
    T* w = new T(std::forward<Args>(args)..., parent);
    w->setObjectName(name);
    return w;
}

// The hourglass while it lives.
class OverrideCursor {
public:
    OverrideCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~OverrideCursor() { QApplication::restoreOverrideCursor(); }
    OverrideCursor(const OverrideCursor&) = delete;
    OverrideCursor& operator=(const OverrideCursor&) = delete;
};

}  // namespace maker
