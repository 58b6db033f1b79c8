#pragma once

// The main window on the virtual bench: a bench process of the test's own, the window on a
// settings folder and a temporary folder of its own that point it at the bench's port and the
// simulated oscilloscope driver, driven in-process as the operator drives it.

#include "tk470_fixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QThread>

#include <algorithm>
#include <functional>
#include <memory>

#include <qcustomplot.h>

#include "benchharness.h"
#include "igbtmodel.h"
#include "thdtimer.h"

namespace benchwindow {

// Generous: the tests run beside others on small machines.
inline constexpr int StartMs = 20000;
inline constexpr int SeriesMs = 60000;

// Processes events until Condition holds; false after TimeoutMs.
inline bool waitFor(const std::function<bool()>& Condition, int TimeoutMs) {
    QElapsedTimer Clock;
    Clock.start();
    while (!Condition()) {
        if (Clock.elapsed() > TimeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(2);
    }
    return true;
}

// Lets the window and the bench work for a while.
inline void runFor(int Ms) {
    QElapsedTimer Clock;
    Clock.start();
    while (Clock.elapsed() < Ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(1);
    }
}

class BenchWindowTest : public MainWindowFixture {
protected:
    // A key pressed where the operator's focus is; a held key repeats it.
    void press(int Key, const QString& Text = QString(), bool Repeated = false) {
        QWidget* Target = window->focusWidget();
        if (Target == nullptr)
            Target = window.get();
        QKeyEvent Press(QEvent::KeyPress, Key, Qt::NoModifier, Text, Repeated);
        QApplication::sendEvent(Target, &Press);
    }

    void SetUp() override {
        MainWindowFixture::SetUp();
        savedTmpdir = qgetenv("TMPDIR");
        hadTmpdir = qEnvironmentVariableIsSet("TMPDIR");
        const QString Temp = dir.filePath(QStringLiteral("tmp"));
        ASSERT_TRUE(QDir().mkpath(Temp));
        qputenv("TMPDIR", Temp.toUtf8());
    }

    void TearDown() override {
        if (window) {
            ProgramClosing = true;
            window->ADCTimer->setEnabled(false);
            window->Progtimer->setEnabled(false);
            link->ClosePort();
        }
        MainWindowFixture::TearDown();
        bench.reset();
        qunsetenv("TK470_BENCH_SOCKET");
        if (hadTmpdir)
            qputenv("TMPDIR", savedTmpdir);
        else
            qunsetenv("TMPDIR");
    }

    // Starts a bench with the given options and the window on settings that point at it, and
    // waits until the start sequence has armed the first capture.
    void start(const QStringList& BenchOptions, const QStringList& Settings,
               bool WaitForArming = true) {
        bench = std::make_unique<benchtest::BenchProcess>(BenchOptions);
        ASSERT_TRUE(bench->ready()) << bench->failure().toStdString();
        qputenv("TK470_BENCH_SOCKET", bench->socketPath().toUtf8());
        QStringList Lines{QStringLiteral("[COMPORT]"), QStringLiteral("Port=") + bench->ptyPath(),
                          QStringLiteral("[PROGRAMM]"),
                          QStringLiteral("Handyscope_dll=") + QString::fromUtf8(TK470_BENCH_DRIVER),
                          QStringLiteral("[BETRIEBSART]"),
                          // The measuring window lies well after the current's rise.
                          QStringLiteral("Lastdauer=500"), QStringLiteral("Anstiegdauer=100")};
        writeSettings(Lines + Settings);
        // The port is ready at once on the bench: its settle pauses only let events run.
        link->Wait = [](quint16) { QCoreApplication::processEvents(); };
        auto Record = [this](const QString& Text) { messages << Text; };
        link->ShowError = Record;
        link->ShowInfo = Record;
        hs4->ShowError = [this](const QString& Text, bool) { messages << Text; };
        hs4->ShowInfo = Record;
        create();
        window->ShowMessage = Record;
        window->show();
        if (WaitForArming) {
            ASSERT_TRUE(waitFor(
                [this] {
                    return window->Series.StartPhase() == TSeriesController::TStartPhase::Started &&
                           window->ScopeStatus == 2;
                },
                StartMs))
                << messages.join(" | ").toStdString();
        }
    }

    QStringList commands() const { return bench->logEntries(QStringLiteral("CMD")); }
    int points() const { return window->SerieKennwerte->data()->size(); }
    QPointF point(int Index) const {
        const auto Item = window->SerieKennwerte->data()->at(Index);
        return {Item->key, Item->value};
    }
    bool seriesOver() const {
        return !window->Series.SeriesRunning &&
               window->Series.State() == TSeriesController::TState::Idle;
    }
    bool messageContains(const QString& Part) const {
        return std::any_of(messages.begin(), messages.end(),
                           [&Part](const QString& Text) { return Text.contains(Part); });
    }

    std::unique_ptr<benchtest::BenchProcess> bench;
    QStringList messages;
    IgbtParameters model;

private:
    QByteArray savedTmpdir;
    bool hadTmpdir = false;
};

} // namespace benchwindow
