/*
 * Pairs each start-up message number with its name and built-in German text and hands every pair
 * to the resource-string registry, where a language file may translate it by number.
 */
#include "qnlib_locconst.h"

#include "qnlib_resstr.h"

namespace {

struct LocConstText {
    LocConst number;
    const char* name;
    const char* text;
};

const LocConstText LocConstTexts[] = {
    {SFehlerProgrammname, "SFehlerProgrammname", "Fehler in Programmname"},
    {SFehlerApphandle, "SFehlerApphandle", "Fehler Apphandle"},
    {SLaeuftBereits, "SLaeuftBereits", " läuft bereits auf diesem Rechner"},
    {SFehlerParamcount, "SFehlerParamcount", "Fehler Paramcount"},
    {SFehlerAppPath, "SFehlerAppPath", "Fehler : AppPath="},
    {SStartpfadDesktop, "SStartpfadDesktop", "Startpfad (Desktop) nicht erlaubt"},
    {SFehlerConfigpath, "SFehlerConfigpath", "Fehler Configpath"},
    {SFehlerIniFile, "SFehlerIniFile", "Fehler in IniFile"},
    {SFehlerVerzeichnis, "SFehlerVerzeichnis", "Fehler Verzeichnis kann nicht erstellt werden"},
    {SFehlerPathInit, "SFehlerPathInit", "Fehler PathInit"},
};

} // namespace

void RegisterLocConstStrings() {
    // The texts are UTF-8 literals (one holds an "ä"), so they are decoded with fromUtf8; the
    // names are plain ASCII and read as Latin-1.
    for (const LocConstText& entry : LocConstTexts)
        RegisterResourceString(entry.number, QString::fromLatin1(entry.name),
                               QString::fromUtf8(entry.text));
}
