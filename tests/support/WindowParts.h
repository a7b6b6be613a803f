#pragma once

// A part of a window found as a user finds it, by its name: the main window keeps its actions
// and menus to itself.

#include <QAction>
#include <QObject>
#include <QtGlobal>

namespace pevo::test {

template <class T>
T* part(const QObject& window, const char* name)
{
    T* p = window.findChild<T*>(QString::fromLatin1(name));
    if (!p)
        qFatal("%s has no part named %s", qPrintable(window.objectName()), name);
    return p;
}

inline QAction* action(const QObject& window, const char* name) { return part<QAction>(window, name); }

} // namespace pevo::test
