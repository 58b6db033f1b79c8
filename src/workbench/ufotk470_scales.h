#pragma once

// The axis scales of the charts: twelve current scales, five voltage scales and the gate-voltage
// scale, built in and overwritten from the settings file when the main window is created.

#include <array>

#include "uhs4dll.h"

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
