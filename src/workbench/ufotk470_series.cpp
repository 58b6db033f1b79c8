// The main window as the series controller sees it: the controls a series reads, the shot and
// the characteristic points it shows, its messages, the status light and the two timers that
// drive it.

#include "ufotk470.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QSpinBox>

#include <utility>

#include <qcustomplot.h>

#include "qnlib_msg.h"
#include "qnlib_translator.h"
#include "thdtimer.h"
#include "tk470_widgets.h"
#include "ufooriginal.h"

void TFoTK470::BindSeries() {
    Series.Attach(this, &SeriesDevice, &SeriesScope, Schuss.get());
    // The link's events reach the series after its receive handler has returned, so no pulse is
    // ever fired from inside it.
    connect(
        &Link, &TDeviceLink::ParameterAnswered, this, [this] { Series.ParameterAnswerParsed(); },
        Qt::QueuedConnection);
    connect(
        &Link, &TDeviceLink::ParameterAnswerOvertaken, this,
        [this] { Series.ParameterAnswerOvertaken(); }, Qt::QueuedConnection);
    connect(
        &Link, &TDeviceLink::DeviceErrorReported, this,
        [this](int, const QString& Text) { Series.ErrorReported(Text); }, Qt::QueuedConnection);
    connect(
        &Link, &TDeviceLink::PortFailed, this, [this] { Series.PortLost(); }, Qt::QueuedConnection);
    connect(
        &Link, &TDeviceLink::CalibrationAnswered, this,
        [this](bool Complete) {
            if (Complete)
                Series.CalibrationCompleted();
        },
        Qt::QueuedConnection);
}

TSeriesControls TFoTK470::SeriesControls() const {
    TSeriesControls C;
    C.laststrom = editlaststrom->value();
    C.Lastdauer = editLastdauer->value();
    C.GateSpannung = EditGateSpannung->value();
    C.Startwert_A = EditStartwert_A->value();
    C.Incwert_A = EditIncwert_A->value();
    C.MaxStrom_A = EditMaxStrom_A->value();
    C.MaxStromText_A = EditMaxStrom_A->cleanText();
    C.Autoinc_A = Autoinc_A->isChecked();
    C.Startwert_T = EditStartwert_T->value();
    C.Incwert_T = EditIncwert_T->value();
    C.MaxStrom_T = EditMaxStrom_T->value();
    C.MaxStromText_T = EditMaxStrom_T->cleanText();
    C.Spannung_T = EditSpannung_T->value();
    C.Transfer_abbrechen_STrom = Transfer_abbrechen_STrom;
    C.loeschenbeimstart = loeschenbeimstart->isChecked();
    return C;
}

void TFoTK470::AddKennwert(double X, double Y) {
    SerieKennwerte->addData(X, Y);
    PointsNotStored = true;
    QueueChartPaint();
}

void TFoTK470::ShowKennwerte(double Ic, double Vce, double Vge) {
    StromKPunkt->setValue(Ic);
    SpannungKPunkt->setValue(Vce);
    GatespannungKpunkt->setValue(Vge);
}

void TFoTK470::ShowSeriesMessage(const QString& Text) {
    if (ShowMessage)
        ShowMessage(Text);
    else
        ShowInfoMessage(Text);
}

void TFoTK470::MarkUnsaved() {
    Saved = false;
    ++ShotsEvaluated;
}

void TFoTK470::SetDeviceStatus(quint8 Status) {
    ScopeStatus = Status;
    const auto Look = StatusLook(Status);
    if (!Look)
        return;
    // One repaint for the whole change.
    StatusLed->setUpdatesEnabled(false);
    StatusLed->setChecked(Look->On);
    StatusLed->setHighColor(Look->High);
    StatusLed->setLowColor(Look->Low);
    StatusLed->setCaption(TranslateText(Look->Caption));
    StatusLed->setUpdatesEnabled(true);
}

bool TFoTK470::ProgtimerEnabled() const {
    return Progtimer->Enabled();
}

void TFoTK470::SetProgtimer(bool Enabled) {
    Progtimer->setEnabled(Enabled);
}

void TFoTK470::SetADCTimer(bool Enabled) {
    ADCTimer->setEnabled(Enabled);
}

void TFoTK470::StartStopSeries() {
    Series.StartStopSeries();
}

void TFoTK470::EditStartwertChange() {
    Series.EditStartwertChange();
}

void TFoTK470::ArmScope() {
    Series.ArmScope();
}

void TFoTK470::ADCTimerTimer() {
    // What the evaluation drew is painted once the handler is done, also when it failed.
    struct TPaintAfterPoll {
        TFoTK470* Window;
        ~TPaintAfterPoll() {
            Window->InPoll = false;
            if (std::exchange(Window->ChartPaintDeferred, false))
                Window->QueueChartPaint();
        }
    };
    InPoll = true;
    TPaintAfterPoll PaintAfterPoll{this};
    Series.ADCTimerTimer();
}

void TFoTK470::ProgtimerTimer() {
    Series.ProgtimerTimer();
}
