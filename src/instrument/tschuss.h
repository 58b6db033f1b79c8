#pragma once

// One captured pulse as waveforms over time and its characteristic point, and the evaluation
// that turns a raw record into it.

#include <QVector>

#include <cstdint>

#include "uhs4dll.h"

// Chart value arrays: implicitly shared, so a chart series can hold a shot's array without a
// copy and keeps the old samples when the shot is refilled.
using TChartValues = QVector<double>;

// A raw sample above this is taken as converter overflow.
inline constexpr qint32 OverflowLimit = 65504;

class TSchuss {
public:
    qint32 Count = 0;      // output samples, the length of the four arrays
    bool OverA = false;    // a raw current sample was above the converter's limit
    bool OverV = false;    // a raw voltage sample was above the converter's limit
    qint32 MPIndex = 0;    // measuring point: index into the arrays
    double Ic = 0.0;       // A, mean over the measuring window
    double Vce = 0.0;      // V
    double Vge = 0.0;      // V
    double LastTime = 0.0; // ms
    TChartValues V;
    TChartValues I;
    TChartValues Vg;
    TChartValues t; // ms after the trigger sample
    // The set of arrays before, which a chart may still show: the next shot fills it once
    // nobody else holds it, so a series of shots needs no new arrays.
    TChartValues SpareV;
    TChartValues SpareI;
    TChartValues SpareVg;
    TChartValues Sparet;
};

// One record of the three channels as the driver delivered it, and how to read it.
struct TRawRecord {
    const std::uint16_t* V = nullptr;
    const std::uint16_t* A = nullptr;
    const std::uint16_t* Vg = nullptr;
    qint32 RecordSamples = 0;
    qint32 PreTriggerSamples = 0; // index of the trigger sample
};

// What turns raw counts into physical values and picks the measuring window.
struct TShotSetup {
    TActiveRange RangeV;
    TActiveRange RangeA;
    TActiveRange RangeVg;
    qint32 Oversampling = 1; // samples of the moving average, at least 1
    quint32 Samplerate_Hz = 0;
    double Messzeit1 = 0.0; // ms after the trigger, exclusive
    double Messzeit2 = 0.0; // ms after the trigger, exclusive
};

// Fills Schuss with the averaged, calibrated waveforms, their time axis, the overflow flags and
// the means over the measuring window. True when the window held at least one output sample.
// Arrays that someone else still holds are replaced, never written; they become the spare set.
bool EvaluateShot(const TRawRecord& Raw, const TShotSetup& Setup, TSchuss& Schuss);
