#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QTimer>

#include "ui/dpad/focus_handle.h"

namespace velmor {

// An element the D-pad can focus and act on (QML: Focusable builds on it).
// Activate keys (and a tap or click) run `activated`. When something listens to `held`,
// keeping an activate key down for `holdInterval` ms runs `held` instead, and the
// release that follows runs nothing. Arrow keys go to the navigation root around it.
class FocusTarget : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(bool autofocus READ autofocus WRITE setAutofocus NOTIFY autofocusChanged)
    // Where the first arrow press lands when nothing in its page holds the focus (the
    // first element of the page's content rather than the back arrow above it).
    Q_PROPERTY(bool entry READ entry WRITE setEntry NOTIFY entryChanged)
    Q_PROPERTY(int holdInterval READ holdInterval WRITE setHoldInterval NOTIFY holdIntervalChanged)
    Q_PROPERTY(velmor::FocusHandle* handle READ handle WRITE setHandle NOTIFY handleChanged)
    Q_PROPERTY(bool pressed READ pressed NOTIFY pressedChanged)

public:
    static constexpr int kHoldIntervalMs = 500;

    explicit FocusTarget(QQuickItem* parent = nullptr);
    ~FocusTarget() override;

    bool autofocus() const { return m_autofocus; }
    void setAutofocus(bool on);
    bool entry() const { return m_entry; }
    void setEntry(bool on);
    int holdInterval() const { return m_holdTimer.interval(); }
    void setHoldInterval(int ms);
    FocusHandle* handle() const { return m_handle; }
    void setHandle(FocusHandle* handle);
    // An activate key or the pointer is down on it.
    bool pressed() const { return m_keyDown != 0 || m_pointerDown; }

    // Runs the primary action as if activated by key or tap.
    Q_INVOKABLE void activate();
    // Takes the focus when asked to autofocus and nothing in its page holds the focus.
    void tryAutofocus();
    void forgetHandle(FocusHandle* handle);

signals:
    void activated();
    void held();
    void autofocusChanged();
    void entryChanged();
    void holdIntervalChanged();
    void handleChanged();
    void pressedChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;

private:
    bool holdWanted() const;
    void onHoldTimeout();
    void setKeyDown(int key);
    void setPointerDown(bool down);
    void refreshHandle();
    void scheduleAutofocus();

    QTimer m_holdTimer;
    QPointer<FocusHandle> m_handle;
    int m_keyDown = 0;       // the activate key being held, 0 when none
    bool m_heldFired = false;
    bool m_pointerDown = false;
    bool m_autofocus = false;
    bool m_entry = false;
};

} // namespace velmor
