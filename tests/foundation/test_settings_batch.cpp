// Settings saved once per batch instead of once per key, with the same file at the end; and a
// save that replaces the file whole, so that a crash leaves the old file or the new one.

#include "test_ini_fixture.h"

#include "qnlib_modules.h"

#include <QProcess>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

const QStringList NonDefaultSeed = {
    "; hand-written",         "[Programm]", "Hintdauer=300", "Projekt=Labor 3", "Testmodus=ja",
    "[Betriebsart]",          "Faktor=2,5", "Zahl=abc",      "Leer=",           "[Forms]",
    "FOTK470.bounds=1,2,3,4",
};

// Readers of every kind on missing keys, on keys holding their default and on other values, and
// the writers.
void readAndWrite() {
    ReadSettingInteger("Programm", "Hintdauer", 5000);
    ReadSettingString("Programm", "Projekt", "_");
    ReadSettingBool("Programm", "Testmodus", true);
    ReadSettingBool("Programm", "DebugModus", false);
    ReadSettingFloat("Betriebsart", "Faktor", 1.6);
    ReadSettingInteger("Betriebsart", "Zahl", 7);
    ReadSettingInteger("Betriebsart", "Leer", 9);
    ReadSettingString("Betriebsart", "Port", "COM1");
    ReadSettingExpanded("Path", "Daten", "$(PATH.Configpath)/Daten");
    LoadFormBounds("FoTk470", TRect{});
    WriteSettingFloat("Betriebsart", "Transfer_Spannung", 2, 1.5);
    WriteSettingInteger("Betriebsart", "TriggerSource", 5);
    WriteSettingBool("Programm", "UseCursor", false);
    WriteSettingString("Charteinstellungen", "Name_02", "Kurve zwei");
    SaveFormBounds("FoTk470", TRect{10, 20, 810, 620});
}

struct BatchCase {
    const char* name;
    std::function<void()> script;
    // Saves of the store when the whole script runs in one batch.
    quint64 batchedSaves;
};

class SettingsBatch : public SettingsFixture {
protected:
    // Runs a script on a seeded file, per key or in one batch; gives the file's bytes and the
    // number of saves.
    std::pair<QByteArray, quint64> run(const QStringList& seed, const BatchCase& Case,
                                       bool batched) {
        IniFile.reset();
        QFile::remove(updateFile());
        QDir(archiveFolder()).removeRecursively();
        writeSettings(seed);
        const quint64 before = SettingsSaveCount();
        if (batched) {
            const TSettingsBatch batch;
            Case.script();
        } else {
            Case.script();
        }
        return {testutil::readBytes(IniFileName), SettingsSaveCount() - before};
    }
};

} // namespace

TEST_F(SettingsBatch, OneSaveAtTheEndGivesTheFileThatASaveForEveryKeyGives) {
    const BatchCase cases[] = {
        {"readers and writers", [] { readAndWrite(); }, 1},
        {"a batch inside the batch",
         [] {
             ReadSettingInteger("Programm", "Hintdauer", 5000);
             {
                 const TSettingsBatch inner;
                 readAndWrite();
             }
             WriteSettingString("Programm", "Projekt", "nachher");
         },
         1},
        {"the store closed half-way",
         [] {
             ReadSettingInteger("Programm", "Hintdauer", 5000);
             ReadSettingBool("Programm", "Testmodus", true);
             CloseSettings();
             readAndWrite();
         },
         2},
        {"an update file arrives half-way",
         [this] {
             ReadSettingInteger("Programm", "Hintdauer", 5000);
             WriteSettingString("Programm", "Projekt", "vorher");
             writeUpdate({"[PROGRAMM]", "Hintdauer=250", "REN_KEY PROGRAMM,Projekt,Titel"});
             readAndWrite();
         },
         3},
    };
    for (const BatchCase& Case : cases) {
        for (const auto& [seedName, seed] :
             {std::pair{"empty file", QStringList()}, std::pair{"other values", NonDefaultSeed}}) {
            SCOPED_TRACE(std::string(Case.name) + ", " + seedName);
            const auto [perKey, perKeySaves] = run(seed, Case, false);
            const auto [batched, batchedSaves] = run(seed, Case, true);
            EXPECT_EQ(fromCp1252(batched).toStdString(), fromCp1252(perKey).toStdString());
            EXPECT_EQ(batchedSaves, Case.batchedSaves);
            EXPECT_GT(perKeySaves, batchedSaves);
        }
    }
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(saveFailures.empty());
}

TEST_F(SettingsBatch, NothingIsSavedBeforeTheOutermostBatchEndsAndAfterItEveryWriteSavesAtOnce) {
    writeSettings({"[S]", "k=1", "v=5"});
    const QByteArray seeded = testutil::readBytes(IniFileName);
    const quint64 start = SettingsSaveCount();
    {
        const TSettingsBatch outer;
        EXPECT_TRUE(WriteSettingString("s", "k", "2"));
        {
            const TSettingsBatch inner;
            EXPECT_EQ(ReadSettingInteger("S", "n", 7), 7);
        }
        EXPECT_EQ(ReadSettingInteger("S", "v", 1), 5);
        EXPECT_EQ(testutil::readBytes(IniFileName), seeded);
        EXPECT_EQ(SettingsSaveCount(), start);
    }
    EXPECT_EQ(fileLines(), QStringList({"[S]", "k=2", "v=5", "n=7", ""}));
    EXPECT_EQ(SettingsSaveCount(), start + 1);

    EXPECT_TRUE(WriteSettingInteger("S", "m", 3));
    EXPECT_EQ(valueOnDisk("S", "m"), "3");
    EXPECT_EQ(SettingsSaveCount(), start + 2);

    // A batch that only read values other than the defaults has nothing to save.
    {
        const TSettingsBatch readOnly;
        EXPECT_EQ(ReadSettingInteger("S", "v", 1), 5);
    }
    EXPECT_EQ(SettingsSaveCount(), start + 2);
}

TEST_F(SettingsBatch, ASaveThatFailsAtTheEndIsReportedOnceAndTheValuesReachTheFileLater) {
    writeSettings({"[S]", "k=1"});
    OpenSettings();
    const QString moved = dir.filePath("moved");
    ASSERT_TRUE(QDir().rename(ConfigPath, moved));
    BeginSettingsBatch();
    EXPECT_TRUE(WriteSettingString("S", "k", "2"));
    EXPECT_EQ(ReadSettingInteger("S", "n", 3), 3);
    EXPECT_FALSE(EndSettingsBatch());
    EXPECT_EQ(fileText(moved + "/VELMARCK.INI"), "[S]\r\nk=1\r\n");
    EXPECT_TRUE(boxes.empty());
    ASSERT_EQ(saveFailures.size(), 1u);
    EXPECT_EQ(saveFailures[0].FileName, IniFileName);

    ASSERT_TRUE(QDir().rename(moved, ConfigPath));
    EXPECT_TRUE(WriteSettingString("S", "m", "4"));
    EXPECT_EQ(fileLines(), QStringList({"[S]", "k=2", "n=3", "m=4", ""}));
    EXPECT_EQ(saveFailures.size(), 1u);
}

TEST_F(SettingsBatch, ReleasingTheStoreDropsWhatTheBatchHadNotSaved) {
    writeSettings({"[S]", "k=1"});
    const quint64 start = SettingsSaveCount();
    {
        const TSettingsBatch batch;
        WriteSettingString("S", "k", "2");
        ReleaseSettings();
    }
    EXPECT_EQ(SettingsSaveCount(), start);
    EXPECT_EQ(fileLines(), QStringList({"[S]", "k=1"}));
}

TEST_F(SettingsBatch, TheModulesStartUpSavesOnceAndBeforeAnEndingStartUpReleasesTheStore) {
    constexpr std::array<ProgramModule, 6> Modules = {
        ProgramModule::LocalisationCore, ProgramModule::Log,           ProgramModule::Settings,
        ProgramModule::Application,      ProgramModule::MessageWindow, ProgramModule::ValueCatalog};
    for (const bool messagesStart : {true, false}) {
        SCOPED_TRACE(messagesStart);
        IniFile.reset();
        writeSettings({});
        std::array<ModuleRoutines, Modules.size()> saved;
        for (std::size_t i = 0; i < Modules.size(); ++i)
            saved[i] = SetModuleRoutines(Modules[i], {});
        // As the program's own: the application reads its settings and releases the store when
        // it shuts down; the message window reads its settings after it.
        SetModuleRoutines(ProgramModule::Application, {[] {
                                                           ReadSettingInteger("Programm",
                                                                              "Hintdauer", 5000);
                                                           return true;
                                                       },
                                                       [] { ReleaseSettings(); }});
        SetModuleRoutines(ProgramModule::MessageWindow,
                          {[messagesStart] {
                               ReadSettingInteger("Meldungen", "Fehlermeldezeit", 2000);
                               return messagesStart;
                           },
                           {}});
        const quint64 before = SettingsSaveCount();
        EXPECT_EQ(StartModules(), messagesStart);
        EXPECT_EQ(SettingsSaveCount() - before, 1u);
        StopModules();
        for (std::size_t i = 0; i < Modules.size(); ++i)
            SetModuleRoutines(Modules[i], std::move(saved[i]));
        EXPECT_EQ(
            fileText(IniFileName).toStdString(),
            "[PROGRAMM]\r\nHintdauer=5000\r\n\r\n[MELDUNGEN]\r\nFehlermeldezeit=2000\r\n\r\n");
    }
}

// ---- a save never leaves a part of a file ----

using SettingsSave = SettingsFixture;

TEST_F(SettingsSave, ReplacesTheFileWholeInsteadOfRewritingItInPlace) {
    // A second name for the file as it was: a save that rewrote the file in place would change
    // what it shows, and a crash in the middle would leave a part of the file.
    const BatchCase ways[] = {
        {"a writer", [] { WriteSettingString("S", "k", "2"); }, 1},
        {"a reader's write-back", [] { ReadSettingInteger("S", "n", 2); }, 1},
        {"the end of a batch",
         [] {
             const TSettingsBatch batch;
             WriteSettingString("S", "k", "2");
         },
         1},
        {"closing the store",
         [] {
             OpenSettings();
             IniFile->WriteString("S", "k", "2");
             CloseSettings();
         },
         1},
        {"an update file",
         [this] {
             writeUpdate({"[S]", "k=2"});
             OpenSettings();
         },
         1},
    };
    for (const BatchCase& way : ways) {
        SCOPED_TRACE(way.name);
        IniFile.reset();
        writeSettings({"[S]", "k=1"});
        const QString oldName = ConfigPath + "/old.INI";
        QFile::remove(oldName);
        ASSERT_EQ(::link(QFile::encodeName(IniFileName).constData(),
                         QFile::encodeName(oldName).constData()),
                  0);
        way.script();
        EXPECT_NE(fileText(IniFileName), "[S]\r\nk=1\r\n");
        EXPECT_EQ(fileText(oldName), "[S]\r\nk=1\r\n");
        EXPECT_EQ(QDir(ConfigPath).entryList({"VELMARCK.INI*"}, QDir::Files),
                  QStringList({"VELMARCK.INI"}));
    }
}

TEST_F(SettingsSave, AProcessKilledWhileSavingLeavesTheOldFileOrTheNewOne) {
    // The saver writes one large value, "a" and "b" in turn, and reports each save. It is killed
    // at moments spread over one save: right after a report, and later and later after one.
    constexpr int ValueSize = 256 << 10;
    constexpr int Rounds = 16;
    constexpr int GuardMs = 60000;
    auto fileWith = [](char letter) {
        return QByteArray("[S]\r\nWert=") + QByteArray(ValueSize, letter) + "\r\n\r\n";
    };
    // A kill leaves the page cache as it was, so a memory file system shows the same; it spares
    // the disk the syncs of a few hundred megabytes.
    const QString memoryFolder = QStringLiteral("/dev/shm");
    QTemporaryDir folder(QFileInfo(memoryFolder).isWritable() ? memoryFolder + "/tk470-XXXXXX"
                                                              : QString());
    ASSERT_TRUE(folder.isValid());
    ConfigPath = folder.path();
    IniFileName = ConfigPath + "/VELMARCK.INI";
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(testutil::writeBytes(IniFileName, "[S]\r\nWert=0\r\n"));
        QProcess saver;
        saver.start(QStringLiteral(TK470_SETTINGS_SAVER), {ConfigPath, QString::number(ValueSize)});
        ASSERT_TRUE(saver.waitForStarted(GuardMs));
        // Two reports tell how long one save takes.
        QByteArray reports;
        std::vector<std::chrono::steady_clock::time_point> reported;
        while (reported.size() < 2 && saver.waitForReadyRead(GuardMs)) {
            reports += saver.readAllStandardOutput();
            while (static_cast<qsizetype>(reported.size()) < reports.count("saved"))
                reported.push_back(std::chrono::steady_clock::now());
        }
        ASSERT_GE(reported.size(), 2u) << saver.readAllStandardError().toStdString();
        std::this_thread::sleep_for((reported[1] - reported[0]) * round / Rounds);
        saver.kill();
        saver.waitForFinished(GuardMs);
        const QByteArray bytes = testutil::readBytes(IniFileName);
        EXPECT_TRUE(bytes == fileWith('a') || bytes == fileWith('b'))
            << bytes.size() << " bytes: " << bytes.left(20).toStdString();
    }
}
