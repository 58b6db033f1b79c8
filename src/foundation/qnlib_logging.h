#pragma once

// Daily log of what the operator was shown and asked. Entries are queued in memory with their
// time stamp and written once a minute, and at program end, to one Windows-1252 file per day in
// CommonAppPath ("<BaseName>_yymmdd.Log"); beside it lies a copy of the settings file as it was
// when that day's log was first opened ("<BaseName>_Velmarck_yymmdd.ini"). Nothing happens
// while COM_Logging is off. Main thread only.

#include "thdtimer.h"

#include <QDateTime>
#include <QFile>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <mutex>

// One queued entry.
struct TLogItem {
    QDateTime Time;
    QString Source; // exactly 10 characters
    QString Text;   // trimmed
};

class TQNLogFile {
public:
    static constexpr quint32 FlushInterval = 60000;
    static constexpr int SourceWidth = 10;

    // Opens today's file (see Open) and starts the minute flush.
    TQNLogFile();
    // Stops accepting entries, writes the queued ones and the close line, closes the file.
    ~TQNLogFile();
    TQNLogFile(const TQNLogFile&) = delete;
    TQNLogFile& operator=(const TQNLogFile&) = delete;

    // Opens the day file of DayText, creating it (with its create line) and the day's settings
    // snapshot when they are missing, and writes the open line. Does nothing while the program
    // is closing. False when a file could not be created or opened (ErrorText tells why).
    bool Open();
    // Queues an entry; an entry whose text equals the newest queued one is dropped.
    void log(const QString& Source, const QString& Text, const QDateTime& Time);
    // Writes the queued entries now, oldest first, each to the file of its own day. False when a
    // write failed; the entries not yet written then stay queued.
    bool Flush();

    bool Opened = false;
    QString FileName;
    QString BaseName;
    QString DayText;
    QString ErrorText;

    // The minute flush timer; it belongs to the application and may be gone at program end.
    TThreadedTimer* FlushTimer() const { return FFlushTimer.data(); }
    int QueuedCount();

private:
    void FlushTick();
    void CheckDate(const QDateTime& Time);
    bool openDayFile();
    bool writeSnapshot(const QString& SnapshotName);
    bool writeLine(QFile& File, const QString& Line);
    QString serviceLine(const char* Label) const;

    std::recursive_mutex QueueLock;
    std::deque<TLogItem> Queue;
    QFile Stream;
    QPointer<TThreadedTimer> FFlushTimer;
    // Set once a day file has been opened: only then is there anything to flush.
    bool FDayFileSeen = false;
    // Set by the destructor: a roll-over then opens the new day's file without accepting entries.
    bool FClosing = false;
    // A day file lost by a failed roll-over is tried again once per flush.
    bool FReopenTried = false;
};

// The one log of the program; empty until the first WriteLog with COM_Logging on.
extern TQNLogFile* LogFile;

// Queues Text under Source (cut or padded to 10 characters) with the current time. Creates the
// log on first use; when its file cannot be opened the entry goes to standard error and the
// next call tries again. Entries written while the log is being created (a message shown by its
// settings snapshot) join that one log.
void WriteLog(const QString& Source, const QString& Text);

// At program end, after the windows are gone: writes the queued entries, then the close line.
void LogModuleShutdown();

// The foundation has no cursor: the dialogs floor installs a hook that shows the hourglass while
// a flush writes (Busy true) and restores the previous cursor afterwards (Busy false).
using LogBusyCursorHook = std::function<void(bool Busy)>;
void SetLogBusyCursorHook(LogBusyCursorHook Hook);

// AppName, or AppName + "_" + the first parameter (blanks trimmed) when the program was started
// with parameters; Arguments excludes the program itself.
QString LogBaseName(const QString& AppName, const QStringList& Arguments);
// "yymmdd" of a time stamp.
QString LogDayText(const QDateTime& Time);
// One entry as written to the file, without its line end.
QString LogEntryLine(const TLogItem& Item);
