#pragma once

// The device link and the oscilloscope as the series controller uses them: the main window
// implements both over its link and its oscilloscope binding; tests implement them without a
// port or a driver.

#include <QString>

class TSchuss;

// The device link as the series uses it.
class TSeriesDevice {
public:
    virtual ~TSeriesDevice() = default;
    virtual void EnsurePortOpen() = 0;
    virtual void SendCmd(const QString& Text) = 0;
    // Setpoints of the next setpoint command: load current in 0.1 A, gate voltage in 10 mV.
    virtual void SetSetpointI(qint32 Value) = 0;
    virtual void SetSetpointUG(qint32 Value) = 0;
    // Sends the setpoint command built from the setpoints and the window's edits.
    virtual void SendSetpointCommand() = 0;
    virtual bool DeviceCalibrated() const = 0;
    virtual bool GAnswered() const = 0;
    // A parameter answer came but could not be read since ClearGAnswered.
    virtual bool GAnswerDropped() const = 0;
    // Clears both: the answers that count come after this; queries still open are given up.
    virtual void ClearGAnswered() = 0;
    // The port is open; a command that finds it closed tries to open it first.
    virtual bool PortOpen() const = 0;
    // Current range 0..3 the device reported last.
    virtual qint32 RangeAIndex() const = 0;
};

// The oscilloscope as the series uses it.
class TSeriesScope {
public:
    virtual ~TSeriesScope() = default;
    // Loads the driver and opens the instrument; its failures show their own messages.
    virtual bool HS4Init() = 0;
    virtual bool HS4Start() = 0;
    // 0 no oscilloscope, 1 idle, 2 capture running, 3 data ready.
    virtual quint8 HS4Status() = 0;
    // Reads the finished capture into the shot with the measuring window Messzeit1..Messzeit2.
    virtual bool ReadShot(TSchuss& Schuss, double Messzeit1, double Messzeit2) = 0;
    // Makes the voltage and current ranges active for the next capture.
    virtual void ActivateRanges(qint32 RangeVIndex, qint32 RangeAIndex) = 0;
    virtual qint32 ScaleIndexV(qint32 RangeVIndex) const = 0;
    virtual qint32 ScaleIndexA(qint32 RangeAIndex) const = 0;
    virtual double FullrangeV(qint32 RangeVIndex) const = 0;
    virtual qint32 Messpunkt_Offset() const = 0; // µs
};
