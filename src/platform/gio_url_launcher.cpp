#include "platform/gio_url_launcher.h"

#include <memory>

// GIO's headers name a struct member `signals`, which Qt defines as a macro.
#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <QFileInfo>

#include "platform/debug_log.h"

namespace velmor {
namespace {

struct GObjectDeleter {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using AppInfo = std::unique_ptr<GAppInfo, GObjectDeleter>;

// Desktop entries under which the player choices install on a desktop.
QStringList desktopIdsOf(const QString& appId)
{
    if (appId == QLatin1String("org.videolan.vlc"))
        return {QStringLiteral("org.videolan.vlc.desktop"), QStringLiteral("vlc.desktop")};
    return {};
}

AppInfo installedApp(const QString& appId)
{
    for (const QString& id : desktopIdsOf(appId))
        if (GDesktopAppInfo* info = g_desktop_app_info_new(id.toUtf8().constData()))
            return AppInfo(G_APP_INFO(info));
    return {};
}

// The video type behind a stream address, from its file name ("video/x-matroska" for
// ".mkv"); `fallback` when the name says nothing of a video.
QString videoTypeOf(const QUrl& url, const QString& fallback)
{
    const QString name = QFileInfo(url.path()).fileName();
    if (!name.isEmpty()) {
        gboolean uncertain = FALSE;
        gchar* guessed = g_content_type_guess(name.toUtf8().constData(), nullptr, 0, &uncertain);
        gchar* mime = guessed ? g_content_type_get_mime_type(guessed) : nullptr;
        const QString type = QString::fromUtf8(mime ? mime : "");
        g_free(mime);
        g_free(guessed);
        if (type.startsWith(QLatin1String("video/")))
            return type;
    }
    return fallback;
}

AppInfo defaultForType(const QString& type)
{
    if (type.isEmpty() || type.contains(QLatin1Char('*')))
        return {};
    return AppInfo(g_app_info_get_default_for_type(type.toUtf8().constData(), FALSE));
}

// The application that should receive `url`.
AppInfo chooseApp(const QUrl& url, const QString& appId, const QString& mimeType)
{
    const QString scheme = url.scheme();
    const bool stream = mimeType.startsWith(QLatin1String("video/"))
                        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
    if (stream) {
        // A video address never goes to the browser that owns http: a named player when it is
        // installed, else the default application of the video's type.
        if (AppInfo named = installedApp(appId))
            return named;
        if (AppInfo app = defaultForType(videoTypeOf(url, QStringLiteral("video/mp4"))))
            return app;
        return {};
    }
    return AppInfo(g_app_info_get_default_for_uri_scheme(scheme.toUtf8().constData()));
}

bool launch(const QUrl& url, const QString& appId, const QString& mimeType)
{
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    const AppInfo app = chooseApp(url, appId, mimeType);
    if (!app)
        return false;
    const QByteArray uri = url.toString(QUrl::FullyEncoded).toUtf8();
    GList* uris = g_list_append(nullptr, const_cast<char*>(uri.constData()));
    GError* error = nullptr;
    const bool launched = g_app_info_launch_uris(app.get(), uris, nullptr, &error);
    g_list_free(uris);
    if (!launched) {
        const char* id = g_app_info_get_id(app.get());
        debugLog(QStringLiteral("launch failed: %1: %2")
                     .arg(QString::fromUtf8(id ? id : "?"), QString::fromUtf8(error ? error->message : "?")));
        g_clear_error(&error);
    }
    return launched;
}

} // namespace

QCoro::Task<bool> GioUrlLauncher::openExternal(QUrl url, QString appId, QString mimeType)
{
    co_return launch(url, appId, mimeType);
}

} // namespace velmor
