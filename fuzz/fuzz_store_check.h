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

// The store after a save and a load holds what the store held before it.
inline void checkSurvivesReload(const TMemIniFile& ini) {
    TMemIniFile reloaded{QString()};
    loadLines(reloaded, ini.GetStrings());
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
