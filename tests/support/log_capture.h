/*
 * Sends Qt's log messages into a list while one instance lives. The constructor installs a static
 * handler and keeps the handler it replaced. The destructor puts that one back. The handler
 * appends each message, under the mutex, to the instance in s_current, and never calls the
 * previous handler, so captured messages are not printed.
 */
#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace velmor::test {

// Captures the debug log's lines while alive (one instance at a time).
class LogCapture {
public:
    // s_current is set before the handler is installed, so the new handler never sees a null
    // s_current while this instance is alive.
    LogCapture() { s_current = this; m_previous = qInstallMessageHandler(&handler); }
    ~LogCapture() { qInstallMessageHandler(m_previous); s_current = nullptr; }

    QStringList lines() const { QMutexLocker lock(&m_mutex); return m_lines; }
    QStringList linesStartingWith(const QString& prefix) const
    {
        QStringList out;
        for (const QString& line : lines()) {
            if (line.startsWith(prefix))
                out << line;
        }
        return out;
    }

private:
    static void handler(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        if (s_current) {
            QMutexLocker lock(&s_current->m_mutex);
            s_current->m_lines << message;
        }
    }

    static inline LogCapture* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_lines;
};

} // namespace velmor::test
