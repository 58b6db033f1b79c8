#pragma once

// A device link on a port the test plays the device on: what the link writes is collected,
// answers are fed in as the port would deliver them, and a window stand-in records what the
// link shows.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QIODevice>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <type_traits>

#include "devicelink.h"
#include "qninit.h"
#include "qnlib_str.h"
#include "seriesview.h"
#include "uhs4dll.h"

// Bytes in, bytes out, no timing; it may refuse to open like a missing port.
class ScriptedPort : public QIODevice {
public:
    bool RefuseOpen = false;
    QByteArray Written;

    bool open(OpenMode Mode) override {
        return !RefuseOpen && QIODevice::open(Mode | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return Incoming.size() + QIODevice::bytesAvailable(); }
    // The device answers: the bytes arrive as one receive event.
    void Deliver(const QByteArray& Bytes) {
        Incoming += Bytes;
        emit readyRead();
    }

protected:
    qint64 readData(char* Data, qint64 MaxSize) override {
        const qint64 Count = std::min<qint64>(MaxSize, Incoming.size());
        std::copy_n(Incoming.constData(), Count, Data);
        Incoming.remove(0, Count);
        return Count;
    }
    qint64 writeData(const char* Data, qint64 Size) override {
        Written.append(Data, Size);
        return Size;
    }

private:
    QByteArray Incoming;
};

class LinkView : public TLinkView {
public:
    qint32 Mode = 0;
    TOperatingParameters Edits{25.0, 100, 150, 100, 15.0};
    double StartwertA = 50.0;
    double StartwertT = 60.0;
    QStringList Trace;
    int EditWrites = 0;
    QList<qint32> ModeSwitches;

    qint32 GetBetriebsart() const override { return Mode; }
    void AddDebugLine(const QString& Text) override { Trace << Text; }
    TOperatingParameters GetOperatingParameters() const override { return Edits; }
    void SetOperatingParameters(const TOperatingParameters& Values) override {
        Edits = Values;
        ++EditWrites;
    }
    double GetStartwert(qint32 Which) const override {
        return Which == 2 ? StartwertT : StartwertA;
    }
    void SetBetriebsart(qint32 NewMode) override {
        Mode = NewMode;
        ModeSwitches << NewMode;
    }
};

// Every emission of one signal of the link while the log lives, with its first argument when
// that is a number (0 for other signals), and the text of a signal that carries one.
class SignalLog : public QList<int> {
public:
    template <typename Signal> SignalLog(TDeviceLink& Link, Signal Which) {
        Connection = QObject::connect(&Link, Which, [this](auto... Args) {
            if constexpr (sizeof...(Args) == 0) {
                append(0);
            } else {
                const auto First = std::get<0>(std::tuple(Args...));
                if constexpr (std::is_arithmetic_v<decltype(First)>)
                    append(int(First));
                else
                    append(0);
                (
                    [this](const auto& Arg) {
                        if constexpr (std::is_convertible_v<decltype(Arg), QString>)
                            Texts << Arg;
                    }(Args),
                    ...);
            }
        });
    }
    QStringList Texts;
    ~SignalLog() { QObject::disconnect(Connection); }
    SignalLog(const SignalLog&) = delete;
    SignalLog& operator=(const SignalLog&) = delete;

private:
    QMetaObject::Connection Connection;
};

// Processes events until Condition holds or TimeoutMs has passed.
inline bool WaitFor(const std::function<bool()>& Condition, int TimeoutMs = 10000) {
    QElapsedTimer Clock;
    Clock.start();
    while (!Condition() && Clock.elapsed() < TimeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return Condition();
}

class LinkFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ProgramClosing = false;
        DecimalSeparator = QLatin1Char(',');
        Link.View = &View;
        Link.Wait = [this](quint16 Milliseconds) { Waits << Milliseconds; };
        Link.ShowError = [this](const QString& Text) { Errors << Text; };
        Link.ShowInfo = [this](const QString& Text) { Infos << Text; };
        Link.DevicePortSettings.Port = QStringLiteral("ttyTK");
    }
    void TearDown() override { ProgramClosing = false; }
    // Opens the port and forgets what opening wrote and traced.
    void OpenQuietly() {
        ASSERT_TRUE(Link.OpenPort());
        Port.Written.clear();
        View.Trace.clear();
    }

    THS4Binding HS4;
    ScriptedPort Port;
    LinkView View;
    TDeviceLink Link{Port, HS4};
    QList<quint16> Waits;
    QStringList Errors;
    QStringList Infos;
};
