#pragma once

#include <QObject>
#include <QPointer>
#include <QProcess>

#include "platform/speech_recognizer.h"

namespace velmor {

// The desktop speech recogniser: an external command that listens and reports what it
// hears as JSON lines on its standard output.
//
// The command is the preference `vmr_speech_command`: words separated by spaces, double
// quotes group words ("/opt/my recogniser/run" --lang ru), run without a shell. With no command, or one whose program is
// not found, initialize() answers false.
//
// Each listen() starts the command afresh (an earlier one still running is stopped first
// and nothing more of it is delivered). Its standard input receives one JSON line with the
// listening settings, then end of input:
//   {"locale":"ru_RU","partialResults":true,"onDevice":false,"listenMode":"confirmation",
//    "sampleRate":0,"autoPunctuation":false,"haptics":false,"cancelOnError":false}
// ("listenFor"/"pauseFor" in seconds appear only when set).
// Its standard output carries one JSON object per line (UTF-8), one of:
//   {"type":"status","status":"listening"}       any text; "done" and "notListening" matter
//   {"type":"result","alternatives":["первый вариант","второй"],"final":false}
//                                                 alternatives best first; an alternative may
//                                                 also be an object {"words":"...","confidence":0.9}
//   {"type":"error","message":"no match","permanent":false}
// Lines that are not such an object are logged ("[speech] ignored line: ...") and skipped.
// When the command ends by itself (exit code 0) without having reported "done" or an error,
// "done" is reported for it; a command that fails (crash or non-zero exit) without an error line reports the
// permanent error "распознаватель завершился с кодом N". Standard error is passed through.
//
// Example command (prints a partial and a final result):
//   sh -c 'read s; echo "{\"type\":\"result\",\"alternatives\":[\"матр\"],\"final\":false}";
//          echo "{\"type\":\"result\",\"alternatives\":[\"матрица\"],\"final\":true}"'
class CommandSpeechRecognizer : public QObject, public SpeechRecognizer {
    Q_OBJECT
public:
    // The store is read at each initialize(); it must outlive this object.
    explicit CommandSpeechRecognizer(const PreferenceStore& store, QObject* parent = nullptr);
    ~CommandSpeechRecognizer() override;

    QCoro::Task<bool> initialize(ErrorHandler onError, StatusHandler onStatus) override;
    QCoro::Task<> listen(ListenSettings settings, ResultHandler onResult) override;
    void cancel() override;

    // The settings line written to the command's standard input.
    static QByteArray settingsLine(const ListenSettings& settings);

private:
    void stopProcess();
    void readLines(QProcess* process);
    void handleLine(const QByteArray& line);
    void onFinished(QProcess* process, int exitCode, QProcess::ExitStatus status);

    const PreferenceStore& m_store;
    QStringList m_command;   // program first
    ErrorHandler m_onError;
    StatusHandler m_onStatus;
    ResultHandler m_onResult;
    QPointer<QProcess> m_process;
    bool m_reportedDone = false;
    bool m_reportedError = false;
};

} // namespace velmor
