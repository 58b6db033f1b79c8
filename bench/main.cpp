// tk470bench: stands in for the TK470 device and the oscilloscope, so the program and its tests
// run without hardware.

#include "benchoptions.h"
#include "benchserver.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

namespace {

std::atomic<bool> stopRequested{false};

void requestStop(int) {
    stopRequested.store(true);
}

void installSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no restart: a stop request ends the wait at once
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

constexpr int ExitUsage = 2;
constexpr int ExitStartFailed = 1;

} // namespace

int main(int argc, char** argv) {
    const ParsedBenchOptions parsed =
        parseBenchOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.help) {
        std::fputs(benchUsage().c_str(), stdout);
        return 0;
    }
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "tk470bench: %s\n\n%s", parsed.error.c_str(), benchUsage().c_str());
        return ExitUsage;
    }
    installSignalHandlers();
    if (parsed.options.exitWithParent) {
        // A test that crashes must not leave its bench behind.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() == 1)
            return 0;
    }
    BenchServer server(parsed.options);
    if (const std::string error = server.start(); !error.empty()) {
        std::fprintf(stderr, "tk470bench: %s\n", error.c_str());
        return ExitStartFailed;
    }
    // Whoever started the bench waits for this line before it opens the port.
    std::printf("READY %s -> %s socket %s\n", parsed.options.ptyPath.c_str(),
                server.ptyDeviceName().c_str(), parsed.options.socketPath.c_str());
    std::fflush(stdout);
    server.run(stopRequested);
    return 0;
}
