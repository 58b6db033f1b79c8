#include "qnlib_codec.h"
#include "qnlib_locconst.h"
#include "qnlib_resstr.h"
#include "testutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Guards against a hanging program only; the program ends within a second.
constexpr int ProgramEndsWithinMs = 120000;
constexpr int StartupEndedExitCode = 1;

struct StartCase {
    const char* name;
    QString languageFile; // empty: no language file in the start folder
    QString expected;     // empty: the program's own text
};

void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.name;
}

class ProgramStartLanguage : public ::testing::TestWithParam<StartCase> {};

// A start folder on the desktop is refused: the program's first message, before any window.
TEST_P(ProgramStartLanguage, RefusalMessageIsTakenFromTheLanguageFile) {
    // The test program lives in the build folder's "tests" folder.
    QString buildDir = qEnvironmentVariable("TK470_BUILD_DIR");
    if (buildDir.isEmpty())
        buildDir = QCoreApplication::applicationDirPath() + "/..";
    const QString program = QDir::cleanPath(buildDir + "/bin/TK470");
    if (!QFileInfo(program).isExecutable())
        GTEST_SKIP() << "the program is not built";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString start = dir.path() + "/Desktop/TK";
    ASSERT_TRUE(
        testutil::writeBytes(start + "/Config/VELMARCK.INI", "[PROGRAMM]\r\nLanguage=1031\r\n"));
    if (!GetParam().languageFile.isEmpty()) {
        ASSERT_TRUE(
            testutil::writeBytes(start + "/Resource/1031.lng", toCp1252(GetParam().languageFile)));
    }

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TK470_UNATTENDED", "1");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(start);
    // A parameter lets it run beside other instances started by parallel tests.
    process.start(program, {"lang-test"});
    ASSERT_TRUE(process.waitForFinished(ProgramEndsWithinMs));
    EXPECT_EQ(process.exitCode(), StartupEndedExitCode);
    RegisterLocConstStrings();
    const QString expected = GetParam().expected.isEmpty()
                                 ? BuiltInResourceString(SStartpfadDesktop)
                                 : GetParam().expected;
    ASSERT_FALSE(expected.isEmpty());
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
    EXPECT_TRUE(errors.contains(expected)) << errors.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProgramStartLanguage,
    ::testing::Values(
        StartCase{"Translated",
                  "[ResourceStrings]\r\n" + QString::number(SStartpfadDesktop) +
                      "_SStartpfadDesktop='Start folder on the desktop is not allowed'\r\n",
                  "Start folder on the desktop is not allowed"},
        StartCase{"NumberOnly",
                  "[ResourceStrings]\r\n" + QString::number(SStartpfadDesktop) +
                      "=Desktop verboten\r\n",
                  "Desktop verboten"},
        StartCase{"Untranslated", "[ResourceStrings]\r\n", ""},
        StartCase{"NoLanguageFile", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
