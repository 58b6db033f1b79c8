#pragma once

// Checks shared by the targets that fill a settings store: what the store holds must survive
// being saved and loaded again.

#include "fuzz_check.h"
#include "qnlib_inifile.h"
#include "qnlib_str.h"

inline QString dump(const TMemIniFile& ini) {
    return ini.GetStrings().join(QStringLiteral("|"));
}

inline void loadLines(TMemIniFile& ini, const QStringList& lines) {
    ini.Clear();
    ini.SetStrings(lines);
}

// The text of the whole store as a save writes it, lines ended by CR LF.
inline QString fileText(const TMemIniFile& ini) {
    QString text;
    for (const QString& line : ini.GetStrings())
        text += line + QStringLiteral("\r\n");
    return text;
}

// The store after a save and a load holds what the store held before it. The save goes through
// the bytes a Windows-1252 file gets (UTF-8 with the mark once a text does not fit): they must
// read back as the text written.
inline void checkSurvivesReload(const TMemIniFile& ini) {
    const QString text = fileText(ini);
    TTextEncoding read = TTextEncoding::Cp1252;
    const QString back =
        decodeTextFile(encodeTextFile(text, encodingToWrite(text, TTextEncoding::Cp1252)), read);
    FUZZ_REQUIRE(back == text, text + QStringLiteral(" -> ") + back);
    TMemIniFile reloaded{QString()};
    loadLines(reloaded, TMemIniFile::splitLines(back));
    TMemIniFile again{QString()};
    loadLines(again, reloaded.GetStrings());
    FUZZ_REQUIRE(again.GetStrings() == reloaded.GetStrings(), dump(reloaded));

    const QStringList sections = ini.ReadSections();
    FUZZ_REQUIRE(reloaded.ReadSections().size() == sections.size(),
                 dump(ini) + QStringLiteral(" -> ") + dump(reloaded));
    for (const QString& section : sections) {
        const QStringList keys = ini.ReadSection(section);
        FUZZ_REQUIRE(reloaded.ReadSection(trimText(section)).size() == keys.size(),
                     dump(ini) + QStringLiteral(" -> ") + dump(reloaded));
        for (const QString& key : keys) {
            const QString value = ini.ReadString(section, key, QString());
            const QString back =
                reloaded.ReadString(trimText(section), trimText(key), QStringLiteral("\x01"));
            FUZZ_REQUIRE(back == trimText(value), section + QStringLiteral(".") + key +
                                                      QStringLiteral(": ") + value +
                                                      QStringLiteral(" -> ") + back);
        }
    }
}
