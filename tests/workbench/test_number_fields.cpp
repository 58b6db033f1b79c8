// The program's number fields as the operator uses them: a value typed with "." or "," as the
// decimal point, or beyond the field's range, and what the program then uses (the setpoint
// command the device gets, the settings it stores, the values of a series) and what the field
// shows. The main window's fields, the axis-scale and setup dialogs, the curve-slot dialog and
// the settings-file editor, with the decimal separator configured as "," and as ".".

#include "tk470_fixture.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

#include "qnlib_param.h"
#include "testpty.h"
#include "thdtimer.h"
#include "typing.h"
#include "ufoaxis.h"
#include "ufoscopesetup.h"
#include "ufotrace.h"

namespace {

// How the operator ends the entry: Tab out of the field, or the dialog's OK while the cursor is
// still in it (the main window has no OK: there the field is always left).
enum class Finish { Tab, Ok };

struct FieldRow {
    const char* Field; // the field's name, or the settings key in the settings-file editor
    const char* Typed; // as typed; one with "'" is written as Shown is, in the field's own form
    const char* Used;  // what the program then uses, written with "," as the decimal separator
    const char* Shown; // what the field shows afterwards, the same way, "'" grouping thousands
};

// The program's separators in a text written with "," as the decimal separator and "'" as the
// grouping of thousands.
QString withSeparator(const char* Text) {
    return QString::fromUtf8(Text)
        .replace(u',', DecimalSeparator)
        .replace(u'\'', GroupingSeparator(DecimalSeparator));
}

// Runs Action inside the modal loop the test enters next, as soon as Ready holds.
void whenReady(const std::function<bool()>& Ready, const std::function<void()>& Action) {
    auto* Poll = new QTimer;
    QObject::connect(Poll, &QTimer::timeout, [Poll, Ready, Action] {
        if (!Ready())
            return;
        Poll->stop();
        Poll->deleteLater();
        Action();
    });
    Poll->start(5);
}

// Presses OK; a dialog that stays open (refused values) is closed so the test cannot hang.
void pressOk(QDialog& Dialog, QAbstractButton* Ok) {
    Ok->click();
    if (Dialog.isVisible()) {
        ADD_FAILURE() << "OK did not close " << Dialog.objectName().toStdString();
        Dialog.reject();
    }
}

class NumberFieldsInWindows : public WindowLinkFixture {
protected:
    void TearDown() override {
        WindowLinkFixture::TearDown();
        curveSlot.reset();
        axisSetup.reset();
        scopeSetup.reset();
        DecimalSeparator = QLatin1Char(',');
    }

    // The main window and its dialogs with the given decimal separator, as the start-up leaves
    // it before the windows are created; the window's device is the pty.
    void start(QChar Separator) {
        DecimalSeparator = Separator;
        window.reset();
        curveSlot.reset();
        axisSetup.reset();
        scopeSetup.reset();
        scopeSetup = std::make_unique<TFoScopeSetup>();
        axisSetup = std::make_unique<TFoAxisSetup>();
        curveSlot = std::make_unique<TFoTrace>();
        // A stored curve stays in the window: no files.
        writeSettings({"[COMPort]",           "Port=" + device->linkPath(),
                       "[Programm]",          "SpeichernSofort=false",
                       "[Betriebsart]",       "Betriebsart=0",
                       "Verstelldelay=60000", "Timerdelay=200",
                       "Gatespannung=15",     "GateStrom=100",
                       "LastStrom=25",        "Lastdauer=200",
                       "Anstiegdauer=150",    "[Charteinstellungen]",
                       "User_Imax=50",        "User_Imin=0",
                       "User_ITicks=5",       "User_Umax=10",
                       "User_Umin=0",         "User_UTicks=1"});
        TFoTK470& W = create();
        // The start sequence plays no part here.
        W.Startuptimer->setEnabled(false);
        W.Prompts.ShowTraceDialog = [this](TFoTrace& Dialog, const QPoint&) {
            return enterInCurveSlot(Dialog);
        };
        W.show();
        ASSERT_TRUE(testutil::activate(&W));
    }

    // Types Row's text into its field, ends the entry as How says, and returns what the
    // program uses; Shown gets what the field shows then.
    QString enter(const FieldRow& Row, Finish How, QString& Shown) {
        typed = QString::fromUtf8(Row.Typed).contains(u'\'') ? withSeparator(Row.Typed)
                                                             : QString::fromUtf8(Row.Typed);
        finish = How;
        const QString Name = QString::fromUtf8(Row.Field);
        if (auto* Field = window->findChild<QAbstractSpinBox*>(Name))
            return enterInMainWindow(Field, Shown);
        if (auto* Field = axisSetup->findChild<QAbstractSpinBox*>(Name))
            return enterInAxisDialog(Field, Shown);
        if (auto* Field = scopeSetup->findChild<QAbstractSpinBox*>(Name))
            return enterInSetup(Field, Shown);
        if (curveSlot->findChild<QAbstractSpinBox*>(Name) != nullptr)
            return enterCurveSlot(Shown);
        return enterInSettingsEditor(Name, Shown);
    }

    // Main window: the field is left with Tab; the setpoints go out when the delay ticks.
    QString enterInMainWindow(QAbstractSpinBox* Field, QString& Shown) {
        TFoTK470& W = *window;
        // The groups of the characteristics are shown in their own mode only.
        const QString Group = Field->parentWidget()->objectName();
        W.EditBetriebsart->setCurrentIndex(Group == QStringLiteral("outputbox")     ? 1
                                           : Group == QStringLiteral("transferbox") ? 2
                                                                                    : 0);
        testutil::typeInto(Field, typed);
        EXPECT_TRUE(testutil::leaveWithTab(Field));
        Shown = Field->text();
        const TSeriesControls Controls = W.SeriesControls();
        if (Field == W.EditMaxStrom_T)
            return "MaxStrom_T=" + FloatToFixedText(Controls.MaxStrom_T, 2);
        if (Field == W.EditIncwert_A)
            return "Incwert_A=" + FloatToFixedText(Controls.Incwert_A, 2);
        // What went out before is of no interest.
        device->readUntil("\x01", 100);
        W.ParamTimerTimer();
        // The port's opening sends "V;" before the first setpoint command.
        QString Sent = QString::fromLatin1(device->readUntil("P"));
        Sent += QString::fromLatin1(device->readUntil(";"));
        const QStringList P = Sent.mid(Sent.lastIndexOf(u'P') + 1).chopped(1).split(u',');
        if (P.size() != 5)
            return "P" + P.join(u',');
        const QString& Section = QStringLiteral("Betriebsart");
        auto Stored = [&Section](const char* Key) {
            return QString::fromLatin1(Key) + u'=' + onDisk(Section, Key).value_or("-");
        };
        if (Field == W.EditGateSpannung)
            return "Ug=" + P[4] + " " + Stored("Gatespannung");
        if (Field == W.editlaststrom)
            return "I=" + P[0] + " " + Stored("LastStrom");
        if (Field == W.EditGateStrom)
            return "Ig=" + P[3] + " " + Stored("GateStrom");
        if (Field == W.editLastdauer)
            return "t=" + P[1] + " " + Stored("Lastdauer");
        return "no rule for " + Field->objectName();
    }

    // Types into Field of Dialog, ends the entry and presses OK.
    void enterAndConfirm(QDialog& Dialog, QAbstractSpinBox* Field, QAbstractButton* Ok) {
        EXPECT_TRUE(testutil::activate(&Dialog));
        testutil::typeInto(Field, typed);
        if (finish == Finish::Tab) {
            EXPECT_TRUE(testutil::leaveWithTab(Field));
        }
        pressOk(Dialog, Ok);
    }

    QString enterInAxisDialog(QAbstractSpinBox* Field, QString& Shown) {
        whenReady([this] { return axisSetup->isVisible(); },
                  [this, Field] { enterAndConfirm(*axisSetup, Field, axisSetup->BitBtn1); });
        window->EditAxisScales(u'I');
        Shown = Field->text();
        const QString Key = Field == axisSetup->editimax     ? QStringLiteral("User_Imax")
                            : Field == axisSetup->editIticks ? QStringLiteral("User_ITicks")
                            : Field == axisSetup->EditUMax   ? QStringLiteral("User_Umax")
                                                             : QStringLiteral("User_UTicks");
        return Key + u'=' + onDisk(QStringLiteral("Charteinstellungen"), Key).value_or("-");
    }

    QString enterInSetup(QAbstractSpinBox* Field, QString& Shown) {
        whenReady([this] { return scopeSetup->isVisible(); },
                  [this, Field] { enterAndConfirm(*scopeSetup, Field, scopeSetup->OkBtn); });
        window->RunSetup();
        Shown = Field->text();
        const QString Key = Field == scopeSetup->EditTBase        ? QStringLiteral("SampleTime_ns")
                            : Field == scopeSetup->EditSampleRate ? QStringLiteral("Samplerate_Hz")
                            : Field == scopeSetup->EditTriggeroffset
                                ? QStringLiteral("TriggerOffset")
                                : QStringLiteral("Oversampling");
        return Key + u'=' + onDisk(QStringLiteral("Betriebsart"), Key).value_or("-");
    }

    // The curve-slot dialog of storing a curve: the number under which the curve is stored.
    QString enterCurveSlot(QString& Shown) {
        window->KLSchar->setChecked(true);
        window->StoreTrace();
        Shown = curveSlot->edittracenr->text();
        return "CurveNr=" + QString::number(window->CurveNr);
    }
    bool enterInCurveSlot(TFoTrace& Dialog) {
        Dialog.show();
        enterAndConfirm(Dialog, Dialog.edittracenr, Dialog.OKBtn);
        return Dialog.result() == QDialog::Accepted;
    }

    // The settings-file editor opened on the program's settings, its number editor on the key
    // Key of section Betriebsart.
    QString enterInSettingsEditor(const QString& Key, QString& Shown) {
        const QString Section = QStringLiteral("Betriebsart");
        whenReady(
            [] { return qobject_cast<TFoParams*>(QApplication::activeModalWidget()) != nullptr; },
            [this, &Section, &Key, &Shown] {
                auto* Editor = qobject_cast<TFoParams*>(QApplication::activeModalWidget());
                TParamNode* Node = Editor->FindNode(Section, Key);
                if (Node == nullptr) {
                    ADD_FAILURE() << "no node " << Key.toStdString();
                    Editor->ESCBtn->click();
                    return;
                }
                EXPECT_TRUE(testutil::activate(Editor));
                Editor->ParamTreeview1->setCurrentItem(Node);
                Editor->ParamTreeview1->editItem(Node);
                auto* Field = qobject_cast<QAbstractSpinBox*>(
                    Editor->ParamTreeview1->indexWidget(Editor->ParamTreeview1->currentIndex()));
                if (Field == nullptr) {
                    ADD_FAILURE() << "no number editor for " << Key.toStdString();
                    Editor->ESCBtn->click();
                    return;
                }
                testutil::typeInto(Field, typed);
                if (finish == Finish::Tab)
                    QTest::keyClick(Field, Qt::Key_Tab);
                Editor->OKBtn->click();
                Shown = Editor->FindNode(Section, Key)->ShownValue();
            });
        EditSettingsFile();
        return Key + u'=' + onDisk(Section, Key).value_or("-");
    }

    // Every row, with the given decimal separator.
    void check(QChar Separator, const std::vector<FieldRow>& Rows, Finish How) {
        start(Separator);
        for (const FieldRow& Row : Rows) {
            SCOPED_TRACE(std::string(Row.Field) + " typed " + Row.Typed +
                         (How == Finish::Ok ? ", then OK" : ", then Tab"));
            QString Shown;
            const QString Used = enter(Row, How, Shown);
            EXPECT_EQ(Used.toStdString(), withSeparator(Row.Used).toStdString());
            EXPECT_EQ(Shown.toStdString(), withSeparator(Row.Shown).toStdString());
        }
    }

    std::unique_ptr<TFoScopeSetup> scopeSetup;
    std::unique_ptr<TFoAxisSetup> axisSetup;
    std::unique_ptr<TFoTrace> curveSlot;
    QString typed;
    Finish finish = Finish::Tab;
};

} // namespace

namespace {

// A value typed with either decimal point, and texts with two separators, in one field of each
// kind, and what the program then uses; the dialogs are confirmed with OK while the cursor is
// still in the field.
const std::vector<FieldRow> SeparatorRows = {
    // Main window: gate voltage (two decimals), load current (one), gate current
    // (whole mA). The setpoint command carries 10 mV, 0.1 A and mA.
    {"EditGateSpannung", "12.34", "Ug=1234 Gatespannung=12,34", "12,34"},
    {"EditGateSpannung", "12,34", "Ug=1234 Gatespannung=12,34", "12,34"},
    {"EditGateSpannung", "7.5", "Ug=750 Gatespannung=7,50", "7,5"},
    {"EditGateSpannung", "1.000", "Ug=100 Gatespannung=1,00", "1"},
    {"EditGateSpannung", "1.2.3", "Ug=123 Gatespannung=1,23", "1,23"},
    {"EditGateSpannung", "1,2,3", "Ug=123 Gatespannung=1,23", "1,23"},
    {"editlaststrom", "12.34", "I=123 LastStrom=12", "12,3"},
    {"editlaststrom", "12,34", "I=123 LastStrom=12", "12,3"},
    {"editlaststrom", "7.5", "I=75 LastStrom=7", "7,5"},
    {"editlaststrom", "1.000", "I=10 LastStrom=1", "1"},
    {"editlaststrom", "1.2.3", "I=12 LastStrom=1", "1,2"},
    {"EditGateStrom", "12.34", "Ig=12 GateStrom=12", "12"},
    {"EditGateStrom", "7.5", "Ig=8 GateStrom=8", "8"},
    {"EditGateStrom", "1,2,3", "Ig=1 GateStrom=1", "1"},
    // Axis-scale dialog: amperes with one decimal, volts with two.
    {"editimax", "12.34", "User_Imax=12,3", "12,3 A"},
    {"editimax", "12,34", "User_Imax=12,3", "12,3 A"},
    {"editimax", "7.5", "User_Imax=7,5", "7,5 A"},
    {"editimax", "1.000", "User_Imax=1,0", "1,0 A"},
    {"editimax", "1.2.3", "User_Imax=1,2", "1,2 A"},
    {"editimax", "1,2,3", "User_Imax=1,2", "1,2 A"},
    {"EditUTicks", "2.5", "User_UTicks=2,50", "2,50 V"},
    // Setup dialog: the time base in ms with three decimals, oversampling whole.
    {"EditTBase", "12.34", "SampleTime_ns=12340000", "12,340"},
    {"EditTBase", "12,34", "SampleTime_ns=12340000", "12,340"},
    {"EditTBase", "7.5", "SampleTime_ns=7500000", "7,500"},
    {"EditTBase", "1.000", "SampleTime_ns=1000000", "1,000"},
    {"EditTBase", "1.2.3", "SampleTime_ns=1230000", "1,230"},
    {"EditTBase", "1,2,3", "SampleTime_ns=1230000", "1,230"},
    {"EditOversample", "7.5", "Oversampling=8", "8"},
    {"EditOversample", "2,5", "Oversampling=2", "2"},
    {"EditOversample", "1.000", "Oversampling=1", "1"},
    // The pre-trigger is a decimal field whose whole-number part is taken.
    {"EditTriggeroffset", "7,8", "TriggerOffset=7", "7,80"},
    {"EditTriggeroffset", "7.8", "TriggerOffset=7", "7,80"},
    {"EditTriggeroffset", "9,99", "TriggerOffset=9", "9,99"},
    {"EditTriggeroffset", "2,5", "TriggerOffset=2", "2,50"},
    // Settings-file editor: the number editor of a whole-number key.
    {"Timerdelay", "12.34", "Timerdelay=12", "12"},
    {"Timerdelay", "12,34", "Timerdelay=12", "12"},
    {"Timerdelay", "7.5", "Timerdelay=8", "8"},
    {"Timerdelay", "1.000", "Timerdelay=1", "1"},
    {"Timerdelay", "1.2.3", "Timerdelay=1", "1"},
    {"Timerdelay", "1,2,3", "Timerdelay=1", "1"},
};

// A value typed beyond the field's range, once left with Tab (then the dialog's OK), once with
// the dialog's OK while the cursor is still in the field.
const std::vector<FieldRow> RangeRows = {
    // Main window: gate voltage 1..20 V, gate current 1..500 mA, pulse 100..5000 µs,
    // the transfer group's maximum 10..5000 A, the output group's increment 1..5000 A.
    {"EditGateSpannung", "25", "Ug=2000 Gatespannung=20,00", "20"},
    {"EditGateSpannung", "0,5", "Ug=100 Gatespannung=1,00", "1"},
    {"EditGateStrom", "600", "Ig=500 GateStrom=500", "500"},
    {"editLastdauer", "-5", "t=100 Lastdauer=100", "100"},
    {"EditMaxStrom_T", "2", "MaxStrom_T=10,00", "10"},
    {"EditIncwert_A", "6000", "Incwert_A=5000,00", "5000"},
    // Setup dialog: sample rate 1..20 MHz, oversampling 1..10, time base 1..100 ms.
    {"EditSampleRate", "50", "Samplerate_Hz=20000000", "20,000"},
    {"EditOversample", "15", "Oversampling=10", "10"},
    {"EditTBase", "0,5", "SampleTime_ns=1000000", "1,000"},
    {"EditTBase", "500", "SampleTime_ns=100000000", "100,000"},
    // Setup dialog: pre-trigger 1..10 %.
    {"EditTriggeroffset", "10,5", "TriggerOffset=10", "10,00"},
    {"EditTriggeroffset", "0,5", "TriggerOffset=1", "1,00"},
    // Axis-scale dialog: every field lies within a million either way.
    {"editIticks", "1234567", "User_ITicks=1000000,0", "1'000'000,0 A"},
    // Curve-slot dialog: slots 1..16.
    {"edittracenr", "20", "CurveNr=16", "16"},
    {"edittracenr", "0", "CurveNr=1", "1"},
    // Settings-file editor: a whole number within 32 bits.
    {"Timerdelay", "99999999999", "Timerdelay=2147483647", "2147483647"},
};

// The axis dialog's fields group their thousands, as their display formats say, and read what
// they show back, also with a digit taken out of a group.
const std::vector<FieldRow> GroupedRows = {
    {"editIticks", "12345,6", "User_ITicks=12345,6", "12'345,6 A"},
    {"editIticks", "12'345,6", "User_ITicks=12345,6", "12'345,6 A"},
    {"editIticks", "12'34,5", "User_ITicks=1234,5", "1'234,5 A"},
    {"editIticks", "1'000'000", "User_ITicks=1000000,0", "1'000'000,0 A"},
    {"editIticks", "999,9", "User_ITicks=999,9", "999,9 A"},
    {"EditUTicks", "1'234,5", "User_UTicks=1234,50", "1'234,50 V"},
};

} // namespace

TEST_F(NumberFieldsInWindows, PointAndCommaAreTheDecimalPointWithTheDecimalComma) {
    check(u',', SeparatorRows, Finish::Ok);
}

TEST_F(NumberFieldsInWindows, PointAndCommaAreTheDecimalPointWithTheDecimalPoint) {
    check(u'.', SeparatorRows, Finish::Ok);
}

TEST_F(NumberFieldsInWindows, ATypedValueBeyondTheRangeIsHeldAtTheBoundWithTheDecimalComma) {
    check(u',', RangeRows, Finish::Tab);
    check(u',', RangeRows, Finish::Ok);
}

TEST_F(NumberFieldsInWindows, ATypedValueBeyondTheRangeIsHeldAtTheBoundWithTheDecimalPoint) {
    check(u'.', RangeRows, Finish::Tab);
    check(u'.', RangeRows, Finish::Ok);
}

TEST_F(NumberFieldsInWindows, TheAxisDialogShowsThousandsGroupedAndReadsThemBack) {
    for (const QChar Separator : {u',', u'.'}) {
        check(Separator, GroupedRows, Finish::Tab);
        check(Separator, GroupedRows, Finish::Ok);
    }
}

TEST_F(NumberFieldsInWindows, TheAxisDialogJudgesTheNumberHeldAtTheBoundWhenOkIsPressedInTheField) {
    start(u',');
    // With increments of 10000 A, the 200000 A on the way to "2000000" would make 21 ticks; the
    // bound of a million, which the field holds, makes more than the chart draws.
    WriteSettingFloat(QStringLiteral("Charteinstellungen"), QStringLiteral("User_ITicks"), 1,
                      10000.0);
    bool StillOpen = false;
    QString Hint;
    QString Shown;
    whenReady([this] { return axisSetup->isVisible(); },
              [&] {
                  EXPECT_TRUE(testutil::activate(axisSetup.get()));
                  testutil::typeInto(axisSetup->editimax, QStringLiteral("2000000"));
                  axisSetup->BitBtn1->click();
                  StillOpen = axisSetup->isVisible();
                  Hint = axisSetup->Hint->text();
                  Shown = axisSetup->editimax->text();
                  axisSetup->BitBtn2->click();
              });
    window->EditAxisScales(u'I');
    EXPECT_TRUE(StillOpen);
    EXPECT_TRUE(Hint.contains(QStringLiteral("mindestens"))) << Hint.toStdString();
    EXPECT_EQ(Shown.toStdString(), "1.000.000,0 A");
    EXPECT_EQ(onDisk(QStringLiteral("Charteinstellungen"), QStringLiteral("User_Imax")), "50");
    EXPECT_FALSE(window->UserScaling);
}
