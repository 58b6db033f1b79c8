/*
 * Stands in a pseudo-terminal pair for a serial device: the constructor opens it, makes the slave
 * line raw and the master non-blocking, and links the slave's device name at the given path.
 * readUntil polls the master and keeps unread bytes in Received across calls. close marks both
 * sides -1, so the destructor's second close does nothing.
 */
#include "testpty.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

namespace testutil {

Pty::Pty(const QString& LinkPath) : Link(LinkPath) {
    // When the pair cannot be opened, both sides stay -1 and no link is made, so isOpen is false.
    if (openpty(&Master, &Slave, nullptr, nullptr, nullptr) != 0) {
        Master = Slave = -1;
        return;
    }
    termios Raw{};
    tcgetattr(Slave, &Raw);
    cfmakeraw(&Raw);
    tcsetattr(Slave, TCSANOW, &Raw);
    fcntl(Master, F_SETFL, fcntl(Master, F_GETFL) | O_NONBLOCK);
    // QFile::link fails when the name already exists, so a leftover link goes first.
    QFile::remove(Link);
    QFile::link(QString::fromLocal8Bit(ttyname(Slave)), Link);
}

Pty::~Pty() {
    close();
    QFile::remove(Link);
}

void Pty::close() {
    if (Slave >= 0)
        ::close(Slave);
    if (Master >= 0)
        ::close(Master);
    Master = Slave = -1;
}

QByteArray Pty::readUntil(const QByteArray& Expected, int TimeoutMs) {
    QElapsedTimer Clock;
    Clock.start();
    while (Master >= 0) {
        char Chunk[256];
        const ssize_t Count = ::read(Master, Chunk, sizeof Chunk);
        if (Count > 0)
            Received.append(Chunk, Count);
        // The whole buffer is searched on every pass, so a marker split over two reads is still
        // found: with "OK\r\nX" received and "\r\n" expected, "OK\r\n" is returned and "X" waits
        // for the next call.
        const qsizetype At = Received.indexOf(Expected);
        if (At >= 0) {
            const QByteArray Through = Received.left(At + Expected.size());
            Received.remove(0, Through.size());
            return Through;
        }
        if (Clock.elapsed() > TimeoutMs)
            break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    const QByteArray Rest = Received;
    Received.clear();
    return Rest;
}

bool Pty::write(const QByteArray& Bytes) {
    return Master >= 0 && ::write(Master, Bytes.constData(), Bytes.size()) == Bytes.size();
}

bool Pty::lineSettings(termios& Settings) const {
    return Slave >= 0 && tcgetattr(Slave, &Settings) == 0;
}

} // namespace testutil
