#pragma once

#include <QObject>
#include <QQueue>
#include <QString>
#include <QTimer>

namespace velmor {

// The toast queue of one window. Toasts never replace or cut each other short: a toast
// asked for while another is shown waits and appears after the shown one has closed.
// The view (ToastHost.qml) draws `current` and animates between toasts.
class Toaster : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString current READ current NOTIFY currentChanged)
    Q_PROPERTY(bool showing READ showing NOTIFY currentChanged)
    Q_PROPERTY(int displayMs READ displayMs WRITE setDisplayMs NOTIFY timingChanged)
    Q_PROPERTY(int gapMs READ gapMs WRITE setGapMs NOTIFY timingChanged)
    Q_PROPERTY(int pending READ pending NOTIFY pendingChanged)

public:
    static constexpr int kDisplayMs = 4000;
    // Room for the view's fade-out before the next toast fades in.
    static constexpr int kGapMs = 250;

    explicit Toaster(QObject* parent = nullptr);

    // The shown toast's text; "" between toasts.
    QString current() const { return m_current; }
    bool showing() const { return m_showing; }
    int displayMs() const { return m_displayMs; }
    void setDisplayMs(int ms);
    int gapMs() const { return m_gapMs; }
    void setGapMs(int ms);
    int pending() const { return int(m_queue.size()); }

    Q_INVOKABLE void show(const QString& text);

signals:
    void currentChanged();
    void timingChanged();
    void pendingChanged();

private:
    void showNext();
    void close();

    QQueue<QString> m_queue;
    QTimer m_timer;
    QString m_current;
    bool m_showing = false;
    bool m_closing = false; // in the gap after a toast
    int m_displayMs = kDisplayMs;
    int m_gapMs = kGapMs;
};

} // namespace velmor
