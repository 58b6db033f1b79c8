#pragma once

// The axis scales of the charts: twelve current scales, five voltage scales and the gate-voltage
// scale, built in and overwritten from the settings file when the main window is created.

#include <QString>

#include <array>

// One axis scale of the charts.
struct TSkala {
    QString Name; // at most SkalaTextMax characters
    double SkalaMax = 0.0;
    qint32 Decimals = 0;
    QString Einheit; // at most SkalaTextMax characters
    double Ticks = 0.0;
    QString Format; // at most SkalaTextMax characters
};
// Longest name, unit and label format a scale keeps; longer texts are cut.
inline constexpr int SkalaTextMax = 10;

inline constexpr int ScaleACount = 12;
inline constexpr int ScaleVCount = 5;

extern std::array<TSkala, ScaleACount> ScaleA;
extern std::array<TSkala, ScaleVCount> ScaleV;
extern TSkala ScaleVg;

std::array<TSkala, ScaleACount> BuiltInScaleA();
std::array<TSkala, ScaleVCount> BuiltInScaleV();
TSkala BuiltInScaleVg();

// A scale text as a row keeps it: at most SkalaTextMax characters.
QString SkalaText(const QString& Text);

// Reads every row of the three tables from sections Scale_A, Scale_V and Scale_Vg, each key with
// the row's current value as default.
void ReadScaleA();
void ReadScaleV();
void ReadScaleVg();
