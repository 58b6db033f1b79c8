#pragma once

// One captured pulse as waveforms over time and its characteristic point.

#include <QVector>

// Chart value arrays: implicitly shared, so a chart series can hold a shot's array without a
// copy and keeps the old samples when the shot is refilled.
using TChartValues = QVector<double>;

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
};
