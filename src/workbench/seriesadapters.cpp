/*
 * Each method forwards to the device link or the oscilloscope binding held by reference. Logic is
 * added only where a range index is clamped before it reads the range tables, and in ReadShot,
 * which writes both measuring times onto the binding before reading.
 */
#include "seriesadapters.h"

#include <algorithm>

#include "devicelink.h"
#include "uhs4dll.h"

namespace {

// A range index the tables hold; the device and the settings are trusted no further.
qint32 ValidRange(qint32 Index) {
    // Below 0 gives 0, and RangeCount or more gives RangeCount - 1, so a bad index picks an end
    // range. RangeCount must be at least 1 for the clamp bounds to be ordered.
    return std::clamp(Index, 0, RangeCount - 1);
}

} // namespace

void TLinkSeriesDevice::EnsurePortOpen() {
    Link.EnsurePortOpen();
}

void TLinkSeriesDevice::SendCmd(const QString& Text) {
    Link.SendCmd(Text);
}

void TLinkSeriesDevice::SetSetpointI(qint32 Value) {
    // Only stores the value; SendSetpointCommand sends it to the device.
    Link.SetpointI = Value;
}

void TLinkSeriesDevice::SetSetpointUG(qint32 Value) {
    Link.SetpointUG = Value;
}

void TLinkSeriesDevice::SendSetpointCommand() {
    // Sends both stored setpoints at once, so set both before calling this.
    Link.SendSetpoints(Link.SetpointI, Link.SetpointUG);
}

bool TLinkSeriesDevice::DeviceCalibrated() const {
    // The calibration flag lives on the binding, which is why this adapter holds it besides the
    // link.
    return HS4.DeviceCalibrated;
}

bool TLinkSeriesDevice::GAnswered() const {
    return Link.GAnswered;
}

bool TLinkSeriesDevice::GAnswerDropped() const {
    return Link.GAnswerDropped;
}

void TLinkSeriesDevice::ClearGAnswered() {
    Link.ClearGAnswered();
}

bool TLinkSeriesDevice::PortOpen() const {
    return Link.tkport().isOpen();
}

qint32 TLinkSeriesDevice::RangeAIndex() const {
    return Link.RangeAIndex;
}

bool TBindingSeriesScope::HS4Init() {
    return HS4.HS4Init();
}

bool TBindingSeriesScope::HS4Start() {
    return HS4.HS4Start();
}

quint8 TBindingSeriesScope::HS4Status() {
    return static_cast<quint8>(HS4.HS4Status());
}

bool TBindingSeriesScope::ReadShot(TSchuss& Schuss, double Messzeit1, double Messzeit2) {
    HS4.Messzeit1 = Messzeit1;
    HS4.Messzeit2 = Messzeit2;
    return HS4.ReadShot(Schuss);
}

void TBindingSeriesScope::ActivateRanges(qint32 RangeVIndex, qint32 RangeAIndex) {
    HS4.ActiveRangeV.takeFrom(HS4.RangeV[ValidRange(RangeVIndex)]);
    HS4.ActiveRangeA.takeFrom(HS4.RangeA[ValidRange(RangeAIndex)]);
}

qint32 TBindingSeriesScope::ScaleIndexV(qint32 RangeVIndex) const {
    return HS4.RangeV[ValidRange(RangeVIndex)].ScaleIndex;
}

qint32 TBindingSeriesScope::ScaleIndexA(qint32 RangeAIndex) const {
    return HS4.RangeA[ValidRange(RangeAIndex)].ScaleIndex;
}

double TBindingSeriesScope::FullrangeV(qint32 RangeVIndex) const {
    return HS4.RangeV[ValidRange(RangeVIndex)].Fullrange;
}

qint32 TBindingSeriesScope::Messpunkt_Offset() const {
    return HS4.Messpunkt_Offset;
}
