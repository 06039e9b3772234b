/*
 * Runs an external recogniser command for each listening and turns the JSON lines on its standard
 * output into calls of the result, status and error handlers. initialize reads and resolves the
 * command from the preference store, and listen throws unless a command was set up that way.
 * m_process marks the current run: every callback compares its process with it, and stopProcess
 * clears it, so a cancelled or replaced run delivers nothing. onFinished reports done or a
 * permanent error for a command that ended without saying so.
 */
#include "platform/command_speech_recognizer.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include <QFileInfo>
#include <QStandardPaths>
#include <qcorosignal.h>

#include "core/child_process_setup.h"
#include "platform/debug_log.h"
#include "platform/preference_store.h"

namespace velmor {
namespace {

// A name with a slash is taken as a path as it stands, made absolute only when it is an executable
// file; a bare name is searched in PATH. Empty means not found.
QString programPath(const QString& program)
{
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(program);
}

QString text(const nlohmann::json& value)
{
    return QString::fromStdString(value.get<std::string>());
}

// One alternative: its words as a string, or an object with "words".
QString alternativeWords(const nlohmann::json& alternative)
{
    if (alternative.is_string())
        return text(alternative);
    if (alternative.is_object() && alternative.contains("words") && alternative["words"].is_string())
        return text(alternative["words"]);
    // The throw reaches handleLine's catch, so the whole line is dropped, not only this
    // alternative.
    throw std::invalid_argument("an alternative is neither a string nor {\"words\": string}");
}

} // namespace

CommandSpeechRecognizer::CommandSpeechRecognizer(const PreferenceStore& store, QObject* parent)
    : QObject(parent)
    , m_store(store)
{
}

CommandSpeechRecognizer::~CommandSpeechRecognizer()
{
    stopProcess();
}

QCoro::Task<bool> CommandSpeechRecognizer::initialize(ErrorHandler onError, StatusHandler onStatus)
{
    // Handlers are replaced before the command is checked, so even a false answer installs them.
    m_onError = std::move(onError);
    m_onStatus = std::move(onStatus);
    QString command;
    try {
        command = m_store.readString(prefs::speechCommand).value_or(QString());
    } catch (const PreferenceTypeError&) {
        // A malformed value counts as no command.
    }
    // Double quotes group words: "/opt/my r/run" --lang ru splits into three elements, the program
    // first.
    m_command = QProcess::splitCommand(command);
    if (m_command.isEmpty())
        co_return false;
    const QString program = programPath(m_command.first());
    if (program.isEmpty()) {
        debugLog(QStringLiteral("[speech] recogniser command not found: ") + m_command.first());
        co_return false;
    }
    m_command.first() = program;
    co_return true;
}

QByteArray CommandSpeechRecognizer::settingsLine(const ListenSettings& s)
{
    nlohmann::ordered_json line{
        {"locale", s.locale.toStdString()},
        {"partialResults", s.partialResults},
        {"onDevice", s.onDevice},
        {"listenMode", s.listenMode.toStdString()},
        {"sampleRate", s.sampleRate},
        {"autoPunctuation", s.autoPunctuation},
        {"haptics", s.haptics},
        {"cancelOnError", s.cancelOnError},
    };
    if (s.listenFor)
        line["listenFor"] = s.listenFor->count();
    if (s.pauseFor)
        line["pauseFor"] = s.pauseFor->count();
    return QByteArray::fromStdString(line.dump()) + '\n';
}

QCoro::Task<> CommandSpeechRecognizer::listen(ListenSettings settings, ResultHandler onResult)
{
    if (m_command.isEmpty())
        throw std::runtime_error("распознаватель не настроен");
    // The previous run is stopped and disconnected before the new handler is stored, so its
    // leftover output cannot reach the new one.
    stopProcess();
    m_onResult = std::move(onResult);
    m_reportedDone = false;
    m_reportedError = false;

    auto* process = new QProcess(this);
    m_process = process;
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setChildProcessModifier(markInheritedDescriptorsCloseOnExec);
    connect(process, &QProcess::readyReadStandardOutput, this, [this, process] { readLines(process); });
    connect(process, &QProcess::finished, this,
            [this, process](int code, QProcess::ExitStatus status) { onFinished(process, code, status); });

    // Started, or failed to start: the state leaves "Starting" either way.
    QPointer<QProcess> guard(process);
    process->start(m_command.first(), m_command.mid(1));
    // guard turns null if the process object is deleted while this waits, which also ends the
    // loop.
    while (guard && guard->state() == QProcess::Starting)
        co_await qCoro(guard.data(), &QProcess::stateChanged);
    // A cancel() or another listen() during the wait has replaced m_process, so this run ends
    // quietly.
    if (!guard || guard != m_process)
        co_return;   // cancelled or replaced while starting
    if (process->state() != QProcess::Running) {
        const QString reason = process->errorString();
        stopProcess();
        throw std::runtime_error(reason.toStdString());
    }
    process->write(settingsLine(settings));
    // End of input follows the one line, so a command that reads until end of input goes on.
    process->closeWriteChannel();
}

void CommandSpeechRecognizer::cancel()
{
    stopProcess();
}

void CommandSpeechRecognizer::stopProcess()
{
    if (!m_process)
        return;
    QProcess* process = m_process;
    m_process = nullptr;
    // Nothing of this run reaches a handler any more.
    process->disconnect(this);
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(1000);
    }
    // deleteLater rather than delete, because stopProcess may be reached from a handler running
    // inside one of this process's own signals.
    process->deleteLater();
}

void CommandSpeechRecognizer::readLines(QProcess* process)
{
    // Rechecked for each line because a handler may cancel or restart; a partial last line stays
    // buffered until its newline arrives.
    while (process == m_process && process->canReadLine())
        handleLine(process->readLine().trimmed());
}

void CommandSpeechRecognizer::handleLine(const QByteArray& line)
{
    if (line.isEmpty())
        return;
    try {
        const auto event = nlohmann::json::parse(line.toStdString());
        const std::string type = event.at("type").get<std::string>();
        if (type == "result") {
            SpeechResult result;
            for (const auto& alternative : event.value("alternatives", nlohmann::json::array()))
                result.alternatives << alternativeWords(alternative);
            result.final = event.value("final", false);
            if (m_onResult)
                m_onResult(result);
        } else if (type == "status") {
            const QString status = text(event.at("status"));
            // Once set it stays set for the run; onFinished uses it to avoid a second done.
            m_reportedDone = m_reportedDone || status == QLatin1String("done");
            if (m_onStatus)
                m_onStatus(status);
        } else if (type == "error") {
            SpeechError error{text(event.at("message")), event.value("permanent", false)};
            // Set before the handler runs, so onFinished adds neither an exit-code error nor a
            // done.
            m_reportedError = true;
            if (m_onError)
                m_onError(error);
        } else {
            throw std::invalid_argument("unknown type");
        }
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[speech] ignored line: ") + QString::fromUtf8(line) + QStringLiteral(" (")
                 + QString::fromUtf8(e.what()) + QLatin1Char(')'));
    }
}

void CommandSpeechRecognizer::onFinished(QProcess* process, int exitCode, QProcess::ExitStatus status)
{
    if (process != m_process)
        return;
    readLines(process);   // the last lines may arrive with the end
    if (process != m_process)
        return;           // a handler started or cancelled a listening meanwhile
    // Cleared before any handler runs, so a cancel() from a handler finds nothing to stop.
    m_process = nullptr;
    process->deleteLater();
    if (m_reportedError)
        return;
    // For example, exit code 2 gives a permanent error with 2 in its message.
    if (status != QProcess::NormalExit || exitCode != 0) {
        if (m_onError)
            m_onError({QStringLiteral("распознаватель завершился с кодом %1").arg(exitCode), true});
        return;
    }
    // The sample command in the header exits 0 after two results and no status line, so its done
    // comes from here.
    if (!m_reportedDone && m_onStatus)
        m_onStatus(QStringLiteral("done"));
}

std::unique_ptr<SpeechRecognizer> createPlatformSpeechRecognizer(const PreferenceStore& store)
{
    return std::make_unique<CommandSpeechRecognizer>(store);
}

} // namespace velmor
