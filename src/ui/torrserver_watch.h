#pragma once

#include <chrono>
#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "services/torrserver_client.h"
#include "ui/watch_road.h"

namespace velmor {

// The Watch road through a TorrServer: add the magnet link, wait for its file list, let the
// user choose an episode, ask TorrServer to fill its buffer and hand its stream address over
// once the buffer rule holds. The overlay of the screen shows TorrServer's own figures.
class TorrServerWatch {
public:
    struct Timings {
        std::chrono::milliseconds metadataPoll{300};
        std::chrono::milliseconds metadataLimit{60000};
        std::chrono::milliseconds statPoll{600};
        std::chrono::milliseconds readyAfter{40000};
        std::chrono::milliseconds limit{90000};
    };
    static constexpr double handOverBuffer = 0.75;

    // title and poster: what TorrServer lists the torrent under.
    TorrServerWatch(WatchOverlay& screen, TorrServerClient& client, Timings timings, QString title,
                    QString poster);

    // Whether a TorrServer answers /echo; one log line either way.
    static QCoro::Task<bool> answers(TorrServerClient& client);

    // The stream address; nothing when the road ends quietly (the episode choice cancelled,
    // the screen gone). Throws TorrServerError naming the step that failed.
    QCoro::Task<std::optional<QString>> run(QString magnet);

    // The file to stream when the user is not asked: the one video file, else the largest.
    static TorrServerFile defaultFile(const QList<TorrServerFile>& files);
    // The last part of a file's path, the NAME of its stream address.
    static QString fileName(const QString& path);

private:
    QCoro::Task<TorrServerStatus> addAndFiles(QString magnet);
    QCoro::Task<std::optional<TorrServerFile>> chooseFile(QList<TorrServerFile> files);
    QCoro::Task<std::optional<QString>> waitForBuffer(QString hash, TorrServerFile file);
    void show(const TorrServerStatus& status);

    WatchOverlay& m_screen;
    TorrServerClient& m_client;
    Timings m_timings;
    QString m_title;
    QString m_poster;
};

} // namespace velmor
