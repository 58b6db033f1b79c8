// Start-up to the main window, as the operator sees it: the program is started in a working
// folder of its own and timed until its main window is shown and the message loop runs (it says
// so on standard output when started with TK470_EXIT_AT_ONCE, and then ends through its exit).
// Each start gets a fresh working folder with the shipped language files and a settings file that
// is empty (a first start: every key is written back) or full (every key present, as after one
// run), on a busy disk: a writer in the background writes and syncs a large file on the same file
// system all the time.
// Goal: at most 0.3 s to the main window with an empty settings file on a busy disk.
// Reference: the same starts with the working folder, and so the settings file, on a memory file
// system, where a sync costs nothing.

#include <benchmark/benchmark.h>

#include "benchmark_setup.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

constexpr double GoalSeconds = 0.3;
constexpr int Starts = 10;
constexpr int GuardMs = 120000;
const QByteArray ShownLine = "Hauptfenster angezeigt";
const QString MemoryFileSystem = QStringLiteral("/dev/shm");
constexpr long TmpfsMagic = 0x01021994;

// The background writer: blocks of 4 MiB, each synced, over a file of 256 MiB.
constexpr qint64 WriterBlock = 4 << 20;
constexpr qint64 WriterFileSize = 256 << 20;
// Lets the disk's queue fill before the first start.
constexpr auto WriterWarmUp = std::chrono::seconds(1);

enum class Settings { Empty, Full };
enum class Place { BusyDisk, Memory };

bool onMemoryFileSystem(const QString& Folder) {
    struct statfs Info {};
    return statfs(QFile::encodeName(Folder).constData(), &Info) == 0 && Info.f_type == TmpfsMagic;
}

// A folder of its own on the disk (inside the benchmark's folder) or on the memory file system.
struct Places {
    QString Disk;
    QString Memory;
    QString Failure;

    Places() {
        Disk = QString::fromStdString(BenchmarkFolder()) + QStringLiteral("/starts");
        QDir().mkpath(Disk);
        if (onMemoryFileSystem(Disk))
            Failure = QStringLiteral("the benchmark's temporary folder is on a memory file system");
        QByteArray Name = QFile::encodeName(MemoryFileSystem + QStringLiteral("/tk470-XXXXXX"));
        if (onMemoryFileSystem(MemoryFileSystem) && mkdtemp(Name.data()))
            Memory = QFile::decodeName(Name);
        else
            Failure = QStringLiteral("no memory file system at ") + MemoryFileSystem;
    }
    ~Places() {
        if (!Memory.isEmpty())
            QDir(Memory).removeRecursively();
    }
    Places(const Places&) = delete;
    Places& operator=(const Places&) = delete;

    const QString& of(Place Where) const { return Where == Place::BusyDisk ? Disk : Memory; }
};

Places& places() {
    static Places Instance;
    return Instance;
}

class DiskWriter {
public:
    explicit DiskWriter(const QString& Folder) : FileName(Folder + QStringLiteral("/busy.dat")) {
        Fd = ::open(QFile::encodeName(FileName).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (Fd < 0)
            return;
        Worker = std::thread([this] {
            const std::vector<char> Block(WriterBlock, 'x');
            qint64 Offset = 0;
            while (!Stop) {
                if (::pwrite(Fd, Block.data(), Block.size(), Offset) < 0 || ::fdatasync(Fd) != 0)
                    break;
                Written += WriterBlock;
                Offset = (Offset + WriterBlock) % WriterFileSize;
            }
        });
        std::this_thread::sleep_for(WriterWarmUp);
        Started.start();
    }
    ~DiskWriter() {
        Stop = true;
        if (Worker.joinable())
            Worker.join();
        if (Fd >= 0)
            ::close(Fd);
        QFile::remove(FileName);
    }
    DiskWriter(const DiskWriter&) = delete;
    DiskWriter& operator=(const DiskWriter&) = delete;

    bool running() const { return Fd >= 0; }
    double megabytesPerSecond() const {
        return Started.elapsed() > 0 ? Written / 1048576.0 / (Started.elapsed() / 1000.0) : 0;
    }

private:
    QString FileName;
    int Fd = -1;
    std::thread Worker;
    std::atomic<bool> Stop{false};
    std::atomic<qint64> Written{0};
    QElapsedTimer Started;
};

bool copyLanguageFiles(const QString& ToFolder) {
    QDir().mkpath(ToFolder);
    const QDir From(QStringLiteral(TK470_RESOURCE_FOLDER));
    for (const QString& Name : From.entryList({QStringLiteral("*.lng")}, QDir::Files)) {
        if (!QFile::copy(From.filePath(Name), ToFolder + u'/' + Name))
            return false;
    }
    return true;
}

struct StartResult {
    double Seconds = 0;
    QByteArray Settings; // the settings file after the run, with the folder written as "<root>"
    QString Failure;
};

const QByteArray RootMark = "<root>";

// One start in a fresh folder below Parent: the time from starting the program to its line that
// the main window is shown; then the program ends through its exit.
StartResult startOnce(const QString& Parent, const QByteArray& SettingsText) {
    StartResult Result;
    QByteArray Name = QFile::encodeName(Parent + QStringLiteral("/start-XXXXXX"));
    if (!mkdtemp(Name.data())) {
        Result.Failure = QStringLiteral("no folder for a start");
        return Result;
    }
    const QString Root = QFile::decodeName(Name);
    // The program's folders beside its start folder stay inside the root.
    const QString Work = Root + QStringLiteral("/Labor/TK");
    const QString Temp = Root + QStringLiteral("/tmp");
    const QString Runtime = Temp + QStringLiteral("/runtime");
    QDir().mkpath(Work + QStringLiteral("/Config"));
    QDir().mkpath(Runtime);
    QFile::setPermissions(Runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile Ini(Work + QStringLiteral("/Config/VELMARCK.INI"));
    if (!copyLanguageFiles(Work + QStringLiteral("/Resource")) || !Ini.open(QIODevice::WriteOnly) ||
        Ini.write(QByteArray(SettingsText).replace(RootMark, QFile::encodeName(Root))) < 0) {
        Result.Failure = QStringLiteral("cannot prepare ") + Work;
        return Result;
    }
    Ini.close();

    QProcess Program;
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    Environment.insert(QStringLiteral("TMPDIR"), Temp);
    Environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), Runtime);
    Environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    Environment.insert(QStringLiteral("TK470_EXIT_AT_ONCE"), QStringLiteral("1"));
    Environment.remove(QStringLiteral("TK470_UNATTENDED"));
    Program.setProcessEnvironment(Environment);
    Program.setWorkingDirectory(Work);
    Program.setProcessChannelMode(QProcess::SeparateChannels);

    QElapsedTimer Clock;
    Clock.start();
    Program.start(QStringLiteral(TK470_PROGRAM), {});
    QByteArray Out;
    while (!Out.contains(ShownLine) && Program.waitForReadyRead(GuardMs))
        Out += Program.readAllStandardOutput();
    Result.Seconds = Clock.nsecsElapsed() / 1e9;
    if (!Out.contains(ShownLine))
        Result.Failure = QStringLiteral("the main window was not shown: ") +
                         QString::fromLocal8Bit(Program.readAllStandardError());
    if (!Program.waitForFinished(GuardMs)) {
        Program.kill();
        Program.waitForFinished();
    }
    if (Result.Failure.isEmpty() &&
        (Program.exitStatus() != QProcess::NormalExit || Program.exitCode() != 0))
        Result.Failure = QStringLiteral("the program did not end well: ") +
                         QString::fromLocal8Bit(Program.readAllStandardError());
    QFile After(Ini.fileName());
    if (After.open(QIODevice::ReadOnly))
        Result.Settings = After.readAll().replace(QFile::encodeName(Root), RootMark);
    QDir(Root).removeRecursively();
    return Result;
}

// A settings file that holds every key: the file one run leaves behind.
const QByteArray& fullSettings() {
    static const QByteArray Text = [] {
        const QString Parent = places().Memory.isEmpty() ? places().Disk : places().Memory;
        return startOnce(Parent, QByteArray()).Settings;
    }();
    return Text;
}

// The times of every case, for the summary against the goal and the reference.
std::map<std::string, double>& medians() {
    static std::map<std::string, double> Values;
    return Values;
}

std::string caseName(Settings What, Place Where) {
    return std::string(What == Settings::Empty ? "empty" : "full") + " settings file, " +
           (Where == Place::BusyDisk ? "busy disk" : "memory file system");
}

void BM_StartupToMainWindow(benchmark::State& State, Settings What, Place Where) {
    if (!places().Failure.isEmpty()) {
        State.SkipWithError(places().Failure.toStdString().c_str());
        return;
    }
    const QByteArray Seed = What == Settings::Empty ? QByteArray() : fullSettings();
    if (What == Settings::Full && Seed.isEmpty()) {
        State.SkipWithError("no full settings file");
        return;
    }
    std::unique_ptr<DiskWriter> Writer;
    if (Where == Place::BusyDisk) {
        Writer = std::make_unique<DiskWriter>(places().Disk);
        if (!Writer->running()) {
            State.SkipWithError("the background writer did not start");
            return;
        }
    }
    std::vector<double> Times;
    for (auto _ : State) {
        const StartResult Result = startOnce(places().of(Where), Seed);
        if (!Result.Failure.isEmpty()) {
            State.SkipWithError(Result.Failure.toStdString().c_str());
            return;
        }
        Times.push_back(Result.Seconds);
        State.SetIterationTime(Result.Seconds);
    }
    std::sort(Times.begin(), Times.end());
    const double Median = Times[Times.size() / 2];
    medians()[caseName(What, Where)] = Median;
    State.counters["median_ms"] = Median * 1000.0;
    State.counters["max_ms"] = Times.back() * 1000.0;
    if (Writer)
        State.counters["writer_MBps"] = Writer->megabytesPerSecond();
}

BENCHMARK_CAPTURE(BM_StartupToMainWindow, EmptyBusyDisk, Settings::Empty, Place::BusyDisk)
    ->UseManualTime()
    ->Iterations(Starts)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartupToMainWindow, FullBusyDisk, Settings::Full, Place::BusyDisk)
    ->UseManualTime()
    ->Iterations(Starts)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartupToMainWindow, EmptyMemory, Settings::Empty, Place::Memory)
    ->UseManualTime()
    ->Iterations(Starts)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartupToMainWindow, FullMemory, Settings::Full, Place::Memory)
    ->UseManualTime()
    ->Iterations(Starts)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication App(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::ConsoleReporter Reporter(BenchmarkOutputOptions());
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    for (const Settings What : {Settings::Empty, Settings::Full}) {
        const auto Busy = medians().find(caseName(What, Place::BusyDisk));
        const auto Memory = medians().find(caseName(What, Place::Memory));
        if (Busy == medians().end())
            continue;
        std::printf("Start-up to the main window, %s: median %.0f ms", Busy->first.c_str(),
                    Busy->second * 1000.0);
        if (Memory != medians().end())
            std::printf(", %.2f x the same start on a memory file system (%.0f ms)",
                        Busy->second / Memory->second, Memory->second * 1000.0);
        if (What == Settings::Empty)
            std::printf("; goal at most %.0f ms: %s", GoalSeconds * 1000.0,
                        Busy->second <= GoalSeconds ? "met" : "NOT met");
        std::printf("\n");
    }
    benchmark::Shutdown();
    return 0;
}
