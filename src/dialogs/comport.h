#pragma once

// A serial port with the port component's settings: the settings of TCustomComPort, stored and
// loaded as it does, applied to a QSerialPort. What the serial port cannot express (buffer
// sizes, timeouts, the event and replacement characters) is kept and stored only.

#include "qnlib_comport.h"

class QSerialPort;

class TComPort : public TCustomComPort {
public:
    // Port is not owned; its object name is the component's name when Name is empty.
    explicit TComPort(QSerialPort* Port, const QString& Name = QString());

    QSerialPort* SerialPort() const { return port; }
    // Applies every setting to the serial port (it keeps them until it is opened).
    void ApplySettings();

protected:
    void SettingsChanged() override;

private:
    QSerialPort* port;
};
