// TK470 curve tracer workbench: the modules start (single instance, folders, settings file,
// language), the windows run until the main window closes, then the modules shut down in
// reverse order while the application still exists.
//
// Environment: with TK470_UNATTENDED set, the start-up's message boxes go to standard error and
// take their default answer (Abort where offered), and the program ends right after the
// start-up without opening a window. The tests of the start-up run the program this way.
// With TK470_EXIT_AT_ONCE set, the windows open and the exit button is pressed as soon as the
// message loop runs, after a line on standard output that tells the main window is shown; every
// message box then writes its text to standard error and takes its default answer, and every
// failed save writes its report there besides its message. The tests of the program's end and
// the start-up benchmark run it this way.
//
// SIGTERM (a logout or a shutdown), SIGHUP and SIGINT (Ctrl+C) end the program as the exit
// button does, without its question, and with status 0; a second one ends it at once.

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTextStream>

#include "qninit.h"
#include "qnlib_dialogs_init.h"
#include "qnlib_modules.h"
#include "qnlib_msgbox.h"
#include "qnlib_translator.h"
#include "safesave.h"
#include "sessionend.h"
#include "tk470_app.h"

namespace {
constexpr char UnattendedVariable[] = "TK470_UNATTENDED";
constexpr char ExitAtOnceVariable[] = "TK470_EXIT_AT_ONCE";
constexpr int ExitStartupEnded = 1;

// Answers each message box as soon as it shows, the way an operator pressing Enter would.
class MessageBoxAnswerer : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        auto* box = Event->type() == QEvent::Show ? qobject_cast<QMessageBox*>(Watched) : nullptr;
        if (box) {
            QTextStream(stderr) << box->text() << Qt::endl;
            QMetaObject::invokeMethod(
                box,
                [guard = QPointer<QMessageBox>(box)] {
                    if (!guard)
                        return;
                    if (QPushButton* button = guard->defaultButton())
                        button->click();
                    else
                        guard->reject();
                },
                Qt::QueuedConnection);
        }
        return false;
    }
};
} // namespace

int main(int argc, char** argv) {
    TWorkbenchApplication app(argc, argv);
    InstallLocalisationModule();
    InstallDialogsModule();
    SetDesktopWorkAreaHook([] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? screen->availableGeometry().size() : QSize();
    });
    const bool unattended = qEnvironmentVariableIsSet(UnattendedVariable);
    if (unattended) {
        SetMsgBoxHandler({});
        SetSaveFailureHandler({});
    }
    const bool exitAtOnce = qEnvironmentVariableIsSet(ExitAtOnceVariable);
    if (exitAtOnce) {
        // The message window shows failed saves; the run leaves their texts on standard error.
        SetSaveFailureHandler([shown = SetSaveFailureHandler({})](const TSaveFailure& Failure) {
            QTextStream(stderr) << SaveFailureText(Failure) << Qt::endl;
            if (shown)
                shown(Failure);
        });
    }

    if (!StartModules())
        return ExitStartupEnded;
    QTextStream(stdout) << ProductInfo << " gestartet, Einstellungsdatei " << IniFileName
                        << Qt::endl;

    if (exitAtOnce)
        app.installEventFilter(new MessageBoxAnswerer(&app));
    // A logout, a shutdown or Ctrl+C ends the program as its End key does, and a second one
    // during that end, the shut-down of the modules below included, ends it at once.
    TSessionEnd SessionEnd;
    int exitCode = 0;
    if (!unattended)
        exitCode = RunMainRoutine(app, exitAtOnce, &SessionEnd);
    ProgramClosing = true;
    // The windows are gone, but the application still exists: what a module tells at its end
    // (a language file that cannot be written back) is still shown in a box.
    StopModules();
    return exitCode;
}
