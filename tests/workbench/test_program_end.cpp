// Runs the built program in a folder of its own through its normal exit (the exit button pressed
// as soon as the windows are up), or with its windows up until the system ends it with a signal,
// and looks at how it ended.

#include "qnlib_inifile.h"
#include "qnlib_str.h"
#include "testutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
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
    // Temporary files stay inside the test's own folder.
    QProcessEnvironment environment = testutil::programEnvironment(TempFolder);
    environment.insert(QStringLiteral("TK470_EXIT_AT_ONCE"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(WorkFolder);
    process.start(testutil::programFile(), {});
    RunResult result;
    if (!testutil::finishOrKill(process, ProgramTimeoutMs))
        return result;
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

// The program with its windows up on a folder of its own, until the test ends it with a signal.
class SystemEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QFileInfo(testutil::programFile()).isExecutable())
            << testutil::programFile().toStdString();
        work = root.path() + QStringLiteral("/Labor/TK");
        temp = root.path() + QStringLiteral("/tmp");
        ASSERT_TRUE(QDir().mkpath(temp));
        // The window's stored place lies far off the screen: the start puts it onto the screen,
        // a place only the exit stores. The voltage range out of bounds is stored back as 3 by
        // the exit alone.
        ASSERT_TRUE(testutil::writeBytes(
            settings(), QByteArray("[PROGRAMM]\r\nLanguage=1031\r\n"
                                   "Fullscreen=false\r\n"
                                   "[FORMS]\r\nFoTk470.bounds=") +
                            StoredPlace + "\r\n[BETRIEBSART]\r\nMessbereichV=9\r\n"));
        ASSERT_TRUE(testutil::writeBytes(language(), LanguageFileText));
    }

    QString settings() const { return work + QStringLiteral("/Config/VELMARCK.INI"); }
    QString language() const { return work + QStringLiteral("/Resource/1031.lng"); }

    // Starts the program and returns once its start sequence has placed the window: then it
    // reads the oscilloscope's driver name, which this settings file lacks and gets written.
    bool startAndWaitForTheWindow() {
        program.setProcessEnvironment(testutil::programEnvironment(temp));
        // Whatever the test runner ignores, the program gets the signals as a desktop session
        // sends them.
        program.setChildProcessModifier([] {
            sigset_t Signals;
            sigemptyset(&Signals);
            for (const int Signal : {SIGTERM, SIGHUP, SIGINT}) {
                std::signal(Signal, SIG_DFL);
                sigaddset(&Signals, Signal);
            }
            ::sigprocmask(SIG_UNBLOCK, &Signals, nullptr);
        });
        program.setWorkingDirectory(work);
        program.start(testutil::programFile(), {});
        if (!program.waitForStarted(ProgramTimeoutMs))
            return false;
        return testutil::waitFor(
                   [this] {
                       return testutil::readBytes(settings()).contains("Handyscope_dll=") ||
                              program.state() == QProcess::NotRunning;
                   },
                   ProgramTimeoutMs) &&
               program.state() == QProcess::Running;
    }

    // Sends the signals one right after the other and waits for the program's end.
    void endWith(std::initializer_list<int> Signals) {
        for (const int Signal : Signals)
            ::kill(static_cast<pid_t>(program.processId()), Signal);
        testutil::finishOrKill(program, ProgramTimeoutMs);
    }

    static std::optional<QString> onDisk(const QString& FileName, const QString& Section,
                                         const QString& Key) {
        TMemIniFile Ini(FileName);
        if (!Ini.ValueExists(Section, Key))
            return std::nullopt;
        return Ini.ReadString(Section, Key, QString());
    }

    // The lines of the day's log files below the common folder.
    QStringList logLines() const {
        QStringList Lines;
        QDirIterator Files(root.path() + QStringLiteral("/Labor/Gemeinsame Dateien"),
                           {QStringLiteral("*.log")}, QDir::Files, QDirIterator::Subdirectories);
        while (Files.hasNext())
            Lines += QString::fromLatin1(testutil::readBytes(Files.next())).split(u'\n');
        return Lines;
    }

    static constexpr const char* StoredPlace = "5000,4000,5500,4400";
    QTemporaryDir root;
    QString work;
    QString temp;
    QProcess program;
};

struct SignalCase {
    const char* Name;
    int Signal;
};

void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << c.Name;
}

class SystemEndBySignal : public SystemEnd, public ::testing::WithParamInterface<SignalCase> {};

// A logout or shutdown (SIGTERM), the terminal closed (SIGHUP) or Ctrl+C in it (SIGINT): the
// program ends as its End key ends it, without asking, stores what its end stores and leaves the
// settings folder free for the next start.
TEST_P(SystemEndBySignal, StoresTheWindowPlaceAndEverythingItsEndStoresWithStatusZero) {
    ASSERT_TRUE(startAndWaitForTheWindow()) << program.readAllStandardError().toStdString();
    endWith({GetParam().Signal});
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << err.toStdString();

    const QString Place = onDisk(settings(), "FORMS", "FoTk470.bounds").value_or(StoredPlace);
    const QRect Window(QPoint(IntField(Place, 1), IntField(Place, 2)),
                       QPoint(IntField(Place, 3) - 1, IntField(Place, 4) - 1));
    const QRect Screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(Screen.contains(Window))
        << Place.toStdString() << " on a screen of " << Screen.width() << " x " << Screen.height();
    EXPECT_EQ(Window.size(), QSize(500, 400)) << Place.toStdString();
    EXPECT_EQ(onDisk(settings(), "BETRIEBSART", "MessbereichV").value_or("-").toStdString(), "3");
    EXPECT_GT(testutil::readBytes(language()).size(), LanguageFileText.size())
        << "the texts the run added are written back";
    const QStringList Log = logLines();
    EXPECT_FALSE(Log.filter("HS4.DLL nicht gefunden").isEmpty()) << Log.join(u'\n').toStdString();
    EXPECT_FALSE(Log.filter(";Closed Logfile ").isEmpty()) << Log.join(u'\n').toStdString();

    // The next start finds the settings folder free.
    QProcess next;
    QProcessEnvironment environment = program.processEnvironment();
    environment.insert(QStringLiteral("TK470_UNATTENDED"), QStringLiteral("1"));
    next.setProcessEnvironment(environment);
    next.setWorkingDirectory(work);
    next.start(testutil::programFile(), {});
    ASSERT_TRUE(next.waitForFinished(ProgramTimeoutMs));
    EXPECT_EQ(next.exitCode(), 0) << next.readAllStandardError().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Signals, SystemEndBySignal,
                         ::testing::Values(SignalCase{"SIGTERM", SIGTERM},
                                           SignalCase{"SIGHUP", SIGHUP},
                                           SignalCase{"SIGINT", SIGINT}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A second signal while the end runs (here right after the first, within the end's settling
// pause) ends the program at once by that signal; the settings file stays whole as it was.
TEST_F(SystemEnd, ASecondSignalDuringTheEndEndsItAtOnce) {
    ASSERT_TRUE(startAndWaitForTheWindow()) << program.readAllStandardError().toStdString();
    const QByteArray Before = testutil::readBytes(settings());
    // Two different signals: a second one of the same kind may merge with the first.
    endWith({SIGTERM, SIGINT});
    EXPECT_EQ(program.exitStatus(), QProcess::CrashExit)
        << "exit code " << program.exitCode() << ": "
        << program.readAllStandardError().toStdString();
    EXPECT_EQ(testutil::readBytes(settings()).toStdString(), Before.toStdString());
}

} // namespace
