// The main routine: six windows in order, the message loop until the main window's exit, and
// every window gone again when it returns.

#include "tk470_fixture.h"

#include <QApplication>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include "qninit.h"
#include "qnlib_dialogs_init.h"
#include "qnlib_msg.h"
#include "tk470_app.h"
#include "ufoaxis.h"
#include "ufooriginal.h"
#include "ufoscopesetup.h"
#include "ufotrace.h"

namespace {

// The caption the window system shows: Qt's platform windows append the application's display
// name, once one is set, to every window title that does not already end with it.
QString ShownCaption(QWidget& Window) {
    QString Caption = Window.windowHandle() ? Window.windowHandle()->title() : QString();
    const QString DisplayName = QGuiApplication::applicationDisplayName();
    if (DisplayName != QCoreApplication::applicationName() && !Caption.endsWith(DisplayName))
        Caption += QString::fromUtf8(" \u2014 ") + DisplayName;
    return Caption;
}

} // namespace

TEST_F(MainWindowFixture, MainRoutineRunsTheWindowsUntilTheExit) {
    writeSettings({});
    const QString SavedInfo = ProductInfo;
    ProductInfo = QStringLiteral("TK470 Kennlinienschreiber (build 2.1.0 velmarck elektronik)");
    struct Seen {
        bool AllCreated = false;
        bool OthersHidden = false;
        bool MainShown = false;
        QString Caption;
        QString Title;
    } Inside;
    QTimer::singleShot(0, [this, &Inside] {
        Inside.AllCreated = FoTK470 != nullptr && FoOriginal != nullptr && FoTrace != nullptr &&
                            FoAxisSetup != nullptr && FoScopeSetup != nullptr && FoMsg != nullptr;
        if (!Inside.AllCreated)
            return QApplication::quit();
        Inside.OthersHidden = !FoOriginal->isVisible() && !FoTrace->isVisible() &&
                              !FoAxisSetup->isVisible() && !FoScopeSetup->isVisible();
        Inside.MainShown = FoTK470->isVisible();
        Inside.Caption = ShownCaption(*FoTK470);
        Inside.Title = ApplicationTitleText();
        FoTK470->Wait = recordingWait();
        FoTK470->ExitBtn->click();
    });
    RunMainRoutine(*qApp);
    ProductInfo = SavedInfo;
    EXPECT_TRUE(Inside.AllCreated);
    EXPECT_TRUE(Inside.OthersHidden);
    EXPECT_TRUE(Inside.MainShown);
    EXPECT_EQ(Inside.Caption.toStdString(),
              "TK470 Kennlinienschreiber (build 2.1.0 velmarck elektronik)");
    // The application's title goes to the message boxes only.
    EXPECT_EQ(Inside.Title, "TK 470");
    EXPECT_TRUE(ProgramClosing);
    for (const void* Window :
         {static_cast<const void*>(FoTK470), static_cast<const void*>(FoOriginal),
          static_cast<const void*>(FoTrace), static_cast<const void*>(FoAxisSetup),
          static_cast<const void*>(FoScopeSetup), static_cast<const void*>(FoMsg)})
        EXPECT_EQ(Window, nullptr);
    EXPECT_TRUE(onDisk("Kalibrierwerte", "ADC_V0_Fullrange").has_value());
}
