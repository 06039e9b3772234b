// Not a test: the child of SettingsHardKillTest. Changes the settings screen's state over the
// store named by VELMOR_SETTINGS_FILE in a loop - step N sets the download app to "app.stepN",
// then turns one category on or off - and prints "done N CATEGORIES" once step N has been
// saved, until it is killed.
#include <cstdio>
#include <memory>

#include <QCoreApplication>

#include "platform/preference_store.h"
#include "ui/settings_screen_state.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList categories = {QStringLiteral("Зарубежные фильмы"), QStringLiteral("Наши фильмы"),
                                    QStringLiteral("Мультипликация")};
    velmor::SettingsScreenState state(categories, QStringLiteral("seeds"),
                                      std::make_unique<velmor::PreferenceStore>());
    for (long i = 0;; ++i) {
        // Two saves a step, the step's name first: a file naming step N holds N's categories
        // once N is reported, and N-1's or N's while N is under way.
        state.setDownloadAction(QStringLiteral("app.step%1").arg(i));
        state.setCategoryChecked(categories[i % categories.size()], (i / categories.size()) % 2 == 1);
        std::printf("done %ld %s\n", i, state.enabled().join(u',').toUtf8().constData());
        std::fflush(stdout);
    }
}
