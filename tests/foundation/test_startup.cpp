/*
 * Runs the program start-up, InitApplicationIn, in a throw-away application folder and checks what
 * it leaves behind: the settings file on disk, the global separators, words, folders and version
 * texts, the registered variables, the message boxes it asks for and the single-instance lock. The
 * StartupTest fixture builds the folder under a QTemporaryDir. It records each message-box request
 * through a handler that answers Abort/Ignore boxes with the fixture's answer and all other boxes
 * with Ok, and it swaps the variable list out. TearDown calls DoneApplication, then puts back the
 * handler, the variable list and every global that SavedGlobals copied. A test that starts the
 * program twice must call DoneApplication between the two starts. Two parameterised suites vary
 * the stored data folder and the separator codes.
 */
#include "childrun.h"
#include "instancelock.h"
#include "qninit.h"
#include "qnlib_codec.h"
#include "qnlib_ini.h"
#include "qnlib_locconst.h"
#include "qnlib_modules.h"
#include "qnlib_msgbox.h"
#include "qnlib_resstr.h"
#include "qnlib_str.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Everything the start-up changes, so each test leaves the process as it found it.
struct SavedGlobals {
    // Each member copies its global when the fixture is constructed, which is before SetUp changes
    // anything, because StartupTest holds a SavedGlobals by value.
    QChar decimal = DecimalSeparator, list = ListSeparator, thousand = ThousandSeparator,
          date = DateSeparator;
    QString shortDate = ShortDateFormat, shortTime = ShortTimeFormat;
    qint32 hint = HintHidePause;
    bool localized = LocalizedBoolean;
    TWordPair boolWords = BoolWords, localBoolWords = LocalBoolWords, passFailWords = PassFailWords,
              activeWords = ActiveWords, onOffWords = OnOffWords;
    QString csv = CsvExtension, dateTime = DateTimeFormatText;
    qint32 decimals = DefaultDecimals;
    bool debug = DebugModus, logging = COM_Logging;
    QString appName = AppName, appPath = AppPath, qnsoft = QNSOFTPath, config = ConfigPath,
            ini = IniFileName;
    // The eleven folder globals are kept in a fixed order, and restore repeats that order in its
    // pointer table. A new folder must go at the same position in both arrays, and both counts
    // must rise with it.
    QString folders[11] = {DataPath,     ExportPath,  CommonfilePath, CommonAppPath,
                           ReportsPath,  ScriptsPath, TempPath,       DefaultsPath,
                           ResourcePath, RamdiskPath, ArchivPath};
    QString fileVersion = FileVersion, productName = ProductName, productInfo = ProductInfo,
            buildInfo = BuildInfo;

    // TearDown calls this last, after DoneApplication, so any value the shut-down leaves in these
    // globals is overwritten as well.
    void restore() {
        DecimalSeparator = decimal;
        ListSeparator = list;
        ThousandSeparator = thousand;
        DateSeparator = date;
        ShortDateFormat = shortDate;
        ShortTimeFormat = shortTime;
        HintHidePause = hint;
        LocalizedBoolean = localized;
        BoolWords = boolWords;
        LocalBoolWords = localBoolWords;
        PassFailWords = passFailWords;
        ActiveWords = activeWords;
        OnOffWords = onOffWords;
        CsvExtension = csv;
        DateTimeFormatText = dateTime;
        DefaultDecimals = decimals;
        DebugModus = debug;
        COM_Logging = logging;
        AppName = appName;
        AppPath = appPath;
        QNSOFTPath = qnsoft;
        ConfigPath = config;
        IniFileName = ini;
        QString* targets[11] = {&DataPath,     &ExportPath,  &CommonfilePath, &CommonAppPath,
                                &ReportsPath,  &ScriptsPath, &TempPath,       &DefaultsPath,
                                &ResourcePath, &RamdiskPath, &ArchivPath};
        for (int i = 0; i < 11; ++i)
            *targets[i] = folders[i];
        FileVersion = fileVersion;
        ProductName = productName;
        ProductInfo = productInfo;
        BuildInfo = buildInfo;
    }
};

// The tests expect AppName, the product name and the variable PROGRAMM.produkname to be KeyName,
// which is this name in capitals without the hyphen. A program file named only with hyphens is
// refused further down.
const QString ProgramName = QStringLiteral("Mess-Platz");
const QString KeyName = QStringLiteral("MESSPLATZ");

class StartupTest : public ::testing::Test {
protected:
    // The order matters. The app folder must exist before a test writes settings, and the handler
    // must be in place before any start-up can raise a box. The swap leaves VariableList null
    // (savedVariables starts empty), so registered sees only what this start-up adds.
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        useAppFolder(QStringLiteral("Mess/TK"));
        // Only Abort/Ignore boxes get the fixture's answer, which is how the missing-file tests
        // choose between ending and creating the file. The old handler is kept for TearDown.
        previousHandler = SetMsgBoxHandler([this](const MsgBoxRequest& request) {
            boxes.push_back(request);
            return request.buttons == MsgBoxButtons::AbortIgnore ? answer : MsgBoxResult::Ok;
        });
        std::swap(savedVariables, VariableList);
        // The words the settings file starts with.
        BoolWords = {QStringLiteral("false"), QStringLiteral("true")};
        LocalBoolWords = {QStringLiteral("nein"), QStringLiteral("ja")};
        LocalizedBoolean = false;
        // After a start on an empty file, the first test expects both this comma and its code 44
        // under CSV_Kommazeichen_Wert.
        DecimalSeparator = QLatin1Char(',');
    }

    // DoneApplication runs first, while this test's globals and variable list are still in place.
    // Tests that already called it rely on a second call doing no harm.
    void TearDown() override {
        DoneApplication();
        SetMsgBoxHandler(previousHandler);
        VariableList = std::move(savedVariables);
        saved.restore();
    }

    // Sets the folder the start-up treats as its own, below the temporary root. With the default
    // Mess/TK, its parent root/Mess is what the tests expect as QNSOFTPath. A later call switches
    // folders and leaves the old one in place.
    void useAppFolder(const QString& relative) {
        appFolder = root.path() + QLatin1Char('/') + relative;
        ASSERT_TRUE(QDir().mkpath(appFolder));
    }

    // The program file lies directly in the app folder, and the tests expect AppPath to be that
    // folder. parameters is the count of command-line parameters, which decides whether a second
    // instance may run.
    TStartupEnvironment environment(qsizetype parameters = 0) const {
        return {appFolder, appFolder + QLatin1Char('/') + ProgramName, parameters};
    }

    // The settings file has a fixed name in Config below the app folder, and the tests expect
    // IniFileName to equal this path.
    QString settingsFile() const { return appFolder + QStringLiteral("/Config/VELMARCK.INI"); }

    void writeSettings(const QString& text) {
        // The text is written in code page 1252, the settings file's code page, so non-ASCII text
        // such as "Prüfstand 3" reads back unchanged.
        ASSERT_TRUE(testutil::writeBytes(settingsFile(), toCp1252(text)));
    }

    // The file as the next start would load it.
    std::unique_ptr<TMemIniFile> settingsOnDisk() const {
        // Each call opens a new TMemIniFile, so every check sees the file as it is on disk at that
        // moment.
        return std::make_unique<TMemIniFile>(settingsFile());
    }

    // Returns an invalid QVariant when the list is null or lacks the name (IndexOf gives a
    // negative index for a miss). Otherwise it returns the value of the object stored with that
    // name.
    static QVariant registered(const QString& name) {
        if (!VariableList)
            return {};
        const int index = VariableList->IndexOf(name);
        return index < 0 ? QVariant() : VariableList->Objects(index)->Value;
    }

    // This folder is deleted with its contents when the fixture is destroyed. Its path is what %1
    // stands for in the folder cases.
    QTemporaryDir root;
    QString appFolder;
    std::vector<MsgBoxRequest> boxes;
    // Abort is the default, so a missing settings file ends the start-up unless a test sets
    // Ignore.
    MsgBoxResult answer = MsgBoxResult::Abort;
    MsgBoxHandler previousHandler;
    // Holds the process's variable list while a test runs; TearDown moves it back.
    std::unique_ptr<TVariableList> savedVariables;
    SavedGlobals saved;
};

// An empty file gets three sections, PATH then PROGRAMM then STRING_CONSTANTS. Each section lists
// its keys in the order checked here, with their defaults written in.
TEST_F(StartupTest, FillsAnEmptySettingsFileWithEveryProgramKeyInOrder) {
    writeSettings(QString());
    ASSERT_TRUE(InitApplicationIn(environment()));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(IniFile, nullptr) << "the start-up leaves the store released";

    const auto ini = settingsOnDisk();
    EXPECT_EQ(ini->ReadSections(), (QStringList{"PATH", "PROGRAMM", "STRING_CONSTANTS"}));
    EXPECT_EQ(ini->ReadSection("PATH"),
              (QStringList{"Datapath", "Exportpath", "CommonfilePath", "CommonAppPath",
                           "Reportspath", "Scriptspath", "Temppath", "Defaultspath", "Resourcepath",
                           "Ramdiskpath", "Archivpath"}));
    // "Version" and "OemLogo" have empty defaults and are not written.
    EXPECT_EQ(
        ini->ReadSection("PROGRAMM"),
        (QStringList{"DebugModus", "DebugSQL", "COM_Logging", "Default_NKStellen", "Fullscreen",
                     "Screen_Height_Max", "Screen_Width_Max", "CSV_Kommazeichen_Wert",
                     "CSV_Trennzeichen_Wert", "CSV_Dateierweiterung", "MyDatetimeFormat",
                     "Testmodus", "UseExterneProgramme", "KundenProgrammHeader", "Projekt",
                     "Hintdauer", "Localized_Boolean", "Language"}));
    // The pairs come out false word first: pass/fail, active, the preset BoolWords, the preset
    // LocalBoolWords and on/off.
    EXPECT_EQ(
        ini->ReadSectionValues("STRING_CONSTANTS"),
        (QStringList{"fail_String=fail", "Pass_String=pass", "Inaktiv_String=inaktiv",
                     "Aktiv_String=aktiv", "False_String=false", "True_String=true",
                     "Falsch_String=nein", "Wahr_String=ja", "aus_String=aus", "ein_String=ein"}));

    // These keys must carry exactly these defaults; the remaining PROGRAMM keys only have to
    // exist.
    const struct {
        const char* key;
        const char* value;
    } programm[] = {{"DebugModus", "false"},
                    {"COM_Logging", "true"},
                    {"Default_NKStellen", "4"},
                    {"Fullscreen", "true"},
                    {"CSV_Kommazeichen_Wert", "44"},
                    {"CSV_Dateierweiterung", "csv"},
                    {"MyDatetimeFormat", "DD.MM.YYYY hh:mm:ss"},
                    {"KundenProgrammHeader", "_"},
                    {"Projekt", "_"},
                    {"Hintdauer", "5000"},
                    {"Localized_Boolean", "true"},
                    {"Language", "1031"}};
    for (const auto& entry : programm)
        EXPECT_EQ(ini->ReadString("PROGRAMM", entry.key, "?"), QString::fromUtf8(entry.value))
            << entry.key;

    EXPECT_EQ(AppName, KeyName);
    EXPECT_EQ(AppPath, appFolder);
    // QNSOFTPath is the parent of the app folder. The common-files folder lies below it, and the
    // per-program folder below that is named after the key.
    EXPECT_EQ(QNSOFTPath, root.path() + "/Mess");
    EXPECT_EQ(ConfigPath, appFolder + "/Config");
    EXPECT_EQ(IniFileName, settingsFile());
    EXPECT_EQ(DataPath, appFolder + "/Data");
    EXPECT_EQ(CommonfilePath, root.path() + "/Mess/Gemeinsame Dateien");
    EXPECT_EQ(CommonAppPath, root.path() + "/Mess/Gemeinsame Dateien/" + KeyName);
    // With no ramdisk set in the file, the ramdisk folder is expected to be the data folder.
    EXPECT_EQ(RamdiskPath, DataPath);
    for (const QString* folder :
         {&DataPath, &ExportPath, &CommonfilePath, &CommonAppPath, &ReportsPath, &ScriptsPath,
          &TempPath, &DefaultsPath, &ResourcePath, &RamdiskPath, &ArchivPath})
        EXPECT_TRUE(QFileInfo(*folder).isDir()) << folder->toStdString();

    EXPECT_FALSE(DebugModus);
    EXPECT_TRUE(COM_Logging);
    EXPECT_TRUE(LocalizedBoolean);
    // The stored extension "csv" comes back with a leading dot.
    EXPECT_EQ(CsvExtension, ".csv");
    EXPECT_EQ(DecimalSeparator, QLatin1Char(','));
    // No thousands separator is expected to be set.
    EXPECT_EQ(ThousandSeparator, QChar());
    // The short date format uses different letters from the stored MyDatetimeFormat text.
    EXPECT_EQ(ShortDateFormat, "dd.MM.yyyy");
    EXPECT_EQ(HintHidePause, 5000);
    EXPECT_EQ(FileVersion, TK470_VERSION);
    EXPECT_EQ(ProductInfo, KeyName + " (build " TK470_VERSION " velmarck elektronik)");
    EXPECT_EQ(BuildInfo, "build " TK470_VERSION);
    // After a normal start the instance lock is held until DoneApplication.
    EXPECT_TRUE(InstanceMutex.IsLocked());
}

TEST_F(StartupTest, BooleansAddedAfterTheStartUpUseTheLocalizedWords) {
    writeSettings(QString());
    ASSERT_TRUE(InitApplicationIn(environment()));
    // The key is first read after the start-up, with true as its default. It is written with the
    // local true word "ja" because Localized_Boolean ended up true.
    EXPECT_TRUE(ReadSettingBool("Programm", "SpeichernSofort", true));
    EXPECT_EQ(settingsOnDisk()->ReadString("PROGRAMM", "SpeichernSofort", "?"), "ja");
}

TEST_F(StartupTest, RegistersFoldersAndProgramTextsAsVariables) {
    // The header text in the file is registered as the variable PROGRAMM.KundenInfo.
    writeSettings("[PROGRAMM]\nKundenProgrammHeader=Firma Muster\n");
    ASSERT_TRUE(InitApplicationIn(environment()));
    // PROGRAMM.AppName holds the full program file, unlike the global AppName, which holds the
    // key.
    EXPECT_EQ(registered("PROGRAMM.AppName"), appFolder + "/" + ProgramName);
    EXPECT_EQ(registered("PATH.AppPath"), appFolder);
    EXPECT_EQ(registered("PATH.Configpath"), ConfigPath);
    EXPECT_EQ(registered("PATH.QNSOFTPath"), QNSOFTPath);
    EXPECT_EQ(registered("PATH.Datapath"), DataPath);
    EXPECT_EQ(registered("PROGRAMM.Buildinfo"), BuildInfo);
    EXPECT_EQ(registered("PROGRAMM.Produkinfo"), ProductInfo);
    EXPECT_EQ(registered("PROGRAMM.produkname"), KeyName);
    EXPECT_EQ(registered("PROGRAMM.KundenInfo"), "Firma Muster");
    // Only the temp and home folders are expected to match Qt's own folders.
    EXPECT_EQ(registered("SystemPath.WindowsTemp"), QDir::tempPath());
    EXPECT_EQ(registered("SystemPath.ProfileFolder"), QDir::homePath());
    const char* const systemFolders[] = {"CommonFiles",
                                         "Current",
                                         "ProgramFiles",
                                         "Windows",
                                         "WindowsSystem",
                                         "WindowsTemp",
                                         "DesktopFolder",
                                         "ProgramsFolder",
                                         "PersonalFolder",
                                         "FavoritesFolder",
                                         "StartupFolder",
                                         "RecentFolder",
                                         "SendToFolder",
                                         "StartmenuFolder",
                                         "DesktopDirectoryFolder",
                                         "NethoodFolder",
                                         "FontsFolder",
                                         "CommonStartmenuFolder",
                                         "CommonProgramsFolder",
                                         "CommonStartupFolder",
                                         "CommonDesktopdirectoryFolder",
                                         "CommonAppdataFolder",
                                         "AppdataFolder",
                                         "PrinthoodFolder",
                                         "CommonFavoritesFolder",
                                         "TemplatesFolder",
                                         "InternetCacheFolder",
                                         "CookiesFolder",
                                         "HistoryFolder",
                                         "ProfileFolder"};
    // All 30 names must be registered, even those with no folder on this system (an empty string
    // is still a valid QVariant), and none may end in a slash.
    for (const char* name : systemFolders) {
        const QVariant value = registered(QStringLiteral("SystemPath.") + name);
        EXPECT_TRUE(value.isValid()) << name;
        EXPECT_FALSE(value.toString().endsWith('/')) << name;
    }
    // Windows-only folders have no counterpart here.
    EXPECT_EQ(registered("SystemPath.Windows"), QString());
}

// The placeholder "_" that the start-up writes stands for no customer text, so KundenInfo is
// registered empty.
TEST_F(StartupTest, HeaderPlaceholderRegistersAnEmptyCustomerText) {
    writeSettings(QString());
    ASSERT_TRUE(InitApplicationIn(environment()));
    EXPECT_EQ(settingsOnDisk()->ReadString("PROGRAMM", "KundenProgrammHeader", "?"), "_");
    EXPECT_EQ(registered("PROGRAMM.KundenInfo"), QString());
}

// One stored Datapath value, the data folder it should become, and whether the start-up is
// expected to create that folder.
struct FolderKeyCase {
    const char* name;
    const char* stored;       // %1 = the test's root folder
    const char* expectedData; // %1 = the test's root folder; empty: as stored
    bool created;
};

// Prints only the case name, so gtest output names the case instead of dumping the struct's bytes.
void PrintTo(const FolderKeyCase& c, std::ostream* os) {
    *os << c.name;
}

class FolderKeyTest : public StartupTest, public ::testing::WithParamInterface<FolderKeyCase> {};

TEST_P(FolderKeyTest, ExpandsAndCreatesLocalFoldersOnly) {
    const FolderKeyCase& c = GetParam();
    // For example, Plain stores root/Messdaten. Network stores a path with two leading slashes,
    // because root.path() itself starts with one.
    const QString stored = QString::fromUtf8(c.stored).arg(root.path());
    writeSettings("[PATH]\nDatapath=" + stored + "\n");
    ASSERT_TRUE(InitApplicationIn(environment()));
    // An empty expectedData means the stored text must be kept, as in the Network and Relative
    // cases.
    const QString expected =
        *c.expectedData ? QString::fromUtf8(c.expectedData).arg(root.path()) : stored;
    // The letters of a macro text are the settings store's business; the folder is what counts.
    EXPECT_EQ(DataPath.compare(expected, Qt::CaseInsensitive), 0) << DataPath.toStdString();
    // Only absolute local folders are created. A share path or a relative path must not become a
    // folder.
    EXPECT_EQ(QFileInfo(DataPath).isDir(), c.created);
    // The folder macro resolves to the folder read, for keys read after it.
    EXPECT_EQ(registered("PATH.Datapath"), DataPath);
}

// Macros match in any letter case. $qnsoftpath becomes the parent root/Mess, and $APPPATH becomes
// the app folder root/Mess/TK.
INSTANTIATE_TEST_SUITE_P(
    Cases, FolderKeyTest,
    ::testing::Values(
        FolderKeyCase{"Plain", "%1/Messdaten", "", true},
        // A share is used as it stands; on this system "//x" would name the local "/x".
        FolderKeyCase{"Network", "/%1/Netz", "", false},
        FolderKeyCase{"Relative", "Messdaten", "", false},
        FolderKeyCase{"StartFolderMacro", "$APPPATH/Messdaten", "%1/Mess/TK/Messdaten", true},
        FolderKeyCase{"ParentMacro", "$qnsoftpath/Daten", "%1/Mess/Daten", true}),
    [](const auto& info) { return std::string(info.param.name); });

// The settings text, the decimal and list separators it should yield, and how 1.5 with two
// decimals is then written.
struct SeparatorCase {
    const char* name;
    const char* settings;
    QChar decimal;
    QChar list;
    const char* floatText;
};

void PrintTo(const SeparatorCase& c, std::ostream* os) {
    *os << c.name;
}

class SeparatorTest : public StartupTest, public ::testing::WithParamInterface<SeparatorCase> {};

TEST_P(SeparatorTest, ComeFromTheirCharacterCodes) {
    const SeparatorCase& c = GetParam();
    writeSettings(QString::fromUtf8(c.settings));
    ASSERT_TRUE(InitApplicationIn(environment()));
    EXPECT_EQ(DecimalSeparator, c.decimal);
    EXPECT_EQ(ListSeparator, c.list);
    // Every later number of the program uses the configured separator.
    WriteSettingFloat("Programm", "Probe", 2, 1.5);
    // With two decimals, 1.5 is written as 1.50 or 1,50, following DecimalSeparator.
    EXPECT_EQ(settingsOnDisk()->ReadString("PROGRAMM", "Probe", "?"), c.floatText);
}

// The codes are character codes: 46 is '.', 59 is ';', 44 is ',' and 9 is tab. In the third case
// 302 is 256 + 46, so its low byte gives '.'. The byte 128 in code page 1252 is the euro sign,
// U+20AC.
INSTANTIATE_TEST_SUITE_P(
    Cases, SeparatorTest,
    ::testing::Values(
        SeparatorCase{"Point", "[PROGRAMM]\nCSV_Kommazeichen_Wert=46\nCSV_Trennzeichen_Wert=59\n",
                      QLatin1Char('.'), QLatin1Char(';'), "1.50"},
        SeparatorCase{"CommaAndTab",
                      "[PROGRAMM]\nCSV_Kommazeichen_Wert=44\nCSV_Trennzeichen_Wert=9\n",
                      QLatin1Char(','), QLatin1Char('\t'), "1,50"},
        // Only the low 8 bits count, read in the settings file's code page.
        SeparatorCase{"LowBitsOnly",
                      "[PROGRAMM]\nCSV_Kommazeichen_Wert=302\nCSV_Trennzeichen_Wert=128\n",
                      QLatin1Char('.'), QChar(0x20AC), "1.50"}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a list separator key the user's one is taken, but never the decimal separator: the
// values of a curve file line could not be told apart.
TEST_F(StartupTest, DefaultListSeparatorIsNeverTheDecimalSeparator) {
    // There are three starts: no key, a decimal point, and code 59 for the decimal separator. The
    // list separator must differ from the decimal separator each time, and its code page 1252 code
    // must be written back.
    for (const char* settings :
         {"", "[PROGRAMM]\nCSV_Kommazeichen_Wert=46\n", "[PROGRAMM]\nCSV_Kommazeichen_Wert=59\n"}) {
        writeSettings(QString::fromUtf8(settings));
        ASSERT_TRUE(InitApplicationIn(environment()));
        EXPECT_NE(ListSeparator, DecimalSeparator) << settings;
        EXPECT_EQ(settingsOnDisk()->ReadString("PROGRAMM", "CSV_Trennzeichen_Wert", "?"),
                  QString::number(cp1252Code(ListSeparator)))
            << settings;
        // Each pass starts again in the same folder, and the lock is held until shut-down, so the
        // program must be shut down before the next pass.
        DoneApplication();
    }
}

TEST_F(StartupTest, TooltipTimeIsTakenUnlessItIsThePlatformDefault) {
    const struct {
        const char* settings;
        qint32 expected;
    } cases[] = {
        {"", 5000}, {"[PROGRAMM]\nHintdauer=3000\n", 3000}, {"[PROGRAMM]\nHintdauer=2500\n", 1234}};
    for (const auto& c : cases) {
        // This is reset on every pass because the previous start changed it.
        HintHidePause = 1234;
        writeSettings(QString::fromUtf8(c.settings));
        ASSERT_TRUE(InitApplicationIn(environment()));
        EXPECT_EQ(HintHidePause, c.expected) << c.settings;
        DoneApplication();
    }
}

// The file's section is spelled String_Constants, yet its words are used, so section names match
// in any letter case.
TEST_F(StartupTest, StringConstantsReplaceTheWords) {
    writeSettings("[String_Constants]\nWahr_String=jawohl\nFalsch_String=nee\n");
    ASSERT_TRUE(InitApplicationIn(environment()));
    EXPECT_EQ(LocalBoolWords.TrueWord, "jawohl");
    EXPECT_EQ(LocalBoolWords.FalseWord, "nee");
    // Words the file does not set keep their defaults.
    EXPECT_EQ(PassFailWords.TrueWord, "pass");
    WriteSettingBool("Programm", "Neu", true);
    // Booleans written later use the replaced true word.
    EXPECT_EQ(settingsOnDisk()->ReadString("PROGRAMM", "Neu", "?"), "jawohl");
    // The section keeps the letters it had in the file.
    EXPECT_TRUE(settingsOnDisk()->ReadSections().contains("String_Constants"));
}

TEST_F(StartupTest, ExternalProgramsAreListedOnlyWhenSwitchedOn) {
    writeSettings(QString());
    ASSERT_TRUE(InitApplicationIn(environment()));
    EXPECT_EQ(ExternalPrograms, nullptr);
    EXPECT_FALSE(settingsOnDisk()->SectionExists("ExterneProgramme"));
    DoneApplication();

    // The local word "ja" switches the programs on just as "true" does. With no section in the
    // file, four default entries are written and listed.
    writeSettings("[PROGRAMM]\nUseExterneProgramme=ja\n");
    ASSERT_TRUE(InitApplicationIn(environment()));
    ASSERT_NE(ExternalPrograms, nullptr);
    EXPECT_EQ(*ExternalPrograms,
              (QStringList{"MS-Word=C:/Programme/Microsoft Office/Office/WINWORD.exe",
                           "MS-Word_PATH=C:/Programme/Microsoft Office/Office",
                           "MS-EXCEL=C:/Programme/Microsoft Office/Office/EXCEL.exe",
                           "MS-EXCEL_PATH=C:/Programme/Microsoft Office/Office"}));
    DoneApplication();
    // DoneApplication releases the list.
    EXPECT_EQ(ExternalPrograms, nullptr);

    // An existing section is taken as it is.
    writeSettings(
        "[PROGRAMM]\nUseExterneProgramme=true\n[ExterneProgramme]\nEditor=/usr/bin/kate\n");
    ASSERT_TRUE(InitApplicationIn(environment()));
    ASSERT_NE(ExternalPrograms, nullptr);
    EXPECT_EQ(*ExternalPrograms, QStringList{"Editor=/usr/bin/kate"});
}

TEST_F(StartupTest, PendingUpdateFileIsAppliedBeforeTheProgramSettingsAreRead) {
    writeSettings("[PROGRAMM]\nDebugModus=false\n");
    // The update file uses CRLF line ends. Its DebugModus=true must win over the false in the
    // settings file, and the file is deleted once applied.
    ASSERT_TRUE(testutil::writeBytes(appFolder + "/Config/UPDATE.INI",
                                     "[PROGRAMM]\r\nDebugModus=true\r\n"));
    ASSERT_TRUE(InitApplicationIn(environment()));
    EXPECT_TRUE(DebugModus);
    EXPECT_FALSE(QFileInfo::exists(appFolder + "/Config/UPDATE.INI"));
}

TEST_F(StartupTest, LanguageFormAndLanguageAreSetWhileTheSettingsAreOpen) {
    writeSettings("[PROGRAMM]\nLanguage=1033\n");
    std::vector<QString> calls;
    // Each hook records whether IniFile is set when it runs. The form hook must come first, then
    // the language hook with the stored 1033.
    SetLanguageHooks([&] { calls.push_back(IniFile ? "form, store open" : "form, store closed"); },
                     [&](qint32 language) {
                         calls.push_back(QString::number(language) +
                                         (IniFile ? ", store open" : ""));
                     });
    const bool started = InitApplicationIn(environment());
    // The hooks are cleared before any assertion, so a failed ASSERT cannot leave them installed
    // for later tests.
    SetLanguageHooks({}, {});
    ASSERT_TRUE(started);
    EXPECT_EQ(calls, (std::vector<QString>{"form, store open", "1033, store open"}));
}

TEST_F(StartupTest, SecondInstanceRunsOnlyWithParameters) {
    writeSettings(QString());
    TInstanceLock firstInstance;
    // Another lock on the settings file stands for an instance already running.
    ASSERT_EQ(firstInstance.TryLock(settingsFile()), TInstanceLock::TResult::Locked);

    // Without parameters the start is refused, with a single Ok box and no icon.
    EXPECT_FALSE(InitApplicationIn(environment(0)));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, KeyName + " läuft bereits auf diesem Rechner");
    EXPECT_EQ(boxes[0].icon, MsgBoxIcon::None);
    EXPECT_TRUE(boxes[0].caption.isEmpty()) << "the application's title is the caption";
    EXPECT_EQ(boxes[0].buttons, MsgBoxButtons::Ok);
    DoneApplication();

    boxes.clear();
    // With one parameter the start runs, shows no box and takes no lock.
    EXPECT_TRUE(InitApplicationIn(environment(1)));
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(InstanceMutex.IsLocked()) << "a further instance holds no lock";
}

TEST_F(StartupTest, MessagesComeFromTheLanguageFileWhenItTranslatesThem) {
    writeSettings(QString());
    TInstanceLock firstInstance;
    ASSERT_EQ(firstInstance.TryLock(settingsFile()), TInstanceLock::TResult::Locked);
    // The lookup translates only SLaeuftBereits. The translated text replaces the German phrase
    // after the key.
    SetResourceStringLookup([](int number, QString& text) {
        if (number != SLaeuftBereits)
            return false;
        text = QStringLiteral(" is already running on this computer");
        return true;
    });
    const bool started = InitApplicationIn(environment());
    // The lookup is cleared before the assertions for the same reason as the language hooks.
    SetResourceStringLookup({});
    EXPECT_FALSE(started);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, KeyName + " is already running on this computer");
}

TEST_F(StartupTest, TheLockIsHeldUntilTheShutDown) {
    writeSettings(QString());
    ASSERT_TRUE(InitApplicationIn(environment()));
    TInstanceLock other;
    // A second lock on the same file fails while the program runs and succeeds once it has shut
    // down.
    EXPECT_EQ(other.TryLock(settingsFile()), TInstanceLock::TResult::HeldByAnother);
    DoneApplication();
    EXPECT_EQ(other.TryLock(settingsFile()), TInstanceLock::TResult::Locked);
}

// The lock is no file: the settings folder holds only the settings file, also after it was
// renamed while the program ran, and the lock goes with the folder to its new name.
TEST_F(StartupTest, TheLockLeavesNothingInTheSettingsFolderNorInItUnderANewName) {
    writeSettings(QString());
    ASSERT_TRUE(InitApplicationIn(environment()));
    const QString config = appFolder + "/Config";
    const QStringList onlyTheSettings{"VELMARCK.INI"};
    // The listing includes hidden entries, so any lock file would show up here.
    EXPECT_EQ(QDir(config).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              onlyTheSettings);

    const QString renamed = appFolder + "/Config-alt";
    // The lock follows the folder to its new name: locking the renamed path still reports it held.
    ASSERT_TRUE(QDir().rename(config, renamed));
    TInstanceLock other;
    EXPECT_EQ(other.TryLock(renamed + "/VELMARCK.INI"), TInstanceLock::TResult::HeldByAnother);
    DoneApplication();
    EXPECT_EQ(QDir(renamed).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              onlyTheSettings);
    EXPECT_FALSE(QFileInfo::exists(config)) << "nothing is written at the old name";
    EXPECT_EQ(other.TryLock(renamed + "/VELMARCK.INI"), TInstanceLock::TResult::Locked);
}

// A settings folder the operator may not write (root's, mode 0755) with a settings file he may
// write, as an installation leaves it: the start-up runs, holds the lock and saves the keys it
// adds into the file, and the folder gets no file of its own. As root, a child running as
// "nobody" starts in root's folder; otherwise the folder's write permission is taken away.
TEST_F(StartupTest, ASettingsFolderThatRefusesNewFilesStartsAndSavesAsAnUnprivilegedUser) {
    // The CRLF line ends and the umlaut check that the existing key survives the file being
    // rewritten.
    writeSettings("[PROGRAMM]\r\nProjekt=Prüfstand 3\r\n");
    const QString config = appFolder + "/Config";
    const QByteArray configName = QFile::encodeName(config);
    const QByteArray settingsName = QFile::encodeName(settingsFile());
    // Lets the unprivileged child reach the folders below the temporary root.
    ASSERT_TRUE(testutil::OpenToOthers(root.path()));
    if (testutil::RunningAsRoot()) {
        // As root, the parent folder, the app folder and the settings file go to the unprivileged
        // id, while Config stays root's with mode 0755.
        for (const QString& folder : {root.path() + "/Mess", appFolder})
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), testutil::UnprivilegedId,
                              testutil::UnprivilegedId),
                      0);
        ASSERT_EQ(
            ::chown(settingsName.constData(), testutil::UnprivilegedId, testutil::UnprivilegedId),
            0);
        ASSERT_EQ(::chmod(configName.constData(), 0755), 0);
    } else {
        // Without root, 0555 takes write permission on Config away from everyone, the test's own
        // user included.
        ASSERT_EQ(::chmod(configName.constData(), 0555), 0);
    }
    // Gives Config back its write permission on scope exit, also after a failed assert, so the
    // temporary root can delete the settings file.
    struct ModeBack {
        QByteArray name;
        ~ModeBack() { ::chmod(name.constData(), 0755); }
    } modeBack{configName};

    constexpr const char* Unreachable = "unreachable";
    QString error;
    // The lambda runs in a child process, and its returned lines come back here. If they cannot,
    // the result is empty and error says why.
    const auto lines = testutil::RunInChild(
        {{}, true},
        [&]() -> QStringList {
            // The preconditions come first. A child that cannot write the settings file skips the
            // test; a child that can still add files to Config fails the expected output.
            if (::access(settingsName.constData(), W_OK) != 0)
                return {Unreachable};
            if (::access(configName.constData(), W_OK) == 0)
                return {"the settings folder takes new files"};
            QStringList out{InitApplicationIn(environment()) ? "started" : "ended"};
            for (const MsgBoxRequest& box : boxes)
                out << box.text;
            TInstanceLock second;
            // A lock taken inside the child must find the start-up's lock held.
            out << (second.TryLock(settingsFile()) == TInstanceLock::TResult::HeldByAnother
                        ? "locked"
                        : "not locked");
            return out;
        },
        &error);
    ASSERT_TRUE(lines) << error.toStdString();
    if (lines->value(0) == Unreachable)
        GTEST_SKIP() << "the unprivileged user cannot reach " << settingsFile().toStdString();
    EXPECT_EQ(lines->join(" | ").toStdString(), "started | locked");

    const auto ini = settingsOnDisk();
    // Sections the file already had stay in front, and the added ones follow.
    EXPECT_EQ(ini->ReadSections(), (QStringList{"PROGRAMM", "PATH", "STRING_CONSTANTS"}));
    EXPECT_EQ(ini->ReadString("PROGRAMM", "Projekt", "?"), "Prüfstand 3");
    EXPECT_EQ(ini->ReadString("PROGRAMM", "Hintdauer", "?"), "5000");
    EXPECT_EQ(QDir(config).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"VELMARCK.INI"});
}

// A settings folder that cannot be opened cannot be locked: the start-up ends with its message.
TEST_F(StartupTest, ASettingsFolderThatIsAFileEndsWithTheLockMessage) {
    // A plain file named Config stands where the settings folder should be, so no lock can be
    // taken on it.
    ASSERT_TRUE(testutil::writeBytes(appFolder + "/Config", QByteArray()));
    EXPECT_FALSE(InitApplicationIn(environment()));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Fehler Apphandle");
    EXPECT_EQ(boxes[0].icon, MsgBoxIcon::Question);
    EXPECT_FALSE(InstanceMutex.IsLocked());
}

TEST_F(StartupTest, StartFolderOnTheDesktopIsRefusedWithExactCase) {
    // A start path with Desktop spelled exactly so is refused; the lower-case desktop later in
    // this test starts normally.
    useAppFolder("Users/Labor/Desktop/TK");
    writeSettings(QString());
    EXPECT_FALSE(InitApplicationIn(environment()));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Startpfad (Desktop) nicht erlaubt");
    EXPECT_EQ(boxes[0].icon, MsgBoxIcon::Question);
    DoneApplication();

    boxes.clear();
    useAppFolder("Users/Labor/desktop/TK");
    writeSettings(QString());
    EXPECT_TRUE(InitApplicationIn(environment()));
    EXPECT_TRUE(boxes.empty());
}

// With no settings file, the box offers Abort or Ignore. Abort ends the start without creating the
// file, although the Config folder has already been made.
TEST_F(StartupTest, MissingSettingsFileEndsOnAbort) {
    answer = MsgBoxResult::Abort;
    EXPECT_FALSE(InitApplicationIn(environment()));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "INI-File nicht gefunden. Programm wird beendet.");
    EXPECT_EQ(boxes[0].buttons, MsgBoxButtons::AbortIgnore);
    EXPECT_EQ(boxes[0].icon, MsgBoxIcon::None);
    EXPECT_FALSE(QFileInfo::exists(settingsFile()));
    EXPECT_TRUE(QFileInfo(appFolder + "/Config").isDir());
}

TEST_F(StartupTest, MissingSettingsFileIsCreatedOnIgnore) {
    answer = MsgBoxResult::Ignore;
    // Ignore creates the file with the default sections and creates the folders.
    ASSERT_TRUE(InitApplicationIn(environment()));
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(settingsOnDisk()->ReadSections(),
              (QStringList{"PATH", "PROGRAMM", "STRING_CONSTANTS"}));
    EXPECT_TRUE(QFileInfo(DataPath).isDir());
    EXPECT_TRUE(QFileInfo(ArchivPath).isDir());
}

TEST_F(StartupTest, UnreadableSettingsFileEndsWithoutTouchingIt) {
    // A folder where the file should be cannot be read, whoever runs the test.
    ASSERT_TRUE(QDir().mkpath(settingsFile()));
    // The start ends with one box, leaves the store released and leaves the folder in place.
    EXPECT_FALSE(InitApplicationIn(environment()));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Fehler in IniFile");
    EXPECT_EQ(boxes[0].icon, MsgBoxIcon::Question);
    EXPECT_EQ(IniFile, nullptr);
    EXPECT_TRUE(QFileInfo(settingsFile()).isDir());
}

TEST_F(StartupTest, UnknownStartFolderEndsTheProgram) {
    // A program in the file-system root is refused, and the expected message shows AppPath empty.
    TStartupEnvironment rootOnly{QStringLiteral("/"), QStringLiteral("/messplatz"), 0};
    EXPECT_FALSE(InitApplicationIn(rootOnly));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Fehler : AppPath=");
}

TEST_F(StartupTest, ProgramFileWithoutKeyCharactersEndsTheProgram) {
    TStartupEnvironment nameless = environment();
    // A name made only of hyphens leaves no characters for the key.
    nameless.ProgramFile = appFolder + "/---";
    EXPECT_FALSE(InitApplicationIn(nameless));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Fehler in Programmname");
}

} // namespace
