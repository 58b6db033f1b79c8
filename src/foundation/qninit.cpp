/*
 * Runs the program's start-up. InitApplicationIn works out the program name, start folder and
 * fixed formats, creates the Config folder and takes the single-instance lock. It then loads the
 * settings file into IniFile, after which LoadProgramSettings fills the folder globals, switches,
 * separators, product texts and string constants, and the language is set. A failure is thrown as
 * ProgramEnd after a message box has told the operator why, and InitApplicationIn turns that into
 * false. The tables FolderKeys, SystemFolders and StringConstants each pair a settings key or
 * variable name with the global or lookup it feeds. DoneApplication gives back the list, the store
 * and the lock.
 */
#include "qninit.h"

#include "qnlib_codec.h"
#include "qnlib_ini.h"
#include "qnlib_locconst.h"
#include "qnlib_modules.h"
#include "qnlib_msgbox.h"
#include "qnlib_resstr.h"
#include "qnlib_str.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

#include <chrono>

namespace {

// Paths are built with "/" alone; Qt accepts it on Windows as well.
constexpr char FolderSeparator = '/';
constexpr char NetworkPrefix[] = "//";
// A shortcut into the desktop would scatter the program's folders over it.
constexpr char DesktopMark[] = "Desktop";
// ParentFolder keeps AppPath when the parent would be shorter than this, so "/app" stays "/app"
// and does not climb to an empty string.
constexpr int MinParentLength = 2;

// The subfolder of AppPath that holds the settings file and the lock.
constexpr char ConfigFolderName[] = "Config";
constexpr char MissingIniText[] = "INI-File nicht gefunden. Programm wird beendet.";

constexpr char SectionPath[] = "PATH";
constexpr char SectionProgramm[] = "PROGRAMM";
constexpr char SectionStringConstants[] = "String_Constants";
constexpr char SectionExterneProgramme[] = "ExterneProgramme";

constexpr char KeyDebugModus[] = "DebugModus";
constexpr char KeyDebugSQL[] = "DebugSQL";
constexpr char KeyCOMLogging[] = "COM_Logging";
constexpr char KeyDefaultNKStellen[] = "Default_NKStellen";
constexpr char KeyFullscreen[] = "Fullscreen";
constexpr char KeyScreenHeightMax[] = "Screen_Height_Max";
constexpr char KeyScreenWidthMax[] = "Screen_Width_Max";
constexpr char KeyKommazeichen[] = "CSV_Kommazeichen_Wert";
constexpr char KeyTrennzeichen[] = "CSV_Trennzeichen_Wert";
constexpr char KeyDateierweiterung[] = "CSV_Dateierweiterung";
constexpr char KeyMyDatetimeFormat[] = "MyDatetimeFormat";
constexpr char KeyTestmodus[] = "Testmodus";
constexpr char KeyUseExterneProgramme[] = "UseExterneProgramme";
constexpr char KeyVersion[] = "Version";
constexpr char KeyKundenProgrammHeader[] = "KundenProgrammHeader";
constexpr char KeyProjekt[] = "Projekt";
constexpr char KeyOemLogo[] = "OemLogo";
constexpr char KeyHintdauer[] = "Hintdauer";
constexpr char KeyLocalizedBoolean[] = "Localized_Boolean";
constexpr char KeyLanguage[] = "Language";

constexpr bool DefaultDebugModus = false;
constexpr bool DefaultDebugSQL = false;
constexpr bool DefaultCOMLogging = true;
constexpr qint32 DefaultNKStellen = 4;
constexpr bool DefaultFullscreen = true;
constexpr char DefaultDateierweiterung[] = "csv";
constexpr bool DefaultTestmodus = false;
constexpr bool DefaultUseExterneProgramme = false;
// "_" stands for an empty text, so that the key still shows up in the file.
constexpr char EmptyMark[] = "_";
constexpr qint32 DefaultHintdauer = 5000;
constexpr bool DefaultLocalizedBoolean = true;
constexpr qint32 DefaultLanguage = 1031;
constexpr int CharCodeMask = 0xFF;

// ProductInfo is AppName + ProductInfoMiddle + FileVersion + ProductInfoEnd; BuildInfo is
// BuildInfoStart + FileVersion.
constexpr char ProductInfoMiddle[] = " (build ";
constexpr char ProductInfoEnd[] = " velmarck elektronik)";
constexpr char BuildInfoStart[] = "build ";

// Written when ExterneProgramme is switched on and the section is still missing.
constexpr char OfficeFolder[] = "C:/Programme/Microsoft Office/Office";
constexpr char WordProgram[] = "C:/Programme/Microsoft Office/Office/WINWORD.exe";
constexpr char ExcelProgram[] = "C:/Programme/Microsoft Office/Office/EXCEL.exe";

// Thrown once the operator has been told why the program ends.
struct ProgramEnd {};

// Only the text and icon are set; every other request field keeps its default, and the box's
// result is ignored.
void showBox(const QString& text, MsgBoxIcon icon) {
    MsgBoxRequest request;
    request.text = text;
    request.icon = icon;
    ShowMsgBox(request);
}

// Shows the text with the Question icon, then unwinds to InitApplicationIn, which returns false.
[[noreturn]] void endWith(const QString& text) {
    showBox(text, MsgBoxIcon::Question);
    throw ProgramEnd{};
}

// One step of the start-up: any failure inside it ends the program with its message.
template <typename Step> void guardedStep(LocConst failure, Step step) {
    // A ProgramEnd is passed on unchanged, because endWith has already shown its message. Any
    // other exception shows the step's own failure text and then ends the program.
    try {
        step();
    } catch (const ProgramEnd&) {
        throw;
    } catch (...) {
        endWith(LoadResString(failure));
    }
}

// Each registration here passes the fixed arguments true and 0 to SetVariable.
void registerText(const QString& name, const QString& value) {
    SetVariable(name, QVariant(value), true, 0);
}

// The character of a settings code: its low 8 bits in the settings file's code page.
QChar charOfCode(qint32 code) {
    // Only the low byte counts: code 44 gives ',', and so does 300 (300 & 0xFF = 44).
    const QString text = fromCp1252(QByteArray(1, static_cast<char>(code & CharCodeMask)));
    return text.at(0);
}

// Windows derives the list separator from the number format: ";" where "," is the decimal mark.
QChar userListSeparator() {
    // A system decimal point "," gives ";", and "." gives ",".
    return QLocale::system().decimalPoint() == QStringLiteral(",") ? QLatin1Char(';')
                                                                   : QLatin1Char(',');
}

// The default of the list separator: the user's, unless it is the decimal separator the program
// now uses, which would leave the values of a curve file line impossible to tell apart.
QChar defaultListSeparator() {
    // Example: the system uses ",", so the user separator is ";"; if the file set DecimalSeparator
    // to ';', the two would clash, so ',' is returned instead.
    const QChar user = userListSeparator();
    if (user != DecimalSeparator)
        return user;
    return DecimalSeparator == QLatin1Char(';') ? QLatin1Char(',') : QLatin1Char(';');
}

// "_" becomes an empty string; every other text is returned unchanged.
QString emptyForMark(const QString& value) {
    return value == QLatin1String(EmptyMark) ? QString() : value;
}

// Chooses which global the default folder is placed under.
enum class FolderBase { App, QnSoft, Commonfile };

struct FolderKey {
    const char* key;
    QString* global;
    FolderBase base;
    const char* subFolder; // null: AppName
};

// Order matters: CommonfilePath is set before CommonAppPath because CommonAppPath's default is
// built from CommonfilePath. Ramdiskpath defaults to the same Data folder as Datapath.
const FolderKey FolderKeys[] = {
    {"Datapath", &DataPath, FolderBase::App, "Data"},
    {"Exportpath", &ExportPath, FolderBase::App, "Export"},
    {"CommonfilePath", &CommonfilePath, FolderBase::QnSoft, "Gemeinsame Dateien"},
    {"CommonAppPath", &CommonAppPath, FolderBase::Commonfile, nullptr},
    {"Reportspath", &ReportsPath, FolderBase::App, "Reports"},
    {"Scriptspath", &ScriptsPath, FolderBase::App, "Scripts"},
    {"Temppath", &TempPath, FolderBase::App, "Temp"},
    {"Defaultspath", &DefaultsPath, FolderBase::App, "Defaults"},
    {"Resourcepath", &ResourcePath, FolderBase::App, "Resource"},
    {"Ramdiskpath", &RamdiskPath, FolderBase::App, "Data"},
    {"Archivpath", &ArchivPath, FolderBase::App, "Archiv"},
};

// The base global is read at call time. Example: AppPath "/opt/app" with "Data" gives
// "/opt/app/Data"; CommonfilePath "/opt/Gemeinsame Dateien" with AppName "PROG" gives
// "/opt/Gemeinsame Dateien/PROG".
QString folderDefault(const FolderKey& folder) {
    QString base;
    switch (folder.base) {
    case FolderBase::App:
        base = AppPath;
        break;
    case FolderBase::QnSoft:
        base = QNSOFTPath;
        break;
    case FolderBase::Commonfile:
        base = CommonfilePath;
        break;
    }
    const QString sub = folder.subFolder ? QString::fromUtf8(folder.subFolder) : AppName;
    return base + QLatin1Char(FolderSeparator) + sub;
}

QString writable(QStandardPaths::StandardLocation location) {
    return QStandardPaths::writableLocation(location);
}

// The machine-wide folder of a location: the last of its standard places when there are several.
QString machineWide(QStandardPaths::StandardLocation location) {
    // With a single place there is no separate machine-wide folder, so the result is empty.
    const QStringList places = QStandardPaths::standardLocations(location);
    return places.size() > 1 ? places.last() : QString();
}

QString withSub(const QString& folder, const char* sub) {
    // An empty folder stays empty, so a missing location never turns into "/autostart".
    return folder.isEmpty() ? QString()
                            : folder + QLatin1Char(FolderSeparator) + QLatin1String(sub);
}

QString withoutTrailingSeparator(QString folder) {
    // "/tmp//" becomes "/tmp"; a lone "/" is kept because of the size check.
    while (folder.size() > 1 && folder.endsWith(QLatin1Char(FolderSeparator)))
        folder.chop(1);
    return folder;
}

// This system's counterparts of the Windows special folders, in registration order; empty where
// none exists.
struct SystemFolder {
    const char* name;
    QString (*lookup)();
};

constexpr char Autostart[] = "autostart";

// The lookups run when LoadProgramSettings registers them, so "SystemPath.Current" records the
// current folder at that moment.
const SystemFolder SystemFolders[] = {
    {"SystemPath.CommonFiles", [] { return QString(); }},
    {"SystemPath.Current", [] { return QDir::currentPath(); }},
    {"SystemPath.ProgramFiles", [] { return QString(); }},
    {"SystemPath.Windows", [] { return QString(); }},
    {"SystemPath.WindowsSystem", [] { return QString(); }},
    {"SystemPath.WindowsTemp", [] { return withoutTrailingSeparator(QDir::tempPath()); }},
    {"SystemPath.DesktopFolder", [] { return writable(QStandardPaths::DesktopLocation); }},
    {"SystemPath.ProgramsFolder", [] { return writable(QStandardPaths::ApplicationsLocation); }},
    {"SystemPath.PersonalFolder", [] { return writable(QStandardPaths::DocumentsLocation); }},
    {"SystemPath.FavoritesFolder", [] { return QString(); }},
    {"SystemPath.StartupFolder",
     [] { return withSub(writable(QStandardPaths::GenericConfigLocation), Autostart); }},
    {"SystemPath.RecentFolder", [] { return QString(); }},
    {"SystemPath.SendToFolder", [] { return QString(); }},
    {"SystemPath.StartmenuFolder", [] { return writable(QStandardPaths::ApplicationsLocation); }},
    {"SystemPath.DesktopDirectoryFolder", [] { return writable(QStandardPaths::DesktopLocation); }},
    {"SystemPath.NethoodFolder", [] { return QString(); }},
    {"SystemPath.FontsFolder", [] { return writable(QStandardPaths::FontsLocation); }},
    {"SystemPath.CommonStartmenuFolder",
     [] { return machineWide(QStandardPaths::ApplicationsLocation); }},
    {"SystemPath.CommonProgramsFolder",
     [] { return machineWide(QStandardPaths::ApplicationsLocation); }},
    {"SystemPath.CommonStartupFolder",
     [] { return withSub(machineWide(QStandardPaths::GenericConfigLocation), Autostart); }},
    {"SystemPath.CommonDesktopdirectoryFolder", [] { return QString(); }},
    {"SystemPath.CommonAppdataFolder",
     [] { return machineWide(QStandardPaths::GenericDataLocation); }},
    {"SystemPath.AppdataFolder", [] { return writable(QStandardPaths::GenericDataLocation); }},
    {"SystemPath.PrinthoodFolder", [] { return QString(); }},
    {"SystemPath.CommonFavoritesFolder", [] { return QString(); }},
    {"SystemPath.TemplatesFolder", [] { return QString(); }},
    {"SystemPath.InternetCacheFolder", [] { return QString(); }},
    {"SystemPath.CookiesFolder", [] { return QString(); }},
    {"SystemPath.HistoryFolder", [] { return QString(); }},
    {"SystemPath.ProfileFolder", [] { return writable(QStandardPaths::HomeLocation); }},
};

// The member pointer picks TrueWord or FalseWord inside pair, so one table can fill both halves of
// every pair.
struct StringConstant {
    const char* key;
    QString TWordPair::*word;
    TWordPair* pair;
};

const StringConstant StringConstants[] = {
    {"fail_String", &TWordPair::FalseWord, &PassFailWords},
    {"Pass_String", &TWordPair::TrueWord, &PassFailWords},
    {"Inaktiv_String", &TWordPair::FalseWord, &ActiveWords},
    {"Aktiv_String", &TWordPair::TrueWord, &ActiveWords},
    {"False_String", &TWordPair::FalseWord, &BoolWords},
    {"True_String", &TWordPair::TrueWord, &BoolWords},
    {"Falsch_String", &TWordPair::FalseWord, &LocalBoolWords},
    {"Wahr_String", &TWordPair::TrueWord, &LocalBoolWords},
    {"aus_String", &TWordPair::FalseWord, &OnOffWords},
    {"ein_String", &TWordPair::TrueWord, &OnOffWords},
};

void readExternalPrograms() {
    // IniFile must be open before the section test; without a store the defaults are not read.
    OpenSettings();
    if (IniFile && !IniFile->SectionExists(QLatin1String(SectionExterneProgramme))) {
        const char* const keys[][2] = {
            {"MS-Word", WordProgram},   {"MS-Word_PATH", OfficeFolder},
            {"MS-EXCEL", ExcelProgram}, {"MS-EXCEL_PATH", OfficeFolder},
            {"MS-EXCEL", ExcelProgram}, {"MS-EXCEL_PATH", OfficeFolder},
        };
        // Each key is read with its default, so a section missing on the first switch-on gets its
        // entries.
        for (const auto& key : keys)
            ReadSettingExpanded(SectionExterneProgramme, key[0], key[1]);
    }
    OpenSettings();
    // Replaces any earlier list; without a store the list is empty but present.
    ExternalPrograms = std::make_unique<QStringList>(
        IniFile ? IniFile->ReadSectionValues(QLatin1String(SectionExterneProgramme))
                : QStringList());
}

// Step 1 of the program settings. False when a folder key failed.
bool readFoldersAndProgramKeys() {
    // The first folder that throws shows SFehlerVerzeichnis and stops the step, so later folders
    // keep their earlier values.
    for (const FolderKey& folder : FolderKeys) {
        try {
            InitPath(*folder.global, folder.key, folderDefault(folder));
        } catch (...) {
            showBox(LoadResString(SFehlerVerzeichnis), MsgBoxIcon::Question);
            return false;
        }
    }

    DebugModus = ReadSettingBool(SectionProgramm, KeyDebugModus, DefaultDebugModus);
    ReadSettingBool(SectionProgramm, KeyDebugSQL, DefaultDebugSQL);
    COM_Logging = ReadSettingBool(SectionProgramm, KeyCOMLogging, DefaultCOMLogging);
    DefaultDecimals = ReadSettingInteger(SectionProgramm, KeyDefaultNKStellen, DefaultNKStellen);
    ReadSettingBool(SectionProgramm, KeyFullscreen, DefaultFullscreen);
    // The desktop work area supplies the defaults for the maximum screen size; the values read are
    // not kept here.
    const QSize workArea = DesktopWorkArea();
    ReadSettingInteger(SectionProgramm, KeyScreenHeightMax, workArea.height());
    ReadSettingInteger(SectionProgramm, KeyScreenWidthMax, workArea.width());
    // Applied at once, so the list separator key below is already read with the new separator.
    DecimalSeparator = charOfCode(
        ReadSettingInteger(SectionProgramm, KeyKommazeichen, cp1252Code(DecimalSeparator)));
    ListSeparator = charOfCode(
        ReadSettingInteger(SectionProgramm, KeyTrennzeichen, cp1252Code(defaultListSeparator())));
    // The extension is read without its dot: "csv" becomes ".csv".
    CsvExtension = QLatin1Char('.') +
                   ReadSettingString(SectionProgramm, KeyDateierweiterung, DefaultDateierweiterung);
    // The current format is the default, so a file without the key keeps the built-in format.
    DateTimeFormatText =
        ReadSettingString(SectionProgramm, KeyMyDatetimeFormat, DateTimeFormatText);
    ReadSettingBool(SectionProgramm, KeyTestmodus, DefaultTestmodus);
    // The section is read only when the switch is on; otherwise ExternalPrograms is left
    // untouched.
    if (ReadSettingBool(SectionProgramm, KeyUseExterneProgramme, DefaultUseExterneProgramme))
        readExternalPrograms();

    // The on-screen keyboard is switched off and its layouts are cleared whatever the file says.
    KeyboardEnabled = false;
    KeyboardLayout1.clear();
    KeyboardLayout2.clear();
    return true;
}

} // namespace

TStartupEnvironment CurrentStartupEnvironment() {
    TStartupEnvironment environment;
    environment.CurrentFolder = QDir::currentPath();
    environment.ProgramFile = QCoreApplication::applicationFilePath();
    // The first argument is the program itself: ["prog", "-x"] gives 1, and an empty list is
    // clamped to 0.
    environment.ParameterCount = std::max<qsizetype>(0, QCoreApplication::arguments().size() - 1);
    return environment;
}

QString StartFolder(const QString& CurrentFolder, const QString& ProgramFile) {
    // Example: current folder "/" is the root, so program file "/opt/app/prog" gives "/opt/app"; a
    // program in "/" gives an empty string.
    if (!CurrentFolder.isEmpty() && !QDir(CurrentFolder).isRoot())
        return CurrentFolder;
    if (ProgramFile.isEmpty())
        return QString();
    const QString folder = QFileInfo(ProgramFile).absolutePath();
    return QDir(folder).isRoot() ? QString() : folder;
}

QString ParentFolder(const QString& AppPath) {
    QString parent = AppPath;
    // Trace: "/opt/app" is chopped to "/opt/" and then to "/opt". "app" has no separator, so it
    // empties and AppPath is returned.
    while (!parent.isEmpty() && !parent.endsWith(QLatin1Char(FolderSeparator)))
        parent.chop(1);
    if (!parent.isEmpty())
        parent.chop(1);
    return parent.size() < MinParentLength ? AppPath : parent;
}

bool IsNetworkPath(const QString& Path) {
    return Path.startsWith(QLatin1String(NetworkPrefix));
}

bool IsCreatableFolder(const QString& Path) {
    // "//server/share" and "Data" are not created; "/opt/app/Data" is.
    return !IsNetworkPath(Path) && Path.contains(QLatin1Char(FolderSeparator));
}

void InitPath(QString& Path, const QString& Key, const QString& Default) {
    Path = ReadSettingPath(SectionPath, Key, Default, false, 0);
    // A folder that cannot be created is noticed later by the one who needs it.
    if (IsCreatableFolder(Path))
        QDir().mkpath(Path);
}

bool LoadProgramSettings() {
    // Any other exception shows SFehlerPathInit, and the rest of the settings are still read.
    try {
        if (!readFoldersAndProgramKeys())
            return false;
    } catch (...) {
        showBox(LoadResString(SFehlerPathInit), MsgBoxIcon::Question);
    }

    ReadSettingString(SectionProgramm, KeyVersion, QString());
    // A header left at "_" gives an empty KundenInfo.
    const QString kundenInfo =
        emptyForMark(ReadSettingString(SectionProgramm, KeyKundenProgrammHeader, EmptyMark));

    // The program file carries its version from the build; it names no product of its own.
    FileVersion = QStringLiteral(TK470_VERSION);
    ProductName = AppName;
    // Example: AppName "PROG" with FileVersion X gives "PROG (build X" followed by ProductInfoEnd.
    ProductInfo = ProductName + QLatin1String(ProductInfoMiddle) + FileVersion +
                  QLatin1String(ProductInfoEnd);
    BuildInfo = QLatin1String(BuildInfoStart) + FileVersion;

    ReadSettingString(SectionProgramm, KeyProjekt, EmptyMark);
    ReadSettingExpanded(SectionProgramm, KeyOemLogo, QString());
    const qint32 hintdauer = ReadSettingInteger(SectionProgramm, KeyHintdauer, DefaultHintdauer);
    // The default 5000 sets HintHidePause; a file value of 2500 leaves the platform pause it
    // already holds.
    if (hintdauer != PlatformHintHidePause)
        HintHidePause = hintdauer;

    registerText(QStringLiteral("PROGRAMM.Buildinfo"), BuildInfo);
    registerText(QStringLiteral("PROGRAMM.Produkinfo"), ProductInfo);
    registerText(QStringLiteral("PROGRAMM.produkname"), ProductName);
    registerText(QStringLiteral("PROGRAMM.KundenInfo"), kundenInfo);
    // Every system folder name is registered, with an empty text where this system has no
    // counterpart.
    for (const SystemFolder& folder : SystemFolders)
        registerText(QString::fromLatin1(folder.name), folder.lookup());

    for (const StringConstant& constant : StringConstants) {
        // The word's current text is the default, so a missing key keeps the built-in word.
        QString& word = (*constant.pair).*constant.word;
        word = ReadSettingString(SectionStringConstants, constant.key, word);
    }

    LocalizedBoolean =
        ReadSettingBool(SectionProgramm, KeyLocalizedBoolean, DefaultLocalizedBoolean);
    return true;
}

bool InitApplication() {
    return InitApplicationIn(CurrentStartupEnvironment());
}

bool InitApplicationIn(const TStartupEnvironment& Environment) {
    using Clock = std::chrono::steady_clock;
    constexpr double MicrosecondsPerSecond = 1e6;
    // With steady_clock's nanosecond period (1/1000000000 s) this is 1000000000 / 1 / 1000000 =
    // 1000.
    TicksPerMicrosecond = static_cast<double>(Clock::period::den) /
                          static_cast<double>(Clock::period::num) / MicrosecondsPerSecond;
    // Reset so that a repeated start-up is not treated as a program that is closing.
    ProgramClosing = false;
    // Runs before the first LoadResString below.
    RegisterLocConstStrings();

    try {
        guardedStep(SFehlerProgrammname, [&] {
            // completeBaseName drops only the last suffix: "/opt/app/prog.bin" gives "prog" before
            // MakeKeyName.
            AppName = MakeKeyName(QFileInfo(Environment.ProgramFile).completeBaseName());
            // An empty key name would leave the log without a name.
            if (AppName.isEmpty())
                endWith(LoadResString(SFehlerProgrammname));
        });
        // The full program file name is registered, not AppName.
        registerText(QStringLiteral("PROGRAMM.AppName"), Environment.ProgramFile);

        // These fixed formats apply before the settings are read; the "," decimal here is the
        // default that KeyKommazeichen offers.
        ThousandSeparator = QChar();
        DecimalSeparator = QLatin1Char(',');
        DateSeparator = QLatin1Char('.');
        ShortDateFormat = QStringLiteral("dd.MM.yyyy");
        ShortTimeFormat = QStringLiteral("HH:mm:ss");

        AppPath = StartFolder(Environment.CurrentFolder, Environment.ProgramFile);
        if (AppPath.isEmpty())
            endWith(LoadResString(SFehlerAppPath) + AppPath);

        guardedStep(SFehlerConfigpath, [&] {
            QNSOFTPath = ParentFolder(AppPath);
            // A case-sensitive match anywhere in the path, so "/home/u/Desktop/app" ends the
            // program.
            if (AppPath.contains(QLatin1String(DesktopMark)))
                endWith(LoadResString(SStartpfadDesktop));
            ConfigPath = AppPath + QLatin1Char(FolderSeparator) + QLatin1String(ConfigFolderName);
            // The Config folder must exist before the lock is taken on it below.
            if (IsCreatableFolder(ConfigPath))
                QDir().mkpath(ConfigPath);
            registerText(QStringLiteral("PATH.Configpath"), ConfigPath);
            registerText(QStringLiteral("PATH.AppPath"), AppPath);
            registerText(QStringLiteral("PATH.QNSOFTPath"), QNSOFTPath);
        });

        IniFileName = ConfigPath + QLatin1Char(FolderSeparator) + QLatin1String(SettingsFileName);

        // One program per settings folder: the lock belongs to the folder itself, so neither the
        // environment nor the way the folder is reached gives a second copy a lock of its own.
        bool alreadyRunning = false;
        guardedStep(SFehlerApphandle, [&] {
            // HeldByAnother only marks this copy; whether it ends depends on the parameter count
            // below.
            switch (InstanceMutex.TryLock(IniFileName)) {
            case TInstanceLock::TResult::Locked:
                return;
            case TInstanceLock::TResult::HeldByAnother:
                alreadyRunning = true;
                return;
            case TInstanceLock::TResult::Failed:
                endWith(LoadResString(SFehlerApphandle));
            }
        });

        guardedStep(SFehlerParamcount, [&] {
            // A further copy started with parameters goes on without holding the lock; one started
            // without parameters ends with a plain message.
            if (Environment.ParameterCount == 0 && alreadyRunning) {
                showBox(AppName + LoadResString(SLaeuftBereits), MsgBoxIcon::None);
                throw ProgramEnd{};
            }
        });

        // Ignore goes on with the missing file; Abort ends the program.
        if (!QFileInfo::exists(IniFileName)) {
            MsgBoxRequest request;
            request.text = QString::fromUtf8(MissingIniText);
            request.buttons = MsgBoxButtons::AbortIgnore;
            if (ShowMsgBox(request) == MsgBoxResult::Abort)
                throw ProgramEnd{};
        }

        guardedStep(SFehlerIniFile, [&] {
            // IniFile is replaced only after a successful read, so a failed read leaves it as it
            // was.
            auto store = std::make_unique<TMemIniFile>(IniFileName);
            // Going on with an empty store would overwrite the unreadable file with defaults.
            if (store->ReadFailed())
                endWith(LoadResString(SFehlerIniFile));
            IniFile = std::move(store);
        });

        // The keys a first start adds reach the file in one save, not one per key.
        const TSettingsBatch batch;
        OpenSettings();
        // LoadProgramSettings shows its own message before it returns false.
        if (!LoadProgramSettings())
            throw ProgramEnd{};
        RunCreateLanguageForm();
        // The language code comes from the file, or DefaultLanguage when the key is missing.
        RunSetLanguage(ReadSettingInteger(SectionProgramm, KeyLanguage, DefaultLanguage));
        CloseSettings();
    } catch (const ProgramEnd&) {
        return false;
    }
    return true;
}

void DoneApplication() {
    // The list and the store go first; the lock is released last.
    ExternalPrograms.reset();
    ReleaseSettings();
    InstanceMutex.Release();
}
