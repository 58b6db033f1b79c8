#pragma once

// The program's application object and its main routine once the modules have started: the
// application title, the six windows, the message loop, and the windows destroyed again before
// the modules shut down.

#include <QApplication>

inline constexpr const char* ApplicationTitle = "TK 470";
// Printed on standard output by a run with ExitAtOnce once the main window is shown and the
// message loop runs.
inline constexpr const char* MainWindowShownText = "Hauptfenster angezeigt";

// Qt's drawing may return with the upper halves of the vector registers in use, and plain SSE
// code run after it (the oscilloscope driver's read-out, the chart library's next replot) is then
// several times slower. Every event this application dispatches, paints and the timers' ticks
// included, ends with that state clean, so the next handler starts at full speed.
class TWorkbenchApplication : public QApplication {
public:
    TWorkbenchApplication(int& Argc, char** Argv);
    bool notify(QObject* Receiver, QEvent* Event) override;
};

class TSessionEnd;

// Returns the message loop's exit code. With ExitAtOnce the exit button is pressed as soon as the
// message loop runs, right after MainWindowShownText is printed. While the windows exist, the
// system's end of the session (SessionEnd's signal) closes every modal dialog and menu and runs
// the main window's exit without its question.
int RunMainRoutine(QApplication& App, bool ExitAtOnce = false, TSessionEnd* SessionEnd = nullptr);

// Closes the open menus and modal dialogs, the innermost first, as Escape would: each returns its
// Cancel to whoever opened it once the loop gets back to it.
void CloseModalWindows();
