#pragma once

#include <QObject>
#include <QtQml/qqml.h>

class QQuickItem;

namespace velmor {

// Marks an item as a D-pad focus group (QML: `FocusGroup.enabled: true` on any item).
// An arrow press first looks for the nearest target among those of the focused element's
// group and leaves the group only when nothing lies that way inside it: Down from the last
// category of the left column reaches "Настройки" below it, however near a tile may be.
// With `enterSidewaysAtFirstShown` a Left or Right press that enters the group lands on its
// first target on screen (the content area's first tile shown) rather than the nearest one.
class FocusGroup : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(bool enterSidewaysAtFirstShown READ enterSidewaysAtFirstShown WRITE setEnterSidewaysAtFirstShown
                   NOTIFY enterSidewaysAtFirstShownChanged)
    QML_ATTACHED(FocusGroup)

public:
    using QObject::QObject;

    static FocusGroup* qmlAttachedProperties(QObject* object);
    // The group settings of `item` when it is an enabled group, else null.
    static FocusGroup* of(const QQuickItem* item);

    bool enabled() const { return m_enabled; }
    void setEnabled(bool on);
    bool enterSidewaysAtFirstShown() const { return m_enterSidewaysAtFirstShown; }
    void setEnterSidewaysAtFirstShown(bool on);

signals:
    void enabledChanged();
    void enterSidewaysAtFirstShownChanged();

private:
    bool m_enabled = false;
    bool m_enterSidewaysAtFirstShown = false;
};

} // namespace velmor
