#pragma once

// A window, a device and an oscilloscope for the series controller, without a screen, a port or
// a driver. The device remembers the setpoints it was sent, the oscilloscope fills each capture
// from a model of the device under test at those setpoints, and a small driver steps the series
// through its ticks on a clock the test moves.

#include <gtest/gtest.h>

#include <QPointF>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include "seriescontroller.h"

namespace seriestest {

struct FakeView : TSeriesView {
    qint32 Mode = ModeManualShot;
    TSeriesControls Controls;
    QStringList Debug;
    QStringList Messages;
    std::vector<QPointF> Points;
    int Draws = 0;
    int RawShown = 0;
    int Clears = 0;
    bool Progtimer = false;
    bool ADCTimer = false;
    bool Unsaved = false;
    std::vector<quint8> Statuses;
    QStringList Calls; // ApplyBetriebsart, SendParameters, UpdateAxes in order
    double ShownIc = -1.0, ShownVce = -1.0, ShownVge = -1.0;

    qint32 GetBetriebsart() const override { return Mode; }
    void AddDebugLine(const QString& Text) override { Debug << Text; }
    void ClearShotAndKennwerte() override {
        ++Clears;
        Points.clear();
    }
    TSeriesControls SeriesControls() const override { return Controls; }
    void DrawShot(const TSchuss&) override { ++Draws; }
    void ShowRawIfVisible(TSchuss&) override { ++RawShown; }
    void AddKennwert(double X, double Y) override { Points.emplace_back(X, Y); }
    void ShowKennwerte(double Ic, double Vce, double Vge) override {
        ShownIc = Ic;
        ShownVce = Vce;
        ShownVge = Vge;
    }
    void ShowSeriesMessage(const QString& Text) override { Messages << Text; }
    void MarkUnsaved() override { Unsaved = true; }
    void SetDeviceStatus(quint8 Status) override { Statuses.push_back(Status); }
    bool ProgtimerEnabled() const override { return Progtimer; }
    void SetProgtimer(bool Enabled) override { Progtimer = Enabled; }
    void SetADCTimer(bool Enabled) override { ADCTimer = Enabled; }
    void ApplyBetriebsart() override { Calls << QStringLiteral("ApplyBetriebsart"); }
    void SendParameters() override { Calls << QStringLiteral("SendParameters"); }
    void UpdateAxes() override { Calls << QStringLiteral("UpdateAxes"); }
    TOperatingParameters GetOperatingParameters() const override { return {}; }
    void SetOperatingParameters(const TOperatingParameters&) override {}
    double GetStartwert(qint32) const override { return 0.0; }
    void SetBetriebsart(qint32 NewMode) override { Mode = NewMode; }
};

struct Pulse {
    qint32 I = 0;  // 0.1 A
    qint32 UG = 0; // 10 mV
};

struct FakeDevice : TSeriesDevice {
    QStringList Sent; // every command; setpoint commands as "P<I>,<UG>"
    std::vector<Pulse> Pulses;
    bool Calibrated = true;
    bool Answered = false;
    qint32 RangeA = 2;
    qint32 SetpointI = 0;
    qint32 SetpointUG = 0;
    Pulse InForce; // the setpoints the device took last
    int PortChecks = 0;

    void EnsurePortOpen() override { ++PortChecks; }
    void SendCmd(const QString& Text) override {
        Sent << Text;
        if (Text == QLatin1String("S"))
            Pulses.push_back(InForce);
    }
    void SetSetpointI(qint32 Value) override { SetpointI = Value; }
    void SetSetpointUG(qint32 Value) override { SetpointUG = Value; }
    void SendSetpointCommand() override {
        InForce = {SetpointI, SetpointUG};
        Sent << QStringLiteral("P%1,%2").arg(SetpointI).arg(SetpointUG);
    }
    bool DeviceCalibrated() const override { return Calibrated; }
    bool GAnswered() const override { return Answered; }
    void ClearGAnswered() override { Answered = false; }
    qint32 RangeAIndex() const override { return RangeA; }

    QStringList setpointCommands() const { return Sent.filter(QRegularExpression("^P")); }
};

// What one pulse gives: filled into the shot by the oscilloscope.
struct ShotValues {
    double Ic = 0.0;
    double Vce = 0.0;
    double Vge = 0.0;
    bool OverA = false;
    bool OverV = false;
    double VAtPoint = -1.0; // sample at the measuring point; the mean Vce when negative
};

struct FakeScope : TSeriesScope {
    FakeDevice* Device = nullptr;
    quint8 Status = 1;
    bool Found = true;
    bool StartWorks = true;
    int Inits = 0;
    int Starts = 0;
    std::vector<std::pair<qint32, qint32>> Activated;
    double Messzeit1 = -1.0, Messzeit2 = -1.0;
    qint32 Offset = 10;
    std::array<double, 4> FullrangeTable{2.0, 4.0, 10.0, 20.0};
    // The device under test: the values of a pulse at the setpoints in force.
    std::function<ShotValues(const Pulse&)> Model;
    // Replaces the read-out's result (a read that fails).
    std::function<bool(TSchuss&)> ReadOverride;

    bool HS4Init() override {
        ++Inits;
        return Found;
    }
    bool HS4Start() override {
        ++Starts;
        if (StartWorks)
            Status = 2;
        return StartWorks;
    }
    quint8 HS4Status() override { return Found ? Status : 0; }
    bool ReadShot(TSchuss& Schuss, double M1, double M2) override {
        Messzeit1 = M1;
        Messzeit2 = M2;
        Status = 1;
        if (ReadOverride)
            return ReadOverride(Schuss);
        const ShotValues Values = Model(Device->Pulses.back());
        constexpr int Samples = 8;
        Schuss.Count = Samples;
        Schuss.V = TChartValues(Samples, Values.Vce);
        Schuss.I = TChartValues(Samples, Values.Ic);
        Schuss.Vg = TChartValues(Samples, Values.Vge);
        Schuss.t = TChartValues(Samples, 0.0);
        Schuss.MPIndex = Samples / 2;
        if (Values.VAtPoint >= 0.0)
            Schuss.V[Schuss.MPIndex] = Values.VAtPoint;
        Schuss.Ic = Values.Ic;
        Schuss.Vce = Values.Vce;
        Schuss.Vge = Values.Vge;
        Schuss.OverA = Values.OverA;
        Schuss.OverV = Values.OverV;
        return true;
    }
    void ActivateRanges(qint32 V, qint32 A) override { Activated.emplace_back(V, A); }
    qint32 ScaleIndexV(qint32 RangeVIndex) const override { return 100 + RangeVIndex; }
    qint32 ScaleIndexA(qint32 RangeAIndex) const override { return 200 + RangeAIndex; }
    double FullrangeV(qint32 RangeVIndex) const override { return FullrangeTable[RangeVIndex]; }
    qint32 Messpunkt_Offset() const override { return Offset; }
};

// The load current as set, and a collector voltage that falls steadily as the gate voltage
// rises; at 100 A it meets 3 V at 11 V gate voltage, at 200 A at 13.5 V.
inline ShotValues DeterministicIgbt(const Pulse& P) {
    const double Ic = P.I / 10.0;
    const double Vg = P.UG / 100.0;
    return {Ic, std::max(0.1, Ic / 100.0 * (16.0 - Vg) / 2.0 + 0.5), Vg};
}

class SeriesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        scope.Device = &device;
        scope.Model = DeterministicIgbt;
        series.Attach(&view, &device, &scope);
        series.Clock = [this] { return now; };
        series.Wait = [this](quint16 Ms) { waited += Ms; };
        view.Controls.laststrom = 25.0;
        view.Controls.Lastdauer = 100.0;
        view.Controls.GateSpannung = 15.0;
        view.Controls.Startwert_A = 10.0;
        view.Controls.Incwert_A = 10.0;
        view.Controls.MaxStrom_A = 30.0;
        view.Controls.MaxStromText_A = QStringLiteral("30");
        view.Controls.Autoinc_A = true;
        view.Controls.Startwert_T = 100.0;
        view.Controls.Incwert_T = 100.0;
        view.Controls.MaxStrom_T = 200.0;
        view.Controls.MaxStromText_T = QStringLiteral("200");
        view.Controls.Spannung_T = 3.0;
    }

    // The device's parameter answer reaches the link.
    void answerG() {
        device.Answered = true;
        series.ParameterAnswerParsed();
    }
    // One poll; the capture is complete when "S" has been sent to an armed oscilloscope.
    void poll() {
        if (scope.Status == 2 && !device.Sent.isEmpty() && device.Sent.last() == "S")
            scope.Status = 3;
        series.ADCTimerTimer();
    }
    // Runs the series tick by tick until the pacing timer stays off; returns the pulses fired.
    int runSeries(int Limit = 200) {
        const size_t Before = device.Pulses.size();
        for (int Tick = 0; Tick < Limit && view.Progtimer; ++Tick) {
            now += 200;
            series.ProgtimerTimer();
            if (series.State() == TSeriesController::TState::Firing)
                answerG();
            poll();
        }
        return static_cast<int>(device.Pulses.size() - Before);
    }

    FakeView view;
    FakeDevice device;
    FakeScope scope;
    TSeriesController series;
    qint64 now = 1000;
    int waited = 0;
};

} // namespace seriestest
