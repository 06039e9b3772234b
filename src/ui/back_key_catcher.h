#pragma once

#include <QPointer>
#include <QQuickItem>

namespace velmor {

// Takes the back keys (Escape, Back) of its window before the focused element sees them,
// while it is enabled and visible (QML: BackKeyCatcher { onTriggered: close() }). For
// pages whose content keeps every key it is given, such as a web view.
class BackKeyCatcher : public QQuickItem {
    Q_OBJECT
public:
    explicit BackKeyCatcher(QQuickItem* parent = nullptr);
    ~BackKeyCatcher() override;

signals:
    void triggered();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QQuickWindow* window);

    QPointer<QQuickWindow> m_window;
};

} // namespace velmor
