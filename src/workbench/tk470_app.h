#pragma once

// The program's main routine once the modules have started: the application title, the six
// windows, the message loop, and the windows destroyed again before the modules shut down.

class QApplication;

inline constexpr const char* ApplicationTitle = "TK 470";
// Printed on standard output by a run with ExitAtOnce once the main window is shown and the
// message loop runs.
inline constexpr const char* MainWindowShownText = "Hauptfenster angezeigt";

// Returns the message loop's exit code. With ExitAtOnce the exit button is pressed as soon as the
// message loop runs, right after MainWindowShownText is printed.
int RunMainRoutine(QApplication& App, bool ExitAtOnce = false);
