// Handlers of the main window that its creation and its exit rely on, and the entry points of
// the chart, the series and the start sequence.

#include "ufotk470.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextBlock>

#include <qcustomplot.h>

#include "pathlabel.h"
#include "qninit.h"
#include "qnlib_ini.h"
#include "qnlib_str.h"
#include "qnlib_translator.h"
#include "thdtimer.h"
#include "tk470_widgets.h"
#include "ufotk470_keys.h"
#include "windowscreens.h"

using namespace tk470keys;

namespace {

// AddDebugLine trims the debug memo to at most this many lines by dropping the oldest ones.
constexpr int DebugLinesKept = 1000;
constexpr qint32 GateVoltageDecimals = 2;

} // namespace

// Function-local static: a single handler is shared by every window, built on the first call, and
// SetExitQuestionHandler replaces it in place.
TFoTK470::ExitQuestion& TFoTK470::ExitQuestionHandler() {
    static ExitQuestion Handler;
    return Handler;
}

void TFoTK470::SetExitQuestionHandler(ExitQuestion Handler) {
    ExitQuestionHandler() = std::move(Handler);
}

qint32 TFoTK470::GetBetriebsart() const {
    return EditBetriebsart->currentIndex();
}

qint32 TFoTK470::GetScaleAIndex() const {
    return Series.GetScaleAIndex(HS4.RangeA, Link.RangeAIndex);
}

void TFoTK470::AddDebugLine(const QString& Text) {
    // Nothing is logged outside debug mode or once the program is closing.
    if (!DebugModus || ProgramClosing)
        return;
    // Repainting is held off so that the append and every trim step show as a single update.
    Debugmemo->setUpdatesEnabled(false);
    Debugmemo->appendPlainText(Text);
    // Each pass removes the first block, and the selection is stretched over the line break after
    // it so no empty line is left. For example, 1001 blocks take one pass and leave 1000.
    while (Debugmemo->document()->blockCount() > DebugLinesKept) {
        QTextCursor First(Debugmemo->document()->firstBlock());
        First.select(QTextCursor::BlockUnderCursor);
        First.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        First.removeSelectedText();
    }
    Debugmemo->setUpdatesEnabled(true);
}

TOperatingParameters TFoTK470::GetOperatingParameters() const {
    TOperatingParameters Values;
    Values.LastStrom = editlaststrom->value();
    Values.Lastdauer = editLastdauer->value();
    Values.Anstieg = EditAnstieg->value();
    Values.GateStrom = EditGateStrom->value();
    Values.GateSpannung = EditGateSpannung->value();
    return Values;
}

void TFoTK470::SetOperatingParameters(const TOperatingParameters& Values) {
    editlaststrom->setValue(Values.LastStrom);
    editLastdauer->setValue(Values.Lastdauer);
    // The rise time is only taken over when Use_Risetime is set; otherwise the field keeps its
    // value.
    if (Use_Risetime)
        EditAnstieg->setValue(Values.Anstieg);
    EditGateStrom->setValue(Values.GateStrom);
    EditGateSpannung->setValue(Values.GateSpannung);
}

double TFoTK470::GetStartwert(qint32 Mode) const {
    return Mode == ModeTransfer ? EditStartwert_T->value() : EditStartwert_A->value();
}

void TFoTK470::SetBetriebsart(qint32 Mode) {
    EditBetriebsart->setCurrentIndex(Mode);
}

// Disabling and then re-enabling restarts ParamTimer, so each edit postpones the send. Values that
// came from the device leave the timer off, so they are not sent back.
void TFoTK470::Editchange() {
    ParamTimer->setEnabled(false);
    // The rise time may not exceed the load duration. With Lastdauer 50, a rise time of 80 is cut
    // to 50 by the spin box.
    EditAnstieg->setMaximum(editLastdauer->value());
    if (!Link.FromDevice)
        ParamTimer->setEnabled(true);
}

void TFoTK470::ParamTimerTimer() {
    // The timer runs once per edit burst. FromDevice is checked again because it may have changed
    // during the wait.
    ParamTimer->setEnabled(false);
    if (Link.FromDevice)
        return;
    SendParameters();
    WriteSettingFloat(SectionBetriebsart, KeyGatespannung, GateVoltageDecimals,
                      EditGateSpannung->value());
    WriteSettingInteger(SectionBetriebsart, KeyGateStrom, EditGateStrom->value());
    // The cast truncates toward zero, so a load current of 12.7 is stored as 12.
    WriteSettingInteger(SectionBetriebsart, KeyLastStrom,
                        static_cast<qint32>(editlaststrom->value()));
    WriteSettingInteger(SectionBetriebsart, KeyLastdauer, editLastdauer->value());
    WriteSettingInteger(SectionBetriebsart, KeyAnstiegdauer, EditAnstieg->value());
    EditAnstieg->setMaximum(editLastdauer->value());
}

void TFoTK470::MessbereichVChange() {
    // The index is stored even when it is out of range, e.g. -1 for an empty combo box. Updating
    // blocks the change from re-entering while the axes and the scope are updated.
    Series.RangeVIndex = MessbereichV->currentIndex();
    if (Updating || Series.RangeVIndex < 0 || Series.RangeVIndex >= RangeCount)
        return;
    Updating = true;
    Series.ShownScaleV = HS4.RangeV[Series.RangeVIndex].ScaleIndex;
    HS4.ActiveRangeV.takeFrom(HS4.RangeV[Series.RangeVIndex]);
    UpdateAxes();
    WriteSettingInteger(SectionBetriebsart, KeyMessbereichV, Series.RangeVIndex);
    ArmScope();
    Updating = false;
    StatusLed->setFocus();
}

void TFoTK470::EditBetriebsartChange() {
    ApplyBetriebsart();
    StatusLed->setFocus();
}

void TFoTK470::testpfadChange() {
    Pfadanzeige->setPath(testpfad->text() + u'/' + editTestname->text());
}

void TFoTK470::StartuptimerTimer() {
    // The start-up runs only once, and not at all if the window is already closing.
    Startuptimer->setEnabled(false);
    if (ProgramClosing)
        return;
    if (Fullscreen) {
        showMaximized();
    } else {
        // A place on a monitor that is gone would leave the window out of sight.
        setGeometry(PlaceWindowOnScreens(
            *this, RectFromBounds(LoadFormBounds(FormKeyFoTk470, BoundsRect(geometry())))));
        update();
    }
    // Oscilloscope, poll, port and calibration request; once the calibration is in, the
    // setpoints and the first capture.
    Series.StartInstrument(IniWertebeiStart);
}

void TFoTK470::InputTimerTimer() {}

void TFoTK470::SendParameters() {
    Link.SendParameters();
}
