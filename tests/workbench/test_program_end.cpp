// Runs the built program in a folder of its own through its normal exit (the exit button pressed
// as soon as the windows are up) and looks at how it ended.

#include "testutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>

#include <sys/resource.h>

namespace {

// Guards against a hanging program only; the program ends within a few seconds.
constexpr int ProgramTimeoutMs = 120000;
const QByteArray LanguageFileText("[ResourceStrings]\r\n");

struct RunResult {
    bool crashed = true;
    int exitCode = -1;
    QString err;
};

// FileSizeLimit: the bytes a file of the program may grow to, as on a disk that is full.
RunResult runToItsExit(const QString& WorkFolder, const QString& TempFolder,
                       std::optional<rlim_t> FileSizeLimit = {}) {
    QProcess process;
    if (FileSizeLimit) {
        process.setChildProcessModifier([Limit = *FileSizeLimit] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit Bytes{Limit, Limit};
            ::setrlimit(RLIMIT_FSIZE, &Bytes);
        });
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Temporary files stay inside the test's own folder.
    environment.insert(QStringLiteral("TMPDIR"), TempFolder);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("TK470_EXIT_AT_ONCE"), QStringLiteral("1"));
    environment.remove(QStringLiteral("TK470_UNATTENDED"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(WorkFolder);
    process.start(testutil::programFile(), {});
    RunResult result;
    if (!process.waitForFinished(ProgramTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "the program did not end";
        return result;
    }
    result.crashed = process.exitStatus() != QProcess::NormalExit;
    result.exitCode = process.exitCode();
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

struct LanguageFileCase {
    const char* Name;
    bool ReadOnly;
};

void PrintTo(const LanguageFileCase& c, std::ostream* os) {
    *os << c.Name;
}

class ProgramEnd : public ::testing::TestWithParam<LanguageFileCase> {};

// Texts the windows translate are added to the language file during the run and written back
// at the end; a read-only file (a normal installation on Linux) keeps its content and the
// operator is told in the message window.
TEST_P(ProgramEnd, LanguageFileWrittenBackOrReportedAndTheExitStatusIsZero) {
    ASSERT_TRUE(QFileInfo(testutil::programFile()).isExecutable())
        << testutil::programFile().toStdString();
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString work = root.path() + QStringLiteral("/Labor/TK");
    const QString temp = root.path() + QStringLiteral("/tmp");
    ASSERT_TRUE(QDir().mkpath(temp));
    ASSERT_TRUE(testutil::writeBytes(work + QStringLiteral("/Config/VELMARCK.INI"),
                                     "[PROGRAMM]\r\nLanguage=1031\r\n"));
    const QString language = work + QStringLiteral("/Resource/1031.lng");
    ASSERT_TRUE(testutil::writeBytes(language, LanguageFileText));
    if (GetParam().ReadOnly) {
        ASSERT_TRUE(QFile::setPermissions(
            language, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    }

    const RunResult result = runToItsExit(work, temp);
    EXPECT_FALSE(result.crashed) << result.err.toStdString();
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();

    const QString notice =
        "Sprachdatei konnte nicht gespeichert werden: schreibgeschützt<BR>" + language;
    const QByteArray written = testutil::readBytes(language);
    if (GetParam().ReadOnly) {
        EXPECT_TRUE(result.err.contains(notice)) << result.err.toStdString();
        EXPECT_EQ(written, LanguageFileText);
    } else {
        EXPECT_FALSE(result.err.contains(notice)) << result.err.toStdString();
        EXPECT_GT(written.size(), LanguageFileText.size()) << "the run added texts";
    }
}

INSTANTIATE_TEST_SUITE_P(LanguageFile, ProgramEnd,
                         ::testing::Values(LanguageFileCase{"Writable", false},
                                           LanguageFileCase{"ReadOnly", true}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The laboratory PC whose disk is full: the program starts and ends as always, the settings file
// keeps every key it held, and the operator is told once which file could not be saved and why.
TEST(ProgramOnAFullDisk, KeepsTheSettingsFileSaysSoOnceAndEnds) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString work = root.path() + QStringLiteral("/Labor/TK");
    const QString temp = root.path() + QStringLiteral("/tmp");
    ASSERT_TRUE(QDir().mkpath(temp));
    const QString settings = work + QStringLiteral("/Config/VELMARCK.INI");
    // Larger than any file may grow: every save of it fails, the small files still grow.
    constexpr rlim_t Limit = 16384;
    const QByteArray before = "[PROGRAMM]\r\nLanguage=1031\r\nNotiz=" + QByteArray(20000, 'n') +
                              "\r\n\r\n[Z]\r\nz=wichtig\r\n";
    ASSERT_TRUE(testutil::writeBytes(settings, before));
    ASSERT_TRUE(
        testutil::writeBytes(work + QStringLiteral("/Resource/1031.lng"), LanguageFileText));

    const RunResult result = runToItsExit(work, temp, Limit);
    EXPECT_FALSE(result.crashed) << result.err.toStdString();
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(testutil::readBytes(settings), before);
    EXPECT_EQ(QDir(work + QStringLiteral("/Config")).entryList(QDir::Files),
              QStringList({QStringLiteral("VELMARCK.INI")}));
    const QString told =
        "Einstellungen konnten nicht gespeichert werden: Datei zu groß<BR>" + settings;
    EXPECT_EQ(result.err.count(told), 1) << result.err.toStdString();
}

} // namespace
