// velmor-seeder FILE [--seeders=N] [--rate=BYTES_PER_SECOND] [--piece-size=BYTES] [--tick-ms=MS] [--udp-buffer=BYTES]
// Seeds FILE on 127.0.0.1, prints the magnet link on standard output and runs until killed.

#include <csignal>
#include <iostream>
#include <string>

#include <pthread.h>

#include "seeder/loopback_seeder.h"

namespace {

// Matches only an argument of the exact form --name=VALUE and stores VALUE in `value`; any other
// argument leaves `value` untouched and returns false, so main can try each option in turn.
bool readOption(const std::string& arg, const std::string& name, int& value)
{
    const std::string prefix = "--" + name + "=";
    if (arg.rfind(prefix, 0) != 0)
        return false;
    // std::stoi throws on an empty or non-numeric value ("--rate=" or "--rate=x") and on one
    // outside int's range, and main turns that into the usage text; trailing text after the digits
    // is dropped, so "--rate=12k" stores 12.
    value = std::stoi(arg.substr(prefix.size()));
    return true;
}

int usage()
{
    std::cerr << "usage: velmor-seeder FILE [--seeders=N] [--rate=BYTES_PER_SECOND] [--piece-size=BYTES] [--tick-ms=MS]\n"
                 "                     [--udp-buffer=BYTES]\n"
                 "  seeds FILE from N libtorrent sessions on 127.0.0.1 (no DHT, LSD, UPnP, NAT-PMP),\n"
                 "  each limited to --rate bytes per second (0: unlimited), and prints a magnet link\n"
                 "  carrying every seeder's address (x.pe) once every seeder has checked\n"
                 "  its data. --tick-ms is the sessions' tick (50 by default). --udp-buffer is the\n"
                 "  receive buffer of each seeder's UDP (uTP) socket (4 MiB by default, 0: the\n"
                 "  kernel's default); TCP peer sockets keep the kernel's. Runs until killed.\n";
    // Status 2 marks a bad command line, apart from 1 for a seeder that failed to start.
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    velmor::SeederOptions options;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            if (readOption(arg, "seeders", options.seeders) || readOption(arg, "rate", options.uploadRate)
                || readOption(arg, "piece-size", options.pieceSize) || readOption(arg, "tick-ms", options.tickMs)
                || readOption(arg, "udp-buffer", options.udpReceiveBuffer))
                continue;
            // An unknown --option or a second file name is refused rather than replacing the
            // first.
            if (arg.rfind("--", 0) == 0 || !options.file.empty())
                return usage();
            options.file = arg;
        }
    } catch (const std::exception&) {
        return usage();
    }
    if (options.file.empty())
        return usage();

    // Blocked before libtorrent starts its threads, so they inherit the mask and the
    // signals wait for sigwait below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    try {
        velmor::LoopbackSeeder seeder(options);
        // std::endl flushes, so a process reading the pipe gets the link as soon as every seeder
        // has checked its data.
        std::cout << seeder.magnet() << std::endl;
        int signal = 0;
        // Returns once SIGINT or SIGTERM arrives; leaving the try block then destroys the seeder
        // before main returns 0.
        sigwait(&stopSignals, &signal);
    } catch (const std::exception& error) {
        std::cerr << "velmor-seeder: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
