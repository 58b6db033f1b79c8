#pragma once

// A pseudo-terminal that plays a serial device: the program opens the slave side by a path (a
// symlink in a folder of the test's own), the test reads and writes the master side.

#include <QByteArray>
#include <QString>

#include <termios.h>

namespace testutil {

class Pty {
public:
    // Opens the pair and publishes the slave at LinkPath.
    explicit Pty(const QString& LinkPath);
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool isOpen() const { return Master >= 0; }
    QString linkPath() const { return Link; }
    // Collects what the program wrote until Expected has arrived, processing events meanwhile.
    QByteArray readUntil(const QByteArray& Expected, int TimeoutMs = 10000);
    bool write(const QByteArray& Bytes);
    // The line settings the program gave its side.
    bool lineSettings(termios& Settings) const;
    // The device goes away: the program's side sees the line break down.
    void close();

private:
    int Master = -1;
    int Slave = -1;
    QString Link;
    QByteArray Received;
};

} // namespace testutil
