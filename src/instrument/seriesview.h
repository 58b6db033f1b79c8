#pragma once

// What the series controller and the device link need from the window that shows the series:
// the main window implements it, tests implement it without a window.

#include <QString>

class TSeriesView {
public:
    virtual ~TSeriesView() = default;
    // Operating mode: 0 manual, 1 output characteristic, 2 transfer characteristic.
    virtual qint32 GetBetriebsart() const = 0;
    virtual void AddDebugLine(const QString& Text) = 0;
    virtual void ClearShotAndKennwerte() = 0;
};
