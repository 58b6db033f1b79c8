#pragma once

// Shared by the message-window and dialog tests: a settings file and log folder of their own,
// waiting with event processing, and answering modal dialogs from inside their loop.

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <map>

using ProgramKeys = std::map<QString, QString>;

class SettingsSandbox {
public:
    // Writes a settings file with the given PROGRAMM keys and points the program at it; the log
    // goes to a folder inside the sandbox.
    explicit SettingsSandbox(const ProgramKeys& programKeys = ProgramKeys());
    SettingsSandbox(const SettingsSandbox&) = delete;
    SettingsSandbox& operator=(const SettingsSandbox&) = delete;
    ~SettingsSandbox();

    QString path() const { return dir.path(); }
    // Writes the queued log entries and returns the text of every day log written so far.
    QString logText();

private:
    QTemporaryDir dir;
};

// Processes events until Condition holds or TimeoutMs has passed; returns Condition().
bool waitUntil(const std::function<bool()>& Condition, int TimeoutMs);
// Processes events for about Milliseconds.
void processFor(int Milliseconds);

// Runs Action inside the modal loop as soon as Ready() holds. When it does not within
// TimeoutMs, the test fails and the active modal window is closed so the test cannot hang.
void whenReady(const std::function<bool()>& Ready, const std::function<void()>& Action,
               int TimeoutMs = 10000);

// Sends a key press (and release) to the focused widget of Window, or to Window itself.
void pressKey(class QWidget* Window, int Key, const QString& Text = QString());
