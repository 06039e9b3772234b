// velmor-catalogd: serves a catalog file over HTTP until SIGINT or SIGTERM.
#include <csignal>
#include <iostream>
#include <string>
#include <string_view>

#include <pthread.h>

#include "catalog/catalog_server.h"

namespace {

constexpr std::string_view usage =
    "usage: velmor-catalogd --catalog=FILE [--manifest=FILE] [--host=127.0.0.1] [--port=N]\n";

bool takeOption(std::string_view arg, std::string_view name, std::string& value)
{
    // The name must be followed directly by '=', so "--host" alone or "--hostname=x" do not match;
    // a bare "--port=" matches with an empty value.
    if (!arg.starts_with(name) || arg.size() <= name.size() || arg[name.size()] != '=')
        return false;
    value = arg.substr(name.size() + 1);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    velmor::catalog::CatalogServer::Options options;
    // The default "0" passes the checks below as port 0.
    std::string port = "0";
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Each argument must match one of the four options; a repeated option keeps its last
        // value.
        if (!takeOption(arg, "--catalog", options.catalogPath)
            && !takeOption(arg, "--manifest", options.manifestPath)
            && !takeOption(arg, "--host", options.host) && !takeOption(arg, "--port", port)) {
            std::cerr << "velmor-catalogd: unknown argument " << arg << '\n' << usage;
            return 2;
        }
    }
    if (options.catalogPath.empty()) {
        std::cerr << usage;
        return 2;
    }
    try {
        std::size_t used = 0;
        // std::stoi throws invalid_argument or out_of_range, both logic_errors, for text without a
        // number or too large; `used` catches trailing text such as "80x", and the range check
        // rejects values outside 0–65535 through the same catch.
        options.port = std::stoi(port, &used);
        if (used != port.size() || options.port < 0 || options.port > 65535)
            throw std::out_of_range(port);
    } catch (const std::logic_error&) {
        std::cerr << "velmor-catalogd: bad port " << port << '\n';
        return 2;
    }

    // Blocked before the server's threads exist, so they inherit the mask and the
    // signals are taken only by sigwait below.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    velmor::catalog::CatalogServer server(options);
    try {
        server.start();
    } catch (const std::exception& e) {
        std::cerr << "velmor-catalogd: " << e.what() << '\n';
        return 1;
    }
    std::cout << server.baseUrl() << std::endl;

    int signal = 0;
    // Waits for one SIGINT or SIGTERM; the first one stops the server and the process exits with
    // 0.
    sigwait(&signals, &signal);
    server.stop();
    return 0;
}
