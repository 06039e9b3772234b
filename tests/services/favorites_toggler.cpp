// Not a test: the child of FavoritesHardKillTest. Adds favorites "t0", "t1", ... to the store
// named by VELMOR_SETTINGS_FILE, one toggle at a time, and prints "done N" once toggle N has
// returned, until it is killed.
#include <cstdio>
#include <string>

#include <QCoreApplication>

#include "services/favorites_service.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (long i = 0;; ++i) {
        nlohmann::ordered_json record = {{"title", "t" + std::to_string(i)}, {"magnet", "magnet:?xt=urn:btih:0"}};
        velmor::FavoritesService::toggle(record);
        std::printf("done %ld\n", i);
        std::fflush(stdout);
    }
}
