#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <set>

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include "core/favorites_value.h"
#include "platform/preference_store.h"
#include "support/wait_until.h"

namespace {

// Runs a child that writes to the store at settingsPath and prints "done N ..." after each
// write, kills it with SIGKILL after a random 1-60 reported writes, and returns the last
// "done" line: N and what follows it (N is -1 when there was none).
struct Done {
    int step = -1;
    QByteArray rest;
};

Done runAndKill(const QString& program, const QString& settingsPath, std::mt19937& random)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMOR_SETTINGS_FILE"), settingsPath);
    child.setProcessEnvironment(env);
    child.start(program);
    EXPECT_TRUE(child.waitForStarted(10000));

    const int killAfter = std::uniform_int_distribution<int>(1, 60)(random);
    QByteArray output;
    EXPECT_TRUE(velmor::test::waitUntil([&] {
        output += child.readAllStandardOutput();
        return output.count('\n') >= killAfter;
    }, std::chrono::seconds(60)));
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    EXPECT_TRUE(child.waitForFinished(10000));
    output += child.readAllStandardOutput();

    Done last;
    for (const QByteArray& line : output.split('\n')) {
        if (!line.startsWith("done "))
            continue;
        const QByteArray words = line.mid(5);
        const qsizetype space = words.indexOf(' ');
        last.step = (space < 0 ? words : words.left(space)).toInt();
        last.rest = space < 0 ? QByteArray() : words.mid(space + 1);
    }
    EXPECT_GE(last.step, killAfter - 1);
    return last;
}

// A child adds favorites in a loop and is killed with SIGKILL at a random moment: the store
// must still read back as a valid list holding every toggle the child reported done.
TEST(FavoritesHardKillTest, StoreStaysValidAndKeepsEveryReportedToggle)
{
    std::mt19937 random(std::random_device{}());
    for (int round = 0; round < 5; ++round) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString settingsPath = dir.filePath(QStringLiteral("prefs.ini"));
        const int lastDone = runAndKill(QStringLiteral(FAVORITES_TOGGLER), settingsPath, random).step;
        ASSERT_GE(lastDone, 0);

        const QString text = velmor::PreferenceStore(settingsPath).readString(velmor::prefs::favorites).value_or(QString());
        const QByteArray bytes = text.toUtf8();
        const auto parsed = nlohmann::ordered_json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
        ASSERT_TRUE(parsed.is_array()) << "round " << round << ": " << text.left(200).toStdString();
        std::set<std::string> stored;
        for (const auto& record : velmor::favoritesFromText(bytes.toStdString()))
            stored.insert(record.at("title").get<std::string>());
        for (int i = 0; i <= lastDone; ++i)
            EXPECT_TRUE(stored.count("t" + std::to_string(i))) << "round " << round << ": toggle " << i << " lost";
    }
}

// The settings screen saves its five keys after every change; killed at a random moment, the
// file must read back whole, with the step last reported saved (or the one after it) and,
// for the reported step, that step's categories: never keys of two different saves.
TEST(SettingsHardKillTest, FileStaysWholeAndKeepsTheLastReportedChange)
{
    std::mt19937 random(std::random_device{}());
    for (int round = 0; round < 5; ++round) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString settingsPath = dir.filePath(QStringLiteral("prefs.ini"));
        const Done last = runAndKill(QStringLiteral(SETTINGS_WRITER), settingsPath, random);
        const int lastDone = last.step;
        ASSERT_GE(lastDone, 0);

        QSettings file(settingsPath, QSettings::IniFormat);
        ASSERT_EQ(file.status(), QSettings::NoError) << "round " << round;
        velmor::PreferenceStore store(settingsPath);
        const QString download = store.readString(velmor::prefs::downloadAction).value_or(QString());
        const int step = download.startsWith(QLatin1String("app.step")) ? download.mid(8).toInt() : -1;
        EXPECT_TRUE(step == lastDone || step == lastDone + 1) << "round " << round << ": saved " << download.toStdString()
                                                                 << ", last reported step " << lastDone;
        EXPECT_EQ(store.readString(velmor::prefs::sort).value_or(QString()), QStringLiteral("seeds"));
        if (step == lastDone) {
            const QStringList categories = store.readStringList(velmor::prefs::categories).value_or(QStringList());
            EXPECT_EQ(categories.join(u','), QString::fromUtf8(last.rest)) << "round " << round;
        }
    }
}

} // namespace
