// Small helpers for building windows in code.
#pragma once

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

}  // namespace maker
