// Outside a batch the settings store saves the whole file after every write-back; the program's
// start-up, the creation of its windows and its exit read and write inside a batch, which saves
// once at its end. Timed here: reading 300 keys into a fresh file key by key and in one batch (as
// a window's creation does), and re-reading them, beside writing the same file once. The goal of
// the start as a whole is in bench_startup.

#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <string>

#include "qninit.h"
#include "qnlib_codec.h"
#include "qnlib_ini.h"
#include "qnlib_str.h"

namespace {

constexpr int KeyCount = 300;
constexpr int SectionCount = 10;

struct SettingsFolder {
    QTemporaryDir dir;
    SettingsFolder() {
        ConfigPath = dir.filePath(QStringLiteral("Config"));
        QDir().mkpath(ConfigPath);
        IniFileName = ConfigPath + QStringLiteral("/VELMARCK.INI");
    }
};

SettingsFolder& folder() {
    static SettingsFolder instance;
    return instance;
}

QString sectionOf(int i) {
    return QStringLiteral("Section%1").arg(i % SectionCount);
}

// 300 keys of the four common kinds, as a window's creation reads them.
void readAllKeys() {
    for (int i = 0; i < KeyCount; ++i) {
        const QString key = QStringLiteral("Key%1").arg(i);
        switch (i % 4) {
        case 0:
            benchmark::DoNotOptimize(ReadSettingInteger(sectionOf(i), key, i));
            break;
        case 1:
            benchmark::DoNotOptimize(ReadSettingString(sectionOf(i), key, QStringLiteral("Text")));
            break;
        case 2:
            benchmark::DoNotOptimize(ReadSettingBool(sectionOf(i), key, i % 3 == 0));
            break;
        default:
            benchmark::DoNotOptimize(ReadSettingFloat(sectionOf(i), key, i * 0.25));
            break;
        }
    }
}

void BM_ReadersFillFreshFile(benchmark::State& state) {
    folder();
    for (auto _ : state) {
        state.PauseTiming();
        ReleaseSettings();
        QFile::remove(IniFileName);
        state.ResumeTiming();
        readAllKeys();
    }
    state.counters["keys"] = KeyCount;
}
BENCHMARK(BM_ReadersFillFreshFile)->Unit(benchmark::kMillisecond);

void BM_BatchFillsFreshFile(benchmark::State& state) {
    folder();
    for (auto _ : state) {
        state.PauseTiming();
        ReleaseSettings();
        QFile::remove(IniFileName);
        state.ResumeTiming();
        const TSettingsBatch batch;
        readAllKeys();
    }
    state.counters["keys"] = KeyCount;
}
BENCHMARK(BM_BatchFillsFreshFile)->Unit(benchmark::kMillisecond);

void BM_ReadersReReadFile(benchmark::State& state) {
    folder();
    ReleaseSettings();
    QFile::remove(IniFileName);
    readAllKeys();
    for (auto _ : state) {
        state.PauseTiming();
        ReleaseSettings();
        state.ResumeTiming();
        readAllKeys();
    }
    state.counters["keys"] = KeyCount;
}
BENCHMARK(BM_ReadersReReadFile)->Unit(benchmark::kMillisecond);

// Reference: the same file written once.
void BM_ReferenceWriteFileOnce(benchmark::State& state) {
    folder();
    ReleaseSettings();
    QFile::remove(IniFileName);
    readAllKeys();
    ReleaseSettings();
    QString text;
    readCp1252File(IniFileName, text);
    for (auto _ : state)
        benchmark::DoNotOptimize(writeCp1252FileAtomic(IniFileName, text));
}
BENCHMARK(BM_ReferenceWriteFileOnce)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(
        "BM_ReferenceWriteFileOnce", [](const std::string& name, double time, double ratio) {
            std::printf("%-30s %8.2f ms for %d keys, %6.1f x writing the file once\n", name.c_str(),
                        time, KeyCount, ratio);
        });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    ReleaseSettings();
    benchmark::Shutdown();
    return 0;
}
