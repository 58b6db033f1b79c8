#include "qnlib_logging.h"

#include "qninit.h"
#include "qnlib_codec.h"
#include "qnlib_ini.h"
#include "qnlib_str.h"
#include "safesave.h"
#include "thdtimer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTextStream>

#include <vector>

TQNLogFile* LogFile = nullptr;

namespace {

constexpr int MaxShortText = 255;
constexpr const char* LogExtension = ".Log";
constexpr const char* SnapshotInfix = "_Velmarck_";
constexpr const char* SnapshotExtension = ".ini";
constexpr const char* SnapshotFailureText =
    "Tageskopie der Einstellungen konnte nicht gespeichert werden";
constexpr const char* DayFormat = "yyMMdd";
constexpr const char* LineEnd = "\r\n";
constexpr QChar FieldSeparator = QLatin1Char(';');
constexpr QChar NameSeparator = QLatin1Char('_');
constexpr QChar FolderSeparator = QLatin1Char('/');

constexpr const char* CreateLabel = ";LOG       ;Create Logfile ";
constexpr const char* OpenLabel = ";LOG       ;Open Logfile ";
constexpr const char* ClosedLabel = ";LOG       ;Closed Logfile ";

// What the log cannot write must not vanish: the operator's terminal gets it.
void toStandardError(const QString& Text) {
    QTextStream err(stderr);
    err << Text << Qt::endl;
}

void reportUnwritten(const QString& Reason, const QString& Line) {
    toStandardError(QStringLiteral("Log: %1").arg(Reason));
    toStandardError(Line);
}

LogBusyCursorHook& busyCursorHook() {
    static LogBusyCursorHook hook;
    return hook;
}

// Shows the hourglass for its lifetime, also when a failed write ends the flush early.
class BusyCursor {
public:
    // Without the application (the very end of the program) there is no cursor to change.
    BusyCursor() : FHook(QCoreApplication::instance() ? busyCursorHook() : LogBusyCursorHook()) {
        if (FHook)
            FHook(true);
    }
    ~BusyCursor() {
        if (FHook)
            FHook(false);
    }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    LogBusyCursorHook FHook;
};

void processPendingEvents() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

} // namespace

QString LogBaseName(const QString& AppName, const QStringList& Arguments) {
    QString name = AppName;
    if (!Arguments.isEmpty()) {
        // A folder separator in the parameter would move the log out of its folder.
        QString parameter = trimText(Arguments.first());
        parameter.replace(FolderSeparator, NameSeparator);
        name += NameSeparator + parameter;
    }
    return name.left(MaxShortText);
}

QString LogDayText(const QDateTime& Time) {
    return Time.date().toString(QLatin1String(DayFormat));
}

QString LogEntryLine(const TLogItem& Item) {
    return BlankControlChars(TimeToStrMs(Item.Time) + FieldSeparator + Item.Source +
                             FieldSeparator + Item.Text);
}

TQNLogFile::TQNLogFile()
    : BaseName(LogBaseName(AppName, QCoreApplication::instance()
                                        ? QCoreApplication::arguments().mid(1)
                                        : QStringList())),
      DayText(LogDayText(QDateTime::currentDateTime())) {
    if (!Open())
        return;
    auto* timer = new TThreadedTimer(QCoreApplication::instance());
    timer->setInterval(FlushInterval);
    timer->setThreadPriority(TThreadPriority::tpIdle);
    timer->OnTimer = [this] { FlushTick(); };
    FFlushTimer = timer;
    timer->setEnabled(true);
}

TQNLogFile::~TQNLogFile() {
    try {
        FClosing = true;
        Opened = false;
        // At program end the application has destroyed the timer already; otherwise its
        // handler must not outlive this log.
        delete FFlushTimer.data();
        if (!Flush()) {
            std::lock_guard lock(QueueLock);
            for (const TLogItem& item : Queue)
                reportUnwritten(ErrorText, LogEntryLine(item));
        }
        if (Stream.isOpen()) {
            writeLine(Stream, serviceLine(ClosedLabel));
            Stream.close();
        }
        std::lock_guard lock(QueueLock);
        Queue.clear();
    } catch (...) {
        // Nothing about the log itself may disturb the program's end.
    }
}

bool TQNLogFile::Open() {
    if (ProgramClosing)
        return false;
    return openDayFile();
}

void TQNLogFile::log(const QString& Source, const QString& Text, const QDateTime& Time) {
    if (!Opened)
        return;
    const QString text = trimText(Text);
    std::lock_guard lock(QueueLock);
    if (!Queue.empty() && Queue.back().Text == text)
        return;
    Queue.push_back(TLogItem{Time, PadRight(Source, SourceWidth), text});
}

int TQNLogFile::QueuedCount() {
    std::lock_guard lock(QueueLock);
    return static_cast<int>(Queue.size());
}

void TQNLogFile::FlushTick() {
    if (FFlushTimer)
        FFlushTimer->setEnabled(false);
    // After a failed write no further minute flush runs; the entries wait for the program's end.
    const bool written = Flush();
    if (!written)
        toStandardError(
            QStringLiteral("Log: %1; entries kept until the program ends").arg(ErrorText));
    if (written && !ProgramClosing && FFlushTimer)
        FFlushTimer->setEnabled(true);
}

bool TQNLogFile::Flush() {
    if (!FDayFileSeen)
        return true;
    FReopenTried = false;
    // Held while events are processed: an entry logged by a nested handler joins this flush.
    std::lock_guard lock(QueueLock);
    if (Queue.empty())
        return true;
    const BusyCursor busy;
    while (!Queue.empty()) {
        const TLogItem item = Queue.front();
        CheckDate(item.Time);
        if (!Stream.isOpen() && !FReopenTried) {
            FReopenTried = true;
            openDayFile();
        }
        const QString line = LogEntryLine(item);
        if (Stream.isOpen()) {
            if (!writeLine(Stream, line)) {
                ErrorText =
                    QStringLiteral("cannot write %1: %2").arg(FileName, Stream.errorString());
                return false;
            }
        } else {
            reportUnwritten(ErrorText, line);
        }
        Queue.pop_front();
        processPendingEvents();
    }
    return true;
}

void TQNLogFile::CheckDate(const QDateTime& Time) {
    const QString day = LogDayText(Time);
    if (day == DayText)
        return;
    if (Stream.isOpen()) {
        writeLine(Stream, serviceLine(ClosedLabel));
        Stream.close();
    }
    DayText = day;
    openDayFile();
    FReopenTried = true;
}

bool TQNLogFile::openDayFile() {
    ErrorText.clear();
    if (CommonAppPath.isEmpty()) {
        // Not set up yet: never write a log into whatever the current folder is.
        ErrorText = QStringLiteral("no log folder");
        return false;
    }
    FileName = QDir(CommonAppPath)
                   .filePath(BaseName + NameSeparator + DayText + QLatin1String(LogExtension));

    if (!QFileInfo::exists(FileName)) {
        QFile created(FileName);
        if (created.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            const bool written = writeLine(created, serviceLine(CreateLabel));
            created.close();
            if (!written) {
                ErrorText = QStringLiteral("cannot write %1").arg(FileName);
                return false;
            }
        } else if (!QFileInfo::exists(FileName)) {
            ErrorText = QStringLiteral("cannot create %1: %2").arg(FileName, created.errorString());
            return false;
        }
    }

    const QString snapshot = QDir(CommonAppPath)
                                 .filePath(BaseName + QLatin1String(SnapshotInfix) + DayText +
                                           QLatin1String(SnapshotExtension));
    // While the program closes the settings store is already released; the next start of the
    // day writes the snapshot instead.
    if (!ProgramClosing && !QFileInfo::exists(snapshot) && !writeSnapshot(snapshot))
        return false;

    Stream.setFileName(FileName);
    if (!Stream.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        ErrorText = QStringLiteral("cannot open %1: %2").arg(FileName, Stream.errorString());
        return false;
    }
    if (!writeLine(Stream, serviceLine(OpenLabel))) {
        ErrorText = QStringLiteral("cannot write %1: %2").arg(FileName, Stream.errorString());
        Stream.close();
        return false;
    }
    FDayFileSeen = true;
    if (!FClosing)
        Opened = true;
    return true;
}

bool TQNLogFile::writeSnapshot(const QString& SnapshotName) {
    OpenSettings();
    if (!IniFile) {
        ErrorText = QStringLiteral("settings not available for %1").arg(SnapshotName);
        return false;
    }
    const QStringList lines = IniFile->GetStrings();
    QString text;
    for (const QString& line : lines)
        text += line + QLatin1String(LineEnd);
    // The copy is stored as the settings file is, so it opens in the same editor alike; a text
    // the store holds but has not saved yet may need UTF-8 where the file is still Windows-1252.
    const TFileSaveResult saved = SaveFileWhole(
        SnapshotName, encodeTextFile(text, encodingToWrite(text, IniFile->Encoding())),
        {QString::fromUtf8(SnapshotFailureText)});
    CloseSettings();
    if (!saved.Ok)
        ErrorText = QStringLiteral("cannot write %1: %2").arg(SnapshotName, saved.Cause);
    return saved.Ok;
}

bool TQNLogFile::writeLine(QFile& File, const QString& Line) {
    const QByteArray bytes = toCp1252(Line + QLatin1String(LineEnd));
    return File.write(bytes) == bytes.size();
}

QString TQNLogFile::serviceLine(const char* Label) const {
    return TimeToStrMs(QDateTime::currentDateTime()) + QLatin1String(Label) + FileName +
           FieldSeparator;
}

namespace {

// Set while the log is being created: its settings snapshot may show a message, and that
// message's entry must wait for this log instead of creating a second one.
bool creatingLog = false;
std::vector<TLogItem> entriesWhileCreating;

TLogItem entryNow(const QString& Source, const QString& Text) {
    return TLogItem{QDateTime::currentDateTime(), Source, Text};
}

} // namespace

void WriteLog(const QString& Source, const QString& Text) {
    if (!COM_Logging)
        return;
    if (LogFile) {
        LogFile->log(Source, Text, QDateTime::currentDateTime());
        return;
    }
    // While the program closes no new log is started (its file would not be opened).
    if (ProgramClosing)
        return;
    if (creatingLog) {
        entriesWhileCreating.push_back(entryNow(Source, Text));
        return;
    }
    std::vector<TLogItem> entries{entryNow(Source, Text)};
    TQNLogFile* created = nullptr;
    {
        creatingLog = true;
        const QScopeGuard done([] { creatingLog = false; });
        created = new TQNLogFile();
    }
    for (TLogItem& entry : entriesWhileCreating)
        entries.push_back(std::move(entry));
    entriesWhileCreating.clear();

    if (!created->Opened) {
        const QString reason = created->ErrorText;
        delete created;
        for (const TLogItem& entry : entries)
            reportUnwritten(reason, LogEntryLine(TLogItem{
                                        entry.Time, PadRight(entry.Source, TQNLogFile::SourceWidth),
                                        trimText(entry.Text)}));
        return;
    }
    LogFile = created;
    for (const TLogItem& entry : entries)
        LogFile->log(entry.Source, entry.Text, entry.Time);
}

void SetLogBusyCursorHook(LogBusyCursorHook Hook) {
    busyCursorHook() = std::move(Hook);
}

void LogModuleShutdown() {
    delete LogFile;
    LogFile = nullptr;
}
