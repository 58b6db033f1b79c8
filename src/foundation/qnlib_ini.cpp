#include "qnlib_ini.h"

#include "qninit.h"
#include "qnlib_codec.h"
#include "qnlib_fil.h"
#include "qnlib_msgbox.h"
#include "qnlib_str.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

#include <sys/stat.h>

std::unique_ptr<TMemIniFile> IniFile;

namespace {

const QString OpenErrorText = QStringLiteral("Fehler beim Öffnen von ");
const QString SettingsFailureText =
    QStringLiteral("Einstellungen konnten nicht gespeichert werden");
const QString ArchiveFailureText = QStringLiteral("Update-Datei konnte nicht archiviert werden");

// Open batches, and whether the store holds changes that a batch has not saved yet.
int batchDepth = 0;
bool batchChanged = false;
quint64 saveCount = 0;

const QString ArchivePrefix = QStringLiteral("Update_");
const QString ArchiveExtension = QStringLiteral(".INI");
constexpr int ArchiveDigits = 3;
constexpr int ArchiveNumberMax = 999;

const QString FormsSection = QStringLiteral("Forms");
const QString BoundsSuffix = QStringLiteral(".bounds");

const QString UserNameVariable = QStringLiteral("USER.Name");
const QString UserFullnameVariable = QStringLiteral("USER.Fullname");
const QString UserProfilVariable = QStringLiteral("USER.Profil");
const QString DefaultProfil = QStringLiteral("STANDARD");

const QString CommandDelSection = QStringLiteral("DEL_SECTION");
const QString CommandDelKey = QStringLiteral("DEL_KEY");
const QString CommandRenKey = QStringLiteral("REN_KEY");
const QString CommentSlashes = QStringLiteral("//");
constexpr QChar CommentSemicolon = QLatin1Char(';');
constexpr QChar SectionOpen = QLatin1Char('[');
constexpr QChar SectionClose = QLatin1Char(']');
constexpr QChar KeySeparator = QLatin1Char('=');
constexpr QChar ArgumentSeparator = QLatin1Char(',');
constexpr QChar RectSeparator = QLatin1Char(',');

QString configFile(const QString& name) {
    return ConfigPath + QLatin1Char('/') + name;
}

void showOpenError() {
    ShowMsgBox(
        {QString(), OpenErrorText + IniFileName, MsgBoxIcon::Information, MsgBoxButtons::Ok});
}

// Archive names run from 001 to 999; beyond that the number is written in full, so a new
// archive never lands on an older one.
QString archiveName(const QString& folder, int number) {
    const QString digits =
        number <= ArchiveNumberMax ? IntToStrZero(number, ArchiveDigits) : QString::number(number);
    return folder + QLatin1Char('/') + ArchivePrefix + digits + ArchiveExtension;
}

// The update file is deleted only once its archive copy is complete: until then it is the only
// record of the update. A copy that fails is reported with the archive's name.
void archiveUpdateFile(const QString& updateFile, const QString& folder) {
    int number = 1;
    while (QFileInfo::exists(archiveName(folder, number)))
        ++number;
    const QString archive = archiveName(folder, number);
    TFileSaveResult copied;
    if (!CopyFileLZ(updateFile, archive, &copied)) {
        ReportSaveFailure({archive, ArchiveFailureText, copied.Cause});
        return;
    }
    ForgetSaveFailure(archive);
    DeleteFileForced(updateFile);
}

// One update file as found in the folder. An update file that stays (it could not be read,
// archived or deleted) is applied and reported once per run, not at every access.
struct UpdateStamp {
    QString path;
    qint64 modifiedNs = -1;
    qint64 size = -1;
    quint64 inode = 0;

    bool operator==(const UpdateStamp&) const = default;
};

std::optional<UpdateStamp> updateStamp(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    constexpr qint64 NsPerSecond = 1000000000;
    return UpdateStamp{
        path, static_cast<qint64>(info.st_mtim.tv_sec) * NsPerSecond + info.st_mtim.tv_nsec,
        static_cast<qint64>(info.st_size), static_cast<quint64>(info.st_ino)};
}

std::optional<UpdateStamp> handledUpdate;

bool startsWithCommand(const QString& line, const QString& command) {
    return line.size() >= command.size() &&
           sameTextAscii(QStringView(line).left(command.size()), command);
}

QString commandArguments(const QString& line, const QString& command) {
    return trimText(line.mid(command.size() + 1));
}

void applyDelKey(TMemIniFile& ini, const QString& args) {
    const qsizetype comma = args.indexOf(ArgumentSeparator);
    if (comma <= 0)
        return;
    ini.DeleteKey(args.left(comma), trimText(args.mid(comma + 1)));
}

void applyRenKey(TMemIniFile& ini, const QString& args) {
    const qsizetype first = args.indexOf(ArgumentSeparator);
    if (first <= 0)
        return;
    const QString rest = args.mid(first + 1);
    const qsizetype second = rest.indexOf(ArgumentSeparator);
    if (second <= 0)
        return;
    const QString section = trimText(args.left(first));
    const QString oldKey = trimText(rest.left(second));
    const QString newKey = trimText(rest.mid(second + 1));
    // An update applied a second time (its file could not be deleted) finds the old key gone;
    // renaming nothing must not wipe the value moved the first time.
    if (!ini.ValueExists(section, oldKey))
        return;
    const QString value = ini.ReadString(section, oldKey, QString());
    ini.DeleteKey(section, oldKey);
    ini.WriteString(section, newKey, value);
    // A new name the store refuses would take the value with it: it stays under the old one.
    if (!ini.ValueExists(section, newKey))
        ini.WriteString(section, oldKey, value);
}

void applyUpdateLines(TMemIniFile& ini, const QStringList& lines) {
    QString section;
    for (const QString& raw : lines) {
        QString line = trimText(raw);
        if (line.isEmpty() || line.startsWith(CommentSemicolon) || line.startsWith(CommentSlashes))
            continue;
        // A value keeps the blanks in front of its comment.
        const qsizetype comment = line.indexOf(CommentSlashes);
        if (comment >= 0)
            line.truncate(comment);

        if (startsWithCommand(line, CommandDelSection)) {
            ini.EraseSection(commandArguments(line, CommandDelSection));
        } else if (startsWithCommand(line, CommandDelKey)) {
            applyDelKey(ini, commandArguments(line, CommandDelKey));
        } else if (startsWithCommand(line, CommandRenKey)) {
            applyRenKey(ini, commandArguments(line, CommandRenKey));
        } else if (line.startsWith(SectionOpen)) {
            const qsizetype close = line.indexOf(SectionClose);
            section = close < 0 ? QString() : line.mid(1, close - 1);
        } else {
            const qsizetype eq = line.indexOf(KeySeparator);
            if (eq >= 1 && !section.isEmpty())
                ini.WriteString(section, line.left(eq), line.mid(eq + 1));
        }
    }
}

// Every save of the store goes through here, so that the saves can be counted. A failed save is
// reported by the save itself, once per cause until a save succeeds.
bool updateStoreFile() {
    ++saveCount;
    IniFile->SetSaveFailureText(SettingsFailureText);
    return IniFile->UpdateFile();
}

bool saveStore() {
    if (!updateStoreFile())
        return false;
    batchChanged = false;
    return true;
}

// A change of the store reaches the file at once, or at the end of the open batch.
bool storeChanged() {
    if (batchDepth > 0) {
        batchChanged = true;
        return true;
    }
    return saveStore();
}

// Applies and archives the update file; false on a failure that the operator must be told of.
// The update is archived only once it has been applied: a settings file that cannot be read
// leaves it in place for the next start.
bool applyUpdateFile(const QString& updateFile) {
    QString text;
    TTextEncoding encoding = TTextEncoding::Cp1252;
    if (!readTextFile(updateFile, text, encoding))
        return false;
    const QStringList lines = TMemIniFile::splitLines(text);

    // The update works on the file's current content, not on what is loaded; what an open batch
    // has not saved yet goes to the file first.
    if (IniFile && batchChanged)
        saveStore();
    IniFile.reset();
    batchChanged = false;
    auto fresh = std::make_unique<TMemIniFile>(IniFileName);
    if (fresh->ReadFailed())
        return false;
    IniFile = std::move(fresh);
    applyUpdateLines(*IniFile, lines);
    // A failed save has told the operator itself; the store keeps the update.
    updateStoreFile();

    const QString folder = configFile(QString::fromLatin1(UpdateArchiveFolder));
    QDir().mkpath(folder);
    archiveUpdateFile(updateFile, folder);
    return true;
}

bool loadStore() {
    auto fresh = std::make_unique<TMemIniFile>(IniFileName);
    if (fresh->ReadFailed())
        return false;
    IniFile = std::move(fresh);
    return true;
}

// The stored text of Section/Key (defaultText when absent); nothing when there is no store.
std::optional<QString> storedText(const QString& section, const QString& key,
                                  const QString& defaultText) {
    OpenSettings();
    if (!IniFile)
        return std::nullopt;
    return IniFile->ReadString(section, key, defaultText);
}

void writeBack(const QString& section, const QString& key, const QString& text) {
    if (!IniFile)
        return;
    IniFile->WriteString(section, key, text);
    storeChanged();
}

// False when the value did not reach the file.
bool writeSetting(const QString& section, const QString& key, const QString& text) {
    const QString upper = upperAscii(section);
    OpenSettings();
    if (!IniFile || key.contains(KeySeparator))
        return false;
    IniFile->WriteString(upper, key, text);
    return storeChanged();
}

// ReadSettingExpanded and ReadSettingPath.
QString readExpanded(const QString& section, const QString& key, const QString& defaultText,
                     quint16 tag) {
    const QString upper = upperAscii(section);
    const std::optional<QString> stored = storedText(upper, key, defaultText);
    QString text = stored.value_or(defaultText);
    ExpandPathMacros(text);
    if (stored && !text.isEmpty() && sameTextAscii(text, defaultText))
        writeBack(upper, key, text);
    SetSettingVariable(upper, key, text, tag);
    return text;
}

QString boundsKey(const QString& formKey) {
    return MakeKeyName(formKey) + BoundsSuffix;
}

} // namespace

void OpenSettings() {
    // Deleting the update file may show notices that run other handlers, which read settings
    // again: those use the store as it is instead of applying and archiving the update again.
    static bool applyingUpdate = false;
    bool ok = true;
    if (!ConfigPath.isEmpty() && !applyingUpdate) {
        const QFileInfo update(configFile(QString::fromLatin1(UpdateFileName)));
        if (update.exists() && update.isFile()) {
            const std::optional<UpdateStamp> stamp = updateStamp(update.filePath());
            if (!stamp || stamp != handledUpdate) {
                handledUpdate = stamp;
                applyingUpdate = true;
                ok = applyUpdateFile(update.filePath());
                applyingUpdate = false;
            }
        }
    }
    // An update that failed leaves the settings as they are, but the program still gets them.
    if (!IniFile && !loadStore())
        ok = false;
    // The settings editor saves the store itself; its failure is named like every other.
    if (IniFile)
        IniFile->SetSaveFailureText(SettingsFailureText);
    if (!ok)
        showOpenError();
}

void CloseSettings() {
    if (!IniFile)
        return;
    // A failed save was reported by the save; the store keeps what the file lacks.
    if (!updateStoreFile())
        return;
    IniFile.reset();
    batchChanged = false;
}

void ReleaseSettings() {
    IniFile.reset();
    batchChanged = false;
}

void BeginSettingsBatch() {
    ++batchDepth;
}

bool EndSettingsBatch() {
    if (batchDepth == 0 || --batchDepth > 0 || !batchChanged)
        return true;
    return !IniFile || saveStore();
}

quint64 SettingsSaveCount() {
    return saveCount;
}

void IniModuleStartup() {
    Personal.Profil = DefaultProfil;
    SetVariable(UserNameVariable, Personal.Name, true, 0);
    SetVariable(UserFullnameVariable, Personal.Fullname, true, 0);
    SetVariable(UserProfilVariable, Personal.Profil, true, 0);
}

void IniModuleShutdown() {
    VariableList.reset();
}

QString ReadSettingString(const QString& Section, const QString& Key, const QString& Default,
                          quint16 Tag) {
    const QString upper = upperAscii(Section);
    const std::optional<QString> stored = storedText(upper, Key, Default);
    const QString text = stored.value_or(Default);
    if (stored && !text.isEmpty() && sameTextAscii(text, Default))
        writeBack(upper, Key, text);
    SetSettingVariable(upper, Key, text, Tag);
    return text;
}

QString ReadSettingExpanded(const QString& Section, const QString& Key, const QString& Default,
                            quint16 Tag) {
    return readExpanded(Section, Key, Default, Tag);
}

QString ReadSettingPath(const QString& Section, const QString& Key, const QString& Default,
                        bool CreateFolder, quint16 Tag) {
    const QString path = readExpanded(Section, Key, Default, Tag);
    if (CreateFolder && !path.isEmpty())
        QDir().mkpath(path);
    return path;
}

qint32 ReadSettingInteger(const QString& Section, const QString& Key, qint32 Default, quint16 Tag) {
    const QString upper = upperAscii(Section);
    const QString defaultText = QString::number(Default);
    const std::optional<QString> stored = storedText(upper, Key, defaultText);
    QString text = stored.value_or(defaultText);
    qint32 value = Default;
    if (!tryStrToInt(text, value)) {
        value = Default;
        text = defaultText;
    }
    if (stored && text == defaultText)
        writeBack(upper, Key, text);
    SetSettingVariable(upper, Key, value, Tag);
    return value;
}

bool ReadSettingBool(const QString& Section, const QString& Key, bool Default, quint16 Tag) {
    const QString upper = upperAscii(Section);
    const QString defaultText = BoolText(Default);
    const std::optional<QString> stored = storedText(upper, Key, defaultText);
    const bool value = stored ? IsTrueText(*stored) : Default;
    if (stored && *stored == defaultText)
        writeBack(upper, Key, *stored);
    SetSettingVariable(upper, Key, value, Tag);
    return value;
}

double ReadSettingFloat(const QString& Section, const QString& Key, double Default, quint16 Tag) {
    const QString upper = upperAscii(Section);
    const QString defaultText = floatToGeneralText(Default);
    const std::optional<QString> stored = storedText(upper, Key, defaultText);
    double value = Default;
    // An empty value means "not set" here, not zero; an unreadable text stays in the file.
    if (stored && (stored->isEmpty() || !TryStrToFloatTolerant(*stored, value)))
        value = Default;
    if (stored && *stored == defaultText)
        writeBack(upper, Key, *stored);
    SetSettingVariable(upper, Key, value, Tag);
    return value;
}

TRect ReadSettingRect(const QString& Section, const QString& Key, const TRect& Default,
                      quint16 Tag) {
    Q_UNUSED(Tag);
    return rectFromText(ReadSettingString(Section, Key, rectText(Default), 0));
}

bool WriteSettingString(const QString& Section, const QString& Key, const QString& Value) {
    return writeSetting(Section, Key, Value);
}

bool WriteSettingInteger(const QString& Section, const QString& Key, qint32 Value) {
    return writeSetting(Section, Key, QString::number(Value));
}

bool WriteSettingBool(const QString& Section, const QString& Key, bool Value) {
    return writeSetting(Section, Key, BoolText(Value));
}

bool WriteSettingFloat(const QString& Section, const QString& Key, qint32 Digits, double Value) {
    return writeSetting(Section, Key, FloatToFixedText(Value, Digits));
}

bool WriteSettingRect(const QString& Section, const QString& Key, const TRect& Rect) {
    return writeSetting(Section, Key, rectText(Rect));
}

QString ReadIniString(TMemIniFile* Ini, const QString& Section, const QString& Key,
                      const QString& Default) {
    if (!Ini)
        return Default;
    const QString upper = upperAscii(Section);
    const QString text = Ini->ReadString(upper, Key, Default);
    const QString result = trimText(text);
    if (!text.isEmpty() && sameTextAscii(text, Default)) {
        Ini->WriteString(upper, Key, result);
        Ini->UpdateFile();
    }
    return result;
}

qint32 ReadIniInteger(TMemIniFile* Ini, const QString& Section, const QString& Key,
                      qint32 Default) {
    if (!Ini)
        return Default;
    const QString upper = upperAscii(Section);
    const QString defaultText = QString::number(Default);
    QString text = Ini->ReadString(upper, Key, defaultText);
    qint32 value = Default;
    if (!tryStrToInt(text, value)) {
        value = Default;
        text = defaultText;
    }
    if (text == defaultText) {
        Ini->WriteString(upper, Key, text);
        Ini->UpdateFile();
    }
    return value;
}

TRect LoadFormBounds(const QString& FormKey, const TRect& Default, quint16 Tag) {
    Q_UNUSED(Tag);
    return rectFromText(ReadSettingString(FormsSection, boundsKey(FormKey), rectText(Default), 0));
}

bool SaveFormBounds(const QString& FormKey, const TRect& Rect) {
    return WriteSettingString(FormsSection, boundsKey(FormKey), rectText(Rect));
}

QString rectText(const TRect& rect) {
    return QString::number(rect.Left) + RectSeparator + QString::number(rect.Top) + RectSeparator +
           QString::number(rect.Right) + RectSeparator + QString::number(rect.Bottom);
}

TRect rectFromText(const QString& text) {
    return TRect{IntField(text, 1), IntField(text, 2), IntField(text, 3), IntField(text, 4)};
}

void ApplyUpdateLines(TMemIniFile& Ini, const QStringList& Lines) {
    applyUpdateLines(Ini, Lines);
}
