// A pulse of 300000 samples per channel must reach the program's driver within a few
// milliseconds. Timed here: generating the three raw channels, and the whole way from "S" on the
// bench's port through the local socket into the driver's buffers, beside a plain copy of the
// same bytes.
#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

#include "hs4sim_api.h"
#include "pulsegenerator.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <map>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// The record of the program's built-in settings: 250000 samples after the trigger, 10 % before
// and after.
constexpr std::uint32_t RecordSamples = 300000;
// 250000 samples after the trigger plus 10 % of them (25000) after it give 275000; the other 25000
// before the trigger fill the record of 300000.
constexpr std::uint32_t PostSamples = 275000;
constexpr int StartTimeoutMs = 10000;
constexpr int CaptureTimeoutMs = 5000;

// Only the record length and the post-trigger count are set; every other field keeps its default.
CaptureGeometry builtInGeometry() {
    CaptureGeometry g;
    g.recordLength = RecordSamples;
    g.postSamples = PostSamples;
    return g;
}

// The noise flag comes from the benchmark's argument, so the same pulse is timed with and without
// noise.
PulseConditions typicalPulse(bool noise) {
    PulseConditions c;
    c.setpoints = {4000, 100, 150, 100, 1500};
    c.currentRange = 3;
    c.noise = noise;
    return c;
}

// Each channel holds a whole record from the start, so neither the generator nor the driver's
// read-out ever writes past its end.
struct Channels {
    std::vector<std::uint16_t> v, a, g;
    Channels() : v(RecordSamples), a(RecordSamples), g(RecordSamples) {}
};

void BM_GeneratePulse(benchmark::State& state) {
    const CaptureGeometry geometry = builtInGeometry();
    const PulseConditions conditions = typicalPulse(state.range(0) != 0);
    Channels out;
    for (auto _ : state) {
        generatePulse(conditions, geometry, out.v.data(), out.a.data(), out.g.data());
        benchmark::DoNotOptimize(out.v.data());
    }
    state.counters["samples"] = RecordSamples;
}
// Arg(1) runs the noisy pulse first, then Arg(0) the clean one.
BENCHMARK(BM_GeneratePulse)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Reference: copying the three channels once.
void BM_ReferenceCopy(benchmark::State& state) {
    // Three channels of 300000 16-bit samples each: 1.8 MB copied per iteration.
    Channels from, to;
    for (auto _ : state) {
        std::memcpy(to.v.data(), from.v.data(), RecordSamples * sizeof(std::uint16_t));
        std::memcpy(to.a.data(), from.a.data(), RecordSamples * sizeof(std::uint16_t));
        std::memcpy(to.g.data(), from.g.data(), RecordSamples * sizeof(std::uint16_t));
        benchmark::DoNotOptimize(to.v.data());
    }
}
BENCHMARK(BM_ReferenceCopy)->Unit(benchmark::kMillisecond);

// A running bench with its driver loaded, as the program has them.
class LiveBench {
public:
    // Each step that fails returns at once and leaves usable_ false; the destructor undoes only
    // what was reached, since every member it frees is checked first.
    LiveBench() {
        char pattern[] = "/tmp/tk470-bench-pulse-XXXXXX";
        // mkdtemp replaces the XXXXXX in pattern in place, so dir_ takes the created name.
        if (!::mkdtemp(pattern))
            return;
        dir_ = pattern;
        const std::string pty = dir_ + "/tk470.pty";
        const std::string socket = dir_ + "/bench.sock";
        const std::string ptyArg = "--pty=" + pty, socketArg = "--socket=" + socket;
        char* const argv[] = {const_cast<char*>(TK470_BENCH_PROGRAM),
                              const_cast<char*>(ptyArg.c_str()),
                              const_cast<char*>(socketArg.c_str()), nullptr};
        // The bench's start-up line would only clutter the table.
        posix_spawn_file_actions_t quiet;
        ::posix_spawn_file_actions_init(&quiet);
        ::posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        // posix_spawn reports failure by returning an error number, not -1, and then pid_ stays
        // -1.
        const int spawned =
            ::posix_spawn(&pid_, TK470_BENCH_PROGRAM, &quiet, nullptr, argv, environ);
        ::posix_spawn_file_actions_destroy(&quiet);
        if (spawned != 0)
            return;
        struct stat info {};
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(StartTimeoutMs);
        // Polls every 10 ms until both the pty and the socket exist. After 10 s it goes on
        // regardless, and the open below then fails if the pty never came.
        while ((::lstat(pty.c_str(), &info) != 0 || ::lstat(socket.c_str(), &info) != 0) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // O_NOCTTY keeps the pty from becoming this process's controlling terminal.
        port_ = ::open(pty.c_str(), O_RDWR | O_NOCTTY);
        termios tio{};
        // cfmakeraw turns off line buffering and character processing on the pty.
        if (port_ < 0 || ::tcgetattr(port_, &tio) != 0)
            return;
        ::cfmakeraw(&tio);
        ::tcsetattr(port_, TCSANOW, &tio);
        ::setenv("TK470_BENCH_SOCKET", socket.c_str(), 1);
        // The socket's path is in the environment before the driver is loaded and initialised.
        library_ = ::dlopen(TK470_BENCH_DRIVER, RTLD_NOW | RTLD_LOCAL);
        if (!library_)
            return;
        init = reinterpret_cast<decltype(InitInstrument)*>(::dlsym(library_, "InitInstrument"));
        start = reinterpret_cast<decltype(ADC_Start)*>(::dlsym(library_, "ADC_Start"));
        ready = reinterpret_cast<decltype(ADC_Ready)*>(::dlsym(library_, "ADC_Ready"));
        data = reinterpret_cast<decltype(ADC_GetDataCh)*>(::dlsym(library_, "ADC_GetDataCh"));
        auto* postSamples =
            reinterpret_cast<decltype(SetPostSamples)*>(::dlsym(library_, "SetPostSamples"));
        auto* recordLength =
            reinterpret_cast<decltype(SetRecordLength)*>(::dlsym(library_, "SetRecordLength"));
        if (!init || !start || !ready || !data || !postSamples || !recordLength || init(0) != 0)
            return;
        // Post-trigger samples are zeroed, then the record length is set, then 275000 post-trigger
        // samples are set within the 300000 record.
        postSamples(0);
        recordLength(RecordSamples);
        postSamples(PostSamples);
        usable_ = true;
    }

    // ExitInstrument runs only if the driver exports it. SIGTERM is followed by waitpid, so the
    // bench process is reaped before the directory is removed.
    ~LiveBench() {
        if (library_) {
            if (auto* exit = reinterpret_cast<decltype(ExitInstrument)*>(
                    ::dlsym(library_, "ExitInstrument")))
                exit();
            ::dlclose(library_);
        }
        if (port_ >= 0)
            ::close(port_);
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (!dir_.empty())
            std::system(("rm -rf '" + dir_ + "'").c_str());
    }

    bool usable() const { return usable_; }

    // Arms, fires, waits for the capture and reads it; false when it did not come.
    bool shot(Channels& out) {
        // The driver is armed first, then "S;" on the port fires the pulse; a short write counts
        // as failure.
        if (start() != 0 || ::write(port_, "S;", 2) != 2)
            return false;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(CaptureTimeoutMs);
        // Spins on ready() with no sleep, so the timed path waits no extra scheduler slice; after
        // 5 s without a capture it gives up.
        while (ready() != 1)
            if (std::chrono::steady_clock::now() > deadline)
                return false;
        data(1, out.v.data());
        data(2, out.a.data());
        data(3, out.g.data());
        return true;
    }

private:
    std::string dir_;
    pid_t pid_ = -1;
    int port_ = -1;
    void* library_ = nullptr;
    bool usable_ = false;
    decltype(InitInstrument)* init = nullptr;
    decltype(ADC_Start)* start = nullptr;
    decltype(ADC_Ready)* ready = nullptr;
    decltype(ADC_GetDataCh)* data = nullptr;
};

// The bench starts inside the function, so each run gets its own process and the start-up stays
// outside the timed loop.
void BM_PulseIntoDriver(benchmark::State& state) {
    LiveBench bench;
    if (!bench.usable()) {
        state.SkipWithError("the bench did not start");
        return;
    }
    Channels out;
    // One missing capture ends the whole run with an error instead of timing a partial one.
    for (auto _ : state)
        if (!bench.shot(out)) {
            state.SkipWithError("no capture arrived");
            return;
        }
    state.counters["samples"] = RecordSamples;
}
// Wall-clock time, because most of the work happens in the bench process and in waiting, which
// this process's CPU time leaves out.
BENCHMARK(BM_PulseIntoDriver)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Every other benchmark's time is printed as a multiple of BM_ReferenceCopy's, once all have
    // run.
    RatioReporter reporter(
        "BM_ReferenceCopy", [](const std::string& name, double time, double ratio) {
            std::printf("%-32s %8.3f ms for %u samples x 3, %7.1f x copying them once\n",
                        name.c_str(), time, RecordSamples, ratio);
        });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
