#pragma once

// The program's main routine once the modules have started: the application title, the six
// windows, the message loop, and the windows destroyed again before the modules shut down.

class QApplication;

inline constexpr const char* ApplicationTitle = "TK 470";

// Returns the message loop's exit code. With ExitAtOnce the exit button is pressed as soon as the
// message loop runs.
int RunMainRoutine(QApplication& App, bool ExitAtOnce = false);
