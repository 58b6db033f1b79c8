#pragma once

// Process-wide state that the start-up fills in before any window exists.

#include "instancelock.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

// Performance-counter ticks per microsecond (steady_clock: nanoseconds, so 1000).
extern double TicksPerMicrosecond;
// Set once by the program's exit; timers, the device link, messages and the log stop working.
extern std::atomic<bool> ProgramClosing;

extern QString AppName;
extern QString AppPath;
extern QString QNSOFTPath;
extern QString ConfigPath;
extern QString IniFileName;

extern QString DataPath;
extern QString ExportPath;
extern QString CommonfilePath;
extern QString CommonAppPath;
extern QString ReportsPath;
extern QString ScriptsPath;
extern QString TempPath;
extern QString DefaultsPath;
extern QString ResourcePath;
extern QString RamdiskPath;
extern QString ArchivPath;

extern bool DebugModus;
extern bool COM_Logging;

extern bool KeyboardEnabled;
extern QString KeyboardLayout1;
extern QString KeyboardLayout2;

// Lines of section ExterneProgramme; absent unless "UseExterneProgramme" is on.
extern std::unique_ptr<QStringList> ExternalPrograms;

extern QString FileVersion;
extern QString ProductName;
extern QString ProductInfo;
extern QString BuildInfo;

// The single-instance lock on the settings folder, held from the start-up until DoneApplication or
// the end of the process; not held when this process runs as a further instance.
extern TInstanceLock InstanceMutex;

// Process-wide formats beside DecimalSeparator and ListSeparator: numbers carry no thousands
// separator (null character); dates are written "dd.MM.yyyy", times "HH:mm:ss" (Qt patterns).
extern QChar ThousandSeparator;
extern QChar DateSeparator;
extern QString ShortDateFormat;
extern QString ShortTimeFormat;

// How long a tooltip stays visible, in milliseconds (from "Hintdauer"); the widget floors apply it.
inline constexpr qint32 PlatformHintHidePause = 2500;
extern qint32 HintHidePause;

// What the start-up learns from the process; InitApplication takes it from the running program.
struct TStartupEnvironment {
    QString CurrentFolder; // empty when it cannot be determined
    QString ProgramFile;   // full name of the program file
    qsizetype ParameterCount = 0;
};
TStartupEnvironment CurrentStartupEnvironment();

// Prepares the process before any window exists: single instance, formats, folders, settings
// file, program settings, language. False when the program must end; the operator has been told
// why by a message box. Leaves the settings store released.
bool InitApplication();
bool InitApplicationIn(const TStartupEnvironment& Environment);
// Releases what the start-up holds: ExternalPrograms, the store (without saving), the lock.
void DoneApplication();
// Reads sections PATH, PROGRAMM and String_Constants and applies them. False only when a folder
// key failed, which ends the program. The settings store must be open.
bool LoadProgramSettings();
// Path := the folder key Key of section PATH (macros expanded); a local path is created.
void InitPath(QString& Path, const QString& Key, const QString& Default);

// The start folder: CurrentFolder, or the program file's folder when CurrentFolder is the root
// or unknown. Empty when neither gives a folder.
QString StartFolder(const QString& CurrentFolder, const QString& ProgramFile);
// The parent of AppPath, or AppPath itself when the parent would be shorter than 2 characters.
QString ParentFolder(const QString& AppPath);
// A network path begins with "//"; it is used as it stands and never created.
bool IsNetworkPath(const QString& Path);
// The start-up creates a folder only when it is no network path and holds a folder separator.
bool IsCreatableFolder(const QString& Path);
