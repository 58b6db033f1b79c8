#pragma once

// Process-wide state that the start-up fills in before any window exists.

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
