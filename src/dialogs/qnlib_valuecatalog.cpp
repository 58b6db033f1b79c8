/*
 * Keeps the value catalogue as an in-memory ini copy that is reloaded whenever the file's
 * modification time or size changes, or when the last read failed, because every read goes through
 * refresh first. Writes refuse to run while the file cannot be read, then save at once and force a
 * fresh look at the file. The free functions work on the global ValueCatalog, which the module
 * start-up creates and shut-down resets; while it is null they return empty text or their input
 * unchanged. CatalogFields splits a list either as CSV or, when quotes appear after its start,
 * with its own quote-aware scanner.
 */
#include "qnlib_valuecatalog.h"

#include "bsinifile.h"
#include "qninit.h"
#include "qnlib_modules.h"
#include "qnlib_str.h"

#include <QFileInfo>

std::unique_ptr<TValueCatalog> ValueCatalog;

namespace {

constexpr QChar FieldSeparator = QLatin1Char(',');
constexpr QChar Quote = QLatin1Char('"');
constexpr QChar KeySeparator = QLatin1Char('=');
constexpr QChar NamePartSeparator = QLatin1Char('.');
const QString ChoiceSeparator = QStringLiteral("|");
const QString LineBreak = QStringLiteral("\r\n");

// The fields of a list that encloses some of its fields in double quotes: the quotes group, the
// blanks beside them go.
QStringList quotedFields(QString line) {
    // The loop repeats until nothing changes, since one pass of replace can leave a blank beside a
    // quote: two blanks after a quote take two passes.
    for (;;) {
        const QString before = line;
        line.replace(QStringLiteral("\" "), QStringLiteral("\""));
        line.replace(QStringLiteral(" \""), QStringLiteral("\""));
        if (line == before)
            break;
    }
    QStringList fields;
    QString field;
    bool inside = false;
    // Quotes only toggle the inside state and are dropped; a comma ends a field only outside
    // quotes, so "a, \"b,c\"" gives "a" and "b,c".
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == Quote) {
            inside = !inside;
        } else if (c == FieldSeparator && !inside) {
            fields.append(field);
            field.clear();
        } else {
            field.append(c);
        }
    }
    // Like a line's last comma, an empty last field adds nothing.
    if (!field.isEmpty() || (!line.isEmpty() && line.back() != FieldSeparator))
        fields.append(field);
    return fields;
}

// The index of the first entry that sameTextAscii matches; -1 when none does.
qsizetype indexOfAscii(const QStringList& list, const QString& text) {
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (sameTextAscii(list[i], text))
            return i;
    }
    return -1;
}

// The entry of To at the position of Text in From; Text when there is none.
QString mapThrough(const QString& catalogSection, const char* fromKey, const char* toKey,
                   const QString& text) {
    // With no open catalogue or no section name, the text passes through unchanged.
    if (!ValueCatalog || catalogSection.isEmpty())
        return text;
    // Example: Values "0,1,2" and Strings "aus,ein,auto" map "1" to position 1 and so to "ein".
    // "5" gives -1 and comes back as "5", as does "1" when Strings holds a single entry.
    const qsizetype at =
        indexOfAscii(ValueCatalog->ReadList(catalogSection, QString::fromLatin1(fromKey)), text);
    const QStringList to = ValueCatalog->ReadList(catalogSection, QString::fromLatin1(toKey));
    return at >= 0 && at < to.size() ? to[at] : text;
}

} // namespace

QStringList CatalogFields(const QString& Text) {
    const QString line = trimText(Text);
    if (line.isEmpty())
        return {};
    // A line that starts with a quote or holds none goes to CsvToLines and is split at "\r\n";
    // only a quote after the start uses quotedFields.
    if (line.front() == Quote || !line.contains(Quote))
        return CsvToLines(line).split(LineBreak);
    return quotedFields(line);
}

TValueCatalog::TValueCatalog(const QString& FileName)
    : fileName(FileName), ini(std::make_unique<TMemIniFile>(QString())) {
    ini->SetSaveFailureText(QString::fromUtf8(ValueCatalogFailureText));
    refresh();
}

void TValueCatalog::refresh() const {
    const QFileInfo info(fileName);
    const QDateTime now = info.exists() ? info.lastModified() : QDateTime();
    const qint64 nowSize = info.exists() ? info.size() : -1;
    // A file that could not be read is tried again: making it readable changes neither its time
    // nor its size.
    if (now == stamp && nowSize == size && ini->FileName() == fileName && !ini->ReadFailed())
        return;
    // Stamp and size are taken from the same look, so later calls skip the reload until either
    // changes.
    ini->Rename(fileName, true);
    stamp = now;
    size = nowSize;
}

QString TValueCatalog::SectionFor(const QString& Section, const QString& Key) const {
    const QString key = trimText(Key);
    const QString section = trimText(Section);
    if (key.isEmpty())
        return QString();
    // Example: Key "Farbe" in Section "Chart" tries KAT_Farbe.Chart, KAT_Chart.Farbe, KAT_Farbe,
    // then NewSectionFor's name, and returns the first that holds a key. An empty key finds
    // nothing.
    QStringList candidates;
    if (!section.isEmpty()) {
        candidates << CatalogSectionName(key + NamePartSeparator + section)
                   << CatalogSectionName(section + NamePartSeparator + key);
    }
    candidates << CatalogSectionName(key) << NewSectionFor(key);
    for (const QString& candidate : candidates) {
        if (Exists(candidate))
            return candidate;
    }
    return QString();
}

QString TValueCatalog::NewSectionFor(const QString& Key) {
    QString name = trimText(Key);
    // "A.B.C" gives "C"; a final "." stays part of the name.
    for (qsizetype dot = name.indexOf(NamePartSeparator); dot >= 0 && dot < name.size() - 1;
         dot = name.indexOf(NamePartSeparator))
        name = name.mid(dot + 1);
    return CatalogSectionName(name);
}

bool TValueCatalog::Exists(const QString& CatalogSection) const {
    // A section counts only when it holds at least one key; an empty one reads as missing.
    return !CatalogSection.isEmpty() && !Keys(CatalogSection).isEmpty();
}

QStringList TValueCatalog::Keys(const QString& CatalogSection) const {
    refresh();
    return ini->ReadSection(CatalogSection);
}

QString TValueCatalog::ReadString(const QString& CatalogSection, const QString& Key) const {
    refresh();
    return ini->ReadString(CatalogSection, Key, QString());
}

QStringList TValueCatalog::ReadList(const QString& CatalogSection, const QString& Key) const {
    return CatalogFields(ReadString(CatalogSection, Key));
}

bool TValueCatalog::WriteLines(const QString& CatalogSection, const QStringList& Lines) {
    if (!mayWrite())
        return false;
    for (const QString& line : Lines) {
        const qsizetype at = line.indexOf(KeySeparator);
        // Skips lines without "=" and lines with an empty key ("=x"); the value keeps any further
        // "=" and may be empty.
        if (at <= 0)
            continue;
        ini->WriteString(CatalogSection, line.left(at), line.mid(at + 1));
    }
    // All lines go into the copy first, and one UpdateFile writes them together.
    return save();
}

bool TValueCatalog::EraseSection(const QString& CatalogSection) {
    if (!mayWrite())
        return false;
    ini->EraseSection(CatalogSection);
    return save();
}

bool TValueCatalog::mayWrite() {
    refresh();
    if (!ini->ReadFailed())
        return true;
    // The file holds catalogues we never saw: writing would replace them with the few we hold.
    ReportSaveFailure(
        {fileName, QString::fromUtf8(ValueCatalogFailureText), QString::fromUtf8(ReadFailedCause)});
    return false;
}

bool TValueCatalog::save() {
    const bool written = ini->UpdateFile();
    // A failed write leaves the file as it was; so does the next look at it.
    stamp = QDateTime();
    size = -1;
    refresh();
    return written;
}

void OpenValueCatalog() {
    // Replacing the pointer destroys any catalogue opened before.
    ValueCatalog = std::make_unique<TValueCatalog>(DefaultsPath + QLatin1Char('/') +
                                                   QString::fromLatin1(ValueCatalogFileName));
}

void CloseValueCatalog() {
    ValueCatalog.reset();
}

void InstallValueCatalogModule() {
    // The start-up reports success without checks: building the catalogue cannot fail here, and a
    // missing file leaves it empty.
    SetModuleRoutines(ProgramModule::ValueCatalog, {[] {
                                                        OpenValueCatalog();
                                                        return true;
                                                    },
                                                    CloseValueCatalog});
}

QString CatalogSectionName(const QString& Name) {
    // The blank test uses the trimmed name, but Name is appended as given.
    return trimText(Name).isEmpty() ? QString() : QString::fromLatin1(CatalogPrefix) + Name;
}

bool CatalogExists(const QString& CatalogSection) {
    return ValueCatalog && ValueCatalog->Exists(CatalogSection);
}

QString CatalogChoices(const QString& CatalogSection) {
    if (!ValueCatalog)
        return QString();
    return ValueCatalog->ReadList(CatalogSection, QString::fromLatin1(CatalogStringsKey))
        .join(ChoiceSeparator);
}

QString CatalogValueToText(const QString& CatalogSection, const QString& Value) {
    return mapThrough(CatalogSection, CatalogValuesKey, CatalogStringsKey, Value);
}

// The same lookup as CatalogValueToText with the two keys swapped; a text not listed comes back
// unchanged.
QString CatalogTextToValue(const QString& CatalogSection, const QString& Text) {
    return mapThrough(CatalogSection, CatalogStringsKey, CatalogValuesKey, Text);
}
