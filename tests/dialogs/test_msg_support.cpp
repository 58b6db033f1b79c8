/*
 * Helpers shared by the dialog tests. SettingsSandbox points the program's global config path,
 * settings file and log folder into a temporary directory for one test, and undoes the loaded
 * state when it is destroyed. waitUntil and processFor keep the Qt event loop running while they
 * wait. whenReady starts a polling QTimer that fires in whatever event loop is running, including
 * a modal dialog's, so a test sets it up before the blocking call that opens the dialog.
 */
#include "test_msg_support.h"

#include "qninit.h"
#include "qnlib_codec.h"
#include "qnlib_ini.h"
#include "qnlib_logging.h"
#include "qnlib_msg.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {
const char* const LogFolder = "log";
constexpr int PollMilliseconds = 5;
} // namespace

// Releases any loaded settings first, so the re-pointed globals are read fresh. The file holds one
// [PROGRAMM] section with CRLF line ends; {{"Fehlermeldezeit","1234"}} gives
// "[PROGRAMM]\r\nFehlermeldezeit=1234\r\n".
SettingsSandbox::SettingsSandbox(const ProgramKeys& programKeys) {
    ReleaseSettings();
    QString text = "[PROGRAMM]\r\n";
    for (const auto& [key, value] : programKeys)
        text += key + "=" + value + "\r\n";
    ConfigPath = dir.path();
    IniFileName = dir.filePath(SettingsFileName);
    writeCp1252FileAtomic(IniFileName, text);
    CommonAppPath = dir.filePath(LogFolder);
    QDir().mkpath(CommonAppPath);
    // An application name already set by the test program is kept.
    if (AppName.isEmpty())
        AppName = "TK470";
    COM_Logging = true;
    ProgramClosing = false;
    InitMessageSettings();
}

// The message window, the log and the settings are released in the destructor body, which runs
// before the QTemporaryDir member removes the folder they use.
SettingsSandbox::~SettingsSandbox() {
    FreeMessageForm();
    LogModuleShutdown();
    ReleaseSettings();
    ProgramClosing = false;
}

QString SettingsSandbox::logText() {
    // Shutting the log module down writes the queued entries to disk before the files are read.
    LogModuleShutdown();
    QString all;
    const QDir logDir(CommonAppPath);
    // Day logs are read in file-name order and joined into one text.
    for (const QString& name : logDir.entryList({"*.Log"}, QDir::Files, QDir::Name)) {
        QString text;
        readCp1252File(logDir.filePath(name), text);
        all += text;
    }
    return all;
}

bool waitUntil(const std::function<bool()>& Condition, int TimeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!Condition()) {
        // The condition is checked once more after the timeout, so one that became true during the
        // last wait still counts.
        if (clock.elapsed() > TimeoutMs)
            return Condition();
        // Handles events for up to 5 ms, then sleeps 1 ms so the loop does not spin.
        QCoreApplication::processEvents(QEventLoop::AllEvents, PollMilliseconds);
        QThread::msleep(1);
    }
    return true;
}

void processFor(int Milliseconds) {
    // The condition is never true, so this runs until the timeout and ignores the false result.
    waitUntil([] { return false; }, Milliseconds);
}

void whenReady(const std::function<bool()>& Ready, const std::function<void()>& Action,
               int TimeoutMs) {
    // Timer and clock live on the heap because this function returns long before the lambda fires.
    // Both pointers are captured by value and released inside the lambda, on success or on
    // timeout.
    auto* timer = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    timer->setInterval(PollMilliseconds);
    QObject::connect(timer, &QTimer::timeout, [=] {
        if (Ready()) {
            timer->stop();
            timer->deleteLater();
            // The timer is stopped and the clock freed before Action runs. Action may open another
            // modal dialog and not return for a while, and the stopped timer cannot fire again in
            // that nested loop.
            delete clock;
            Action();
            return;
        }
        if (clock->elapsed() > TimeoutMs) {
            timer->stop();
            timer->deleteLater();
            delete clock;
            // Closing the active modal window ends the blocking call the test is stuck in, so the
            // failure is reported instead of hanging.
            ADD_FAILURE() << "the dialog did not open in time";
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        }
    });
    timer->start();
}

void pressKey(QWidget* Window, int Key, const QString& Text) {
    // Keys go to the widget that has focus inside Window, or to Window when nothing in it has
    // focus.
    QWidget* target = Window->focusWidget() ? Window->focusWidget() : Window;
    QKeyEvent press(QEvent::KeyPress, Key, Qt::NoModifier, Text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Key, Qt::NoModifier, Text);
    QApplication::sendEvent(target, &release);
}
