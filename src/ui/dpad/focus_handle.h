#pragma once

#include <QObject>
#include <QPointer>

namespace velmor {

class FocusTarget;

// A caller-owned reference to one focus target ("the first sidebar entry"): a screen
// keeps it, hands it to a Focusable, and later moves the focus there or asks whether
// it currently stands for an element on screen.
class FocusHandle : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool attached READ attached NOTIFY attachedChanged)
    Q_PROPERTY(bool focused READ focused NOTIFY focusedChanged)

public:
    explicit FocusHandle(QObject* parent = nullptr);
    ~FocusHandle() override;

    // Bound to a target that is in a window and visible.
    bool attached() const;
    bool focused() const;

    // Moves the D-pad focus to the target; false (and nothing happens) when not attached.
    Q_INVOKABLE bool requestFocus();

    // Called by FocusTarget only.
    void bind(FocusTarget* target);
    void unbind(FocusTarget* target);
    void refresh();

signals:
    void attachedChanged();
    void focusedChanged();

private:
    QPointer<FocusTarget> m_target;
    bool m_attached = false;
    bool m_focused = false;
};

} // namespace velmor
