// TK470 curve tracer workbench: the modules start (single instance, folders, settings file,
// language), the windows run until the main window closes, then the modules shut down in
// reverse order.
//
// Environment: with TK470_UNATTENDED set, the start-up's message boxes go to standard error and
// take their default answer (Abort where offered), and the program ends right after the
// start-up without opening a window. The tests of the start-up run the program this way.

#include <QApplication>
#include <QScreen>
#include <QTextStream>

#include "qninit.h"
#include "qnlib_dialogs_init.h"
#include "qnlib_modules.h"
#include "qnlib_msgbox.h"
#include "qnlib_translator.h"
#include "tk470_app.h"

namespace {
constexpr char UnattendedVariable[] = "TK470_UNATTENDED";
constexpr int ExitStartupEnded = 1;
} // namespace

int main(int argc, char** argv) {
    int exitCode = 0;
    {
        QApplication app(argc, argv);
        InstallLocalisationModule();
        InstallDialogsModule();
        SetDesktopWorkAreaHook([] {
            const QScreen* screen = QGuiApplication::primaryScreen();
            return screen ? screen->availableGeometry().size() : QSize();
        });
        const bool unattended = qEnvironmentVariableIsSet(UnattendedVariable);
        if (unattended)
            SetMsgBoxHandler({});

        if (!StartModules())
            return ExitStartupEnded;
        QTextStream(stdout) << ProductInfo << " gestartet, Einstellungsdatei " << IniFileName
                            << Qt::endl;

        if (!unattended)
            exitCode = RunMainRoutine(app);
        ProgramClosing = true;
    }
    // The application has destroyed what it owns (the windows, the log's minute timer) before
    // the modules shut down.
    StopModules();
    return exitCode;
}
