/*
 * Tests for the logging module, in which WriteLog, while COM_Logging is on, opens a per-day log
 * file in CommonAppPath and also writes a per-day copy of the settings file. Entries wait in
 * memory until Flush, the flush timer or LogModuleShutdown writes them, and the file gains service
 * lines with source LOG when it is created, opened and closed. The LogTest fixture points AppName,
 * CommonAppPath, ConfigPath and IniFileName into a temporary folder and restores them after
 * shutting the log down. Helpers read a log back as CR LF lines and use regular expressions to
 * separate service lines from entry lines.
 */
#include "qninit.h"
#include "qnlib_codec.h"
#include "qnlib_ini.h"
#include "qnlib_logging.h"
#include "safesave.h"
#include "testutil.h"
#include "thdtimer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMetaObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

// Becomes AppName in SetUp, and dayFile and snapshotFile hard-code the same "TK470" prefix, so the
// three must change together.
constexpr const char* TestAppName = "TK470";
// Plain ASCII and written as raw bytes, so the file on disk equals this text exactly; one test
// compares the file against it to show that a batch has not saved yet.
constexpr const char* SettingsText = "[PROGRAMM]\r\nCOM_Logging=ja\r\n[PATH]\r\nDataPath=Daten\r\n";
// The time stamp at the start of every log line: digit groups two, two, two and three wide,
// separated by colons.
constexpr const char* TimePattern = R"(\d{2}:\d{2}:\d{2}:\d{3})";

// A file that cannot be read gives an empty list, the same as an empty log. The final CR LF leaves
// an empty last part that is dropped: "a\r\nb\r\n" splits into "a", "b", "" and yields two lines.
QStringList readLines(const QString& Path) {
    QString text;
    if (!readCp1252File(Path, text))
        return {};
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Matches a whole service line: time stamp, the source LOG padded to ten characters, What, one
// blank, the file name and a closing semicolon. Only FileName is escaped, because temporary paths
// contain dots, so What must not contain regex special characters.
bool isServiceLine(const QString& Line, const QString& What, const QString& FileName) {
    const QRegularExpression pattern(
        QStringLiteral("^%1;LOG       ;%2 %3;$")
            .arg(QLatin1String(TimePattern), What, QRegularExpression::escape(FileName)));
    return pattern.match(Line).hasMatch();
}

// The part of an entry line behind its time stamp, or an empty text for other lines.
QString entryBody(const QString& Line) {
    // Built once; group 1 is everything after the semicolon that follows the time stamp, so it
    // includes the padded source column.
    static const QRegularExpression entry(QStringLiteral("^%1;(.*)$").arg(TimePattern));
    const auto match = entry.match(Line);
    // Service lines are recognised by their LOG source column and yield an empty body, so that
    // only entries passed through WriteLog or log() are compared.
    if (!match.hasMatch() || Line.contains(QStringLiteral(";LOG       ;")))
        return {};
    return match.captured(1);
}

// Skips every line whose body is empty, so service lines, and any line without a time stamp, are
// left out.
QStringList entryBodies(const QStringList& Lines) {
    QStringList bodies;
    for (const QString& line : Lines) {
        const QString body = entryBody(line);
        if (!body.isEmpty())
            bodies.append(body);
    }
    return bodies;
}

// DayText is taken as a two-digit year followed by month and day, since "20" is prefixed before
// parsing it as yyyyMMdd. A text that does not parse gives an invalid date and so an invalid
// QDateTime.
QDateTime atDayTime(const QString& DayText, int DaysLater, const QTime& Time) {
    const QDate day = QDate::fromString(QStringLiteral("20") + DayText, QStringLiteral("yyyyMMdd"));
    return QDateTime(day.addDays(DaysLater), Time);
}

// Each test gets its own log folder and settings file; LogFile and the module state are cleared
// again by LogModuleShutdown in TearDown.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Root.isValid());
        // The order here fixes the indices TearDown restores from: 0 AppName, 1 CommonAppPath, 2
        // ConfigPath, 3 IniFileName.
        saved = {AppName, CommonAppPath, ConfigPath, IniFileName};
        savedLogging = COM_Logging;
        AppName = QLatin1String(TestAppName);
        CommonAppPath = Root.filePath(QStringLiteral("Gemeinsame Dateien/TK470"));
        ConfigPath = Root.filePath(QStringLiteral("Config"));
        IniFileName = ConfigPath + QStringLiteral("/VELMARCK.INI");
        ASSERT_TRUE(QDir().mkpath(CommonAppPath));
        ASSERT_TRUE(testutil::writeBytes(IniFileName, QByteArray(SettingsText)));
        // Logging must be on for WriteLog to create anything, and ProgramClosing must be false
        // because no log is started while it is set.
        COM_Logging = true;
        ProgramClosing = false;
    }

    void TearDown() override {
        // Shutting down first writes the queued entries and the closing line while the paths still
        // point into the temporary folder; only after that are the globals restored.
        LogModuleShutdown();
        ProgramClosing = false;
        ReleaseSettings();
        AppName = saved[0];
        CommonAppPath = saved[1];
        ConfigPath = saved[2];
        IniFileName = saved[3];
        COM_Logging = savedLogging;
    }

    // The log for one day is "<AppName>_<day>.Log" directly inside CommonAppPath.
    QString dayFile(const QString& Day) const {
        return QDir(CommonAppPath).filePath(QStringLiteral("TK470_%1.Log").arg(Day));
    }
    // The settings copy for one day sits next to the log, named after AppName, "Velmarck" and the
    // day.
    QString snapshotFile(const QString& Day) const {
        return QDir(CommonAppPath).filePath(QStringLiteral("TK470_Velmarck_%1.ini").arg(Day));
    }
    QString today() const { return LogDayText(QDateTime::currentDateTime()); }

    QTemporaryDir Root;
    std::vector<QString> saved;
    bool savedLogging = false;
};

} // namespace

// With logging off, WriteLog neither creates a log object nor writes a file, not even the settings
// copy.
TEST_F(LogTest, NothingIsCreatedWhileLoggingIsOff) {
    COM_Logging = false;
    WriteLog(QStringLiteral("Info"), QStringLiteral("Messung gestartet"));
    EXPECT_EQ(LogFile, nullptr);
    EXPECT_TRUE(QDir(CommonAppPath).isEmpty());
}

// Opening writes only the Create and Open lines; entries reach the file at the final flush, ahead
// of the Closed line, giving 2 + 2 + 1 = 5 lines.
TEST_F(LogTest, FirstEntryCreatesDayFileAndSnapshotAndEndWritesEntriesBeforeCloseLine) {
    WriteLog(QStringLiteral("Info"), QStringLiteral("Messung gestartet"));
    ASSERT_NE(LogFile, nullptr);
    const QString day = LogFile->DayText;
    const QString file = dayFile(day);
    EXPECT_EQ(LogFile->FileName, file);

    QStringList lines = readLines(file);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(isServiceLine(lines[0], QStringLiteral("Create Logfile"), file))
        << lines[0].toStdString();
    EXPECT_TRUE(isServiceLine(lines[1], QStringLiteral("Open Logfile"), file))
        << lines[1].toStdString();

    // The snapshot holds the settings as the store saw them.
    const QStringList snapshot = readLines(snapshotFile(day));
    EXPECT_TRUE(snapshot.contains(QStringLiteral("[PROGRAMM]")));
    EXPECT_TRUE(snapshot.contains(QStringLiteral("COM_Logging=ja")));
    EXPECT_TRUE(snapshot.contains(QStringLiteral("DataPath=Daten")));

    WriteLog(QStringLiteral("ErrInfo"), QStringLiteral("Strom zu hoch"));
    EXPECT_EQ(readLines(file).size(), 2) << "entries wait in memory until a flush";

    LogModuleShutdown();
    lines = readLines(file);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(entryBody(lines[2]), QStringLiteral("Info      ;Messung gestartet"));
    EXPECT_EQ(entryBody(lines[3]), QStringLiteral("ErrInfo   ;Strom zu hoch"));
    EXPECT_TRUE(isServiceLine(lines[4], QStringLiteral("Closed Logfile"), file))
        << lines[4].toStdString();
}

// Expected lines: Create, Open, first entry, Closed, Open, second entry, Closed, which is seven in
// all; index 2 holds the first run's entry and is not checked.
TEST_F(LogTest, SecondStartOfTheDayOnlyAppendsAnOpenLine) {
    WriteLog(QStringLiteral("Info"), QStringLiteral("erster Start"));
    const QString day = LogFile->DayText;
    LogModuleShutdown();
    const QByteArray firstSnapshot = testutil::readBytes(snapshotFile(day));
    ASSERT_FALSE(firstSnapshot.isEmpty());

    // Settings changed in between must not replace the day's snapshot.
    ASSERT_TRUE(testutil::writeBytes(IniFileName, QByteArray("[PROGRAMM]\r\nNeu=1\r\n")));
    WriteLog(QStringLiteral("Info"), QStringLiteral("zweiter Start"));
    // If midnight passed between the two starts, the test stops here instead of failing on the
    // line counts.
    ASSERT_EQ(LogFile->DayText, day);
    LogModuleShutdown();

    const QString file = dayFile(day);
    const QStringList lines = readLines(file);
    ASSERT_EQ(lines.size(), 7);
    EXPECT_TRUE(isServiceLine(lines[0], QStringLiteral("Create Logfile"), file));
    EXPECT_TRUE(isServiceLine(lines[1], QStringLiteral("Open Logfile"), file));
    EXPECT_TRUE(isServiceLine(lines[3], QStringLiteral("Closed Logfile"), file));
    EXPECT_TRUE(isServiceLine(lines[4], QStringLiteral("Open Logfile"), file));
    EXPECT_EQ(entryBody(lines[5]), QStringLiteral("Info      ;zweiter Start"));
    EXPECT_TRUE(isServiceLine(lines[6], QStringLiteral("Closed Logfile"), file));
    EXPECT_EQ(testutil::readBytes(snapshotFile(day)), firstSnapshot);
}

// A settings file saved as UTF-8 with its mark is copied as it is stored: a text Windows-1252
// cannot hold survives in the copy.
TEST_F(LogTest, TheSnapshotOfAUtf8SettingsFileIsUtf8WithItsMark) {
    // The expected copy is compared byte for byte, so the mark and every stored byte must pass
    // through unchanged.
    const QByteArray settings = "\xEF\xBB\xBF[PROGRAMM]\r\nCOM_Logging=ja\r\nProjekt=M\xC3\xBCller "
                                "\xCE\xA9\r\n\r\n";
    ASSERT_TRUE(testutil::writeBytes(IniFileName, settings));
    WriteLog(QStringLiteral("Info"), QStringLiteral("Messung gestartet"));
    ASSERT_NE(LogFile, nullptr);
    EXPECT_EQ(testutil::readBytes(snapshotFile(LogFile->DayText)), settings);
}

// A text the store holds but has not saved yet (a batch of writes is open) reaches the copy whole
// while the settings file is still Windows-1252: the copy is UTF-8 with its mark.
TEST_F(LogTest, TheSnapshotKeepsAnUnsavedTextWindows1252CannotHold) {
    {
        // While the batch lives, the write stays in the store only, as the unchanged file bytes
        // show; the log, and with it the copy, is created inside the batch.
        const TSettingsBatch Batch;
        ASSERT_TRUE(WriteSettingString(QStringLiteral("PROGRAMM"), QStringLiteral("Projekt"),
                                       QStringLiteral("Prüfstand Ω")));
        ASSERT_EQ(testutil::readBytes(IniFileName), QByteArray(SettingsText));
        WriteLog(QStringLiteral("Info"), QStringLiteral("Messung gestartet"));
        ASSERT_NE(LogFile, nullptr);
    }
    // Starts as Cp1252 and is overwritten by decodeTextFile with the encoding it detects in the
    // copy.
    TTextEncoding encoding = TTextEncoding::Cp1252;
    const QString snapshot =
        decodeTextFile(testutil::readBytes(snapshotFile(LogFile->DayText)), encoding);
    EXPECT_EQ(encoding, TTextEncoding::Utf8Bom);
    EXPECT_TRUE(snapshot.contains(QStringLiteral("\r\nProjekt=Prüfstand Ω\r\n")))
        << snapshot.toStdString();
}

// The day's snapshot reads the settings, whose access may show a message that is itself logged
// (here: an update file that cannot be archived because "UPDATES" is a file).
TEST_F(LogTest, MessageShownWhileTheLogIsCreatedIsKeptInThatOneLog) {
    // An update file beside a plain file named UPDATES makes archiving fail while the settings are
    // read for the copy, which calls the save-failure handler.
    ASSERT_TRUE(testutil::writeBytes(ConfigPath + QStringLiteral("/UPDATE.INI"),
                                     QByteArray("[PROGRAMM]\r\nNeu=1\r\n")));
    ASSERT_TRUE(testutil::writeBytes(ConfigPath + QStringLiteral("/UPDATES"), QByteArray("x")));
    int boxes = 0;
    // The handler calls WriteLog again while the first log is still being created; the timer
    // count, the single Open line and the two entries show that no second log is started.
    const SaveFailureHandler previous = SetSaveFailureHandler([&](const TSaveFailure& Failure) {
        ++boxes;
        WriteLog(QStringLiteral("ErrInfo"), SaveFailureText(Failure));
    });
    // Counts the TThreadedTimer children of the application; the test expects one more while a log
    // is open and the same count again after shutdown.
    const auto flushTimers = [] {
        return QCoreApplication::instance()->findChildren<TThreadedTimer*>().size();
    };
    const qsizetype timersBefore = flushTimers();

    WriteLog(QStringLiteral("Info"), QStringLiteral("Programmstart"));
    // Restored before any ASSERT can return early, because the handler captures the local counter
    // by reference.
    SetSaveFailureHandler(previous);
    ASSERT_NE(LogFile, nullptr);
    const QString file = LogFile->FileName;
    EXPECT_EQ(flushTimers(), timersBefore + 1) << "one log, one flush timer";
    LogModuleShutdown();
    EXPECT_EQ(flushTimers(), timersBefore) << "no log left behind";

    EXPECT_EQ(boxes, 1);
    const QStringList lines = readLines(file);
    EXPECT_EQ(lines.filter(QStringLiteral(";LOG       ;Open Logfile ")).size(), 1)
        << lines.join('\n').toStdString();
    const QStringList bodies = entryBodies(lines);
    ASSERT_EQ(bodies.size(), 2) << lines.join('\n').toStdString();
    EXPECT_EQ(bodies[0], QStringLiteral("Info      ;Programmstart"));
    EXPECT_TRUE(bodies[1].startsWith(QStringLiteral("ErrInfo   ;"))) << bodies[1].toStdString();
    // The failure text names the numbered archive file that could not be written.
    EXPECT_TRUE(bodies[1].contains(QStringLiteral("Update_001.INI"))) << bodies[1].toStdString();
    EXPECT_TRUE(isServiceLine(lines.last(), QStringLiteral("Closed Logfile"), file));
}

// Sequences of entries with flushes between them; "|" stands for a flush.
struct DuplicateCase {
    const char* Name;
    std::vector<std::pair<const char*, const char*>> Calls; // source, text; source "|" flushes
    QStringList Expected;
};

// Lets gtest print a failing case by its name.
void PrintTo(const DuplicateCase& c, std::ostream* os) {
    *os << c.Name;
}

// Reuses the LogTest folder setup for every parameter.
class LogDuplicates : public LogTest, public ::testing::WithParamInterface<DuplicateCase> {};

// A text is dropped only when, after trimming, it equals the newest still-queued text with the
// same case; the source is not compared, and after a flush nothing is queued, so a repeat is
// written again.
TEST_P(LogDuplicates, OnlyTheNewestQueuedTextIsCompared) {
    for (const auto& [source, text] : GetParam().Calls) {
        // The "|" marker flushes explicitly, and its text is ignored.
        if (QLatin1String(source) == QLatin1String("|")) {
            ASSERT_NE(LogFile, nullptr);
            ASSERT_TRUE(LogFile->Flush());
        } else {
            WriteLog(QLatin1String(source), QLatin1String(text));
        }
    }
    ASSERT_NE(LogFile, nullptr);
    const QString file = LogFile->FileName;
    LogModuleShutdown();
    EXPECT_EQ(entryBodies(readLines(file)), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, LogDuplicates,
    ::testing::Values(
        DuplicateCase{"SameTextOtherSource",
                      {{"Info", "Bereit"}, {"ErrInfo", "Bereit"}},
                      {QStringLiteral("Info      ;Bereit")}},
        DuplicateCase{"SameTextAfterFlush",
                      {{"Info", "Bereit"}, {"|", ""}, {"Info", "Bereit"}},
                      {QStringLiteral("Info      ;Bereit"), QStringLiteral("Info      ;Bereit")}},
        DuplicateCase{"NotConsecutive",
                      {{"Info", "A"}, {"Info", "B"}, {"Info", "A"}},
                      {QStringLiteral("Info      ;A"), QStringLiteral("Info      ;B"),
                       QStringLiteral("Info      ;A")}},
        DuplicateCase{"ComparedAfterTrimming",
                      {{"Info", "Bereit"}, {"Info", "  Bereit\r\n"}},
                      {QStringLiteral("Info      ;Bereit")}},
        DuplicateCase{"CaseCounts",
                      {{"Info", "bereit"}, {"Info", "Bereit"}},
                      {QStringLiteral("Info      ;bereit"), QStringLiteral("Info      ;Bereit")}}),
    [](const auto& info) { return std::string(info.param.Name); });

// How one entry appears in the file.
struct EntryLineCase {
    // One entry: the source and text given to WriteLog, and the body expected behind the time
    // stamp.
    const char* Name;
    QString Source;
    QString Text;
    QString Body;
};

void PrintTo(const EntryLineCase& c, std::ostream* os) {
    *os << c.Name;
}

class LogEntryLines : public LogTest, public ::testing::WithParamInterface<EntryLineCase> {};

// The source column is padded or cut to ten characters: "Info" gains six blanks and
// "Messablauf1234" keeps its first ten, "Messablauf". The text is trimmed, and each inner control
// character becomes one blank, so CR LF gives two blanks.
TEST_P(LogEntryLines, SourceIsTenCharactersAndControlCharactersBecomeBlanks) {
    WriteLog(GetParam().Source, GetParam().Text);
    ASSERT_NE(LogFile, nullptr);
    const QString file = LogFile->FileName;
    LogModuleShutdown();
    EXPECT_EQ(entryBodies(readLines(file)), QStringList{GetParam().Body});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LogEntryLines,
    ::testing::Values(EntryLineCase{"LineBreakBecomesTwoBlanks", QStringLiteral("DLG"),
                                    QStringLiteral("Eingabe Wert\r\neingeben"),
                                    QStringLiteral("DLG       ;Eingabe Wert  eingeben")},
                      EntryLineCase{"LongSourceIsCut", QStringLiteral("Messablauf1234"),
                                    QStringLiteral("Start"), QStringLiteral("Messablauf;Start")},
                      EntryLineCase{"OuterBlanksAndControlsTrimmed", QStringLiteral("SysInfo"),
                                    QStringLiteral("\t Kalibrierung fertig \r\n"),
                                    QStringLiteral("SysInfo   ;Kalibrierung fertig")},
                      EntryLineCase{"UmlautsKept", QStringLiteral("Info"),
                                    QStringLiteral("Größe µA überschritten"),
                                    QStringLiteral("Info      ;Größe µA überschritten")}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(LogTest, FileIsWindows1252) {
    WriteLog(QStringLiteral("Info"), QStringLiteral("Größe"));
    const QString file = LogFile->FileName;
    LogModuleShutdown();
    // The literal is split before "e" because a hex escape would otherwise take the following e as
    // one more hex digit.
    EXPECT_TRUE(testutil::readBytes(file).contains(QByteArray("Gr\xF6\xDF"
                                                              "e")));
}

// log() takes an explicit time. An entry from the next day closes the old file during the flush
// and opens the new one, which gets its own Create and Open lines and its own settings copy. The
// old file ends with Create, Open, Start, the late entry and Closed; the new file has no Closed
// line yet.
TEST_F(LogTest, EntriesGoToTheFileOfTheirOwnDay) {
    WriteLog(QStringLiteral("Info"), QStringLiteral("Start"));
    ASSERT_NE(LogFile, nullptr);
    const QString day = LogFile->DayText;
    const QDateTime lateEvening = atDayTime(day, 0, QTime(23, 59, 50));
    const QDateTime afterMidnight = atDayTime(day, 1, QTime(0, 0, 10));
    const QString nextDay = LogDayText(afterMidnight);
    LogFile->log(QStringLiteral("Info"), QStringLiteral("vor Mitternacht"), lateEvening);
    LogFile->log(QStringLiteral("Info"), QStringLiteral("nach Mitternacht"), afterMidnight);
    ASSERT_TRUE(LogFile->Flush());
    EXPECT_EQ(LogFile->DayText, nextDay);

    const QString oldFile = dayFile(day);
    const QStringList oldLines = readLines(oldFile);
    ASSERT_EQ(oldLines.size(), 5);
    EXPECT_EQ(entryBody(oldLines[3]), QStringLiteral("Info      ;vor Mitternacht"));
    EXPECT_TRUE(isServiceLine(oldLines[4], QStringLiteral("Closed Logfile"), oldFile));

    const QString newFile = dayFile(nextDay);
    const QStringList newLines = readLines(newFile);
    ASSERT_EQ(newLines.size(), 3);
    EXPECT_TRUE(isServiceLine(newLines[0], QStringLiteral("Create Logfile"), newFile));
    EXPECT_TRUE(isServiceLine(newLines[1], QStringLiteral("Open Logfile"), newFile));
    EXPECT_EQ(entryBody(newLines[2]), QStringLiteral("Info      ;nach Mitternacht"));
    EXPECT_TRUE(QFileInfo::exists(snapshotFile(nextDay)));
}

// Even while the program closes, a next-day entry still creates the new day's file, which here
// also receives its Closed line.
TEST_F(LogTest, RollOverWhileClosingStillWritesTheNewDaysFile) {
    WriteLog(QStringLiteral("Info"), QStringLiteral("Start"));
    const QString day = LogFile->DayText;
    const QDateTime afterMidnight = atDayTime(day, 1, QTime(0, 0, 5));
    const QString nextDay = LogDayText(afterMidnight);
    LogFile->log(QStringLiteral("Info"), QStringLiteral("beim Beenden"), afterMidnight);
    ProgramClosing = true;
    LogModuleShutdown();

    const QString newFile = dayFile(nextDay);
    const QStringList newLines = readLines(newFile);
    ASSERT_EQ(newLines.size(), 4);
    EXPECT_TRUE(isServiceLine(newLines[0], QStringLiteral("Create Logfile"), newFile));
    EXPECT_TRUE(isServiceLine(newLines[1], QStringLiteral("Open Logfile"), newFile));
    EXPECT_EQ(entryBody(newLines[2]), QStringLiteral("Info      ;beim Beenden"));
    EXPECT_TRUE(isServiceLine(newLines[3], QStringLiteral("Closed Logfile"), newFile));
    const QStringList oldLines = readLines(dayFile(day));
    EXPECT_TRUE(isServiceLine(oldLines.last(), QStringLiteral("Closed Logfile"), dayFile(day)));
}

// A folder at the new file's path makes the open fail. Both waiting entries then go to standard
// error, while the old file keeps a single Closed line and neither entry.
TEST_F(LogTest, RollOverThatCannotOpenSendsEntriesToStandardErrorAndNotToTheOldFile) {
    WriteLog(QStringLiteral("Info"), QStringLiteral("Start"));
    const QString day = LogFile->DayText;
    const QDateTime afterMidnight = atDayTime(day, 1, QTime(0, 0, 5));
    // A folder where the new day's file belongs cannot be opened as a file.
    ASSERT_TRUE(QDir().mkpath(dayFile(LogDayText(afterMidnight))));
    LogFile->log(QStringLiteral("Info"), QStringLiteral("verloren?"), afterMidnight);
    LogFile->log(QStringLiteral("Info"), QStringLiteral("auch noch"), afterMidnight);

    testing::internal::CaptureStderr();
    LogModuleShutdown();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Info      ;verloren?"), std::string::npos) << err;
    EXPECT_NE(err.find("Info      ;auch noch"), std::string::npos) << err;

    const QStringList oldLines = readLines(dayFile(day));
    ASSERT_FALSE(oldLines.isEmpty());
    EXPECT_TRUE(isServiceLine(oldLines.last(), QStringLiteral("Closed Logfile"), dayFile(day)));
    EXPECT_EQ(oldLines.filter(QStringLiteral("Closed Logfile")).size(), 1);
    EXPECT_TRUE(entryBodies(oldLines).filter(QStringLiteral("verloren")).isEmpty());
}

// Without the folder, the entry is written to standard error and no log object is kept; once the
// folder exists the next WriteLog opens the log, and the lost entry does not appear in it.
TEST_F(LogTest, MissingFolderKeepsNoLogAndTheNextEntryTriesAgain) {
    const QString folder = CommonAppPath;
    ASSERT_TRUE(QDir(folder).removeRecursively());

    testing::internal::CaptureStderr();
    WriteLog(QStringLiteral("Info"), QStringLiteral("ohne Ordner"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(LogFile, nullptr);
    EXPECT_NE(err.find("ohne Ordner"), std::string::npos) << err;

    ASSERT_TRUE(QDir().mkpath(folder));
    WriteLog(QStringLiteral("Info"), QStringLiteral("mit Ordner"));
    ASSERT_NE(LogFile, nullptr);
    EXPECT_TRUE(LogFile->Opened);
    const QString file = LogFile->FileName;
    LogModuleShutdown();
    EXPECT_EQ(entryBodies(readLines(file)), QStringList{QStringLiteral("Info      ;mit Ordner")});
}

// While ProgramClosing is set, WriteLog starts no log and creates no file.
TEST_F(LogTest, NoLogIsStartedWhileTheProgramCloses) {
    ProgramClosing = true;
    WriteLog(QStringLiteral("Info"), QStringLiteral("zu spät"));
    EXPECT_EQ(LogFile, nullptr);
    EXPECT_TRUE(QDir(CommonAppPath).isEmpty());
}

// The queued lambda runs during the final flush, after the log stops taking entries, so the file
// holds only the first entry.
TEST_F(LogTest, EntriesLoggedWhileTheLogEndsAreIgnored) {
    WriteLog(QStringLiteral("Info"), QStringLiteral("Start"));
    const QString file = LogFile->FileName;
    // Runs inside the final flush, when the log no longer accepts entries.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] { WriteLog(QStringLiteral("Info"), QStringLiteral("zu spaet")); }, Qt::QueuedConnection);
    LogModuleShutdown();
    const QStringList lines = readLines(file);
    EXPECT_EQ(entryBodies(lines), QStringList{QStringLiteral("Info      ;Start")});
    EXPECT_TRUE(isServiceLine(lines.last(), QStringLiteral("Closed Logfile"), file));
}

// The queued lambda runs while Flush processes events, and its entry is written in that same
// flush, leaving nothing queued.
TEST_F(LogTest, EntryLoggedInsideAFlushJoinsThatFlush) {
    WriteLog(QStringLiteral("Info"), QStringLiteral("erste"));
    // Runs when the flush processes events after writing the first entry.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] { WriteLog(QStringLiteral("Info"), QStringLiteral("verschachtelt")); },
        Qt::QueuedConnection);
    ASSERT_TRUE(LogFile->Flush());
    EXPECT_EQ(LogFile->QueuedCount(), 0);
    EXPECT_EQ(entryBodies(readLines(LogFile->FileName)),
              (QStringList{QStringLiteral("Info      ;erste"),
                           QStringLiteral("Info      ;verschachtelt")}));
}

// The timer starts at FlushInterval with idle priority; the interval is then cut to 30 ms so the
// test can wait for a real tick within 3000 ms.
TEST_F(LogTest, FlushTimerWritesQueuedEntriesAndStopsOnceTheProgramCloses) {
    constexpr quint32 shortInterval = 30;
    constexpr int limit = 3000;
    WriteLog(QStringLiteral("Info"), QStringLiteral("im Takt"));
    TThreadedTimer* timer = LogFile->FlushTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->Interval(), TQNLogFile::FlushInterval);
    EXPECT_EQ(timer->ThreadPriority(), TThreadPriority::tpIdle);
    EXPECT_TRUE(timer->Enabled());
    timer->setInterval(shortInterval);

    // Polls events with 1 ms pauses until done() holds or the limit passes, and returns the last
    // result of done().
    const auto runUntil = [&](auto done) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < limit) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    };
    ASSERT_TRUE(runUntil([&] { return LogFile->QueuedCount() == 0; }));
    EXPECT_EQ(entryBodies(readLines(LogFile->FileName)),
              QStringList{QStringLiteral("Info      ;im Takt")});
    EXPECT_TRUE(runUntil([&] { return timer->Enabled(); })) << "enabled again after the flush";

    // Once ProgramClosing is set, the next timer flush leaves the timer disabled.
    ProgramClosing = true;
    WriteLog(QStringLiteral("Info"), QStringLiteral("letzter Takt"));
    ASSERT_TRUE(runUntil([&] { return LogFile->QueuedCount() == 0; }));
    EXPECT_FALSE(timer->Enabled());
}

// One call of LogBaseName: the parameters passed in and the name expected back.
struct BaseNameCase {
    const char* Name;
    QStringList Arguments;
    QString Expected;
};

void PrintTo(const BaseNameCase& c, std::ostream* os) {
    *os << c.Name;
}

class LogBaseNames : public ::testing::TestWithParam<BaseNameCase> {};

// The first parameter, trimmed, is joined with "_", folder separators become "_", and the result
// is cut to 255 characters: the six characters of "TK470_" plus 249 p make 255.
TEST_P(LogBaseNames, FirstParameterJoinsTheName) {
    EXPECT_EQ(LogBaseName(QStringLiteral("TK470"), GetParam().Arguments), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LogBaseNames,
    ::testing::Values(
        BaseNameCase{"NoParameter", {}, QStringLiteral("TK470")},
        BaseNameCase{"Trimmed", {QStringLiteral("  Serie7 ")}, QStringLiteral("TK470_Serie7")},
        BaseNameCase{
            "SecondIgnored", {QStringLiteral("A"), QStringLiteral("B")}, QStringLiteral("TK470_A")},
        BaseNameCase{
            "FolderSeparatorReplaced", {QStringLiteral("../x")}, QStringLiteral("TK470_.._x")},
        BaseNameCase{"CutTo255",
                     {QString(300, QLatin1Char('p'))},
                     QStringLiteral("TK470_") + QString(249, QLatin1Char('p'))}),
    [](const auto& info) { return std::string(info.param.Name); });

// The hook is called with true and 2 queued entries before writing, and with false and 0 after; a
// second Flush with an empty queue does not call it.
TEST_F(LogTest, BusyCursorIsShownWhileAFlushWrites) {
    std::vector<std::pair<bool, int>> calls; // busy flag, entries still queued
    SetLogBusyCursorHook([&](bool busy) { calls.emplace_back(busy, LogFile->QueuedCount()); });
    WriteLog(QStringLiteral("Info"), QStringLiteral("A"));
    WriteLog(QStringLiteral("Info"), QStringLiteral("B"));
    ASSERT_TRUE(LogFile->Flush());
    ASSERT_TRUE(LogFile->Flush()); // nothing queued: the cursor stays as it is
    // Cleared before the captured local vector goes out of scope, since the shutdown flush in
    // TearDown would otherwise call the hook.
    SetLogBusyCursorHook({});
    const std::vector<std::pair<bool, int>> expected{{true, 2}, {false, 0}};
    EXPECT_EQ(calls, expected);
}
