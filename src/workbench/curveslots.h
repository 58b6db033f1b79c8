#pragma once

// The curve family's slots 1 .. 16 without a window: which slots are stored, what the curve-slot
// dialog proposes, and in which order a slot keeps its points.

#include <QString>
#include <QVector>

#include <bitset>

#include "curvefile.h"

inline constexpr int FirstCurveSlot = 1;
inline constexpr int LastCurveSlot = 16;
// Slots 1 .. 4 keep their points sorted by voltage; the others in the order they were added.
inline constexpr int LastSortedCurveSlot = 4;

// The stored slots, by slot number 1 .. 16 (bit 0 unused).
using TUsedCurves = std::bitset<LastCurveSlot + 1>;

// True when Slot is a slot number that holds a stored curve.
bool SlotInUse(const TUsedCurves& Used, int Slot);

// The slot number the dialog proposes after the slot last chosen: the next one, at least 1. The
// dialog holds it within 1 .. 16.
int ProposedCurveNr(int CurveNr);

// What the dialog proposes as the title of slot Nr: the slot's own title when it holds a curve;
// else the voltage the series runs at, "Uce = ... V" in the transfer characteristic (Mode 2 and
// above), "Ugate = ... V" otherwise. The prefixes pass through the language file.
QString ProposedCurveTitle(int Nr, const TUsedCurves& Used, const QString& SlotTitle, int Mode,
                           const QString& TransferVoltageText, const QString& GateVoltageText);

// The points as slot Slot keeps them: sorted by X for the sorted slots (a point with an X equal
// to earlier ones goes after them), otherwise as given.
QVector<TCurvePoint> PointsInSlotOrder(int Slot, QVector<TCurvePoint> Points);
