// Not a test: a child of the favorites tests, toggling favorites in the store named by
// VELMOR_SETTINGS_FILE.
//   favorites_toggler                adds "t0", "t1", ... one toggle at a time and prints
//                                    "done N" once toggle N has returned, until it is killed
//   favorites_toggler PREFIX COUNT   waits for a line on standard input (so that two
//                                    children start together), adds PREFIX0 ... PREFIX<COUNT-1>
//                                    and exits; 1 when a toggle failed
#include <cstdio>
#include <iostream>
#include <string>

#include <QCoreApplication>

#include "services/favorites_service.h"

namespace {

nlohmann::ordered_json record(const std::string& title)
{
    return {{"title", title}, {"magnet", "magnet:?xt=urn:btih:0"}};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    velmor::FavoritesService favorites;   // the store named by VELMOR_SETTINGS_FILE
    if (argc == 3) {
        const std::string prefix = argv[1];
        const long count = std::stol(argv[2]);
        std::string go;
        std::getline(std::cin, go);
        for (long i = 0; i < count; ++i) {
            try {
                favorites.toggle(record(prefix + std::to_string(i)));
            } catch (const std::exception& e) {
                std::fprintf(stderr, "toggle %ld failed: %s\n", i, e.what());
                return 1;
            }
        }
        return 0;
    }
    for (long i = 0;; ++i) {
        favorites.toggle(record("t" + std::to_string(i)));
        std::printf("done %ld\n", i);
        std::fflush(stdout);
    }
}
