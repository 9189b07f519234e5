#pragma once

#include <QObject>
#include <QString>

namespace tarvolin::testing {

// A part of a window or dialog, found by its object name; a missing part ends the run.
template <typename T> T* Find(const QObject* owner, const QString& name) {
    T* part = owner->findChild<T*>(name);
    if (!part) {
        qFatal("no %s named %s", T::staticMetaObject.className(), qPrintable(name));
    }
    return part;
}

} // namespace tarvolin::testing
