// Runs the built program in a folder of its own, the way an operator starts it.

#include "qninit.h"
#include "qnlib_codec.h"
#include "qnlib_inifile.h"
#include "testutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr int ProgramTimeoutMs = 60000;
constexpr int StartupEndedExitCode = 1;
const QString ProgramKeyName = QStringLiteral("TK470");

struct RunResult {
    int exitCode = -1;
    QString out;
    QString err;
};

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
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), TempFolder);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.remove(QStringLiteral("TK470_EXIT_AT_ONCE"));
        if (Unattended)
            environment.insert(QStringLiteral("TK470_UNATTENDED"), QStringLiteral("1"));
        else
            environment.remove(QStringLiteral("TK470_UNATTENDED"));
        return environment;
    }

    RunResult run(const QStringList& arguments = {}) {
        return runIn(workFolder, tempFolder, arguments);
    }

    static RunResult runIn(const QString& WorkFolder, const QString& TempFolder,
                           const QStringList& arguments = {}) {
        QProcess process;
        process.setProcessEnvironment(environmentWith(TempFolder));
        process.setWorkingDirectory(WorkFolder);
        process.start(testutil::programFile(), arguments);
        RunResult result;
        if (!process.waitForFinished(ProgramTimeoutMs)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "the program did not end";
            return result;
        }
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    // Starts the program in the work folder with its windows, as the operator does, and returns
    // once it has told that it runs on the settings file; it runs until the test kills it.
    bool startRunningCopy(QProcess& Process, const QString& TempFolder) {
        Process.setProcessEnvironment(environmentWith(TempFolder, false));
        Process.setWorkingDirectory(workFolder);
        Process.start(testutil::programFile(), {});
        QByteArray out;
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

    QString settingsFile() const { return workFolder + QStringLiteral("/Config/VELMARCK.INI"); }

    void createEmptySettingsFile() {
        ASSERT_TRUE(testutil::writeBytes(settingsFile(), QByteArray()));
    }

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
    for (const char* expected :
         {"[PATH]", "[PROGRAMM]", "[STRING_CONSTANTS]", "DebugModus=false", "COM_Logging=true",
          "Hintdauer=5000", "CSV_Dateierweiterung=csv", "Localized_Boolean=true"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(expected))) << expected;

    TMemIniFile ini(settingsFile());
    const QStringList keys = ini.ReadSection(QStringLiteral("PATH"));
    EXPECT_EQ(keys.size(), 11);
    for (const QString& key : keys) {
        const QString folder = ini.ReadString(QStringLiteral("PATH"), key, QString());
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
    }
    EXPECT_EQ(ini.ReadString("PATH", "CommonAppPath", QString()),
              root.path() + "/Labor/Gemeinsame Dateien/" + ProgramKeyName);

    // The lock went with the process: the next start runs as the first instance again.
    EXPECT_EQ(run().exitCode, 0);
}

TEST_F(ProgramTest, SecondStartIsRefusedUnlessItHasAParameter) {
    createEmptySettingsFile();
    QLockFile runningInstance(InstanceLockFileName(settingsFile()));
    ASSERT_TRUE(runningInstance.tryLock(0));

    const RunResult refused = run();
    EXPECT_EQ(refused.exitCode, StartupEndedExitCode);
    EXPECT_TRUE(refused.err.contains(ProgramKeyName + " läuft bereits auf diesem Rechner"))
        << refused.err.toStdString();
    EXPECT_FALSE(refused.out.contains(settingsFile()));

    const RunResult further = run({QStringLiteral("Pruefplatz2")});
    EXPECT_EQ(further.exitCode, 0) << further.err.toStdString();
    EXPECT_TRUE(further.out.contains(settingsFile()));
}

// The lock belongs to the settings file: a copy started on the same file with a temporary folder
// of its own is refused all the same, and a killed copy leaves nothing that blocks the next one.
TEST_F(ProgramTest, SecondCopyOnTheSameSettingsFileIsRefusedWhateverItsTemporaryFolder) {
    createEmptySettingsFile();
    const QString otherTemp = root.path() + QStringLiteral("/tmp-zweiter");
    ASSERT_TRUE(QDir().mkpath(otherTemp));
    QProcess first;
    ASSERT_TRUE(startRunningCopy(first, tempFolder)) << first.readAllStandardError().toStdString();

    const RunResult refused = runIn(workFolder, otherTemp);
    EXPECT_EQ(refused.exitCode, StartupEndedExitCode) << refused.out.toStdString();
    EXPECT_TRUE(refused.err.contains(ProgramKeyName + " läuft bereits auf diesem Rechner"))
        << refused.err.toStdString();
    EXPECT_FALSE(refused.out.contains(settingsFile())) << refused.out.toStdString();

    kill(first);
    const RunResult next = runIn(workFolder, otherTemp);
    EXPECT_EQ(next.exitCode, 0) << next.err.toStdString();
    EXPECT_TRUE(next.out.contains(settingsFile())) << next.out.toStdString();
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
    for (const QString& temp : {tempFolder, otherTemp}) {
        const RunResult beside = runIn(otherWork, temp);
        EXPECT_EQ(beside.exitCode, 0) << temp.toStdString() << ": " << beside.err.toStdString();
        EXPECT_TRUE(beside.out.contains(otherSettings)) << beside.out.toStdString();
    }
    kill(first);
}

TEST_F(ProgramTest, UnattendedStartWithoutSettingsFileEnds) {
    const RunResult result = run();
    EXPECT_EQ(result.exitCode, StartupEndedExitCode);
    EXPECT_TRUE(result.err.contains("INI-File nicht gefunden. Programm wird beendet."))
        << result.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(settingsFile()));
}

TEST_F(ProgramTest, DesktopStartFolderIsRefused) {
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
