#include <atomic>
#include <functional>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "catalog/demo/demo_media.h"
#include "platform/command_speech_recognizer.h"
#include "platform/preference_store.h"
#include "support/await_task.h"
#include "support/wait_until.h"

// Every program the app starts gets standard input, output and error and nothing else.
// fd_probe stands in for each program and reports what it was started with.

namespace velmor {
namespace {

// A listening socket opened without close-on-exec, as libtorrent opens its own.
class InheritableListener {
public:
    InheritableListener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_fd >= 0 && (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(m_fd, 1) != 0)) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~InheritableListener()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int fd() const { return m_fd; }

private:
    int m_fd = -1;
};

// Sets an environment variable for the scope of a test (children inherit the environment).
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QByteArray& value) : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    QByteArray m_old;
    bool m_had;
};

void startSpeechCommand(const QString& folder)
{
    PreferenceStore store(QDir(folder).filePath(QStringLiteral("settings.ini")));
    store.writeString(prefs::speechCommand, QStringLiteral(VELMOR_FD_PROBE));
    CommandSpeechRecognizer recognizer(store);
    ASSERT_TRUE(test::awaitTask(recognizer.initialize([](const SpeechError&) {}, [](const QString&) {})));
    test::awaitTask(recognizer.listen({}, [](const SpeechResult&) {}));
    // The report is written before the probe ends; the recogniser must live until then.
    EXPECT_TRUE(test::waitUntil([&] { return QFile::exists(QDir(folder).filePath(QStringLiteral("fds"))); }));
}

void makeDemoClip(const QString& folder)
{
    // The demo's clips are made by whatever "ffmpeg" the search path finds first.
    const QString bin = QDir(folder).filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    ASSERT_TRUE(QFile::link(QStringLiteral(VELMOR_FD_PROBE), QDir(bin).filePath(QStringLiteral("ffmpeg"))));
    ScopedEnvironment path("PATH", QFile::encodeName(bin) + ":" + qgetenv("PATH"));
    demo::DemoRelease release;
    release.variants.push_back({"", "", {{"clip.mkv", "testsrc2", 320, 240, 1, 440, ""}}});
    const std::atomic<bool> cancel = false;
    try {
        demo::ensureMedia({release}, QDir(folder).filePath(QStringLiteral("cache")), cancel);
    } catch (const std::exception&) {
        // The stand-in makes no clip.
    }
}

TEST(ChildProcesses, InheritOnlyStandardStreams)
{
    const InheritableListener listener;
    ASSERT_GE(listener.fd(), 3);
    const std::pair<const char*, std::function<void(const QString&)>> rows[] = {
        {"speech command", startSpeechCommand},
        {"ffmpeg for the demo clips", makeDemoClip},
    };
    for (const auto& [what, start] : rows) {
        SCOPED_TRACE(what);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString report = folder.filePath(QStringLiteral("fds"));
        const ScopedEnvironment reportTo("VELMOR_FD_REPORT", QFile::encodeName(report));
        start(folder.path());
        QFile file(report);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the program did not run";
        EXPECT_EQ(file.readAll().trimmed().toStdString(), "0 1 2");
    }
}

} // namespace
} // namespace velmor
