#pragma once

// The system's end of a session: SIGTERM (a logout or a shutdown), SIGHUP (the terminal that
// started the program closes) and SIGINT (Ctrl+C there) run the program's own end on the main
// thread instead of killing it on the spot. The handler only writes a byte into a pipe; a socket
// notifier reads it in whatever event loop runs, a modal dialog's or a wait's included, and runs
// the action. A further signal after the first ends the process at once, as the signal's default
// does, so a program that hangs in its end can still be stopped.

#include <QObject>

#include <functional>

class QSocketNotifier;

class TSessionEnd : public QObject {
public:
    // Installs the handlers; a signal that the process ignores from its start (SIGHUP under
    // nohup, SIGINT for a program started in the background) stays ignored. One object at a time.
    explicit TSessionEnd(QObject* Parent = nullptr);
    // The handlers found at the construction come back.
    ~TSessionEnd() override;
    TSessionEnd(const TSessionEnd&) = delete;
    TSessionEnd& operator=(const TSessionEnd&) = delete;

    // What the first signal runs on the main thread. Empty: the signal is only noted (the
    // program is already on its way out), and the next one still ends it at once.
    void SetAction(std::function<void()> Action);

    // The number of the first signal received, 0 while none came.
    int Received() const;

    // True when the handlers are in place.
    bool Installed() const;

private:
    void readSignal();
    void runAction();

    QSocketNotifier* Notifier = nullptr;
    std::function<void()> OnSignal;
    int FirstSignal = 0;
    bool ActionRun = false;
};
