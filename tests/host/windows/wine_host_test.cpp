// VELMOR.exe (cross-built with the stand-in engine) run under wine on a virtual display.
// host_probe.exe watches it from outside; host_window_tests.exe runs the window in process.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// exitCode stays -1 and finished false when the process never ends; output holds stdout and stderr
// together.
struct WineResult {
    int exitCode = -1;
    bool finished = false;
    QString output;
};

class WineHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The session file is read from the path in VELMOR_WINE_SESSION; a missing file skips
        // every test in this fixture.
        QFile file(qEnvironmentVariable("VELMOR_WINE_SESSION"));
        if (!file.open(QIODevice::ReadOnly))
            GTEST_SKIP() << "no wine session file: the wine_session_start fixture did not run";
        // Each line splits at its first '=', so values may contain '='; lines without '=' or
        // starting with one are dropped.
        for (const QByteArray& line : file.readAll().split('\n')) {
            const int equals = line.indexOf('=');
            if (equals > 0)
                m_session.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
        }
        // The session file reports "unavailable" when wine cannot run; the test is skipped with
        // that reason.
        if (m_session.contains("unavailable"))
            GTEST_SKIP() << "wine cannot start here: " << m_session.value("unavailable").toStdString();
        m_bin = QDir(qEnvironmentVariable("VELMOR_WIN_BIN"));
        ASSERT_TRUE(m_bin.exists("VELMOR.exe")) << "the windows_cross_build fixture did not build " << m_bin.path().toStdString();
    }

    // Copies the session's four wine variables into the child environment; a key missing from the
    // session is set to an empty string. Starting does not wait for the process.
    void startWine(QProcess& process, const QString& exe, const QStringList& arguments) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* key : {"WINEPREFIX", "DISPLAY", "WINEDEBUG", "WINEDLLOVERRIDES"})
            environment.insert(key, m_session.value(key));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(m_bin.path());
        // Merged channels, so the output read later holds stdout and stderr in one stream.
        process.setProcessChannelMode(QProcess::MergedChannels);
        // Our programs come from the cross build; anything else is one of wine's own (reg).
        const QString program = exe.endsWith(".exe") ? m_bin.filePath(exe) : exe;
        // Wine itself is the program; the target executable is its first argument.
        process.start(m_session.value("WINE"), QStringList{program} + arguments);
    }

    // Waits up to two minutes; on timeout the process is killed and the result is marked
    // unfinished. The exit code and all remaining output are read afterwards either way.
    static WineResult finish(QProcess& process, int timeoutMs = 120000)
    {
        WineResult result;
        result.finished = process.waitForFinished(timeoutMs);
        if (!result.finished)
            process.kill();
        result.exitCode = process.exitCode();
        result.output = QString::fromUtf8(process.readAll());
        return result;
    }

    WineResult runWine(const QString& exe, const QStringList& arguments = {}) const
    {
        QProcess process;
        startWine(process, exe, arguments);
        return finish(process);
    }

    // "key value" lines of host_probe.
    static QMap<QString, QString> findings(const QString& output)
    {
        QMap<QString, QString> map;
        // Each trimmed line splits at its first space into key and value; lines with no space are
        // skipped, and a later duplicate key overwrites the earlier one.
        for (const QString& line : output.split('\n')) {
            const QString trimmed = line.trimmed();
            const int space = trimmed.indexOf(' ');
            if (space > 0)
                map.insert(trimmed.left(space), trimmed.mid(space + 1));
        }
        return map;
    }

    // Wine maps drive Z: to the Unix root, so "/tmp/x/report.txt" becomes "Z:\tmp\x\report.txt".
    static QString windowsPath(const QString& path) { return "Z:" + QString(path).replace('/', '\\'); }

    // Runs wine's reg tool: with a DPI, "add ... /t REG_DWORD /d 144" for 144; without one,
    // "delete"; "/f" suppresses the prompt. The ASSERT returns only from this helper.
    void setMonitorDpi(std::optional<int> dpi) const
    {
        const QStringList key = {dpi ? "add" : "delete", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/f"};
        const WineResult result = runWine("reg", dpi ? key + QStringList{"/t", "REG_DWORD", "/d", QString::number(*dpi)} : key);
        ASSERT_TRUE(result.finished);
    }

    // Starts the host (VELMOR_test.exe: VELMOR.exe with the stand-in's report) with its first
    // frame held, lets the probe watch it show and close it.
    struct Run {
        QMap<QString, QString> seen;
        WineResult host;
        QStringList report;
        bool reportWritten = false;
    };
    // The host starts without waiting and holds its first frame; the probe then runs to
    // completion, watching the window show and closing it, after which the host is waited for. The
    // report path is passed first, before the test's own arguments.
    Run runWithProbe(const QStringList& arguments, const QString& exe = "VELMOR_test.exe") const
    {
        // The temporary folder is removed on return, so the report is read before that.
        QTemporaryDir dir;
        const QString reportPath = dir.filePath("report.txt");
        QProcess host;
        startWine(host, exe,
                  QStringList{"--standin-hold-frame", "--standin-report=" + windowsPath(reportPath)} + arguments);
        const WineResult probe = runWine("host_probe.exe", {"first-frame"});
        Run run;
        run.seen = findings(probe.output);
        run.host = finish(host);
        QFile report(reportPath);
        run.reportWritten = report.exists();
        // Text mode turns CRLF into '\n' on reading; empty lines are skipped.
        if (report.open(QIODevice::ReadOnly | QIODevice::Text))   // written with CRLF
            run.report = QString::fromUtf8(report.readAll()).split('\n', Qt::SkipEmptyParts);
        return run;
    }

    QMap<QString, QString> m_session;
    QDir m_bin;
};

} // namespace

TEST_F(WineHost, ShownAfterTheFirstFrameAtTenTenAndClosingExitsZero)
{
    // Includes a non-ASCII argument to check the UTF-8 conversion.
    const Run run = runWithProbe({"--service=http://127.0.0.1:9", "Кино"});

    EXPECT_EQ(run.seen.value("visible-before-frame"), "0") << "shown before the first frame";
    EXPECT_EQ(run.seen.value("view-child"), "1");
    EXPECT_EQ(run.seen.value("visible-after-frame"), "1");
    EXPECT_EQ(run.seen.value("rect"), "10 10 1280 720");
    EXPECT_EQ(run.seen.value("view-fills-client"), "1");
    EXPECT_EQ(run.seen.value("title"), "VELMOR");
    EXPECT_EQ(run.seen.value("overlapped-window"), "1");

    ASSERT_TRUE(run.host.finished) << "VELMOR.exe did not end after its window was closed";
    EXPECT_EQ(run.host.exitCode, 0) << run.host.output.toStdString();

    // Every argument reaches the app in UTF-8; the plug-ins register in order; the engine
    // stops when the window closes.
    EXPECT_TRUE(run.report.contains("arg --service=http://127.0.0.1:9"));
    EXPECT_TRUE(run.report.contains("arg Кино")) << run.report.join(" | ").toStdString();
    EXPECT_TRUE(run.report.contains("apartment single-threaded"));
    // indexOf gives -1 when a line is absent, so the two checks demand both lines and the speech
    // plug-in first.
    const qsizetype speech = run.report.indexOf("registrar SpeechRecognizerPlugin");
    const qsizetype launcher = run.report.indexOf("registrar UrlLauncherPlugin");
    EXPECT_GE(speech, 0);
    EXPECT_GT(launcher, speech);
    // value() returns an empty string on an empty report rather than reading out of range.
    EXPECT_EQ(run.report.value(run.report.size() - 1), "destroyed");
}

// The origin and the outer size scale with the DPI of the monitor (wine's LogPixels).
TEST_F(WineHost, WindowPlaceScalesWithMonitorDpi)
{
    struct Case {
        int dpi;
        QStringList arguments;
        QString rect;
    };
    // At 144 DPI (1.5x of 96) the origin 10 becomes 15 and 1280x720 becomes 1920x1080. At 120 DPI
    // (1.25x) 10 becomes 12 (12.5 rounded down), and of the repeated width the last, 1000, gives
    // 1250.
    const Case cases[] = {
        {144, {}, "15 15 1920 1080"},
        {120, {"--width=100", "--height=50", "--width=1000"}, "12 12 1250 300"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        setMonitorDpi(c.dpi);
        const Run run = runWithProbe(c.arguments);
        EXPECT_EQ(run.seen.value("rect"), c.rect);
        EXPECT_EQ(run.host.exitCode, 0);
    }
    // Deletes LogPixels afterwards.
    setMonitorDpi(std::nullopt);
}

// The report is a test hook that appends to any path: the shipped executable has none.
TEST_F(WineHost, ShippedExecutableWritesNoReport)
{
    // runWithProbe still passes a report path; the shipped executable must leave it unwritten.
    const Run run = runWithProbe({}, "VELMOR.exe");
    EXPECT_EQ(run.seen.value("visible-after-frame"), "1");
    ASSERT_TRUE(run.host.finished);
    EXPECT_EQ(run.host.exitCode, 0) << run.host.output.toStdString();
    EXPECT_FALSE(run.reportWritten);
}

TEST_F(WineHost, FailingViewExitsOneWithoutAWindow)
{
    const WineResult result = runWine("VELMOR.exe", {"--standin-fail"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 1);
}

TEST_F(WineHost, VersionBlockIconAndManifest)
{
    const WineResult result = runWine("host_probe.exe", {"resources", "VELMOR.exe"});
    ASSERT_EQ(result.exitCode, 0) << result.output.toStdString();
    const auto seen = findings(result.output);
    // The string FileVersion keeps its '+' suffix, while the fixed binary fields hold four
    // dot-separated numbers.
    EXPECT_EQ(seen.value("FileVersion"), "2.4.36+2276");
    EXPECT_EQ(seen.value("ProductVersion"), VELMOR_PRODUCT_VERSION);
    EXPECT_EQ(seen.value("FixedFileVersion"), "2.4.36.2276");
    EXPECT_EQ(seen.value("FixedProductVersion"), "2.4.36.2276");
    EXPECT_EQ(seen.value("Translation"), "0409 1252");
    for (const char* key : {"ProductName", "FileDescription", "InternalName"})
        EXPECT_EQ(seen.value(key), "VELMOR") << key;
    EXPECT_EQ(seen.value("OriginalFilename"), "VELMOR.exe");
    EXPECT_FALSE(seen.value("CompanyName").isEmpty());
    EXPECT_FALSE(seen.value("LegalCopyright").isEmpty());
    EXPECT_EQ(seen.value("IconGroup101"), "256/32 128/32 64/32 48/32 32/32 24/32 16/32");
    const QString manifest = seen.value("Manifest");
    EXPECT_TRUE(manifest.contains(R"(level="asInvoker" uiAccess="false")"));
    EXPECT_TRUE(manifest.contains(">PerMonitorV2<"));
    EXPECT_TRUE(manifest.contains("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"));
}

// Class registration, creation failure without a window shown, the title-bar theme from
// "AppsUseLightTheme" (written into wine's registry) seen through the attribute seam, and
// the UTF-16 to UTF-8 conversion.
TEST_F(WineHost, WindowInProcess)
{
    // The summary must report five passes, so an exit code of 0 with fewer tests run still fails.
    const WineResult result = runWine("host_window_tests.exe");
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
    EXPECT_TRUE(result.output.contains("[  PASSED  ] 5 tests.")) << result.output.toStdString();
}
