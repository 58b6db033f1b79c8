// The curve family: storing the characteristic points as one of sixteen numbered curves, the
// curve list with its number and title edits, deleting a curve and starting a new family.

#include "ufotk470.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QCursor>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>

#include <qcustomplot.h>

#include "qnlib_eingabe.h"
#include "qnlib_ini.h"
#include "qnlib_msg.h"
#include "qnlib_translator.h"
#include "tk470_widgets.h"
#include "ufotk470_keys.h"
#include "ufotrace.h"

using namespace tk470keys;

namespace {

// The curve-slot dialog opens with its top left corner this far left of and above the mouse.
constexpr int TraceDialogOffset = 20;
// This question is asked before a new series discards data that has not been saved.
const QString NewSeriesQuestion = QStringLiteral("Alle Daten löschen ?");

// Sets a guard flag for the life of the object and clears it on every way out.
class TGuard {
public:
    // The handlers return early while Updating is set. This stops them from reacting to the
    // setText, setValue and setCurrentRow calls made under the guard. For example, StoreTrace's
    // title setText would otherwise rename the series again through EditKennlinientitleChange.
    explicit TGuard(bool& Flag) : Flag(Flag) { Flag = true; }
    ~TGuard() { Flag = false; }
    TGuard(const TGuard&) = delete;
    TGuard& operator=(const TGuard&) = delete;

private:
    bool& Flag;
};

} // namespace

// Prompts wraps the library dialogs as functions, and the handlers and file writers call Prompts
// instead. This must run before any of them asks a question.
void TFoTK470::BindCurveEvents() {
    Prompts.AskYesNo = [](const QString& Text) { return ::AskYesNo(Text); };
    Prompts.InputText = [](const QString& Prompt, QString& Value) {
        return ::InputText(Prompt, Value);
    };
    Prompts.ShowInfoMessage = [](const QString& Text) { ::ShowInfoMessage(Text, false, 0); };
    Prompts.ShowErrorMessage = [](const QString& Text) { ::ShowErrorMessage(Text); };
    // The slot dialog is moved to TopLeft and run modally. Only Accepted counts as a confirmed
    // store.
    Prompts.ShowTraceDialog = [](TFoTrace& Dialog, const QPoint& TopLeft) {
        Dialog.move(TopLeft);
        return Dialog.exec() == QDialog::Accepted;
    };

    connect(Speichern1, &QAction::triggered, this, &TFoTK470::Speichern1Click);
    connect(ChartListBox1, &QListWidget::clicked, this, &TFoTK470::ChartListBox1Click);
    connect(ChartListBox1, &TChartListBox::aboutToPress, this,
            &TFoTK470::ChartListBox1OtherItemsChange);
    // Toggling a series in the list rebuilds the legend, which lists only visible series, and
    // redraws.
    connect(ChartListBox1, &TChartListBox::seriesVisibilityChanged, this, [this] {
        RefreshLegend();
        XYChart->replot();
    });
    connect(EditKennlinienNr, &QSpinBox::valueChanged, this, &TFoTK470::EditKennlinienNrChange);
    connect(EditKennlinientitle, &QLineEdit::textChanged, this,
            &TFoTK470::EditKennlinientitleChange);
    connect(Datenloeschen, &QToolButton::clicked, this, &TFoTK470::DatenloeschenClick);
    connect(NeueMessreihe, &QToolButton::clicked, this, &TFoTK470::NeueMessreiheClick);
    connect(KLSchar, &QCheckBox::toggled, this, &TFoTK470::KLScharChange);
    connect(Schussbild, &QCheckBox::toggled, this, &TFoTK470::SchussbildChange);
    connect(Legende1, &QAction::triggered, this, &TFoTK470::Legende1Click);
    connect(Kennlinie1, &QAction::triggered, this, &TFoTK470::Kennlinie1Click);
    // Only the operator's choice is written; the creation sets the box from the same key.
    connect(loeschenbeimstart, &QCheckBox::clicked, this, &TFoTK470::loeschenbeimstartChange);
    connect(SaveallBtn, &QToolButton::clicked, this, &TFoTK470::SaveallBtnClick);
    connect(printallBtn, &QToolButton::clicked, this, &TFoTK470::printallBtnClick);
}

// Slot 0 is the measured points (SerieKennwerte). Slot n is chart series n+1, so slot 1 reads
// series 2, and series 1 is never read here. A missing series gives an empty vector. Points come
// in the container's order, which is sorted by its t key.
QVector<TCurvePoint> TFoTK470::SeriesPoints(int Slot) const {
    const QCPCurve* Series = Slot == 0 ? SerieKennwerte : ChartSeries(Slot + 1);
    QVector<TCurvePoint> Points;
    if (Series == nullptr)
        return Points;
    Points.reserve(Series->data()->size());
    for (auto Point = Series->data()->constBegin(); Point != Series->data()->constEnd(); ++Point)
        Points.append(TCurvePoint{Point->key, Point->value});
    return Points;
}

void TFoTK470::Speichern1Click() {
    StoreTrace();
}

// This works only in curve-family mode with the slot dialog made. The number is proposed from the
// current CurveNr, and the title from that slot's present name.
void TFoTK470::StoreTrace() {
    if (!KLSchar->isChecked() || FoTrace == nullptr)
        return;
    TFoTrace& Dialog = *FoTrace;
    // Restored on Cancel, so that an abandoned proposal does not advance the numbering.
    const qint32 Remembered = CurveNr;
    CurveNr = ProposedCurveNr(CurveNr);
    Dialog.edittracenr->setValue(CurveNr);
    // The notice also warns when the number stayed the same (a store after slot 16).
    Dialog.edittracenrChange();
    const QCPCurve* Slot = ChartSeries(CurveNr + 1);
    Dialog.edittracename->setText(
        ProposedCurveTitle(CurveNr, UsedCurves, Slot != nullptr ? Slot->name() : QString(),
                           GetBetriebsart(), EditSpannung_T->text(), EditGateSpannung->text()));
    // The dialog opens 20 pixels left of and above the mouse.
    const QPoint TopLeft = QCursor::pos() - QPoint(TraceDialogOffset, TraceDialogOffset);
    if (!Prompts.ShowTraceDialog(Dialog, TopLeft)) {
        CurveNr = Remembered;
        return;
    }
    CurveNr = Dialog.edittracenr->value();
    // The slot is marked used before the delete button and the list read UsedCurves below.
    UsedCurves.set(static_cast<size_t>(CurveNr));
    EditKennlinienNr->setValue(CurveNr);

    // The guard covers the title, list and number updates, so that their own change handlers do
    // not write back.
    const TGuard Guard(Updating);
    const QString Title = Dialog.edittracename->text();
    EditKennlinientitle->setText(Title);
    Datenloeschen->setEnabled(SlotInUse(UsedCurves, EditKennlinienNr->value()));
    ChartListBox1->setCurrentRow(CurveNr);
    // The name is applied only when the list has a row for CurveNr, because row and slot number
    // coincide.
    if (QListWidgetItem* Entry = ChartListBox1->currentItem()) {
        ChartListBox1->seriesAt(CurveNr)->setName(Title);
        Entry->setText(Title);
    }
    // The slot gets a copy of the measured points, so later points do not change the stored curve.
    CopyPointsToSlot(CurveNr);
    PointsNotStored = false;
    ChartListBox1->refreshSeriesState();
    RefreshLegend();
    XYChart->replot();
    NeueMessreihe->setEnabled(true);
    // Pending events, such as the chart's repaint, run here, before the file writes below can
    // block.
    QCoreApplication::processEvents();

    // A stored curve is a change the files do not hold until both of its files are written.
    TSaveResult Result = TSaveResult::Kept;
    if (SpeichernSofort) {
        const QVector<TCurvePoint> Points = SeriesPoints(CurveNr);
        Result = WriteCurveImage(CurveNr, Points);
        if (Result != TSaveResult::Failed)
            Result = std::max(Result, WriteCurveCsv(CurveNr, Points));
    }
    if (Result != TSaveResult::Written)
        Saved = false;
}

// Points are ordered by PointsInSlotOrder, and each gets t = 0, 1, 2… as its position. The curve
// is therefore drawn in that order rather than by voltage. Because Order ascends, setData is told
// that the data is already sorted. The slot's series must exist; there is no null check.
void TFoTK470::CopyPointsToSlot(int Slot) {
    QCPCurve* Series = ChartSeries(Slot + 1);
    const QVector<TCurvePoint> Points = PointsInSlotOrder(Slot, SeriesPoints(0));
    QVector<double> Order;
    QVector<double> X;
    QVector<double> Y;
    for (const TCurvePoint& Point : Points) {
        Order.append(Order.size());
        X.append(Point.X);
        Y.append(Point.Y);
    }
    Series->setVisible(true);
    Series->setData(Order, X, Y, true);
}

// Selecting row n sets the number edit to n, since rows and slots coincide. The guard keeps
// EditKennlinienNrChange from selecting the row again.
void TFoTK470::ChartListBox1Click() {
    if (Updating)
        return;
    const int Row = ChartListBox1->currentRow();
    const QCPAbstractPlottable* Series = ChartListBox1->seriesAt(Row);
    if (Series == nullptr)
        return;
    const TGuard Guard(Updating);
    EditKennlinientitle->setText(Series->name());
    EditKennlinienNr->setValue(Row);
}

void TFoTK470::EditKennlinienNrChange() {
    // This runs before the Updating test, so the edit's visibility follows the mode even during
    // guarded updates.
    EditKennlinienNr->setVisible(KLSchar->isChecked());
    if (Updating)
        return;
    const TGuard Guard(Updating);
    const int Nr = EditKennlinienNr->value();
    ChartListBox1->setCurrentRow(Nr);
    if (const QCPAbstractPlottable* Series = ChartListBox1->seriesAt(ChartListBox1->currentRow()))
        EditKennlinientitle->setText(Series->name());
    Datenloeschen->setEnabled(SlotInUse(UsedCurves, Nr));
}

// Renames the selected row's series and its list text. It is ignored outside curve-family mode or
// when no row is selected.
void TFoTK470::EditKennlinientitleChange() {
    if (Updating || !KLSchar->isChecked())
        return;
    QListWidgetItem* Entry = ChartListBox1->currentItem();
    QCPAbstractPlottable* Series = ChartListBox1->seriesAt(ChartListBox1->currentRow());
    if (Entry == nullptr || Series == nullptr)
        return;
    const TGuard Guard(Updating);
    Series->setName(EditKennlinientitle->text());
    Entry->setText(EditKennlinientitle->text());
    XYChart->replot();
}

// Just before a press, every row's text is refreshed from its series' name, so row n shows series
// n+1.
void TFoTK470::ChartListBox1OtherItemsChange() {
    if (Updating || !KLSchar->isChecked())
        return;
    const TGuard Guard(Updating);
    for (int Row = 0; Row < ChartListBox1->count(); ++Row)
        if (const QCPCurve* Series = ChartSeries(Row + 1))
            ChartListBox1->item(Row)->setText(Series->name());
    ChartListBox1->refreshSeriesState();
}

// Only a used slot is cleared and hidden. Its series must exist for that. CurveNr steps back one,
// so deleting slot 5 leaves 4.
void TFoTK470::DatenloeschenClick() {
    if (!KLSchar->isChecked())
        return;
    const int Nr = EditKennlinienNr->value();
    if (SlotInUse(UsedCurves, Nr)) {
        UsedCurves.reset(static_cast<size_t>(Nr));
        Datenloeschen->setEnabled(false);
        QCPCurve* Series = ChartSeries(Nr + 1);
        Series->data()->clear();
        Series->setVisible(false);
        ChartListBox1->refreshSeriesState();
        CurveNr = Nr - 1;
    }
    // With no curve left, the numbering restarts at 0 and a new series is not offered.
    if (UsedCurves.none()) {
        CurveNr = 0;
        NeueMessreihe->setEnabled(false);
    }
    RefreshLegend();
    XYChart->replot();
}

// Returns false once exiting without saving is chosen or the data is saved, even if something is
// shown.
bool TFoTK470::UnsavedDataShown() const {
    // The trajectory is drawn only when the operator switched its display on; the points and
    // the stored curves of a series are there either way.
    const bool Shown = ShotShown || !SerieKennwerte->data()->isEmpty() || UsedCurves.any();
    return Shown && !EndeOhneSpeichern && !Saved;
}

// The question is asked only when UnsavedDataShown is true. Answering no leaves everything as it
// was.
void TFoTK470::NeueMessreiheClick() {
    if (UnsavedDataShown() && !Prompts.AskYesNo(TranslateText(NewSeriesQuestion)))
        return;
    ShotShown = false;
    CurveNr = 0;
    ClearShotAndKennwerte();
    // Every curve series is cleared and hidden, together with the slot marks.
    for (QCPCurve* Series : CurveSeries) {
        Series->data()->clear();
        Series->setVisible(false);
    }
    UsedCurves.reset();
    ChartListBox1->refreshSeriesState();
    RefreshLegend();
    XYChart->replot();

    NeueMessreihe->setEnabled(false);
    editTestname->clear();
    EditKennlinienNr->setValue(0);
    Datenloeschen->setEnabled(false);
}

// The curve number and the store action are available only in curve-family mode.
void TFoTK470::KLScharChange() {
    EditKennlinienNr->setVisible(KLSchar->isChecked());
    Speichern1->setEnabled(KLSchar->isChecked());
}

void TFoTK470::SchussbildChange() {
    SerieSchuss->setVisible(Schussbild->isChecked());
    ChartListBox1->refreshSeriesState();
    RefreshLegend();
    XYChart->replot();
}

void TFoTK470::Legende1Click() {
    RefreshLegend();
    XYChart->legend->setVisible(!XYChart->legend->visible());
    XYChart->replot();
}

// Clears only the shot and the measured points. Stored curves stay.
void TFoTK470::Kennlinie1Click() {
    ClearShotAndKennwerte();
}

void TFoTK470::loeschenbeimstartChange() {
    WriteSettingBool(SectionProgramm, KeyAutoloeschen, loeschenbeimstart->isChecked());
}

// Used after WriteCurveImage has hidden all series. Only used slots, the measured points and, if
// its box is ticked, the trajectory are shown again.
void TFoTK470::ShowSeriesAsStored() {
    for (int Slot = FirstCurveSlot; Slot <= LastCurveSlot; ++Slot)
        ChartSeries(Slot + 1)->setVisible(SlotInUse(UsedCurves, Slot));
    SerieKennwerte->setVisible(true);
    SerieSchuss->setVisible(Schussbild->isChecked());
    ChartListBox1->refreshSeriesState();
    RefreshLegend();
    XYChart->replot();
}

// The legend is rebuilt from scratch in series index order, from 0 to ChartSeriesCount-1.
void TFoTK470::RefreshLegend() {
    // The legend lists the shown series in their order.
    XYChart->legend->clearItems();
    for (int Index = 0; Index < ChartSeriesCount; ++Index)
        if (ChartSeries(Index)->visible())
            ChartSeries(Index)->addToLegend();
}
