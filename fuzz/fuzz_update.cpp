// An update file, written by people or an installer, applied to the settings store: section
// lines, key lines with comments, and the commands that erase sections, delete and rename keys.
//
// Input: the settings file's text, a 0x00 byte, then the update file's text; each is read as the
// program reads its file (UTF-8 behind the byte-order mark, Windows-1252 without it).
//
// Properties:
// - applying never breaks the store: what it holds afterwards survives a save and a load with
//   the same sections, keys and values;
// - a key deleted by the update is gone afterwards, and a key renamed holds the old key's value
//   under its new name, or under the old one when the store cannot hold the new name.

#include "fuzz_store_check.h"
#include "qnlib_ini.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray file;
    QByteArray update;
    splitInput(data, size, 0, file, update);

    TTextEncoding encoding = TTextEncoding::Cp1252;
    TMemIniFile ini{QString()};
    loadLines(ini, TMemIniFile::splitLines(decodeTextFile(file, encoding)));
    QStringList lines = TMemIniFile::splitLines(decodeTextFile(update, encoding));
    const QString last = lines.isEmpty() ? QString() : trimText(lines.takeLast());
    ApplyUpdateLines(ini, lines);
    checkSurvivesReload(ini);

    // The last line on its own: a command acts on the store as the lines before left it.
    const QStringList args = trimText(last.mid(8)).split(QLatin1Char(','));
    const bool plain = !last.contains(QStringLiteral("//"));
    TMemIniFile before{QString()};
    loadLines(before, ini.GetStrings());
    if (plain && last.startsWith(QStringLiteral("DEL_KEY ")) && args.size() == 2 &&
        !args[0].isEmpty()) {
        ApplyUpdateLines(ini, {last});
        FUZZ_REQUIRE(!ini.ValueExists(args[0], trimText(args[1])), last);
    } else if (plain && last.startsWith(QStringLiteral("REN_KEY ")) && args.size() == 3) {
        const QString section = trimText(args[0]);
        const QString oldKey = trimText(args[1]);
        const QString newKey = trimText(args[2]);
        const bool applies = !section.isEmpty() && !oldKey.isEmpty() && !newKey.isEmpty() &&
                             ini.ValueExists(section, oldKey) && !sameTextAscii(oldKey, newKey);
        const QString value = ini.ReadString(section, oldKey, QString());
        ApplyUpdateLines(ini, {last});
        // A new name the store cannot hold leaves the value under the old one.
        if (applies && ini.ValueExists(section, newKey))
            FUZZ_REQUIRE(!ini.ValueExists(section, oldKey) &&
                             ini.ReadString(section, newKey, QStringLiteral("\x01")) == value,
                         last + QStringLiteral(": ") + dump(before) + QStringLiteral(" -> ") +
                             dump(ini));
        else if (applies)
            FUZZ_REQUIRE(ini.ReadString(section, oldKey, QStringLiteral("\x01")) == value,
                         last + QStringLiteral(": ") + dump(before) + QStringLiteral(" -> ") +
                             dump(ini));
    } else {
        ApplyUpdateLines(ini, {last});
    }
    checkSurvivesReload(ini);
    return 0;
}
