// Runs the built program in a folder of its own, the way an operator starts it.

#include "childrun.h"
#include "instancelock.h"
#include "qnlib_codec.h"
#include "qnlib_inifile.h"
#include "testutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// This timeout bounds each wait on a child: finishing, reading output and dying after kill.
constexpr int ProgramTimeoutMs = 60000;
// The tests expect this code for every early end of start-up: a refused second copy, a missing
// settings file and a desktop start folder.
constexpr int StartupEndedExitCode = 1;
// The exit code of a child that could not become the unprivileged user.
constexpr int NoUnprivilegedUser = 125;
// This name appears in the refusal message and is the last folder of the expected CommonAppPath.
const QString ProgramKeyName = QStringLiteral("TK470");

struct RunResult {
    // The value stays -1 when the child timed out or did not exit normally, so a hung or crashed
    // program never matches 0 or StartupEndedExitCode.
    int exitCode = -1;
    QString out;
    QString err;
};

// Each test gets its own temporary root, with the work folder at root/Labor/TK and temporary files
// in root/tmp. The settings file lies at Config/VELMARCK.INI below the work folder.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QFileInfo(testutil::programFile()).isExecutable())
            << testutil::programFile().toStdString();
        workFolder = root.path() + QStringLiteral("/Labor/TK");
        tempFolder = root.path() + QStringLiteral("/tmp");
        ASSERT_TRUE(QDir().mkpath(workFolder));
        ASSERT_TRUE(QDir().mkpath(tempFolder));
    }

    // The environment of a start from WorkFolder: temporary files go to TempFolder.
    static QProcessEnvironment environmentWith(const QString& TempFolder, bool Unattended = true) {
        QProcessEnvironment environment = testutil::programEnvironment(TempFolder);
        // TK470_UNATTENDED is set for every run except startRunningCopy, which starts the program
        // with its windows.
        if (Unattended)
            environment.insert(QStringLiteral("TK470_UNATTENDED"), QStringLiteral("1"));
        return environment;
    }

    RunResult run(const QStringList& arguments = {}) {
        return runIn(workFolder, tempFolder, arguments);
    }

    // As root, Unprivileged runs the program as "nobody".
    static void runAs(QProcess& Process, bool Unprivileged) {
        // The modifier runs in the forked child before exec. If the child cannot take on the
        // unprivileged conditions, it leaves at once with code 125 and never runs the program with
        // the parent's rights. _exit skips the exit handlers the forked child inherited from the
        // test process.
        if (Unprivileged)
            Process.setChildProcessModifier([] {
                if (!testutil::ApplyChildConditions({{}, true}))
                    ::_exit(NoUnprivilegedUser);
            });
    }

    static RunResult runIn(const QString& WorkFolder, const QString& TempFolder,
                           const QStringList& arguments = {}, bool Unprivileged = false) {
        QProcess process;
        runAs(process, Unprivileged);
        process.setProcessEnvironment(environmentWith(TempFolder));
        process.setWorkingDirectory(WorkFolder);
        process.start(testutil::programFile(), arguments);
        RunResult result;
        // When the child is not done within the timeout, the result keeps exitCode -1 and empty
        // output.
        if (!testutil::finishOrKill(process, ProgramTimeoutMs))
            return result;
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    // Starts the program in the work folder with its windows, as the operator does, and returns
    // once it has told that it runs on the settings file; it runs until the test kills it.
    bool startRunningCopy(QProcess& Process, const QString& TempFolder, bool Unprivileged = false) {
        runAs(Process, Unprivileged);
        Process.setProcessEnvironment(environmentWith(TempFolder, false));
        Process.setWorkingDirectory(workFolder);
        Process.start(testutil::programFile(), {});
        QByteArray out;
        // Output arrives in pieces, so it is collected until the full settings path shows up. The
        // wait fails if no new output arrives within the timeout.
        while (!out.contains(settingsFile().toUtf8())) {
            if (!Process.waitForReadyRead(ProgramTimeoutMs))
                return false;
            out += Process.readAllStandardOutput();
        }
        return true;
    }

    static void kill(QProcess& Process) {
        Process.kill();
        Process.waitForFinished(ProgramTimeoutMs);
    }

    // The path is built from workFolder on each call, so a test that points workFolder elsewhere
    // (the desktop case) also moves the settings file.
    QString settingsFile() const { return workFolder + QStringLiteral("/Config/VELMARCK.INI"); }

    // Creates an empty settings file. The missing-file test shows the unattended program ends when
    // no file exists.
    void createEmptySettingsFile() {
        ASSERT_TRUE(testutil::writeBytes(settingsFile(), QByteArray()));
    }

    // QTemporaryDir deletes the whole tree when the fixture is destroyed.
    QTemporaryDir root;
    QString workFolder;
    QString tempFolder;
};

TEST_F(ProgramTest, FreshFolderGetsItsSettingsFileAndFolders) {
    createEmptySettingsFile();
    const RunResult result = run();
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.contains(settingsFile())) << result.out.toStdString();

    QString text;
    ASSERT_TRUE(readCp1252File(settingsFile(), text));
    const QStringList lines = TMemIniFile::splitLines(text);
    // These lines must appear in the file exactly as written, so both spelling and value are
    // checked.
    for (const char* expected :
         {"[PATH]", "[PROGRAMM]", "[STRING_CONSTANTS]", "DebugModus=false", "COM_Logging=true",
          "Hintdauer=5000", "CSV_Dateierweiterung=csv", "Localized_Boolean=true"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(expected))) << expected;

    TMemIniFile ini(settingsFile());
    const QStringList keys = ini.ReadSection(QStringLiteral("PATH"));
    // All 11 keys of the PATH section must name folders that exist after the run.
    EXPECT_EQ(keys.size(), 11);
    for (const QString& key : keys) {
        const QString folder = ini.ReadString(QStringLiteral("PATH"), key, QString());
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
    }
    // The expected CommonAppPath is the parent of the work folder (root/Labor) plus "Gemeinsame
    // Dateien" and the program key name.
    EXPECT_EQ(ini.ReadString("PATH", "CommonAppPath", QString()),
              root.path() + "/Labor/Gemeinsame Dateien/" + ProgramKeyName);

    // The lock went with the process: the next start runs as the first instance again.
    EXPECT_EQ(run().exitCode, 0);
}

TEST_F(ProgramTest, SecondStartIsRefusedUnlessItHasAParameter) {
    createEmptySettingsFile();
    TInstanceLock runningInstance;
    // The test process holds the lock on the settings file itself, the way a running first copy
    // would.
    ASSERT_EQ(runningInstance.TryLock(settingsFile()), TInstanceLock::TResult::Locked);

    const RunResult refused = run();
    EXPECT_EQ(refused.exitCode, StartupEndedExitCode);
    EXPECT_TRUE(refused.err.contains(ProgramKeyName + " läuft bereits auf diesem Rechner"))
        << refused.err.toStdString();
    // A refused start must end before it prints the settings path.
    EXPECT_FALSE(refused.out.contains(settingsFile()));

    // Any argument lets a further copy start even while the lock is held.
    const RunResult further = run({QStringLiteral("Pruefplatz2")});
    EXPECT_EQ(further.exitCode, 0) << further.err.toStdString();
    EXPECT_TRUE(further.out.contains(settingsFile()));
}

// The lock belongs to the settings folder: a copy started on it with a temporary folder of its
// own is refused all the same, whichever way leads it there (its own work folder, a link to that
// folder, another work folder whose "Config" is a link to this one), and a killed copy leaves
// nothing that blocks the next one.
TEST_F(ProgramTest, SecondCopyOnTheSameSettingsFolderIsRefusedWhateverItsTemporaryFolderAndWay) {
    createEmptySettingsFile();
    const QString otherTemp = root.path() + QStringLiteral("/tmp-zweiter");
    ASSERT_TRUE(QDir().mkpath(otherTemp));
    const QString linkedWork = root.path() + QStringLiteral("/Labor/TK-Verknuepft");
    ASSERT_TRUE(QFile::link(workFolder, linkedWork));
    const QString linkedConfigWork = root.path() + QStringLiteral("/Labor/TK-Zweitplatz");
    ASSERT_TRUE(QDir().mkpath(linkedConfigWork));
    ASSERT_TRUE(QFile::link(workFolder + QStringLiteral("/Config"),
                            linkedConfigWork + QStringLiteral("/Config")));
    // The three ways give different work folders that all lead to the same Config folder.
    const struct {
        const char* name;
        QString work;
    } ways[] = {{"its own work folder", workFolder},
                {"a link to the work folder", linkedWork},
                {"a work folder whose Config is a link", linkedConfigWork}};

    QProcess first;
    // This first copy runs with its windows until kill, and holds the lock the whole time.
    ASSERT_TRUE(startRunningCopy(first, tempFolder)) << first.readAllStandardError().toStdString();
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        const RunResult refused = runIn(way.work, otherTemp);
        EXPECT_EQ(refused.exitCode, StartupEndedExitCode) << refused.out.toStdString();
        EXPECT_TRUE(refused.err.contains(ProgramKeyName + " läuft bereits auf diesem Rechner"))
            << refused.err.toStdString();
        // A refused copy must not report that it has started.
        EXPECT_FALSE(refused.out.contains(QStringLiteral("gestartet")))
            << refused.out.toStdString();
    }

    // Killing the first copy frees the lock. Each way must then start, and each of these runs ends
    // and gives the lock back before the next way starts.
    kill(first);
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        const RunResult next = runIn(way.work, otherTemp);
        EXPECT_EQ(next.exitCode, 0) << next.err.toStdString();
        EXPECT_TRUE(next.out.contains(QStringLiteral("gestartet"))) << next.out.toStdString();
    }
    // Locking leaves no file in the settings folder.
    EXPECT_EQ(QDir(workFolder + QStringLiteral("/Config"))
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("VELMARCK.INI")});
}

// An installation may leave the settings folder to root (mode 0755) and only the settings file
// writable for the operator: the program starts there, saves the keys it adds into the file and
// keeps a second copy out, and the folder gets no file of its own. As root the copies run as
// "nobody"; otherwise the folder's write permission is taken away.
TEST_F(ProgramTest, ARootOwnedSettingsFolderStartsForAnUnprivilegedOperatorAndKeepsASecondCopyOut) {
    // The file already holds a key, so the test can show that existing keys survive when new ones
    // are added.
    ASSERT_TRUE(
        testutil::writeBytes(settingsFile(), toCp1252("[PROGRAMM]\r\nProjekt=Prüfstand 3\r\n")));
    const QString config = workFolder + QStringLiteral("/Config");
    const QString otherTemp = root.path() + QStringLiteral("/tmp-zweiter");
    const QString linkedConfigWork = root.path() + QStringLiteral("/Labor/TK-Zweitplatz");
    ASSERT_TRUE(QDir().mkpath(otherTemp));
    ASSERT_TRUE(QDir().mkpath(linkedConfigWork));
    ASSERT_TRUE(QFile::link(config, linkedConfigWork + QStringLiteral("/Config")));
    ASSERT_TRUE(testutil::OpenToOthers(root.path()));
    const auto encoded = [](const QString& name) { return QFile::encodeName(name); };
    // Under root, everything but Config is given to the unprivileged id, while Config stays root's
    // with mode 0755. Without root, mode 0555 removes write access from the owner as well.
    if (testutil::RunningAsRoot()) {
        // Everything is the operator's but the settings folder.
        for (const QString& name : {root.path() + QStringLiteral("/Labor"), workFolder,
                                    linkedConfigWork, tempFolder, otherTemp, settingsFile()})
            ASSERT_EQ(::chown(encoded(name).constData(), testutil::UnprivilegedId,
                              testutil::UnprivilegedId),
                      0)
                << name.toStdString();
        ASSERT_EQ(::chmod(encoded(config).constData(), 0755), 0);
    } else {
        ASSERT_EQ(::chmod(encoded(config).constData(), 0555), 0);
    }
    // Restores write access on Config when the test leaves, because the folder must be writable
    // for QTemporaryDir to delete the settings file inside it. modeBack is a local, so it is
    // destroyed before the fixture member root.
    struct ModeBack {
        QByteArray name;
        ~ModeBack() { ::chmod(name.constData(), 0755); }
    } modeBack{encoded(config)};

    QString error;
    // From a child under the unprivileged conditions, checks whether the settings file is
    // writable, the folder is writable and the program is runnable. Each answer is a word, or an
    // empty string for no.
    const auto reach = testutil::RunInChild(
        {{}, true},
        [&]() -> QStringList {
            return {::access(encoded(settingsFile()).constData(), W_OK) == 0 ? "file" : "",
                    ::access(encoded(config).constData(), W_OK) == 0 ? "folder" : "",
                    ::access(encoded(testutil::programFile()).constData(), X_OK) == 0 ? "program"
                                                                                      : ""};
        },
        &error);
    ASSERT_TRUE(reach) << error.toStdString();
    if (reach->value(0).isEmpty() || reach->value(2).isEmpty())
        GTEST_SKIP() << "the unprivileged user cannot reach the settings file or the program";
    // A folder that still takes new files would let the program write beside the file, and the
    // test would prove nothing.
    ASSERT_TRUE(reach->value(1).isEmpty()) << "the settings folder still takes new files";

    constexpr bool Unprivileged = true;
    const RunResult started = runIn(workFolder, tempFolder, {}, Unprivileged);
    ASSERT_EQ(started.exitCode, 0) << started.err.toStdString();
    EXPECT_TRUE(started.out.contains(settingsFile())) << started.out.toStdString();
    const TMemIniFile saved(settingsFile());
    // The existing key keeps its value, and Hintdauer shows that new keys were written into the
    // existing file.
    EXPECT_EQ(saved.ReadString("PROGRAMM", "Projekt", "?"), "Prüfstand 3");
    EXPECT_EQ(saved.ReadString("PROGRAMM", "Hintdauer", "?"), "5000");
    EXPECT_EQ(saved.ReadSection("PATH").size(), 11);

    QProcess first;
    ASSERT_TRUE(startRunningCopy(first, tempFolder, Unprivileged))
        << first.readAllStandardError().toStdString();
    // The second copy comes through linkedConfigWork, whose Config is a link, and uses another
    // temporary folder.
    const RunResult refused = runIn(linkedConfigWork, otherTemp, {}, Unprivileged);
    EXPECT_EQ(refused.exitCode, StartupEndedExitCode) << refused.out.toStdString();
    EXPECT_TRUE(refused.err.contains(ProgramKeyName + " läuft bereits auf diesem Rechner"))
        << refused.err.toStdString();
    kill(first);
    const RunResult next = runIn(linkedConfigWork, otherTemp, {}, Unprivileged);
    EXPECT_EQ(next.exitCode, 0) << next.err.toStdString();

    EXPECT_EQ(QDir(config).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("VELMARCK.INI")});
    struct stat info {};
    ASSERT_EQ(::stat(encoded(settingsFile()).constData(), &info), 0);
    // Under root, the file keeps its owner, so it was written in place and not replaced. The Data
    // folder the program created belongs to the unprivileged id.
    if (testutil::RunningAsRoot()) {
        EXPECT_EQ(info.st_uid, testutil::UnprivilegedId) << "the file stays the operator's";
        ASSERT_EQ(::stat(encoded(workFolder + QStringLiteral("/Data")).constData(), &info), 0);
        EXPECT_EQ(info.st_uid, testutil::UnprivilegedId) << "the program ran as the operator";
    }
}

// Copies on settings folders of their own run side by side, with one temporary folder or two.
TEST_F(ProgramTest, CopiesOnOtherSettingsFoldersRunSideBySide) {
    createEmptySettingsFile();
    QProcess first;
    ASSERT_TRUE(startRunningCopy(first, tempFolder)) << first.readAllStandardError().toStdString();

    const QString otherWork = root.path() + QStringLiteral("/Labor/TK2");
    const QString otherSettings = otherWork + QStringLiteral("/Config/VELMARCK.INI");
    ASSERT_TRUE(testutil::writeBytes(otherSettings, QByteArray()));
    const QString otherTemp = root.path() + QStringLiteral("/tmp-zweiter");
    ASSERT_TRUE(QDir().mkpath(otherTemp));
    // The second copy runs once with the first copy's temporary folder and once with a folder of
    // its own. The test expects it to start both times.
    for (const QString& temp : {tempFolder, otherTemp}) {
        const RunResult beside = runIn(otherWork, temp);
        EXPECT_EQ(beside.exitCode, 0) << temp.toStdString() << ": " << beside.err.toStdString();
        EXPECT_TRUE(beside.out.contains(otherSettings)) << beside.out.toStdString();
    }
    kill(first);
}

// No settings file exists, and the unattended start ends with an error instead of creating one.
TEST_F(ProgramTest, UnattendedStartWithoutSettingsFileEnds) {
    const RunResult result = run();
    EXPECT_EQ(result.exitCode, StartupEndedExitCode);
    EXPECT_TRUE(result.err.contains("INI-File nicht gefunden. Programm wird beendet."))
        << result.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(settingsFile()));
}

TEST_F(ProgramTest, DesktopStartFolderIsRefused) {
    // workFolder changes before createEmptySettingsFile, so settingsFile() points into the Desktop
    // folder.
    workFolder = root.path() + QStringLiteral("/Labor/Desktop/TK");
    ASSERT_TRUE(QDir().mkpath(workFolder));
    createEmptySettingsFile();
    const RunResult result = run();
    EXPECT_EQ(result.exitCode, StartupEndedExitCode);
    EXPECT_TRUE(result.err.contains("Startpfad (Desktop) nicht erlaubt"))
        << result.err.toStdString();
    QString text;
    ASSERT_TRUE(readCp1252File(settingsFile(), text));
    EXPECT_TRUE(text.isEmpty()) << "a refused start writes no settings";
}

} // namespace
