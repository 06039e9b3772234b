#pragma once

#include <QObject>
#include <QQuickItem>
#include <QString>

namespace velmor {

class FocusHandle;

// Carries the D-pad focus across a change of arrangement (wide ↔ portrait): the focused
// element is noted by a key before the old arrangement goes, and the element with the same
// key in the new one takes the focus. Keys: "record:N" for a tile or row of record N, else
// the focus target's objectName (the same buttons carry the same names in both).
// QML singleton ArrangementFocus.
class ArrangementFocus : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    Q_INVOKABLE static QString keyOf(QQuickItem* focused);
    // Focuses the target with `key` under `root`; else the one named `fallbackName`; else
    // `handle` when it is attached. Returns whether the focus moved.
    Q_INVOKABLE static bool restore(QQuickItem* root, const QString& key, const QString& fallbackName,
                                    velmor::FocusHandle* handle);
};

} // namespace velmor
