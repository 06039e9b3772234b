#pragma once

#include <functional>
#include <stdexcept>

#include <QCoroTask>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace velmor {

// A call on the host channel that failed: no handler, or the handler's own error.
class HostChannelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The method channel "velmor/app" to the native host: the app calls, the host answers.
// A host registers a handler; the desktop host registers none, so every call fails and each
// caller takes its fallback.
class HostChannel {
public:
    static inline const QString name = QStringLiteral("velmor/app");
    static inline const QString torrServePackage = QStringLiteral("ru.yourok.torrserve");

    using Handler = std::function<QCoro::Task<QVariant>(QString method, QVariantMap args)>;

    HostChannel();

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    // What exitApp does when the host does not answer; by default the app quits with 0.
    void setExitFallback(std::function<void()> fallback) { m_exitFallback = std::move(fallback); }

    // Throws HostChannelError when no handler is registered or the handler fails.
    QCoro::Task<QVariant> invoke(QString method, QVariantMap args = {});

    // Asks the host to start the app `package` with `url`. True only when the host answers
    // true; any other answer or any failure of the call is false.
    QCoro::Task<bool> openExternal(QString url, QString package);
    // Asks the host to end the app; when the call fails, runs the exit fallback.
    QCoro::Task<> exitApp();

private:
    Handler m_handler;
    std::function<void()> m_exitFallback;
};

} // namespace velmor
