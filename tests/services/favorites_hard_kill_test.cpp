#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <set>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "core/favorites_value.h"
#include "platform/preference_store.h"
#include "support/wait_until.h"

namespace {

// A child adds favorites in a loop and is killed with SIGKILL at a random moment: the store
// must still read back as a valid list holding every toggle the child reported done.
TEST(FavoritesHardKillTest, StoreStaysValidAndKeepsEveryReportedToggle)
{
    std::mt19937 random(std::random_device{}());
    for (int round = 0; round < 5; ++round) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString settingsPath = dir.filePath(QStringLiteral("prefs.ini"));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELMOR_SETTINGS_FILE"), settingsPath);
        child.setProcessEnvironment(env);
        child.start(QStringLiteral(FAVORITES_TOGGLER));
        ASSERT_TRUE(child.waitForStarted(10000));

        // Kill after a random number of reported toggles.
        const int killAfter = std::uniform_int_distribution<int>(1, 60)(random);
        QByteArray output;
        ASSERT_TRUE(velmor::test::waitUntil([&] {
            output += child.readAllStandardOutput();
            return output.count('\n') >= killAfter;
        }, std::chrono::seconds(60)));
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(10000));
        output += child.readAllStandardOutput();

        int lastDone = -1;
        for (const QByteArray& line : output.split('\n')) {
            if (line.startsWith("done "))
                lastDone = line.mid(5).toInt();
        }
        ASSERT_GE(lastDone, killAfter - 1);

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

} // namespace
