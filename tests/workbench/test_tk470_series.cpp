// The main window as the series sees it: the status light and the controls a series reads.

#include "tk470_fixture.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QSpinBox>

#include "thdtimer.h"
#include "tk470_widgets.h"

using MainWindowSeries = MainWindowFixture;

// Cases 0 to 3 each set the state and then check three things: the stored number, the lamp colour
// and the caption. The captions keep the leading and trailing spaces the light shows, so "  Online
// " must match exactly. The low colour is checked once after the loop, so it stays yellow whatever
// state came last.
TEST_F(MainWindowSeries, StatusLightShowsEachOscilloscopeState) {
    TFoTK470& Window = create();
    struct Case {
        quint8 Status;
        QColor Lamp;
        const char* Caption;
    };
    for (const Case& Row :
         {Case{0, QColor(255, 0, 0), "  Offline "}, Case{1, QColor(0, 128, 0), "  Online "},
          Case{2, QColor(0, 255, 0), "  Aktiv "}, Case{3, QColor(0, 255, 0), "  Daten "}}) {
        Window.SetDeviceStatus(Row.Status);
        EXPECT_EQ(Window.ScopeStatus, Row.Status);
        // QColor mismatches do not say which row failed, so the status number is streamed into the
        // message.
        EXPECT_EQ(Window.StatusLed->LampColor(), Row.Lamp) << int(Row.Status);
        EXPECT_EQ(Window.StatusLed->Caption(), QString::fromLatin1(Row.Caption));
    }
    EXPECT_EQ(Window.StatusLed->LowColor(), QColor(255, 255, 0));
    // An unknown state is kept but changes nothing on the light.
    Window.SetDeviceStatus(9);
    EXPECT_EQ(Window.ScopeStatus, 9);
    EXPECT_EQ(Window.StatusLed->Caption(), QStringLiteral("  Daten "));
}

// The controls get different values, so a field read from the wrong edit fails.
// Transfer_abbrechen_STrom is a plain member, not a widget, and the controls snapshot must still
// carry it. MaxStromText_A is compared with cleanText(), the spin box's text without prefix or
// suffix.
TEST_F(MainWindowSeries, SeriesReadsTheEditsAsShown) {
    TFoTK470& Window = create();
    Window.editlaststrom->setValue(12.3);
    Window.editLastdauer->setValue(250);
    Window.EditGateSpannung->setValue(14.5);
    Window.EditStartwert_A->setValue(100.0);
    Window.EditIncwert_A->setValue(50.0);
    Window.EditMaxStrom_A->setValue(600.0);
    Window.Autoinc_A->setChecked(false);
    Window.EditStartwert_T->setValue(70.0);
    Window.EditIncwert_T->setValue(20.0);
    Window.EditMaxStrom_T->setValue(300.0);
    Window.EditSpannung_T->setValue(2.5);
    Window.loeschenbeimstart->setChecked(true);
    Window.Transfer_abbrechen_STrom = true;
    const TSeriesControls C = Window.SeriesControls();
    EXPECT_DOUBLE_EQ(C.laststrom, 12.3);
    EXPECT_DOUBLE_EQ(C.Lastdauer, 250.0);
    EXPECT_DOUBLE_EQ(C.GateSpannung, 14.5);
    EXPECT_DOUBLE_EQ(C.Startwert_A, 100.0);
    EXPECT_DOUBLE_EQ(C.Incwert_A, 50.0);
    EXPECT_DOUBLE_EQ(C.MaxStrom_A, 600.0);
    EXPECT_EQ(C.MaxStromText_A, Window.EditMaxStrom_A->cleanText());
    EXPECT_FALSE(C.Autoinc_A);
    EXPECT_DOUBLE_EQ(C.Startwert_T, 70.0);
    EXPECT_DOUBLE_EQ(C.Incwert_T, 20.0);
    EXPECT_DOUBLE_EQ(C.MaxStrom_T, 300.0);
    EXPECT_DOUBLE_EQ(C.Spannung_T, 2.5);
    EXPECT_TRUE(C.loeschenbeimstart);
    EXPECT_TRUE(C.Transfer_abbrechen_STrom);
}

TEST_F(MainWindowSeries, StartSequenceDoesNothingOnceTheProgramCloses) {
    TFoTK470& Window = create();
    // The start timer is switched off first so it cannot fire on its own. The handler then runs
    // only through the direct call below, with ProgramClosing already set.
    Window.Startuptimer->setEnabled(false);
    ProgramClosing = true;
    Window.StartuptimerTimer();
    // Nothing of the start sequence may have run: no phase begun, no ADC timer, no device found,
    // no port opened.
    EXPECT_EQ(Window.Series.StartPhase(), TSeriesController::TStartPhase::NotStarted);
    EXPECT_FALSE(Window.ADCTimer->Enabled());
    EXPECT_FALSE(hs4->HS4Found);
    EXPECT_FALSE(tkport->isOpen());
}
