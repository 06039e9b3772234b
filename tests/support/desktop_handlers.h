#pragma once

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace velmor::test {

// A desktop of our own for tests that hand links to other applications. The XDG folders
// point into a temporary directory holding small handler applications: each one is a shell
// script that appends the address it received to a file named after the handler. Nothing of
// the machine's own applications is visible (the MIME database is linked in, so file types
// are still known). GIO reads these folders once per process: install() must run before the
// first launch, so each test program calls it from a static initialiser.
class DesktopHandlers {
public:
    // Handlers by desktop id: "torrent-client" for magnet links, "video-player" for
    // Matroska and MP4 video, "vlc" installed under VLC's desktop id but default for nothing,
    // "broken" whose program does not exist, default for AVI video.
    static DesktopHandlers& install()
    {
        static DesktopHandlers handlers;
        return handlers;
    }

    // The addresses the handler received, one per launch, in order.
    QStringList received(const QString& handler) const
    {
        QFile file(m_dir.filePath(QStringLiteral("received-") + handler));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    void clear() const
    {
        for (const QString& name : QDir(m_dir.path()).entryList({QStringLiteral("received-*")}))
            QFile::remove(m_dir.filePath(name));
    }

    QString path() const { return m_dir.path(); }

private:
    DesktopHandlers()
    {
        const QString root = m_dir.path();
        QDir(root).mkpath(QStringLiteral("data/applications"));
        QDir(root).mkpath(QStringLiteral("config"));
        QDir(root).mkpath(QStringLiteral("system"));
        QFile::link(QStringLiteral("/usr/share/mime"), root + QStringLiteral("/system/mime"));

        const QString script = root + QStringLiteral("/handler.sh");
        write(script, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$2\" >> \"%1/received-$1\"\n").arg(root));
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        app(QStringLiteral("torrent-client"), script, QStringLiteral("x-scheme-handler/magnet;"));
        app(QStringLiteral("video-player"), script, QStringLiteral("video/x-matroska;video/mp4;"));
        app(QStringLiteral("vlc"), script, QStringLiteral("video/x-matroska;"));
        app(QStringLiteral("broken"), root + QStringLiteral("/no-such-program"),
            QStringLiteral("video/x-msvideo;"));
        write(root + QStringLiteral("/config/mimeapps.list"),
              QStringLiteral("[Default Applications]\n"
                             "x-scheme-handler/magnet=torrent-client.desktop\n"
                             "video/x-matroska=video-player.desktop\n"
                             "video/mp4=video-player.desktop\n"
                             "video/x-msvideo=broken.desktop\n"));

        qputenv("XDG_DATA_HOME", (root + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_DIRS", (root + QStringLiteral("/system")).toUtf8());
        qputenv("XDG_CONFIG_DIRS", (root + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_CURRENT_DESKTOP", "");
    }

    void app(const QString& id, const QString& program, const QString& mimeTypes)
    {
        write(m_dir.filePath(QStringLiteral("data/applications/") + id + QStringLiteral(".desktop")),
              QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2 %1 %u\nMimeType=%3\n")
                  .arg(id, program, mimeTypes));
    }

    static void write(const QString& path, const QString& text)
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(text.toUtf8());
    }

    QTemporaryDir m_dir;
};

} // namespace velmor::test
