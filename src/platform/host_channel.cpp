/*
 * Forwards named calls to a registered async handler, turning a missing handler or a handler's
 * exception into HostChannelError. openExternal and exitApp build on invoke and turn failure into
 * false or into the exit fallback.
 */
#include "platform/host_channel.h"

#include <QCoreApplication>

namespace velmor {

HostChannel::HostChannel()
    : m_exitFallback([] { QCoreApplication::exit(0); })
{
}

QCoro::Task<QVariant> HostChannel::invoke(QString method, QVariantMap args)
{
    if (!m_handler)
        throw HostChannelError("no handler for " + method.toStdString() + " on " + name.toStdString());
    try {
        co_return co_await m_handler(method, args);
    } catch (const HostChannelError&) {
        throw;
    } catch (const std::exception& e) {
        throw HostChannelError(e.what());
    }
}

namespace {

// (GCC 12 cannot compile QStringLiteral inside a coroutine, so the names live here.)
QVariantMap openArgs(const QString& url, const QString& package)
{
    return {{QStringLiteral("url"), url}, {QStringLiteral("package"), package}};
}

const QString openMethod = QStringLiteral("openExternal");
const QString exitMethod = QStringLiteral("exitApp");

} // namespace

QCoro::Task<bool> HostChannel::openExternal(QString url, QString package)
{
    try {
        const QVariant answer = co_await invoke(openMethod, openArgs(url, package));
        // Only a QVariant holding a real bool true counts; the string "true" or the int 1 gives
        // false.
        co_return answer.typeId() == QMetaType::Bool && answer.toBool();
    } catch (const HostChannelError&) {
        co_return false;
    }
}

QCoro::Task<> HostChannel::exitApp()
{
    try {
        co_await invoke(exitMethod);
    } catch (const HostChannelError&) {
        if (m_exitFallback)
            m_exitFallback();
    }
}

} // namespace velmor
