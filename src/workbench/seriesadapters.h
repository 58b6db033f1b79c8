/*
 * Two adapters let the series controller work against the TSeriesDevice and TSeriesScope
 * interfaces. TLinkSeriesDevice wraps a device link and also the binding, for its calibration
 * flag; TBindingSeriesScope wraps the binding alone. Neither adapter owns what it refers to.
 */
#pragma once

// The device link and the oscilloscope binding in the shape the series controller uses them.

#include "seriesports.h"

class TDeviceLink;
class THS4Binding;

class TLinkSeriesDevice : public TSeriesDevice {
public:
    // Only references are kept, so the link and the binding must outlive the adapter.
    TLinkSeriesDevice(TDeviceLink& Link, THS4Binding& HS4) : Link(Link), HS4(HS4) {}

    void EnsurePortOpen() override;
    void SendCmd(const QString& Text) override;
    void SetSetpointI(qint32 Value) override;
    void SetSetpointUG(qint32 Value) override;
    void SendSetpointCommand() override;
    bool DeviceCalibrated() const override;
    bool GAnswered() const override;
    bool GAnswerDropped() const override;
    void ClearGAnswered() override;
    bool PortOpen() const override;
    qint32 RangeAIndex() const override;

private:
    TDeviceLink& Link;
    THS4Binding& HS4;
};

class TBindingSeriesScope : public TSeriesScope {
public:
    // Explicit, so a binding never turns into a scope adapter by implicit conversion.
    explicit TBindingSeriesScope(THS4Binding& HS4) : HS4(HS4) {}

    bool HS4Init() override;
    bool HS4Start() override;
    quint8 HS4Status() override;
    bool ReadShot(TSchuss& Schuss, double Messzeit1, double Messzeit2) override;
    void ActivateRanges(qint32 RangeVIndex, qint32 RangeAIndex) override;
    qint32 ScaleIndexV(qint32 RangeVIndex) const override;
    qint32 ScaleIndexA(qint32 RangeAIndex) const override;
    double FullrangeV(qint32 RangeVIndex) const override;
    qint32 Messpunkt_Offset() const override;

private:
    THS4Binding& HS4;
};
