#pragma once

#include <functional>
#include <optional>
#include <chrono>
#include <memory>

#include <QCoroTask>
#include <QString>
#include <QStringList>

namespace velmor {

class PreferenceStore;

// One recognition result: the alternatives' words, best first, and whether it is final.
struct SpeechResult {
    QStringList alternatives;
    bool final = false;
};

// A recogniser error; only the permanent flag changes what the user sees.
struct SpeechError {
    QString message;
    bool permanent = false;
};

// How the voice search listens.
struct ListenSettings {
    QString locale = QStringLiteral("ru_RU");
    bool partialResults = true;
    bool onDevice = false;
    QString listenMode = QStringLiteral("confirmation");
    int sampleRate = 0;                 // 0: the recogniser's default
    bool autoPunctuation = false;
    bool haptics = false;
    bool cancelOnError = false;
    std::optional<std::chrono::seconds> listenFor;   // unset: the recogniser's default
    std::optional<std::chrono::seconds> pauseFor;    // unset: the recogniser's default
};

// The platform's speech recogniser as the app uses it. Every handler runs on the UI thread.
// The handlers given to the latest initialise and listen calls are the ones it reports to.
// Status texts the app acts on: "done" (recognition ended) and "notListening"; others
// ("listening", ...) are informational.
class SpeechRecognizer {
public:
    using ErrorHandler = std::function<void(const SpeechError&)>;
    using StatusHandler = std::function<void(const QString&)>;
    using ResultHandler = std::function<void(const SpeechResult&)>;

    virtual ~SpeechRecognizer() = default;

    // True when recognition can be used here (service present, permission granted).
    virtual QCoro::Task<bool> initialize(ErrorHandler onError, StatusHandler onStatus) = 0;
    // Starts listening; completes once listening has started, throws when it cannot start.
    virtual QCoro::Task<> listen(ListenSettings settings, ResultHandler onResult) = 0;
    // Stops listening; nothing more is delivered for the current listening.
    virtual void cancel() = 0;
};

// The recogniser of this platform: on the desktop, the command named by the preference
// `vmr_speech_command` (see command_speech_recognizer.h). The store must outlive it.
std::unique_ptr<SpeechRecognizer> createPlatformSpeechRecognizer(const PreferenceStore& store);

} // namespace velmor
