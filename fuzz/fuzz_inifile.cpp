// The settings store reading a file people edit by hand, answering reads and taking writes,
// then saving: the settings file must never lose or change what was written.
//
// Input: the file's text, a 0x00 byte, then operations (one byte each, followed by their texts
// separated by 0x01 and ended by 0x02; with bit 0x40 of the operation's byte the texts are read
// as UTF-8, so they may hold letters Windows-1252 cannot).
//
// Properties:
// - a file behind the UTF-8 mark is read as UTF-8 and one without it as Windows-1252; written
//   back the same way its text reads back the same, well-formed UTF-8 byte for byte, and a
//   section on its first line is the store's first section (the mark takes nothing with it);
// - loading is a fixed point after one pass: loading the lines of a loaded store gives the same
//   lines again;
// - a value written is read back as written (a line break may be stored as a blank, since a
//   value is one line of the file), and a key that is refused leaves the store as it was;
// - what the store holds survives a save and a load: the same sections, the same keys and the
//   same values, compared after the file's own load rules (lines trimmed, blanks around the
//   first "=" dropped);
// - a key deleted or a section erased is gone;
// - the file written is Windows-1252 while every text of the store fits it, and UTF-8 with the
//   mark when it was UTF-8 or a text does not fit.

#include "fuzz_check.h"
#include "fuzz_store_check.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

// An operation whose texts are read as UTF-8.
constexpr char Utf8Operation = 0x40;

QStringList fields(const QByteArray& record, bool utf8) {
    QStringList out;
    for (const QByteArray& part : record.split('\x01'))
        out.append(utf8 ? QString::fromUtf8(part) : fromCp1252(part));
    while (out.size() < 3)
        out.append(QString());
    return out;
}

QString lineBreaksAsBlanks(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray file;
    QByteArray operations;
    splitInput(data, size, 0, file, operations);

    TTextEncoding encoding = TTextEncoding::Cp1252;
    const QString text = decodeTextFile(file, encoding);
    const bool marked = file.startsWith(Utf8ByteOrderMark);
    FUZZ_REQUIRE(encoding == (marked ? TTextEncoding::Utf8Bom : TTextEncoding::Cp1252), text);
    {
        TTextEncoding again = TTextEncoding::Cp1252;
        const QByteArray written = encodeTextFile(text, encoding);
        FUZZ_REQUIRE(decodeTextFile(written, again) == text && again == encoding, text);
        const QByteArray body = file.mid(marked ? qsizetype(sizeof(Utf8ByteOrderMark) - 1) : 0);
        if (!marked || QString::fromUtf8(body).toUtf8() == body)
            FUZZ_REQUIRE(written == file, text);
    }

    TMemIniFile ini{QString()};
    const QStringList fileLines = TMemIniFile::splitLines(text);
    loadLines(ini, fileLines);
    ini.SetEncoding(encoding);
    if (!fileLines.isEmpty()) {
        const QString first = trimText(TMemIniFile::oneLine(fileLines.first()));
        if (first.size() >= 2 && first.front() == QLatin1Char('[') &&
            first.back() == QLatin1Char(']'))
            FUZZ_REQUIRE(ini.ReadSections().value(0) == trimText(first.mid(1, first.size() - 2)),
                         dump(ini));
    }
    {
        TMemIniFile again{QString()};
        loadLines(again, ini.GetStrings());
        FUZZ_REQUIRE(again.GetStrings() == ini.GetStrings(), dump(ini));
    }
    checkSurvivesReload(ini);

    for (const QByteArray& record : operations.split('\x02')) {
        if (record.isEmpty())
            continue;
        const char op = record[0];
        const QStringList f = fields(record.mid(1), (op & Utf8Operation) != 0);
        const QString& section = f[0];
        const QString& key = f[1];
        const QString& value = f[2];
        switch (op % 4) {
        case 0: {
            const QStringList before = ini.GetStrings();
            ini.WriteString(section, key, value);
            // A name is stored as the file keeps it, without blanks at its ends.
            const QString back = ini.ReadString(trimText(section), key, QStringLiteral("\x01"));
            const bool refused = ini.GetStrings() == before;
            FUZZ_REQUIRE(refused || back == value || back == lineBreaksAsBlanks(value),
                         section + QStringLiteral(".") + key + QStringLiteral("=") + value +
                             QStringLiteral(" -> ") + back);
            break;
        }
        case 1:
            ini.DeleteKey(section, key);
            FUZZ_REQUIRE(!ini.ValueExists(section, key), section + QStringLiteral(".") + key);
            break;
        case 2:
            ini.EraseSection(section);
            FUZZ_REQUIRE(!ini.SectionExists(section), section);
            break;
        default:
            ini.ReadInteger(section, key, 0);
            ini.ReadSectionValues(section);
            break;
        }
    }
    checkSurvivesReload(ini);

    // The file itself: what the store writes is what a fresh load of it finds.
    static QTemporaryDir folder;
    if (folder.isValid() && size % 4 == 0) {
        ini.Rename(folder.filePath(QStringLiteral("VELMARCK.INI")), false);
        FUZZ_REQUIRE(ini.UpdateFile(), ini.FileName());
        TMemIniFile loaded(ini.FileName());
        TMemIniFile expected{QString()};
        loadLines(expected, ini.GetStrings());
        FUZZ_REQUIRE(loaded.GetStrings() == expected.GetStrings(), dump(ini));
        // Windows-1252 bytes of the store's text that would not read back as that text.
        TTextEncoding asCp1252 = TTextEncoding::Cp1252;
        const QString stored = fileText(ini);
        const bool needsUtf8 = decodeTextFile(toCp1252(stored), asCp1252) != stored;
        FUZZ_REQUIRE(loaded.Encoding() == (encoding == TTextEncoding::Utf8Bom || needsUtf8
                                               ? TTextEncoding::Utf8Bom
                                               : TTextEncoding::Cp1252),
                     dump(ini));
        FUZZ_REQUIRE(ini.Encoding() == loaded.Encoding(), dump(ini));
    }
    return 0;
}
