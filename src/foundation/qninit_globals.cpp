/*
 * Defines the process-wide globals declared in qninit.h, with start values that hold until
 * InitApplicationIn sets them.
 */
#include "qninit.h"

// Matches a nanosecond steady_clock until InitApplicationIn computes the real value.
double TicksPerMicrosecond = 1000.0;
std::atomic<bool> ProgramClosing{false};

QString AppName;
QString AppPath;
QString QNSOFTPath;
QString ConfigPath;
QString IniFileName;

QString DataPath;
QString ExportPath;
QString CommonfilePath;
QString CommonAppPath;
QString ReportsPath;
QString ScriptsPath;
QString TempPath;
QString DefaultsPath;
QString ResourcePath;
QString RamdiskPath;
QString ArchivPath;

bool DebugModus = false;
bool COM_Logging = false;

bool KeyboardEnabled = false;
QString KeyboardLayout1;
QString KeyboardLayout2;

std::unique_ptr<QStringList> ExternalPrograms;

QString FileVersion;
QString ProductName;
QString ProductInfo;
QString BuildInfo;

TInstanceLock InstanceMutex;

QChar ThousandSeparator;
// The same formats InitApplicationIn sets again at start-up.
QChar DateSeparator = QLatin1Char('.');
QString ShortDateFormat = QStringLiteral("dd.MM.yyyy");
QString ShortTimeFormat = QStringLiteral("HH:mm:ss");

// Holds the platform pause until a Hintdauer value differing from it is read.
qint32 HintHidePause = PlatformHintHidePause;
