// Ending the program: the question about an unsaved shot, the refused close box, the close
// handler.

#include "tk470_fixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include <qcustomplot.h>

#include "thdtimer.h"
#include "ufotk470_keys.h"

namespace {

void PressKey(QWidget* Target, int Key) {
    QKeyEvent Press(QEvent::KeyPress, Key, Qt::NoModifier);
    QApplication::sendEvent(Target, &Press);
}

} // namespace

TEST_F(MainWindowFixture, ExitAsksOnlyForADrawnUnsavedShot) {
    struct Case {
        bool ShotShown;
        bool Saved;
        bool EndeOhneSpeichern;
        bool Asked;
    };
    for (const Case& Run : {Case{false, false, false, false}, Case{true, true, false, false},
                            Case{true, false, true, false}, Case{true, false, false, true}}) {
        writeSettings({"[Programm]", QStringLiteral("EndeOhneSpeichern=") +
                                         (Run.EndeOhneSpeichern ? "true" : "false")});
        create();
        window->show();
        window->ShotShown = Run.ShotShown;
        window->Saved = Run.Saved;
        questions.clear();
        exitAnswer = true;
        window->ExitBtn->click();
        SCOPED_TRACE(testing::Message() << Run.ShotShown << Run.Saved << Run.EndeOhneSpeichern);
        EXPECT_EQ(questions.size(), Run.Asked ? 1 : 0);
        if (Run.Asked) {
            EXPECT_EQ(questions.front(), "Beenden ohne Speichern ?");
        }
        EXPECT_TRUE(ProgramClosing);
        EXPECT_FALSE(window->isVisible());
        ProgramClosing = false;
    }
}

TEST_F(MainWindowFixture, ExitAsksForUnsavedPointsOrCurvesWithoutADrawnShot) {
    // With the shot display off (the default) no trajectory is drawn; measured characteristic
    // points or a stored curve that are not saved still make the exit ask.
    for (const char* Kind : {"points", "curve"}) {
        SCOPED_TRACE(Kind);
        writeSettings({});
        create();
        window->show();
        if (QByteArray(Kind) == "points")
            window->SerieKennwerte->addData(1.5, 100.0);
        else
            window->UsedCurves.set(3);
        window->Saved = false;
        ASSERT_FALSE(window->ShotShown);
        questions.clear();
        exitAnswer = false;
        window->ExitBtn->click();
        EXPECT_EQ(questions, QStringList({"Beenden ohne Speichern ?"}));
        EXPECT_FALSE(ProgramClosing);
        EXPECT_TRUE(window->isVisible());
        exitAnswer = true;
        window->ExitBtn->click();
        EXPECT_TRUE(ProgramClosing);
        ProgramClosing = false;
    }
}

TEST_F(MainWindowFixture, NoToTheExitQuestionKeepsTheProgramRunning) {
    writeSettings({});
    create();
    window->show();
    window->ShotShown = true;
    window->Saved = false;
    exitAnswer = false;
    PressKey(window.get(), Qt::Key_End);
    ASSERT_EQ(questions, QStringList({"Beenden ohne Speichern ?"}));
    EXPECT_FALSE(ProgramClosing);
    EXPECT_TRUE(window->isVisible());
    EXPECT_NE(window->Schuss, nullptr);
    EXPECT_TRUE(window->Startuptimer->Enabled());
    EXPECT_TRUE(static_cast<bool>(window->ADCTimer->OnTimer));
    EXPECT_TRUE(static_cast<bool>(window->Progtimer->OnTimer));
    EXPECT_FALSE(onDisk("Kalibrierwerte", "ADC_V0_Fullrange"));
    EXPECT_FALSE(onDisk("Forms", "FoTk470.bounds"));
}

TEST_F(MainWindowFixture, SecondEndDuringTheExitNeitherAsksAgainNorRunsTheExitTwice) {
    writeSettings({});
    create();
    window->show();
    window->ShotShown = true;
    window->Saved = false;
    exitAnswer = true;
    int ClosedCount = 0;
    QObject::connect(window.get(), &TFoTK470::Closed, [&ClosedCount] { ++ClosedCount; });
    // Delivered while the exit waits for pending events, as a held or repeated End key would be.
    QTimer::singleShot(0, window.get(), [this] { PressKey(window.get(), Qt::Key_End); });
    PressKey(window.get(), Qt::Key_End);
    EXPECT_EQ(questions, QStringList({"Beenden ohne Speichern ?"}));
    EXPECT_EQ(ClosedCount, 1);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindowFixture, CloseBoxIsRefusedUntilTheExitHasRun) {
    writeSettings({});
    create();
    window->show();
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_NE(window->Schuss, nullptr);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainWindowFixture, ExitStopsTheTimersClosesAndStoresTheBounds) {
    writeSettings({});
    create();
    window->show();
    window->setGeometry(30, 40, 700, 500);
    const TRect Expected = BoundsRect(window->geometry());
    bool Closed = false;
    QObject::connect(window.get(), &TFoTK470::Closed, [&Closed] { Closed = true; });
    // The pause comes after the timers have stopped and before anything is stored.
    struct {
        bool TimersStopped = false;
        bool NothingStored = false;
    } AtPause;
    onWait = [this, &AtPause] {
        AtPause.TimersStopped = !window->ADCTimer->Enabled() && !window->Progtimer->Enabled() &&
                                !window->ADCTimer->OnTimer && !window->Progtimer->OnTimer;
        AtPause.NothingStored = !onDisk("Kalibrierwerte", "ADC_V0_Fullrange").has_value();
    };
    window->StoreSettingsAndClose();
    EXPECT_EQ(waits, std::vector<quint16>({500}));
    EXPECT_TRUE(AtPause.TimersStopped);
    EXPECT_TRUE(AtPause.NothingStored);
    EXPECT_TRUE(Closed);
    EXPECT_TRUE(ProgramClosing);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->ADCTimer->Enabled());
    EXPECT_FALSE(window->Progtimer->Enabled());
    EXPECT_FALSE(static_cast<bool>(window->ADCTimer->OnTimer));
    EXPECT_FALSE(static_cast<bool>(window->Progtimer->OnTimer));
    EXPECT_EQ(window->Schuss, nullptr);
    EXPECT_EQ(window->JpegImage, nullptr);
    IniFile.reset();
    EXPECT_EQ(LoadFormBounds(tk470keys::FormKeyFoTk470, TRect{}), Expected);
}

TEST_F(MainWindowFixture, EndKeyReachesTheWindowBeforeTheFocusedEdit) {
    writeSettings({});
    create();
    window->show();
    window->activateWindow();
    window->editTestname->setFocus();
    window->editTestname->setText("Serie");
    window->editTestname->setCursorPosition(0);
    QWidget* Target =
        QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : window->editTestname;
    PressKey(Target, Qt::Key_End);
    EXPECT_TRUE(ProgramClosing);
    // Handled by the window: the edit never saw the key.
    EXPECT_EQ(window->editTestname->cursorPosition(), 0);
}

TEST_F(MainWindowFixture, OtherKeysReachTheFocusedControl) {
    writeSettings({});
    create();
    window->show();
    window->editTestname->setText("Serie");
    window->editTestname->setCursorPosition(0);
    window->editTestname->setFocus();
    PressKey(window->editTestname, Qt::Key_Right);
    EXPECT_FALSE(ProgramClosing);
    EXPECT_EQ(window->editTestname->cursorPosition(), 1);
}
