#pragma once

#include <optional>

#include <QList>
#include <QPointer>
#include <QQuickItem>

#include "ui/dpad/key_roles.h"

namespace velmor {

class FocusTarget;

// The D-pad scope of a page, dialog or sheet (QML: NavigationRoot { ... }).
// While visible it is an active scope of its window; the most recently shown one is on
// top and the only one arrows move within, so a dialog traps the focus. When it goes
// away the focus returns to what held it when the scope was shown.
// Keys that reach it: arrows move the focus spatially, back keys emit backRequested
// when a handler is connected (otherwise they travel on to the app), the menu key is
// swallowed.
class NavigationRoot : public QQuickItem {
    Q_OBJECT
    // The scope that arrows move within now (the most recently shown one).
    Q_PROPERTY(bool current READ isTop NOTIFY currentChanged)

public:
    explicit NavigationRoot(QQuickItem* parent = nullptr);
    ~NavigationRoot() override;

    bool isTop() const;

    // Moves the focus from `from` (or from the window's focus when null) by an arrow role.
    // Returns whether the focus moved.
    static bool moveFocus(QQuickItem* from, KeyRoles::Role arrow);
    // The nearest NavigationRoot around `item` (the item itself included).
    static NavigationRoot* rootOf(QQuickItem* item);
    // The focus targets of this scope that can take the focus now, in tree order.
    QList<FocusTarget*> targets() const;

    Q_INVOKABLE bool moveFocus(int qtArrowKey);

    // Called by FocusTarget on focus: where the next arrow starts from if the focused
    // element disappears (a list reloads) and the focus falls back to a scope.
    void rememberFocus(FocusTarget* target, const QRectF& sceneRect);
    // Called by FocusTarget when it is hidden while it holds the focus: the focus moves on
    // to an element on screen, as when the focused element is destroyed.
    void focusedTargetHidden();

signals:
    void backRequested();
    void currentChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateActive();
    void onWindowFocusChanged();
    // Gives the focus, lost with its element, to the element with the same key (the same
    // record) or else to the nearest one on screen; once the current event is handled.
    void scheduleRecovery();
    void recoverFocus();
    void activate();
    void deactivate();
    static QList<NavigationRoot*> stackOf(QQuickWindow* window);
    static void notifyTops(QQuickWindow* window);

    QPointer<QQuickWindow> m_window;
    QPointer<QQuickItem> m_returnFocus;
    bool m_active = false;
    bool m_wasTop = false;
    bool m_activating = false;
    bool m_recoveryPending = false;
    std::optional<QRectF> m_lastFocusRect;
    QPointer<FocusTarget> m_lastFocus;
    QString m_lastFocusKey;
    QMetaObject::Connection m_focusWatch;
};

} // namespace velmor
