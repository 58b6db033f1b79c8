#pragma once

// What the series controller and the device link need from the window that shows the series:
// the main window implements it, tests implement it without a window.

#include <QString>

class TSchuss;

// The values of the window's controls the series reads, taken at the moment it needs them.
struct TSeriesControls {
    double laststrom = 0.0;    // A, manual mode
    double Lastdauer = 0.0;    // µs
    double GateSpannung = 0.0; // V
    double Startwert_A = 0.0;  // A, output characteristic
    double Incwert_A = 0.0;    // A
    double MaxStrom_A = 0.0;   // A
    QString MaxStromText_A;    // the maximum as the edit shows it
    bool Autoinc_A = true;     // increment on
    double Startwert_T = 0.0;  // A, transfer characteristic
    double Incwert_T = 0.0;    // A
    double MaxStrom_T = 0.0;   // A
    QString MaxStromText_T;    // the maximum as the edit shows it
    double Spannung_T = 0.0;   // V, target Vce of the transfer characteristic
    bool Transfer_abbrechen_STrom = false;
    bool loeschenbeimstart = false; // clear the points when a series starts
};

// The five operating parameters as the window's edits hold them.
struct TOperatingParameters {
    double LastStrom = 0.0;    // A, editlaststrom
    qint32 Lastdauer = 0;      // µs, editLastdauer
    qint32 Anstieg = 0;        // µs, EditAnstieg (used only with rise time)
    qint32 GateStrom = 0;      // mA, EditGateStrom
    double GateSpannung = 0.0; // V, EditGateSpannung
};

// What the device link needs from the window: the mode, the debug trace and the parameter edits.
class TLinkView {
public:
    virtual ~TLinkView() = default;
    // Operating mode: 0 manual, 1 output characteristic, 2 transfer characteristic.
    virtual qint32 GetBetriebsart() const = 0;
    virtual void AddDebugLine(const QString& Text) = 0;

    virtual TOperatingParameters GetOperatingParameters() const = 0;
    // Shows what the device reports in the edits; the rise time only where the device has one.
    virtual void SetOperatingParameters(const TOperatingParameters& Values) = 0;
    // Start value of the load current (A) of the output (1) or transfer (2) characteristic.
    virtual double GetStartwert(qint32 Mode) const = 0;
    // Switches the mode selector; its change handler applies the mode.
    virtual void SetBetriebsart(qint32 Mode) = 0;
};

class TSeriesView : public TLinkView {
public:
    virtual void ClearShotAndKennwerte() = 0;

    virtual TSeriesControls SeriesControls() const = 0;
    // The shot's trajectory in the chart, and in the raw-value window when that is shown.
    virtual void DrawShot(const TSchuss& Schuss) = 0;
    virtual void ShowRawIfVisible(TSchuss& Schuss) = 0;
    // Appends a characteristic point (X, Y) to the points of the series.
    virtual void AddKennwert(double X, double Y) = 0;
    // The read-outs of the last characteristic point.
    virtual void ShowKennwerte(double Ic, double Vce, double Vge) = 0;
    // A stop message of the series: information window, already translated.
    virtual void ShowSeriesMessage(const QString& Text) = 0;
    // A drawn shot has not been saved yet.
    virtual void MarkUnsaved() = 0;
    // The status light; also keeps the state as the window's ScopeStatus.
    virtual void SetDeviceStatus(quint8 Status) = 0;

    // The pacing timer of the series and the oscilloscope poll.
    virtual bool ProgtimerEnabled() const = 0;
    virtual void SetProgtimer(bool Enabled) = 0;
    virtual void SetADCTimer(bool Enabled) = 0;

    // Window operations the start sequence runs once the device is calibrated.
    virtual void ApplyBetriebsart() = 0;
    virtual void SendParameters() = 0;
    virtual void UpdateAxes() = 0;
};
