#include "ui/back_to_exit.h"

#include <QDateTime>

namespace velmor {

BackToExit::BackToExit(QObject* parent)
    : QObject(parent)
    , m_clock([] { return QDateTime::currentDateTimeUtc().toMSecsSinceEpoch() * 1000; })
{
}

void BackToExit::press()
{
    const qint64 now = m_clock();
    // A clock set back gives a negative difference, which counts as within the window.
    // An exit leaves the recorded press alone: the window counts from the toast.
    if (!m_lastPress || now - *m_lastPress >= windowUs) {
        m_lastPress = now;
        emit toastRequested(toastText);
        return;
    }
    emit exitRequested();
}

} // namespace velmor
