// The main routine: six windows in order, the message loop until the main window's exit, and
// every window gone again when it returns.

#include "tk470_fixture.h"

#include <QApplication>
#include <QTimer>
#include <QToolButton>

#include "qnlib_msg.h"
#include "tk470_app.h"
#include "ufoaxis.h"
#include "ufooriginal.h"
#include "ufoscopesetup.h"
#include "ufotrace.h"

TEST_F(MainWindowFixture, MainRoutineRunsTheWindowsUntilTheExit) {
    writeSettings({});
    struct Seen {
        bool AllCreated = false;
        bool OthersHidden = false;
        bool MainShown = false;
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
        Inside.Title = QApplication::applicationDisplayName();
        FoTK470->Wait = recordingWait();
        FoTK470->ExitBtn->click();
    });
    RunMainRoutine(*qApp);
    EXPECT_TRUE(Inside.AllCreated);
    EXPECT_TRUE(Inside.OthersHidden);
    EXPECT_TRUE(Inside.MainShown);
    EXPECT_EQ(Inside.Title, "TK 470");
    EXPECT_TRUE(ProgramClosing);
    for (const void* Window :
         {static_cast<const void*>(FoTK470), static_cast<const void*>(FoOriginal),
          static_cast<const void*>(FoTrace), static_cast<const void*>(FoAxisSetup),
          static_cast<const void*>(FoScopeSetup), static_cast<const void*>(FoMsg)})
        EXPECT_EQ(Window, nullptr);
    EXPECT_TRUE(onDisk("Kalibrierwerte", "ADC_V0_Fullrange").has_value());
}
