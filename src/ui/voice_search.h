#pragma once

#include <functional>
#include <memory>

#include <QCoroTask>
#include <QObject>
#include <QString>

namespace velmor {

class ListeningRun;
class PreferenceStore;
class SpeechRecognizer;

// The home screen's voice search: one listening dialog per run, the recogniser's events
// turned into the dialog's text, a toast for each failure, and the words heard at the end.
class VoiceSearch : public QObject {
    Q_OBJECT

public:
    static inline const QString unavailableText =
        QStringLiteral("Распознавание речи недоступно (нет разрешения/сервиса)");
    using SpeechFactory = std::function<std::unique_ptr<SpeechRecognizer>()>;

    // The platform's recogniser, configured from the store (which must outlive this object).
    explicit VoiceSearch(PreferenceStore& store, QObject* parent = nullptr);
    ~VoiceSearch() override;

    // One run: a listening dialog (listeningStarted), then the recogniser's events.
    QCoro::Task<> run();
    // The recogniser is created at the first run; tests choose which.
    void setSpeechFactory(SpeechFactory factory) { m_speechFactory = std::move(factory); }

signals:
    // A run began: the view shows the run's listening dialog.
    void listeningStarted(velmor::ListeningRun* run);
    // Words were heard: search for them.
    void heard(const QString& text);
    void toastRequested(const QString& text);

private:
    SpeechFactory m_speechFactory;
    std::unique_ptr<SpeechRecognizer> m_speech;
};

} // namespace velmor
