#pragma once

#include <chrono>

#include <QObject>
#include <QTimer>
#include <QUrl>

class QNetworkReply;

namespace velmor {

// Reads a stream URL in 64 KiB ranges while the built-in road waits, so the stream server
// sees a reader at the file's head. Each tick opens a fresh connection ("Connection: close"),
// asks for "bytes=OFFSET-(OFFSET+65535)", reads at most that window and hangs up. A tick that
// fails or times out ends silently and leaves the offset, so the next asks for the same range.
// Ticks do not wait for one another.
class StreamFeeder : public QObject {
    Q_OBJECT
public:
    struct Timings {
        std::chrono::milliseconds period{600};
        std::chrono::milliseconds connect{4000};    // until the request is on the wire
        std::chrono::milliseconds response{8000};   // until the headers, and again for the body
    };
    static constexpr qint64 window = 65536;

    StreamFeeder(QUrl url, Timings timings, QObject* parent = nullptr);

    void start();
    void stop();
    bool isRunning() const { return m_timer.isActive(); }
    qint64 offset() const { return m_offset; }

signals:
    // A tick that asked for the range starting at `from` has ended.
    void tickEnded(qint64 from, bool ok);

private:
    void tick();

    QUrl m_url;
    Timings m_timings;
    QTimer m_timer;
    qint64 m_offset = 0;
};

} // namespace velmor
