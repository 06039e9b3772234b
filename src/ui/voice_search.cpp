/*
 * Runs one voice search. The recogniser is made lazily, and a ListeningRun is announced to the
 * view as the dialog; its cancel callback stops the recogniser. The recogniser is then initialized
 * and set listening, and its error, status and result callbacks feed the run's dialog and heard
 * text. A final non-empty result, or an end status with heard text, closes the dialog and emits
 * heard(); every failure closes it and emits a toast. QPointer guards let each callback and each
 * step after a co_await notice that the VoiceSearch or the run was deleted meanwhile.
 */
#include "ui/voice_search.h"

#include <chrono>
#include <exception>

#include <QPointer>
#include <QQmlEngine>
#include <qcorotimer.h>

#include "platform/speech_recognizer.h"
#include "ui/listening_run.h"

namespace velmor {

VoiceSearch::VoiceSearch(PreferenceStore& store, QObject* parent)
    : QObject(parent)
    , m_speechFactory([&store] { return createPlatformSpeechRecognizer(store); })
{
}

VoiceSearch::~VoiceSearch() = default;

QCoro::Task<> VoiceSearch::run()
{
    // The recogniser is made once, at the first run, and later runs reuse it; a factory set after
    // that first run is never called.
    if (!m_speech)
        m_speech = m_speechFactory();
    QPointer<VoiceSearch> self(this);
    // The run is parented to this object, so it never outlives the VoiceSearch; the cancel lambda
    // holds only a QPointer and does nothing once the VoiceSearch is gone.
    QPointer<ListeningRun> run = new ListeningRun([self] {
        if (self && self->m_speech)
            self->m_speech->cancel();
    }, this);
    // CppOwnership stops QML's garbage collector from deleting the run after it reaches the view
    // through listeningStarted.
    QQmlEngine::setObjectOwnership(run, QQmlEngine::CppOwnership);
    emit listeningStarted(run);

    using namespace std::chrono_literals;
    // The VoiceSearch may be deleted during the 80 ms wait, so the guard below ends the coroutine
    // before it touches any member.
    co_await QCoro::sleepFor(80ms);
    if (!self)
        co_return;

    // This run's handlers: they work only with this run's dialog and heard text.
    auto searchFor = [self](const QString& text) { emit self->heard(text); };
    // Errors flagged permanent get the recognition-error toast; the others get the "speech not
    // recognised" toast.
    auto onError = [self, run](const SpeechError& error) {
        if (run)
            run->closeDialog();
        if (self)
            emit self->toastRequested(error.permanent ? QStringLiteral("Ошибка распознавания")
                                                      : QStringLiteral("Речь не распознана"));
    };
    // It acts only once listening has ended and uses the last text onResult stored, so a session
    // that ends without a final result still searches for what was heard.
    auto onStatus = [self, run, searchFor](const QString& status) {
        if (status != QLatin1String("done") && status != QLatin1String("notListening"))
            return;
        const QString text = run ? run->heardText().trimmed() : QString();
        if (text.isEmpty())
            return;   // nothing heard: the dialog stays open
        // run is non-null here, because the text is empty whenever run is null.
        run->closeDialog();
        if (self)
            searchFor(text);
    };
    // Each result replaces the dialog's text with its first alternative, trimmed; an empty
    // alternatives list clears it. Only a final, non-empty result closes the dialog and searches.
    auto onResult = [self, run, searchFor](const SpeechResult& result) {
        if (!self)
            return;
        const QString text = result.alternatives.isEmpty() ? QString() : result.alternatives.first().trimmed();
        if (run)
            run->setHeardText(text);
        if (result.final && !text.isEmpty()) {
            if (run)
                run->closeDialog();
            searchFor(text);
        }
    };

    try {
        // initialize reports whether recognition is available; when it is not, the run closes its
        // dialog and ends with unavailableText.
        const bool available = co_await m_speech->initialize(onError, onStatus);
        if (!self)
            co_return;
        if (!available) {
            if (run)
                run->closeDialog();
            emit toastRequested(unavailableText);
            co_return;
        }
        co_await m_speech->listen(ListenSettings{}, onResult);
    } catch (const std::exception& e) {
        if (run)
            run->closeDialog();
        if (self)
            emit self->toastRequested(QStringLiteral("Ошибка голосового поиска: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace velmor
