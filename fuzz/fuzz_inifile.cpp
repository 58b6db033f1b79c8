// The settings store reading a file people edit by hand, answering reads and taking writes,
// then saving: the settings file must never lose or change what was written.
//
// Input: the file's text, a 0x00 byte, then operations (one byte each, followed by their texts
// separated by 0x01 and ended by 0x02).
//
// Properties:
// - loading is a fixed point after one pass: loading the lines of a loaded store gives the same
//   lines again;
// - a value written is read back as written (a line break may be stored as a blank, since a
//   value is one line of the file), and a key that is refused leaves the store as it was;
// - what the store holds survives a save and a load: the same sections, the same keys and the
//   same values, compared after the file's own load rules (lines trimmed, blanks around the
//   first "=" dropped);
// - a key deleted or a section erased is gone.

#include "fuzz_check.h"
#include "fuzz_store_check.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

QStringList fields(const QByteArray& record) {
    QStringList out;
    for (const QByteArray& part : record.split('\x01'))
        out.append(fromCp1252(part));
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

    TMemIniFile ini{QString()};
    loadLines(ini, TMemIniFile::splitLines(fromCp1252(file)));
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
        const QStringList f = fields(record.mid(1));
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
    }
    return 0;
}
