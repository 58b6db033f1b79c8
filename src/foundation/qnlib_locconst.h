#pragma once

// Numbered texts of the start-up's message boxes. A language file may translate them in its
// section "ResourceStrings" under the number (optionally followed by "_" and the name).

#include <QString>

enum LocConst : int {
    SFehlerProgrammname = 65300,
    SFehlerApphandle = 65301,
    SLaeuftBereits = 65302,
    SFehlerParamcount = 65303,
    SFehlerAppPath = 65304,
    SStartpfadDesktop = 65305,
    SFehlerConfigpath = 65306,
    SFehlerIniFile = 65307,
    SFehlerVerzeichnis = 65308,
    SFehlerPathInit = 65309,
};

// Registers the built-in German texts; calling it again changes nothing.
void RegisterLocConstStrings();
