#pragma once

#include <QObject>

namespace velmor {

// A completion that fires once: the first fire() wins, later ones do nothing. A coroutine
// awaits it with `if (!done.fired()) co_await qCoro(&done, &OneShot::completed);`.
class OneShot : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool fired() const { return m_fired; }
    void fire()
    {
        if (m_fired)
            return;
        m_fired = true;
        emit completed();
    }

signals:
    void completed();

private:
    bool m_fired = false;
};

} // namespace velmor
