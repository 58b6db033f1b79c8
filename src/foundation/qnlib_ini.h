#pragma once

// The settings store: the settings file IniFileName held in memory. Readers never fail: they
// return the default for what is absent or unreadable, write a missing key back with its default
// and register the value read as SECTION.Key. Writers save the whole file at once, or once at the
// end of a batch. An update file "UPDATE.INI" beside the settings file is applied at the next
// access and then archived. Section names are turned into capitals by every reader and writer.
// Main thread only.

#include "qnlib_inifile.h"
#include "qnlib_vars.h"

#include <QString>

#include <memory>

struct TRect {
    qint32 Left = 0;
    qint32 Top = 0;
    qint32 Right = 0;
    qint32 Bottom = 0;

    bool operator==(const TRect&) const = default;
};

// Absent (null) or the loaded store on IniFileName.
extern std::unique_ptr<TMemIniFile> IniFile;

inline constexpr const char* SettingsFileName = "VELMARCK.INI";
inline constexpr const char* UpdateFileName = "UPDATE.INI";
inline constexpr const char* UpdateArchiveFolder = "UPDATES";

// Applies a pending update file and makes sure IniFile is loaded; failures show a message box.
void OpenSettings();
// Saves and releases the store; when saving fails the store stays loaded (the save reports it).
void CloseSettings();
// Releases the store without saving (the program's shut-down).
void ReleaseSettings();
// Applies the lines of an update file to Ini, in order, as the next access would (no archive, no
// save).
void ApplyUpdateLines(TMemIniFile& Ini, const QStringList& Lines);

// A batch: while one is open, the writers and the readers' write-backs change the store only, and
// the end of the outermost batch saves the file once when anything changed. Every save syncs the
// file to the disk, so a window that reads a few hundred keys saves once instead of once per key;
// the file at the end is the same. Batches nest; outside one every write saves at once. Inside a
// batch a writer returns true once the store holds the value; a failed save at the batch's end is
// reported like any failed save. Releasing the store drops what the batch had not saved.
void BeginSettingsBatch();
// False when the batch's save failed.
bool EndSettingsBatch();

class TSettingsBatch {
public:
    TSettingsBatch() { BeginSettingsBatch(); }
    ~TSettingsBatch() { EndSettingsBatch(); }
    TSettingsBatch(const TSettingsBatch&) = delete;
    TSettingsBatch& operator=(const TSettingsBatch&) = delete;
};

// How many times the store has been saved to its file since the process started.
quint64 SettingsSaveCount();

// Start-up and shut-down of the settings module: the user variables are registered, and at the
// end the variable registry is released.
void IniModuleStartup();
void IniModuleShutdown();

QString ReadSettingString(const QString& Section, const QString& Key, const QString& Default,
                          quint16 Tag = 0);
QString ReadSettingExpanded(const QString& Section, const QString& Key, const QString& Default,
                            quint16 Tag = 0);
QString ReadSettingPath(const QString& Section, const QString& Key, const QString& Default,
                        bool CreateFolder, quint16 Tag = 0);
qint32 ReadSettingInteger(const QString& Section, const QString& Key, qint32 Default,
                          quint16 Tag = 0);
bool ReadSettingBool(const QString& Section, const QString& Key, bool Default, quint16 Tag = 0);
double ReadSettingFloat(const QString& Section, const QString& Key, double Default,
                        quint16 Tag = 0);
// A missing key is stored with the text of Default and yields Default.
TRect ReadSettingRect(const QString& Section, const QString& Key, const TRect& Default,
                      quint16 Tag = 0);

// Writers: false when the value did not reach the file; a file that cannot be written is reported
// to the operator once per cause, naming it, until a save succeeds again.
bool WriteSettingString(const QString& Section, const QString& Key, const QString& Value);
bool WriteSettingInteger(const QString& Section, const QString& Key, qint32 Value);
bool WriteSettingBool(const QString& Section, const QString& Key, bool Value);
bool WriteSettingFloat(const QString& Section, const QString& Key, qint32 Digits, double Value);
bool WriteSettingRect(const QString& Section, const QString& Key, const TRect& Rect);

// Readers on any in-memory INI file (not the store, no registration); a null Ini gives Default.
QString ReadIniString(TMemIniFile* Ini, const QString& Section, const QString& Key,
                      const QString& Default);
qint32 ReadIniInteger(TMemIniFile* Ini, const QString& Section, const QString& Key, qint32 Default);

// Window bounds in section FORMS under MakeKeyName(FormKey) + ".bounds".
TRect LoadFormBounds(const QString& FormKey, const TRect& Default, quint16 Tag = 0);
bool SaveFormBounds(const QString& FormKey, const TRect& Rect);

// "Left,Top,Right,Bottom" and back (fields that are no integer give 0).
QString rectText(const TRect& rect);
TRect rectFromText(const QString& text);
