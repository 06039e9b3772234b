/*
 * Turns X11's unmarked repeat pairs into auto-repeat presses: it remembers the last real key
 * release and, when the next press has the same key and timestamp, sends the window a copy flagged
 * as auto-repeat instead of the original.
 */
#include "ui/dpad/key_repeat_marker.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace velmor {

bool KeyRepeatMarker::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (!watched->isWindowType() || (type != QEvent::KeyPress && type != QEvent::KeyRelease))
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->isAutoRepeat() || key->timestamp() == 0)
        return false;
    if (type == QEvent::KeyRelease) {
        m_lastRelease = Release{key->key(), key->timestamp()};
        return false;
    }
    const bool pairedWithRelease = m_lastRelease && m_lastRelease->key == key->key()
                                   && m_lastRelease->timestamp == key->timestamp();
    // Any press clears the remembered release, so one release can mark at most one press.
    m_lastRelease.reset();
    if (!pairedWithRelease)
        return false;
    // A key event's repeat flag is fixed at construction: the window gets a marked copy.
    QKeyEvent marked(QEvent::KeyPress, key->key(), key->modifiers(), key->nativeScanCode(),
                     key->nativeVirtualKey(), key->nativeModifiers(), key->text(), true,
                     key->count(), key->device());
    marked.setTimestamp(key->timestamp());
    QCoreApplication::sendEvent(watched, &marked);
    // The original takes the copy's accepted state, so the sender still learns whether the window
    // used the key.
    event->setAccepted(marked.isAccepted());
    return true;
}

} // namespace velmor
