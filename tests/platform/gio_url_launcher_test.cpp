/*
 * Exercises GioUrlLauncher::openExternal against desktop handlers installed before main, since GIO
 * reads the XDG folders only once. For each case, the records are cleared, the returned flag must
 * match whether a handler is expected, and that handler must then receive exactly the URL. Invalid
 * addresses must be refused.
 */
#include <gtest/gtest.h>

#include <QUrl>

#include "platform/gio_url_launcher.h"
#include "support/await_task.h"
#include "support/desktop_handlers.h"
#include "support/wait_until.h"

using velmor::GioUrlLauncher;
using velmor::test::awaitTask;
using velmor::test::DesktopHandlers;
using velmor::test::waitUntil;

namespace {

// Before main: GIO reads the XDG folders once.
const DesktopHandlers& handlers = DesktopHandlers::install();

// Shared by three cases that differ only in app id and MIME type.
const QString magnet = QStringLiteral("magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567&dn=Film");

} // namespace

TEST(GioUrlLauncher, HandsLinksToTheRightDesktopApplication)
{
    const struct {
        const char* name;
        QString url;
        QString appId;
        QString mimeType;
        QString handler; // "" when no application takes it
    } cases[] = {
        {"magnet to the torrent client", magnet, "system", "", "torrent-client"},
        {"magnet with a downloader that has no desktop app", magnet, "com.delphicoder.flud", "",
         "torrent-client"},
        {"magnet on the player road", magnet, "system", "video/*", "torrent-client"},
        {"Matroska stream to the default video app", "http://127.0.0.1:8090/abc/Film.mkv",
         "system", "video/*", "video-player"},
        {"MP4 stream for MX Player, which has no desktop app", "http://127.0.0.1:8090/abc/Film.mp4",
         "com.mxtech.videoplayer.ad", "video/*", "video-player"},
        {"stream without a file name: MP4's app", "http://127.0.0.1:8090/abc/", "system",
         "video/*", "video-player"},
        {"stream for VLC, installed here", "http://127.0.0.1:8090/abc/Film.mkv",
         "org.videolan.vlc", "video/*", "vlc"},
        {"AVI stream whose default app cannot start", "http://127.0.0.1:8090/abc/Film.avi",
         "system", "video/*", ""},
        {"a scheme nobody handles", "velmor-nothing:here", "system", "", ""},
    };
    GioUrlLauncher launcher;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case checks only the delivery it caused.
        handlers.clear();
        const bool took = awaitTask(launcher.openExternal(QUrl(c.url), c.appId, c.mimeType));
        EXPECT_EQ(took, !c.handler.isEmpty());
        if (c.handler.isEmpty())
            continue;
        // Delivery to the handler is asynchronous, so the check waits for it.
        ASSERT_TRUE(waitUntil([&] { return !handlers.received(c.handler).isEmpty(); }));
        // The handler must receive the URL once, in fully encoded form.
        EXPECT_EQ(handlers.received(c.handler), QStringList{QUrl(c.url).toString(QUrl::FullyEncoded)});
    }
}

TEST(GioUrlLauncher, RefusesAddressesThatAreNotUrls)
{
    GioUrlLauncher launcher;
    // An empty QUrl and text without a scheme are both refused, even with the system app.
    EXPECT_FALSE(awaitTask(launcher.openExternal(QUrl(), "system", "")));
    EXPECT_FALSE(awaitTask(launcher.openExternal(QUrl(QStringLiteral("no scheme")), "system", "")));
}
