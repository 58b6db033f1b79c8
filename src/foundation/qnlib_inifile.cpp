#include "qnlib_inifile.h"

#include "qnlib_codec.h"
#include "qnlib_str.h"

#include <QFile>
#include <QFileInfo>

namespace {

constexpr QChar SectionOpen = QLatin1Char('[');
constexpr QChar SectionClose = QLatin1Char(']');
constexpr QChar CommentStart = QLatin1Char(';');
constexpr QChar KeySeparator = QLatin1Char('=');
const QString LineEnd = QStringLiteral("\r\n");
// Pads a shorter content rewritten in place: a line of blanks is dropped on loading.
constexpr char InPlaceFill = ' ';

} // namespace

TMemIniFile::TMemIniFile(const QString& FileName)
    : FFileName(FileName), FSaveFailureText(QString::fromUtf8(IniFileFailureText)) {
    load();
}

TMemIniFile::~TMemIniFile() = default;

void TMemIniFile::load() {
    FSections.clear();
    FReadFailed = false;
    FEncoding = TTextEncoding::Cp1252;
    const QFileInfo info(FFileName);
    if (FFileName.isEmpty() || !info.exists())
        return;
    QString text;
    if (info.isDir() || !readTextFile(FFileName, text, FEncoding)) {
        FEncoding = TTextEncoding::Cp1252;
        FReadFailed = true;
        return;
    }
    // Loading is no change of the store: a subclass that tracks changes must not count it.
    parseLines(splitLines(text));
}

QStringList TMemIniFile::splitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

void TMemIniFile::SetStrings(const QStringList& Lines) {
    parseLines(Lines);
}

void TMemIniFile::parseLines(const QStringList& Lines) {
    FSections.clear();
    Section* current = nullptr;
    for (const QString& raw : Lines) {
        // A value edited with line breaks stays in its key instead of opening lines of its own.
        const QString line = trimText(oneLine(raw));
        if (line.isEmpty() || line[0] == CommentStart)
            continue;
        if (line.size() >= 2 && line[0] == SectionOpen && line.back() == SectionClose) {
            FSections.push_back(Section{trimText(line.mid(1, line.size() - 2)), {}});
            current = &FSections.back();
            continue;
        }
        if (!current)
            continue;
        const qsizetype eq = line.indexOf(KeySeparator);
        if (eq >= 0)
            current->lines.append(trimText(line.left(eq)) + KeySeparator +
                                  trimText(line.mid(eq + 1)));
        else
            current->lines.append(line);
    }
}

QStringList TMemIniFile::GetStrings() const {
    QStringList out;
    for (const Section& s : FSections) {
        out.append(SectionOpen + s.name + SectionClose);
        out.append(s.lines);
        out.append(QString());
    }
    return out;
}

const TMemIniFile::Section* TMemIniFile::findSection(const QString& name) const {
    for (const Section& s : FSections) {
        if (sameTextAscii(s.name, name))
            return &s;
    }
    return nullptr;
}

TMemIniFile::Section* TMemIniFile::findSection(const QString& name) {
    return const_cast<Section*>(std::as_const(*this).findSection(name));
}

// Keys are found as the file keeps them: without blanks or control characters at their ends.
qsizetype TMemIniFile::indexOfName(const QStringList& lines, const QString& ident) {
    const QString key = trimText(ident);
    const qsizetype n = key.size();
    if (key.contains(KeySeparator))
        return -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.size() > n && line[n] == KeySeparator &&
            compareTextAscii(QStringView(line).left(n), key) == 0)
            return i;
    }
    return -1;
}

QString TMemIniFile::ReadString(const QString& Section, const QString& Ident,
                                const QString& Default) const {
    const TMemIniFile::Section* s = findSection(Section);
    if (!s)
        return Default;
    const qsizetype i = indexOfName(s->lines, Ident);
    if (i < 0)
        return Default;
    return s->lines[i].mid(s->lines[i].indexOf(KeySeparator) + 1);
}

qint32 TMemIniFile::ReadInteger(const QString& Section, const QString& Ident,
                                qint32 Default) const {
    qint32 value = 0;
    if (!tryStrToInt(ReadString(Section, Ident, QString()), value))
        return Default;
    return value;
}

// A value is one line of the file: each line break in it becomes a blank, so a text with line
// breaks (a curve or test name) cannot open a section or key of its own.
QString TMemIniFile::oneLine(const QString& Value) {
    if (!Value.contains(QLatin1Char('\r')) && !Value.contains(QLatin1Char('\n')))
        return Value;
    QString line = Value;
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

bool TMemIniFile::storableName(const QString& Name) {
    return !Name.contains(QLatin1Char('\r')) && !Name.contains(QLatin1Char('\n'));
}

bool TMemIniFile::storableKey(const QString& Ident) {
    const QString key = trimText(Ident);
    return !key.contains(KeySeparator) && !key.startsWith(CommentStart) &&
           !key.startsWith(SectionOpen) && storableName(key);
}

void TMemIniFile::WriteString(const QString& Section, const QString& Ident, const QString& Value) {
    // The key is kept as a load of the file would find it, so "Key = 1" from an update file
    // replaces "Key" instead of standing beside it. A key with "=" would read back as another
    // key, one starting with ";" or "[" as a comment or a section, and a name with a line break
    // would split its line: such a write is refused.
    const QString key = trimText(Ident);
    const QString section = trimText(Section);
    if (!storableKey(key) || !storableName(section))
        return;
    TMemIniFile::Section* s = findSection(section);
    if (!s) {
        FSections.push_back(TMemIniFile::Section{section, {}});
        s = &FSections.back();
    }
    const QString line = key + KeySeparator + oneLine(Value);
    const qsizetype i = indexOfName(s->lines, key);
    if (i >= 0)
        s->lines[i] = line;
    else
        s->lines.append(line);
}

void TMemIniFile::WriteInteger(const QString& Section, const QString& Ident, qint32 Value) {
    WriteString(Section, Ident, QString::number(Value));
}

bool TMemIniFile::SectionExists(const QString& Section) const {
    return findSection(Section) != nullptr;
}

bool TMemIniFile::ValueExists(const QString& Section, const QString& Ident) const {
    const TMemIniFile::Section* s = findSection(Section);
    return s && indexOfName(s->lines, Ident) >= 0;
}

QStringList TMemIniFile::ReadSections() const {
    QStringList out;
    for (const TMemIniFile::Section& s : FSections)
        out.append(s.name);
    return out;
}

QStringList TMemIniFile::ReadSection(const QString& Section) const {
    QStringList out;
    if (const TMemIniFile::Section* s = findSection(Section)) {
        for (const QString& line : s->lines) {
            const qsizetype eq = line.indexOf(KeySeparator);
            if (eq >= 0)
                out.append(line.left(eq));
        }
    }
    return out;
}

QStringList TMemIniFile::ReadSectionValues(const QString& Section) const {
    const TMemIniFile::Section* s = findSection(Section);
    return s ? s->lines : QStringList();
}

// A hand-edited file may name a section or key twice; erasing or deleting takes every copy, so
// the one left behind never comes to light.
void TMemIniFile::EraseSection(const QString& Section) {
    std::erase_if(FSections, [&](const auto& s) { return sameTextAscii(s.name, Section); });
}

void TMemIniFile::DeleteKey(const QString& Section, const QString& Ident) {
    for (auto& s : FSections) {
        if (!sameTextAscii(s.name, Section))
            continue;
        for (qsizetype i = indexOfName(s.lines, Ident); i >= 0; i = indexOfName(s.lines, Ident))
            s.lines.removeAt(i);
    }
}

void TMemIniFile::Clear() {
    FSections.clear();
}

void TMemIniFile::Rename(const QString& FileName, bool Reload) {
    FFileName = FileName;
    if (Reload)
        load();
}

bool TMemIniFile::UpdateFile() {
    const QStringList lines = GetStrings();
    QString text;
    qsizetype size = 0;
    for (const QString& line : lines)
        size += line.size() + LineEnd.size();
    text.reserve(size);
    for (const QString& line : lines) {
        text.append(line);
        text.append(LineEnd);
    }
    // A text Windows-1252 cannot hold would come back as "?": the file turns UTF-8 instead.
    const TTextEncoding encoding = encodingToWrite(text, FEncoding);
    const QByteArray bytes = encodeTextFile(text, encoding);
    // Readers store keys that already hold their default again; a file that holds these bytes
    // already is left alone, which spares the disk a synchronised rewrite.
    QFile current(FFileName);
    if (current.open(QIODevice::ReadOnly) && current.size() == bytes.size() &&
        current.readAll() == bytes && current.error() == QFileDevice::NoError) {
        ForgetSaveFailure(FFileName);
    } else {
        current.close();
        if (!SaveFileWhole(FFileName, bytes, {FSaveFailureText, InPlaceFill}).Ok)
            return false;
    }
    // Only a file that holds these bytes is stored in their encoding.
    FEncoding = encoding;
    return true;
}
