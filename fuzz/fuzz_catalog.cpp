// The value catalogue "defaults.ini", a file people edit by hand: its comma-separated lists of
// display texts and stored values, with or without double quotes, and the mapping between them.
//
// Input: the catalogue file's text, a 0x00 byte, then fields separated by 0x01.
//
// Properties:
// - a list written with every field between double quotes reads back as exactly those fields
//   (blanks beside the quotes aside), whatever commas the fields hold;
// - a list without quotes reads back as the texts between its commas;
// - for every catalogue section of the file, a stored value maps to the display text at the
//   position where the value list first holds it (letter case ignored), and a value the list does
//   not hold, or one past the end of the display texts, comes back unchanged.

#include "fuzz_check.h"
#include "qnlib_str.h"
#include "qnlib_valuecatalog.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

QString withoutBlankEnds(QString text) {
    while (text.startsWith(QLatin1Char(' ')))
        text.remove(0, 1);
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

bool plainField(const QString& field) {
    for (QChar c : field) {
        if (c.unicode() < 32 || c == QLatin1Char('"'))
            return false;
    }
    return true;
}

void checkQuotedList(const QStringList& fields) {
    QStringList quoted;
    QStringList expected;
    for (const QString& field : fields) {
        if (!plainField(field))
            return;
        quoted.append(QLatin1Char('"') + field + QLatin1Char('"'));
        expected.append(withoutBlankEnds(field));
    }
    if (fields.isEmpty())
        return;
    const QString list = quoted.join(QStringLiteral(", "));
    FUZZ_REQUIRE(CatalogFields(list) == expected,
                 list + QStringLiteral(" -> ") + CatalogFields(list).join(QStringLiteral("|")));
}

void checkPlainList(const QStringList& fields) {
    for (const QString& field : fields) {
        if (!plainField(field) || field.contains(QLatin1Char(',')) || field != trimText(field) ||
            field.isEmpty())
            return;
    }
    if (fields.isEmpty())
        return;
    const QString list = fields.join(QLatin1Char(','));
    FUZZ_REQUIRE(CatalogFields(list) == fields,
                 list + QStringLiteral(" -> ") + CatalogFields(list).join(QStringLiteral("|")));
}

qsizetype firstIndex(const QStringList& list, const QString& text) {
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (sameTextAscii(list[i], text))
            return i;
    }
    return -1;
}

void checkMapping(const QByteArray& file) {
    static QTemporaryDir folder;
    if (!folder.isValid())
        return;
    const QString name = folder.filePath(QString::fromLatin1(ValueCatalogFileName));
    {
        QFile out(name);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        out.write(file);
    }
    ValueCatalog = std::make_unique<TValueCatalog>(name);
    TMemIniFile ini(name);
    for (const QString& section : ini.ReadSections()) {
        // A blank name names no catalogue section.
        if (section.isEmpty())
            continue;
        const QStringList strings = CatalogFields(ini.ReadString(section, "Strings", QString()));
        const QStringList values = CatalogFields(ini.ReadString(section, "Values", QString()));
        FUZZ_REQUIRE(CatalogChoices(section) == strings.join(QLatin1Char('|')), section);
        for (const QString& value : values + QStringList{QStringLiteral("\x01nicht da")}) {
            const qsizetype at = firstIndex(values, value);
            const QString expected = at >= 0 && at < strings.size() ? strings[at] : value;
            FUZZ_REQUIRE(CatalogValueToText(section, value) == expected,
                         section + QStringLiteral(": ") + value);
        }
    }
    ValueCatalog.reset();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray file;
    QByteArray rest;
    splitInput(data, size, 0, file, rest);
    QStringList fields;
    for (const QByteArray& part : rest.split('\x01'))
        fields.append(fromCp1252(part));
    checkQuotedList(fields);
    checkPlainList(fields);
    CatalogFields(fuzzText(data, size));
    // The catalogue is read from its file, which is slow: one input in eight writes one.
    if (file.size() % 8 == 1)
        checkMapping(file);
    return 0;
}
