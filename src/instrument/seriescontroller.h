#pragma once

// State of the measurement series the main window runs, and the scale choice that follows the
// active current range.

#include <QtGlobal>

#include "uhs4dll.h"

class TSeriesController {
public:
    // Index into ScaleA of the current axis: the active current range's default scale while the
    // axes follow the ranges, else the scale shown now.
    qint32 GetScaleAIndex(const TRangeTable& RangeA, qint32 RangeAIndex) const;

    bool SeriesRunning = false;
    bool NoNextShot = false;
    bool Paused = false;
    bool FireShotBusy = false;
    bool InAcquisition = false;
    qint32 StepCount = 0;
    qint32 MaxSetpointI = 0; // 0.1 A
    double VgLow = 0.0;      // V
    double VgHigh = 0.0;     // V
    double VgTest = 0.0;     // V
    bool CandidateValid = false;
    double CandidateVg = 0.0;
    double CandidateIc = 0.0;
    double TransferTargetVce = 0.0; // V

    qint32 RangeVIndex = 3;
    qint32 ShownScaleV = 0;
    qint32 ShownScaleA = 0;
    bool AxesDirty = true;
};
