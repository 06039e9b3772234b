#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QString>

namespace velmor {

// A Back that reached the bottom screen: the first shows a toast, a second one within two
// seconds of that toast asks to close the app.
class BackToExit : public QObject {
    Q_OBJECT

public:
    static inline const QString toastText = QStringLiteral("Нажмите два раза, чтобы закрыть приложение");
    // The window after the toast, in microseconds.
    static constexpr qint64 windowUs = 2'000'000;
    // Wall-clock time in microseconds since the epoch.
    using Clock = std::function<qint64()>;

    explicit BackToExit(QObject* parent = nullptr);

    void press();
    // When the last toast was shown; nothing before the first Back.
    std::optional<qint64> lastPress() const { return m_lastPress; }
    void setClock(Clock clock) { m_clock = std::move(clock); }

signals:
    void toastRequested(const QString& text);
    void exitRequested();

private:
    Clock m_clock;
    std::optional<qint64> m_lastPress;
};

} // namespace velmor
