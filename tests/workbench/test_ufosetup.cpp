// The setup dialog "TK815 Setup" and the axis-scale dialog: what they show, what OK and closing
// without OK leave in the window and in the settings file.

#include "tk470_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyleOptionButton>
#include <QTimer>
#include <QToolButton>

#include <functional>

#include <qcustomplot.h>

#include "chartaxes.h"
#include "charteditor.h"
#include "hs4stub.h"
#include "ufoaxis.h"
#include "ufoscopesetup.h"

namespace {

// Runs Answer on the dialog as soon as it is shown modally; the dialog's own loop runs meanwhile.
void WhenShown(QDialog* Dialog, std::function<void()> Answer) {
    // The timer has no parent and deletes itself through deleteLater on the first tick that finds
    // the dialog visible. It is stopped before Answer runs, so Answer runs only once even when it
    // spins an event loop of its own, for example by clicking a button that ends the dialog.
    auto* Poll = new QTimer;
    QObject::connect(Poll, &QTimer::timeout, [Poll, Dialog, Answer] {
        // Ticks that come before the dialog is on screen do nothing, and the timer keeps polling
        // every 5 ms until it is.
        if (!Dialog->isVisible())
            return;
        Poll->stop();
        Poll->deleteLater();
        Answer();
    });
    Poll->start(5);
}

// Each test gets a fresh setup dialog and axis dialog on top of the window fixture. The helpers
// below open them the way the window does, and hand them to a callback that must end them.
class SetupDialogTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        scopeSetup = std::make_unique<TFoScopeSetup>();
        axisSetup = std::make_unique<TFoAxisSetup>();
    }
    void TearDown() override {
        // The dialogs are dropped in reverse order of SetUp, and before the fixture's own
        // teardown, so they are gone before anything the fixture releases.
        axisSetup.reset();
        scopeSetup.reset();
        MainWindowFixture::TearDown();
    }
    // Opens the setup through the setup key, lets Change fill the fields, then closes it with
    // OK or through its frame.
    void runSetup(bool Ok, const std::function<void(TFoScopeSetup&)>& Change = {}) {
        // The poll is armed before the key press. The press opens the dialog, and the checks after
        // runSetup expect it to be closed again once sendEvent has returned.
        WhenShown(scopeSetup.get(), [this, Ok, Change] {
            if (Change)
                Change(*scopeSetup);
            if (Ok)
                scopeSetup->OkBtn->click();
            else
                scopeSetup->close();
        });
        // sendEvent delivers the F5 press straight to the window, without passing through the
        // event queue.
        QKeyEvent Press(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &Press);
    }
    // Answer has to end the dialog itself, with BitBtn1 or BitBtn2, as each caller in this file
    // does. The callers pass u'U' or u'I' to pick the axis.
    void runAxisDialog(QChar Axis, const std::function<void(TFoAxisSetup&)>& Answer) {
        WhenShown(axisSetup.get(), [this, Answer] { Answer(*axisSetup); });
        window->EditAxisScales(Axis);
    }
    std::unique_ptr<TFoScopeSetup> scopeSetup;
    std::unique_ptr<TFoAxisSetup> axisSetup;
};

} // namespace

// The empty file gives the defaults: a 50 MHz rate, which the field caps, and a time base the
// field shows as 10.
TEST_F(SetupDialogTest, AcquisitionSettingsShowInTheirUnitsAndOkStoresThem) {
    writeSettings({});
    create();
    double ShownRate = 0.0;
    double ShownTime = 0.0;
    runSetup(true, [&](TFoScopeSetup& Dialog) {
        ShownRate = Dialog.EditSampleRate->value();
        ShownTime = Dialog.EditTBase->value();
        Dialog.EditTBase->setValue(2.5);
        Dialog.EditOversample->setValue(4);
    });
    // The fresh file's 50 MHz is more than the field offers: it shows and returns 20.
    EXPECT_DOUBLE_EQ(ShownRate, 20.0);
    // The time base field counts milliseconds. The default shows 10, and the 2.5 typed here is
    // stored below as 2.5 × 1,000,000 = 2,500,000 ns.
    EXPECT_DOUBLE_EQ(ShownTime, 10.0);
    // OK stores the capped rate even though the field was never touched: 20 in the megahertz field
    // is written as 20,000,000 Hz.
    EXPECT_EQ(onDisk("Betriebsart", "Samplerate_Hz"), "20000000");
    EXPECT_EQ(onDisk("Betriebsart", "SampleTime_ns"), "2500000");
    EXPECT_EQ(onDisk("Betriebsart", "Oversampling"), "4");
    // The oscilloscope binding receives the same values that reach the file.
    EXPECT_EQ(hs4->SampleTime_ns, 2500000u);
    EXPECT_EQ(hs4->Oversampling, 4);
}

TEST_F(SetupDialogTest, TheSetupButtonAndTheSetupKeyBothOpenTheSetup) {
    writeSettings({"[Betriebsart]", "Oversampling=2"});
    create();
    struct Case {
        const char* Way;
        std::function<void()> Open;
        qint32 Oversampling; // typed in the dialog and confirmed with OK
    };
    // The two ways type different oversampling values, so the second run cannot pass on the value
    // the first one stored.
    const Case Cases[] = {
        {"setup button", [this] { window->SetupBtn->click(); }, 5},
        {"F5",
         [this] {
             QKeyEvent Press(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
             QApplication::sendEvent(window.get(), &Press);
         },
         7},
    };
    for (const Case& Run : Cases) {
        SCOPED_TRACE(Run.Way);
        QString Caption;
        // Polls only while the opening runs: a dialog that never shows leaves nothing behind.
        QTimer Poll;
        QObject::connect(&Poll, &QTimer::timeout, [&] {
            if (!scopeSetup->isVisible())
                return;
            Poll.stop();
            // The caption is taken while the dialog is visible, because afterwards only the
            // stopped poll would have filled it.
            Caption = scopeSetup->windowTitle();
            scopeSetup->EditOversample->setValue(Run.Oversampling);
            scopeSetup->OkBtn->click();
        });
        Poll.start(5);
        Run.Open();
        Poll.stop();
        EXPECT_EQ(Caption, "TK815 Setup");
        // After OK the dialog is hidden again, and the opening call has returned.
        EXPECT_FALSE(scopeSetup->isVisible());
        EXPECT_EQ(onDisk("Betriebsart", "Oversampling"), QString::number(Run.Oversampling));
        EXPECT_EQ(hs4->Oversampling, Run.Oversampling);
    }
}

// The file starts with 50 MHz, more than the field can show, so a stored value that came from the
// field would differ from the file.
TEST_F(SetupDialogTest, ClosingWithoutOkKeepsAndStillStoresTheValues) {
    writeSettings({"[Betriebsart]", "Samplerate_Hz=50000000", "SampleTime_ns=7000000",
                   "[Charteinstellungen]", "Schussanzeige_tc=true"});
    create();
    runSetup(false, [](TFoScopeSetup& Dialog) {
        Dialog.EditSampleRate->setValue(3);
        Dialog.checkT->setChecked(false);
    });
    // Without OK the keys keep the values the window started with. Neither the 3 MHz typed nor the
    // cleared tc box reaches the file or the binding.
    EXPECT_EQ(onDisk("Betriebsart", "Samplerate_Hz"), "50000000");
    EXPECT_EQ(onDisk("Betriebsart", "SampleTime_ns"), "7000000");
    EXPECT_EQ(onDisk("Charteinstellungen", "Schussanzeige_tc"), "true");
    EXPECT_EQ(hs4->Samplerate_Hz, 50000000u);
}

TEST_F(SetupDialogTest, ChosenColoursAndSwitchesAreStoredUnderTheKeysTheNextStartReads) {
    writeSettings({});
    create();
    // Each row joins a colour box of the dialog, its key in the file and the window field it loads
    // into, as pointers to members. One loop then covers all nine colours.
    struct Case {
        TColorBox* TFoScopeSetup::*Box;
        const char* Key;
        qint32 TFoTK470::*Field;
        qint32 Color;
    };
    const Case Cases[] = {
        {&TFoScopeSetup::EDITFarbeansteigend, "Farbeansteigend", &TFoTK470::Farbeansteigend,
         0x0000FF},
        {&TFoScopeSetup::EditFarbeabfallend, "Farbeabfallend", &TFoTK470::Farbeabfallend, 0x008000},
        {&TFoScopeSetup::EditFarbeSkalav, "FarbeVSkala", &TFoTK470::FarbeVSkala, 0x800000},
        {&TFoScopeSetup::EditFarbeSkalavg, "FarbeVgSkala", &TFoTK470::FarbeVgSkala, 0x808000},
        {&TFoScopeSetup::EditfarbeSkalaa, "FarbeASkala", &TFoTK470::FarbeASkala, 0x800080},
        {&TFoScopeSetup::EditFarbeSkalat, "FarbeTSkala", &TFoTK470::FarbeTSkala, 0x008080},
        {&TFoScopeSetup::EditFarbeScope, "Farbescope", &TFoTK470::Farbescope, 0xC0C0C0},
        {&TFoScopeSetup::editFarbepanel, "FarbeWall", &TFoTK470::FarbeWall, 0x00FF00},
        {&TFoScopeSetup::EditFarbecursor, "FarbeCursor", &TFoTK470::FarbeCursor, 0x123456},
    };
    // All nine colours and the three switches are set in one run of the dialog, then confirmed
    // with OK.
    runSetup(true, [&](TFoScopeSetup& Dialog) {
        for (const Case& Run : Cases)
            (Dialog.*Run.Box)->setSelected(Run.Color);
        Dialog.checkM->setChecked(true);
        Dialog.checkA->setChecked(false);
        Dialog.checkT->setChecked(true);
    });
    EXPECT_EQ(onDisk("Charteinstellungen", "Schussanzeige_manuell"), "true");
    EXPECT_EQ(onDisk("Charteinstellungen", "Schussanzeige_oc"), "false");
    EXPECT_EQ(onDisk("Charteinstellungen", "Schussanzeige_tc"), "true");
    // create() builds a new window from the file. Each field it loads therefore proves that the
    // key written by OK is the one a start reads.
    create();
    for (const Case& Run : Cases) {
        SCOPED_TRACE(Run.Key);
        EXPECT_EQ(onDisk("Charteinstellungen", Run.Key), QString::number(Run.Color));
        // The window field is reached through the pointer to member, on the newly created window.
        EXPECT_EQ(window.get()->*Run.Field, Run.Color);
    }
    EXPECT_TRUE(window->Schussanzeige_manuell);
    EXPECT_TRUE(window->Schussanzeige_tc);
}

TEST_F(SetupDialogTest, ColoursChangedInTheChartEditorAreOfferedAndKept) {
    writeSettings({"[Charteinstellungen]", "Farbescope=255", "FarbeWall=65280"});
    create();
    // What the chart editor's OK leaves on the chart.
    window->XYChart->axisRect()->setBackground(QColor(0x12, 0x34, 0x56));
    SetChartBackground(window->XYChart, QColor(0x65, 0x43, 0x21));
    qint32 OfferedScope = 0;
    qint32 OfferedWall = 0;
    // The dialog is closed without OK, yet the colours it offered must already be the chart's
    // current ones.
    runSetup(false, [&](TFoScopeSetup& Dialog) {
        OfferedScope = Dialog.EditFarbeScope->Selected();
        OfferedWall = Dialog.editFarbepanel->Selected();
    });
    const qint32 Scope = ColorToSetting(QColor(0x12, 0x34, 0x56));
    const qint32 Wall = ColorToSetting(QColor(0x65, 0x43, 0x21));
    EXPECT_EQ(OfferedScope, Scope);
    EXPECT_EQ(OfferedWall, Wall);
    // Even closing without OK writes the chart's colours into the file, replacing the values it
    // started with.
    EXPECT_EQ(onDisk("Charteinstellungen", "Farbescope"), QString::number(Scope));
    EXPECT_EQ(onDisk("Charteinstellungen", "FarbeWall"), QString::number(Wall));
    // The wall colour on the chart stays as the chart editor left it.
    EXPECT_EQ(ChartBackground(window->XYChart), QColor(0x65, 0x43, 0x21));
}

TEST_F(SetupDialogTest, NumberFieldsTakeAndShowTheProgramsDecimalSeparator) {
    // The fixture sets the decimal comma, as a German system gives it.
    for (QDoubleSpinBox* Field :
         {axisSetup->editimax, axisSetup->EditUMax, scopeSetup->EditTBase}) {
        SCOPED_TRACE(Field->objectName().toStdString());
        Field->setValue(12.5);
        // 12.5 shows as "12,5", and no point appears anywhere in the text.
        EXPECT_TRUE(Field->text().contains(QStringLiteral("12,5"))) << Field->text().toStdString();
        EXPECT_FALSE(Field->text().contains(QLatin1Char('.')));
        // valueFromText is given the prefix and suffix around the number, as the field shows them,
        // so a comma-separated number reads back as 7.5.
        EXPECT_DOUBLE_EQ(
            Field->valueFromText(Field->prefix() + QStringLiteral("7,5") + Field->suffix()), 7.5);
    }
}

// Their display formats ",0.0 A" and ",0.00 V" group the thousands: with the decimal comma of a
// German system by ".", with a decimal point by ",".
TEST(AxisDialogFields, ShowTheirUnitAndDecimalsWithTheThousandsGrouped) {
    // DecimalSeparator is a global setting. It is restored after the loop, and the loop uses only
    // EXPECT, so the restore is reached even when a case fails.
    const QChar Saved = DecimalSeparator;
    struct Case {
        QDoubleSpinBox* TFoAxisSetup::*Field;
        double Value;
        QChar Separator;
        const char* Shown;
    };
    // One decimal for amperes and two for volts, rounded. For example, 999.94 A shows as 999,9 and
    // 1234.56 A as 1.234,6.
    const Case Cases[] = {
        {&TFoAxisSetup::editimax, 1000000.0, u',', "1.000.000,0 A"},
        {&TFoAxisSetup::editimax, 5000.0, u',', "5.000,0 A"},
        {&TFoAxisSetup::editimax, 999.94, u',', "999,9 A"},
        {&TFoAxisSetup::EditImin, -5000.0, u',', "-5.000,0 A"},
        {&TFoAxisSetup::EditImin, -100.0, u',', "-100,0 A"},
        {&TFoAxisSetup::editIticks, 1234.56, u',', "1.234,6 A"},
        {&TFoAxisSetup::EditUMax, 1234.5, u',', "1.234,50 V"},
        {&TFoAxisSetup::EditUTicks, 123456.0, u',', "123.456,00 V"},
        {&TFoAxisSetup::EditUmin, -1000000.0, u',', "-1.000.000,00 V"},
        {&TFoAxisSetup::editimax, 1000000.0, u'.', "1,000,000.0 A"},
        {&TFoAxisSetup::EditUMax, 1234.5, u'.', "1,234.50 V"},
    };
    for (const Case& Run : Cases) {
        SCOPED_TRACE(Run.Shown);
        DecimalSeparator = Run.Separator;
        // A new dialog is built after each change of DecimalSeparator, so each case's fields are
        // made under that separator.
        TFoAxisSetup Dialog;
        QDoubleSpinBox* Field = Dialog.*Run.Field;
        Field->setValue(Run.Value);
        EXPECT_EQ(Field->text().toStdString(), Run.Shown);
        // What the field shows reads back as its value.
        EXPECT_DOUBLE_EQ(Field->valueFromText(Field->text()), Field->value());
    }
    DecimalSeparator = Saved;
}

// checkM, checkA and checkT show Schussanzeige_manuell, _oc and _tc in that order. Only _oc is on
// in the file, so a mix-up of two boxes would show.
TEST_F(SetupDialogTest, ACheckBoxShowsTheSwitchOfTheModeItNames) {
    writeSettings({"[Charteinstellungen]", "Schussanzeige_manuell=false", "Schussanzeige_oc=true",
                   "Schussanzeige_tc=false"});
    create();
    bool Shown[3] = {};
    runSetup(true, [&](TFoScopeSetup& Dialog) {
        Shown[0] = Dialog.checkM->isChecked();
        Shown[1] = Dialog.checkA->isChecked();
        Shown[2] = Dialog.checkT->isChecked();
    });
    EXPECT_FALSE(Shown[0]);
    EXPECT_TRUE(Shown[1]);
    EXPECT_FALSE(Shown[2]);
    // OK with the boxes left as shown keeps oc switched on in the window.
    EXPECT_TRUE(window->Schussanzeige_oc);
}

namespace {

// The window's oscilloscope is the tests' stub driver, which records every call.
class SetupOnStubScope : public SetupDialogTest {
protected:
    void SetUp() override {
        SetupDialogTest::SetUp();
        // The stub driver is made active before the binding that loads the stub library is
        // created.
        hs4stub::Active = &Driver;
        // The old link was built on references to the port and the binding. It goes before the
        // binding it refers to is replaced, and the new link is then made on the new binding.
        link.reset();
        hs4 = std::make_unique<THS4Binding>(std::make_unique<hs4stub::Library>());
        link = std::make_unique<TDeviceLink>(*tkport, *hs4);
        // The link's waits return at once, so the configuration sequence costs no time in the
        // test.
        link->Wait = [](quint16) {};
    }
    void TearDown() override {
        SetupDialogTest::TearDown();
        // Active is cleared only after the window fixture's teardown, so calls made while the
        // window goes still land on this test's Driver.
        hs4stub::Active = nullptr;
    }
    hs4stub::Driver Driver;
};

} // namespace

// Both ways of leaving the setup are run: closing without OK must reconfigure with the 5 MHz from
// the file, and OK with the 10 MHz typed.
TEST_F(SetupOnStubScope, ASetupRedrawsTheShownShotAndArmsTheOscilloscopeAgain) {
    // The chart draws a shot only where the mode's shot display is switched on.
    writeSettings({"[Programm]", "Handyscope_dll=stub.so", "[Betriebsart]", "Samplerate_Hz=5000000",
                   "[Charteinstellungen]", "Schussanzeige_manuell=ja", "Schussanzeige_oc=ja",
                   "Schussanzeige_tc=ja"});
    create();
    ASSERT_TRUE(hs4->HS4Init());
    struct Case {
        bool Ok;
        const char* Rate; // the rate the new capture is configured with
    };
    for (const Case& Run :
         {Case{false, "SetSampleFrequency 5000000"}, Case{true, "SetSampleFrequency 10000000"}}) {
        SCOPED_TRACE(Run.Ok ? "OK" : "closed without OK");
        // Each run starts with no drawn points but with a shot marked as shown. Finding three
        // points after the setup therefore proves the setup redrew the shot.
        window->ClearShotAndKennwerte();
        window->Schuss->V = {1.0, 2.0, 3.0};
        window->Schuss->I = {4.0, 5.0, 6.0};
        window->Schuss->Count = 3;
        window->ShotShown = true;
        ASSERT_EQ(window->SerieSchuss->Count(), 0);
        // Only the driver calls the setup makes are counted.
        Driver.Calls.clear();
        runSetup(Run.Ok, [](TFoScopeSetup& Dialog) { Dialog.EditSampleRate->setValue(10); });
        EXPECT_EQ(window->SerieSchuss->Count(), 3);
        // Configured anew with the settings the setup left, then started.
        EXPECT_EQ(Driver.callsOf("ADC_Start").size(), 1) << Driver.Calls.join(", ").toStdString();
        EXPECT_EQ(Driver.callsOf("SetSampleFrequency").join(", ").toStdString(), Run.Rate);
        ASSERT_FALSE(Driver.Calls.isEmpty());
        // ADC_Start comes last: the scope is configured completely before it is armed.
        EXPECT_EQ(Driver.Calls.last(), "ADC_Start");
    }
}

TEST(ScopeSetupFields, SpinFieldsHoldTheirBoundsAndColoursOutsideTheListAreKept) {
    TFoScopeSetup Dialog;
    // The trigger offset steps by 5 and stops at its maximum: 1 goes to 6, then 6 + 5 = 11 is held
    // at 10.
    Dialog.EditTriggeroffset->setValue(1);
    Dialog.EditTriggeroffset->stepUp();
    EXPECT_DOUBLE_EQ(Dialog.EditTriggeroffset->value(), 6.0);
    Dialog.EditTriggeroffset->stepUp();
    EXPECT_DOUBLE_EQ(Dialog.EditTriggeroffset->value(), 10.0);
    // Oversampling is held to 1 to 10. A 0 or a negative value becomes 1, and 11 becomes 10.
    for (const auto& [Typed, Held] : {std::pair{0, 1}, std::pair{11, 10}, std::pair{-3, 1}}) {
        Dialog.EditOversample->setValue(Typed);
        EXPECT_EQ(Dialog.EditOversample->value(), Held) << Typed;
    }
    TScopeSetupValues Values;
    Values.Samplerate_Hz = 2500000; // 2.5 MHz: halves round to the even neighbour
    Values.SampleTime_ns = 10000000;
    Values.Oversampling = 1;
    Values.TriggerOffset = 10;
    Values.FarbeCursor = 0x123456;
    Values.FarbeWall = 0x808080;
    Dialog.Fill(Values);
    // 0x123456 is no entry of the colour list, so the box names it "Benutzerdefiniert". 0x808080
    // matches the listed "Gray".
    EXPECT_EQ(Dialog.EditFarbecursor->currentText(), "Benutzerdefiniert");
    EXPECT_EQ(Dialog.editFarbepanel->currentText(), "Gray");
    // Closed, a box shows the colour; its name is the tip.
    EXPECT_EQ(Dialog.EditFarbecursor->toolTip(), "Benutzerdefiniert");
    EXPECT_EQ(Dialog.editFarbepanel->toolTip(), "Gray");
    TScopeSetupValues Taken;
    // Take gives back the colour outside the list and the 2,500,000 Hz rate as they were filled,
    // even though the rate field cannot show 2.5 exactly.
    Dialog.Take(Taken);
    EXPECT_EQ(Taken.FarbeCursor, 0x123456);
    EXPECT_EQ(Taken.FarbeWall, 0x808080);
    EXPECT_EQ(Taken.Samplerate_Hz, 2500000);
    EXPECT_EQ(Taken.TriggerOffset, 10);
}

namespace {

// Width a check box needs for its box, the gap and its whole text.
int CheckBoxTextWidth(const QCheckBox* Box) {
    // The option takes the box's font, state and direction, so the style measures the indicator
    // and the gap as this box draws them.
    QStyleOptionButton Option;
    Option.initFrom(Box);
    const QStyle* Style = Box->style();
    return Style->pixelMetric(QStyle::PM_IndicatorWidth, &Option, Box) +
           Style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &Option, Box) +
           Box->fontMetrics().horizontalAdvance(Box->text());
}

} // namespace

TEST(DialogLayout, EveryLabelAndCheckBoxShowsItsWholeTextAtTheDesignedSize) {
    TFoScopeSetup Setup;
    TFoAxisSetup Axes;
    // The longest hint the axis dialog may show: the smallest increment on the fields' limits,
    // wider than the one on minimum and maximum.
    Axes.Fill({10.0, 20.0, 1.0, 1e6, -1e6, 0.01}, 1.0, 1.0);
    // BitBtn1 refuses the values, and the refusal puts its hint text into Hint, which is then
    // measured.
    Axes.BitBtn1->click();
    const int RangeHint = Axes.Hint->fontMetrics().horizontalAdvance(Axes.Hint->text());
    ASSERT_GT(RangeHint, 0);
    Axes.Fill({10.0, 0.0, 1.0, 1e6, -1e6, 0.01}, 1.0, 1.0);
    Axes.BitBtn1->click();
    // The grouped 20429 comes from the limits ±1,000,000 and the 0.01 increment, and it uses the
    // grouping separator that goes with the current decimal separator.
    const QString Grouped = "20" + QString(GroupingSeparator(DecimalSeparator)) + "429";
    ASSERT_TRUE(Axes.Hint->text().contains(Grouped)) << Axes.Hint->text().toStdString();
    ASSERT_GE(Axes.Hint->fontMetrics().horizontalAdvance(Axes.Hint->text()), RangeHint);
    struct Case {
        QDialog* Dialog;
        QSize Designed;
        bool Resizable; // else the dialog takes the room its fields need
    };
    for (const Case& Run :
         {Case{&Setup, QSize(754, 247), true}, Case{&Axes, QSize(480, 86), false}}) {
        SCOPED_TRACE(Run.Dialog->windowTitle().toStdString());
        Run.Dialog->resize(Run.Designed);
        Run.Dialog->show();
        // Processing events lets the layout apply the size before any width is read.
        QCoreApplication::processEvents();
        if (Run.Resizable) {
            EXPECT_EQ(Run.Dialog->size(), Run.Designed);
        }
        for (const QLabel* Label : Run.Dialog->findChildren<QLabel*>()) {
            SCOPED_TRACE(Label->text().toStdString());
            QString Shown = Label->text();
            // An ampersand marks a mnemonic and is not drawn, so it is left out of the width the
            // label needs.
            Shown.remove(u'&');
            EXPECT_GE(Label->width(), Label->fontMetrics().horizontalAdvance(Shown));
            EXPECT_GE(Label->height(), Label->fontMetrics().height());
        }
        for (const QCheckBox* Box : Run.Dialog->findChildren<QCheckBox*>()) {
            SCOPED_TRACE(Box->text().toStdString());
            EXPECT_GE(Box->width(), CheckBoxTextWidth(Box));
        }
        for (const QWidget* Field : Run.Dialog->findChildren<QAbstractSpinBox*>())
            EXPECT_GE(Field->width(), Field->minimumSizeHint().width())
                << Field->objectName().toStdString();
        for (const QWidget* Box : Run.Dialog->findChildren<QComboBox*>())
            EXPECT_GE(Box->width(), Box->minimumSizeHint().width())
                << Box->objectName().toStdString();
        for (const QPushButton* Button : Run.Dialog->findChildren<QPushButton*>())
            EXPECT_GE(Button->width(), Button->sizeHint().width()) << Button->text().toStdString();
        // Each dialog is hidden again before the next case is shown.
        Run.Dialog->hide();
    }
}

TEST_F(SetupDialogTest, FirstOpeningShowsTheShownScaleAndCancelStillStoresTheKeys) {
    writeSettings({});
    create();
    // ShownScaleA selects row 3 of ScaleA. The first opening must show that row's maximum and
    // increment, with 0 as the minimum.
    window->Series.ShownScaleA = 3;
    window->Series.ShownScaleV = 0;
    double Shown[3] = {};
    runAxisDialog(u'I', [&](TFoAxisSetup& Dialog) {
        Shown[0] = Dialog.editimax->value();
        Shown[1] = Dialog.editIticks->value();
        Shown[2] = Dialog.EditImin->value();
        Dialog.editimax->setValue(99.0);
        // BitBtn2 cancels after 99 has been typed into the maximum field.
        Dialog.BitBtn2->click();
    });
    EXPECT_DOUBLE_EQ(Shown[0], ScaleA[3].SkalaMax);
    EXPECT_DOUBLE_EQ(Shown[1], ScaleA[3].Ticks);
    EXPECT_DOUBLE_EQ(Shown[2], 0.0);
    // Cancel leaves user scaling off and drops the typed 99. The window's user scale and all six
    // keys still get the values the dialog was opened with.
    EXPECT_FALSE(window->UserScaling);
    EXPECT_DOUBLE_EQ(window->UserScale[0], ScaleA[3].SkalaMax);
    for (const char* Key :
         {"User_Imax", "User_Imin", "User_ITicks", "User_Umax", "User_Umin", "User_UTicks"})
        EXPECT_TRUE(onDisk("Charteinstellungen", Key).has_value()) << Key;
    EXPECT_DOUBLE_EQ(ReadSettingFloat("Charteinstellungen", "User_Imax", -1.0), ScaleA[3].SkalaMax);
}

TEST_F(SetupDialogTest, OkStoresTheValuesWithTheirDecimalsAndSwitchesToUserScaling) {
    writeSettings({});
    create();
    // The voltage axis is clicked, but the dialog holds both axes' fields, and OK takes them all.
    runAxisDialog(u'U', [](TFoAxisSetup& Dialog) {
        Dialog.editimax->setValue(12.34);
        Dialog.EditImin->setValue(-2.0);
        Dialog.editIticks->setValue(1.5);
        Dialog.EditUMax->setValue(123.456);
        Dialog.EditUmin->setValue(0.0);
        Dialog.EditUTicks->setValue(25.0);
        Dialog.BitBtn1->click();
    });
    EXPECT_TRUE(window->UserScaling);
    // The field keeps one decimal for amperes, so 12.34 is 12.3 in the file and on the axis.
    EXPECT_DOUBLE_EQ(ReadSettingFloat("Charteinstellungen", "User_Imax", -1.0), 12.3);
    EXPECT_DOUBLE_EQ(ReadSettingFloat("Charteinstellungen", "User_Umax", -1.0), 123.46);
    // UserScale indexes 0, 1 and 5 hold the current maximum, the current minimum and the voltage
    // increment.
    EXPECT_DOUBLE_EQ(window->UserScale[0], 12.3);
    EXPECT_DOUBLE_EQ(window->UserScale[1], -2.0);
    EXPECT_DOUBLE_EQ(window->UserScale[5], 25.0);
}

TEST_F(SetupDialogTest, ValuesThatCannotMakeAnAxisAreRefusedWithAHint) {
    writeSettings({"[Charteinstellungen]", "User_Imax=10", "User_Imin=0", "User_ITicks=1",
                   "User_Umax=100", "User_Umin=0", "User_UTicks=10"});
    create();
    struct Case {
        const char* Name;
        std::function<void(TFoAxisSetup&)> Spoil;
    };
    // Each row spoils one value of a valid file. The last row asks for 100 V / 0.01 V = 10,000
    // steps, which means 10,001 ticks.
    const Case Cases[] = {
        {"increment 0", [](TFoAxisSetup& D) { D.editIticks->setValue(0.0); }},
        {"negative increment", [](TFoAxisSetup& D) { D.EditUTicks->setValue(-1.0); }},
        {"minimum equal to maximum", [](TFoAxisSetup& D) { D.EditImin->setValue(10.0); }},
        {"minimum above maximum", [](TFoAxisSetup& D) { D.EditUmin->setValue(200.0); }},
        {"10,001 ticks", [](TFoAxisSetup& D) { D.EditUTicks->setValue(0.01); }},
    };
    for (const Case& Run : Cases) {
        SCOPED_TRACE(Run.Name);
        QString Hint;
        bool StillOpen = false;
        runAxisDialog(u'I', [&](TFoAxisSetup& Dialog) {
            Run.Spoil(Dialog);
            Dialog.BitBtn1->click();
            StillOpen = Dialog.isVisible();
            Hint = Dialog.Hint->text();
            // After the refusal BitBtn2 cancels. Cancel writes the keys as loaded, so the file
            // keeps 1 and 0 rather than the spoiled values.
            Dialog.BitBtn2->click();
        });
        EXPECT_TRUE(StillOpen);
        EXPECT_FALSE(Hint.isEmpty());
        EXPECT_FALSE(window->UserScaling);
        EXPECT_EQ(onDisk("Charteinstellungen", "User_ITicks"), "1");
        EXPECT_EQ(onDisk("Charteinstellungen", "User_Umin"), "0");
    }
}

TEST_F(SetupDialogTest, AnIncrementGivingTooManyTicksIsRefusedWithTheSmallestAllowedOne) {
    struct Case {
        const char* Name;
        const char* Maximum; // stored, for the axis the row names
        const char* Minimum;
        double Ticks;
        bool Voltage;
        const char* Hint;
        double Smallest;
    };
    // The bound asks (span + 1.1 x increment) / increment <= 99: at least span / 97.9,
    // rounded up to the field's decimals.
    const Case Cases[] = {
        {"0 to 1000 V by 0.01 V", "1000", "0", 0.01, true,
         "Die Schrittweite muss mindestens 10,22 V sein.", 10.22},
        {"the voltage fields' limits", "1000000", "-1000000", 0.01, true,
         "Die Schrittweite muss mindestens 20.429,01 V sein.", 20429.01},
        {"0 to 100 A by 0.1 A", "100", "0", 0.1, false,
         "Die Schrittweite muss mindestens 1,1 A sein.", 1.1},
        {"the current fields' limits", "1000000", "-1000000", 0.1, false,
         "Die Schrittweite muss mindestens 20.429,1 A sein.", 20429.1},
    };
    // Worked through the bound: 1000 / 97.9 = 10.214… is rounded up to hundredths, giving 10.22.
    // Likewise, 2,000,000 / 97.9 = 20429.009… gives 20429.01, and 100 / 97.9 = 1.021… rounded up
    // to tenths gives 1.1.
    for (const Case& Run : Cases) {
        SCOPED_TRACE(Run.Name);
        const QString Axis = Run.Voltage ? "U" : "I";
        const QString Other = Run.Voltage ? "I" : "U";
        // The dialog and the window go before the file is rewritten, so create() starts the window
        // from this case's file.
        axisSetup.reset();
        window.reset();
        writeSettings({"[Charteinstellungen]", "User_" + Axis + "max=" + Run.Maximum,
                       "User_" + Axis + "min=" + Run.Minimum, "User_" + Axis + "Ticks=1",
                       "User_" + Other + "max=10", "User_" + Other + "min=0",
                       "User_" + Other + "Ticks=1"});
        create();
        axisSetup = std::make_unique<TFoAxisSetup>();
        QString Refused;
        QString FieldShows;
        bool StillOpen = false;
        bool Closed = false;
        runAxisDialog(u'U', [&](TFoAxisSetup& Dialog) {
            QDoubleSpinBox* Ticks = Run.Voltage ? Dialog.EditUTicks : Dialog.editIticks;
            Ticks->setValue(Run.Ticks);
            Dialog.BitBtn1->click();
            StillOpen = Dialog.isVisible();
            Refused = Dialog.Hint->text();
            // One unit of the field finer than the smallest is still refused.
            Ticks->setValue(Run.Smallest - (Run.Voltage ? 0.01 : 0.1));
            Dialog.BitBtn1->click();
            StillOpen = StillOpen && Dialog.isVisible();
            Ticks->setValue(Run.Smallest);
            // The text the field shows, for example "10,22" in volts, has to appear in the hint
            // that was given earlier.
            FieldShows = Ticks->text();
            Dialog.BitBtn1->click();
            Closed = !Dialog.isVisible();
            if (!Closed)
                Dialog.BitBtn2->click();
        });
        EXPECT_TRUE(StillOpen);
        EXPECT_EQ(Refused.toStdString(), Run.Hint);
        // The value in the hint reads as the field shows it.
        EXPECT_TRUE(Refused.contains(FieldShows)) << FieldShows.toStdString();
        ASSERT_TRUE(Closed);
        EXPECT_TRUE(window->UserScaling);
        EXPECT_DOUBLE_EQ(ReadSettingFloat("Charteinstellungen", "User_" + Axis + "Ticks", -1.0),
                         Run.Smallest);
        // The chart takes the smallest allowed increment as it is, within the bound.
        QCPAxis* Chart = Run.Voltage ? window->XYChart->xAxis : window->XYChart->yAxis;
        EXPECT_DOUBLE_EQ(FormatTicker(Chart).tickStep(), Run.Smallest);
        window->XYChart->replot();
        // After a replot, the smallest allowed increment stays within MaxAxisTicks ticks.
        EXPECT_LE(Chart->tickVector().size(), MaxAxisTicks);
    }
}

TEST_F(SetupDialogTest, AStoredIncrementThatIsNoFiniteNumberShowsAsTheStepTheChartUses) {
    struct Case {
        const char* Name;
        QStringList Settings; // the file the window starts with
        bool UserScaling;     // else the operator moved the voltage tracker to scale 2
        const char* Key;      // then written with Stored, and the axes updated
        const char* Stored;
        bool Voltage; // the axis clicked: the chart's bottom one, else its left one
        double Step;  // the chart's axis keeps
        double Shown; // in the increment's field, and kept by OK
    };
    const QStringList User = {"[Charteinstellungen]", "User_Imax=50", "User_Imin=0",
                              "User_ITicks=2,5",      "User_Umax=20", "User_Umin=0",
                              "User_UTicks=0,25"};
    const QStringList FineUser = {"[Charteinstellungen]", "User_Imax=1",  "User_Imin=0",
                                  "User_ITicks=0,02",     "User_Umax=20", "User_Umin=0",
                                  "User_UTicks=0,25"};
    const Case Cases[] = {
        {"NaN current increment", User, true, "User_ITicks", "NAN", false, 2.5, 2.5},
        {"infinite voltage increment", User, true, "User_UTicks", "INF", true, 0.25, 0.25},
        {"NaN after a tracker move: the scale's step", User, false, "User_UTicks", "nan", true,
         ScaleV[2].Ticks, ScaleV[2].Ticks},
        // The reader takes "-INF" for no number and keeps the value it had.
        {"-INF", User, true, "User_ITicks", "-INF", false, 2.5, 2.5},
        // 0.02 A is no value of a field of tenths, and 0.0 could not be stored.
        {"a step finer than the field", FineUser, true, "User_ITicks", "NAN", false, 0.02, 0.1},
    };
    for (const Case& Run : Cases) {
        SCOPED_TRACE(Run.Name);
        axisSetup.reset();
        window.reset();
        writeSettings(Run.Settings);
        TFoTK470& W = create();
        axisSetup = std::make_unique<TFoAxisSetup>();
        // The dirty flag is cleared, so the UpdateAxes calls below are what set the chart's step.
        W.Series.AxesDirty = false;
        if (Run.UserScaling) {
            W.UserScaling = true;
            W.UpdateAxes();
        } else {
            W.UTracker->setValue(2);
            ASSERT_EQ(W.Series.ShownScaleV, 2);
        }
        // The unreadable increment is written only after the window has started. UpdateAxes then
        // reads it over a step the chart already uses.
        WriteSettingString("Charteinstellungen", Run.Key, Run.Stored);
        W.UpdateAxes();
        QCPAxis* Axis = Run.Voltage ? W.XYChart->xAxis : W.XYChart->yAxis;
        // The chart keeps the step it had, for example the 2.5 A loaded from the file.
        ASSERT_DOUBLE_EQ(FormatTicker(Axis).tickStep(), Run.Step);

        double Shown = 0.0;
        bool Closed = false;
        WhenShown(axisSetup.get(), [&] {
            Shown = (Run.Voltage ? axisSetup->EditUTicks : axisSetup->editIticks)->value();
            axisSetup->BitBtn1->click();
            Closed = !axisSetup->isVisible();
            if (!Closed)
                axisSetup->BitBtn2->click();
        });
        // Clicking the axis opens the axis dialog, which the poll answers with OK.
        W.xychartClickAxis(Axis);

        EXPECT_DOUBLE_EQ(Shown, Run.Shown);
        ASSERT_TRUE(Closed);
        EXPECT_TRUE(W.UserScaling);
        const double Stored = ReadSettingFloat("Charteinstellungen", Run.Key, -1.0);
        // OK stores what the field showed. In the last row that is 0.1, because the field's tenths
        // cannot hold 0.02.
        EXPECT_DOUBLE_EQ(Stored, Run.Shown);
        EXPECT_DOUBLE_EQ(FormatTicker(Axis).tickStep(), Run.Shown);
    }
}

TEST_F(SetupDialogTest, TheFirstOpeningPlacesTheDialogWithTheSizeItShowsWith) {
    writeSettings({});
    create();
    const QPoint Pointer(100, 420);
    QCursor::setPos(Pointer);
    // Everything after this is measured from this pointer position, so the test stops if the
    // pointer cannot be moved there.
    ASSERT_EQ(QCursor::pos(), Pointer);
    // Each axis on a dialog that has never been shown: the voltage axis puts the dialog's
    // bottom edge 20 pixels above the pointer, the current axis its top edge.
    for (const QChar Axis : {u'U', u'I'}) {
        SCOPED_TRACE(QString(Axis).toStdString());
        axisSetup = std::make_unique<TFoAxisSetup>();
        QRect Shown;
        runAxisDialog(Axis, [&](TFoAxisSetup& Dialog) {
            Shown = Dialog.frameGeometry();
            Dialog.BitBtn2->click();
        });
        ASSERT_TRUE(Shown.isValid());
        // QRect::bottom is top + height − 1, so the edge just below the frame is bottom() + 1.
        const int PlacedEdge = Axis == u'U' ? Shown.bottom() + 1 : Shown.top();
        EXPECT_EQ(PlacedEdge, Pointer.y() - 20);
        EXPECT_EQ(Shown.left(), Pointer.x() - 20);
    }
}

TEST(AxisDialogPlacement, StaysOnTheScreenNextToThePointer) {
    const QSize Dialog(480, 120);
    const QSize Screen(1024, 768);
    struct Case {
        const char* Name;
        QPoint Mouse;
        QChar Axis;
        QPoint Expected;
    };
    // Worked for a 480×120 dialog: the current axis puts the corner at (300 − 20, 400 − 20). The
    // voltage axis puts the bottom there, giving 380 − 120 = 260. Positions beyond the screen are
    // pulled back: 1024 − 480 = 544 and 768 − 120 = 648, and negative values become 0.
    const Case Cases[] = {
        {"current axis", {300, 400}, u'I', {280, 380}},
        {"voltage axis", {300, 400}, u'U', {280, 260}},
        {"voltage axis near the top", {300, 50}, u'U', {280, 0}},
        {"near the left edge", {5, 400}, u'I', {0, 380}},
        {"near the right edge", {1000, 400}, u'I', {544, 380}},
        {"near the bottom", {300, 760}, u'I', {280, 648}},
    };
    for (const Case& Run : Cases)
        EXPECT_EQ(AxisDialogPosition(Run.Mouse, Dialog, Screen, Run.Axis), Run.Expected)
            << Run.Name;
}

TEST_F(SetupDialogTest, ColoursChosenInTheSetupReachTheChartTheTrackersAndTheCursor) {
    writeSettings({"[Charteinstellungen]", "Schussanzeige_manuell=ja", "Schussanzeige_oc=ja",
                   "Schussanzeige_tc=ja"});
    create();
    window->Schuss->V = {1.0, 2.0, 3.0, 4.0};
    window->Schuss->I = {4.0, 5.0, 6.0, 7.0};
    window->Schuss->Count = 4;
    // MPIndex splits the shot: points before index 2 take the rising colour, and the rest take the
    // falling one.
    window->Schuss->MPIndex = 2;
    // The shot is drawn before the setup, so its new colours can come only from the redraw after
    // OK.
    window->DrawShot(*window->Schuss);
    const QColor Scope(0x10, 0x20, 0x30);
    const QColor Wall(0x40, 0x50, 0x60);
    const QColor Voltage(0x70, 0x80, 0x90);
    const QColor Current(0xA0, 0xB0, 0xC0);
    const QColor Cursor(0xD0, 0xE0, 0xF0);
    const QColor Rising(0x12, 0x34, 0x56);
    const QColor Falling(0x65, 0x43, 0x21);
    runSetup(true, [&](TFoScopeSetup& Dialog) {
        Dialog.EditFarbeScope->setSelected(ColorToSetting(Scope));
        Dialog.editFarbepanel->setSelected(ColorToSetting(Wall));
        Dialog.EditFarbeSkalav->setSelected(ColorToSetting(Voltage));
        Dialog.EditfarbeSkalaa->setSelected(ColorToSetting(Current));
        Dialog.EditFarbecursor->setSelected(ColorToSetting(Cursor));
        Dialog.EDITFarbeansteigend->setSelected(ColorToSetting(Rising));
        Dialog.EditFarbeabfallend->setSelected(ColorToSetting(Falling));
    });
    // Pending events are processed before any colour is read.
    QApplication::processEvents();
    TFoTK470& W = *window;
    EXPECT_EQ(W.XYChart->axisRect()->backgroundBrush().color(), Scope);
    EXPECT_EQ(ChartBackground(W.XYChart), Wall);
    for (QSlider* Tracker : {W.UTracker, W.ITracker}) {
        SCOPED_TRACE(Tracker->objectName().toStdString());
        // The trackers paint the wall colour as their own background, which is why their
        // background must be filled.
        EXPECT_EQ(Tracker->palette().color(QPalette::Window), Wall);
        EXPECT_TRUE(Tracker->autoFillBackground());
    }
    EXPECT_EQ(W.XYChart->xAxis->labelColor(), Voltage);
    EXPECT_EQ(W.XYChart->xAxis->tickLabelColor(), Voltage);
    EXPECT_EQ(W.XYChart->yAxis->labelColor(), Current);
    EXPECT_EQ(W.XYChart->yAxis->tickLabelColor(), Current);
    EXPECT_EQ(W.xyCursor->PenColor, Cursor);
    EXPECT_EQ(W.Nearestpoint->PenColor, Cursor);
    // The shown shot is drawn again in the new colours.
    for (int Index = 0; Index < 4; ++Index)
        EXPECT_EQ(W.SerieSchuss->PointColor(Index), Index < 2 ? Rising : Falling) << Index;
}

TEST_F(SetupDialogTest, SetupAndAxisDialogShowTheirChangeInOnePaint) {
    writeSettings({"[Charteinstellungen]", "Schussanzeige_manuell=ja", "Schussanzeige_oc=ja",
                   "Schussanzeige_tc=ja"});
    create();
    window->resize(800, 600);
    window->show();
    window->Schuss->V = {1.0, 2.0, 3.0};
    window->Schuss->I = {4.0, 5.0, 6.0};
    window->Schuss->Count = 3;
    window->DrawShot(*window->Schuss);
    QCoreApplication::processEvents();
    int Paints = 0;
    // afterReplot counts each finished replot of the chart.
    QObject::connect(window->XYChart, &QCustomPlot::afterReplot, [&Paints] { ++Paints; });

    // The shown shot is drawn again in the new colours: both changes in one paint.
    const qint32 Scope = 0xC0C0C0;
    runSetup(true, [Scope](TFoScopeSetup& Dialog) { Dialog.EditFarbeScope->setSelected(Scope); });
    QCoreApplication::processEvents();
    // The new scope colour and the redrawn shot arrive together in a single replot.
    EXPECT_EQ(Paints, 1);
    EXPECT_EQ(window->XYChart->axisRect()->backgroundBrush().color(), ColorFromSetting(Scope));

    Paints = 0;
    runAxisDialog(u'U', [](TFoAxisSetup& Dialog) {
        Dialog.EditUMax->setValue(50.0);
        Dialog.EditUmin->setValue(0.0);
        Dialog.EditUTicks->setValue(5.0);
        Dialog.BitBtn1->click();
    });
    QCoreApplication::processEvents();
    EXPECT_EQ(Paints, 1);
    // The axis reaches past its maximum by 1.1 increments halved: 50 + 1.1 × 5 / 2 = 52.75.
    EXPECT_NEAR(window->XYChart->xAxis->range().upper, 50.0 + 1.1 * 5.0 / 2, 1e-9);
}
