#include "tk470_app.h"

#include <QApplication>
#include <QDialog>
#include <QSerialPort>
#include <QTextStream>
#include <QTimer>

#include <memory>
#include <optional>

#include "devicelink.h"
#include "qnlib_dialogs_init.h"
#include "qnlib_ini.h"
#include "qnlib_msg.h"
#include "sessionend.h"
#include "ufoaxis.h"
#include "ufooriginal.h"
#include "ufoscopesetup.h"
#include "ufotk470.h"
#include "ufotrace.h"
#include "uhs4dll.h"
#include "vectorstate.h"

TWorkbenchApplication::TWorkbenchApplication(int& Argc, char** Argv) : QApplication(Argc, Argv) {}

bool TWorkbenchApplication::notify(QObject* Receiver, QEvent* Event) {
    // Also when a handler lets an exception out.
    struct TClearAfter {
        ~TClearAfter() { ClearUpperVectorState(); }
    } ClearAfter;
    return QApplication::notify(Receiver, Event);
}

void CloseModalWindows() {
    // A window that refuses to close stays; the loop does not wait for it.
    QList<QWidget*> Tried;
    for (;;) {
        QWidget* Open = QApplication::activePopupWidget();
        if (Open == nullptr)
            Open = QApplication::activeModalWidget();
        if (Open == nullptr || Tried.contains(Open))
            return;
        Tried.append(Open);
        if (auto* Dialog = qobject_cast<QDialog*>(Open))
            Dialog->reject();
        else
            Open->close();
    }
}

int RunMainRoutine(QApplication& App, bool ExitAtOnce, TSessionEnd* SessionEnd) {
    // The title of the message boxes; the windows keep their own captions.
    SetApplicationTitle(QString::fromLatin1(ApplicationTitle));

    // The first window is the main window; its creation reads the settings before the others
    // exist.
    // The instrument: the oscilloscope binding and the device link on its serial port.
    THS4Binding HS4;
    QSerialPort tkport;
    tkport.setObjectName(QStringLiteral("tkport"));
    TDeviceLink Link(tkport, HS4);
    // The settings the six windows read and write back are saved once, when all exist.
    std::optional<TSettingsBatch> SettingsBatch;
    SettingsBatch.emplace();
    auto MainWindow = std::make_unique<TFoTK470>(HS4, Link);
    auto Original = std::make_unique<TFoOriginal>();
    auto Trace = std::make_unique<TFoTrace>();
    auto AxisSetup = std::make_unique<TFoAxisSetup>();
    auto ScopeSetup = std::make_unique<TFoScopeSetup>();
    CreateMessageForm();
    SettingsBatch.reset();

    // The loop ends with the main window, even while the message window is still shown.
    QObject::connect(MainWindow.get(), &TFoTK470::Closed, &App, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    MainWindow->show();
    if (ExitAtOnce)
        QTimer::singleShot(0, MainWindow.get(), [Window = MainWindow.get()] {
            // Who started the program this way learns when its main window was up.
            QTextStream(stdout) << MainWindowShownText << Qt::endl;
            Window->ExitBtnClick();
        });
    if (SessionEnd != nullptr)
        SessionEnd->SetAction([Window = MainWindow.get()] {
            CloseModalWindows();
            Window->StoreSettingsAndClose(TFoTK470::TExitQuestion::Skip);
        });
    const int Result = QApplication::exec();
    // From here on the program is on its way out by itself.
    if (SessionEnd != nullptr)
        SessionEnd->SetAction({});

    // Last created, first destroyed.
    FreeMessageForm();
    ScopeSetup.reset();
    AxisSetup.reset();
    Trace.reset();
    Original.reset();
    MainWindow.reset();
    return Result;
}
