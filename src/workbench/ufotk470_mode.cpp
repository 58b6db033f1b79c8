// The operating-mode switch: which parameter fields and series group the operator works with,
// the voltage range the transfer characteristic needs, and the step widths of the current fields.

#include "ufotk470.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>

#include <qcustomplot.h>

#include "chartaxes.h"
#include "tk470_widgets.h"

namespace {

// The transfer characteristic always measures in the 20 V range.
constexpr int TransferRangeV = 3;

} // namespace

void TFoTK470::ApplyBetriebsart() {
    const qint32 Mode = GetBetriebsart();
    const bool Manual = Mode == ModeManual;
    const bool Output = Mode == ModeOutput;
    const bool Transfer = Mode == ModeTransfer;

    for (QWidget* Field :
         std::initializer_list<QWidget*>{EditStartwert_A, EditIncwert_A, Autoinc_A, EditMaxStrom_A})
        Field->setEnabled(Output);
    for (QWidget* Field : std::initializer_list<QWidget*>{EditStartwert_T, EditIncwert_T,
                                                          EditMaxStrom_T, EditSpannung_T})
        Field->setEnabled(Transfer);
    loeschenbeimstart->setEnabled(!Manual);
    editlaststrom->setEnabled(Manual);
    EditGateSpannung->setEnabled(!Transfer);

    outputbox->setVisible(Output);
    transferbox->setVisible(Transfer);
    if (Transfer) {
        MessbereichV->setCurrentIndex(TransferRangeV);
        MessbereichV->setEnabled(false);
    } else {
        MessbereichV->setEnabled(true);
    }

    for (QDoubleSpinBox* Field :
         {editlaststrom, EditMaxStrom_A, EditStartwert_A, EditMaxStrom_T, EditStartwert_T})
        Field->setSingleStep(LoadCurrentStep(Field->value()));

    for (int Slot = 1; Slot <= CurveSlotCount; ++Slot)
        CurveSeries[Slot - 1]->setVisible(UsedCurves.test(Slot));
    XYChart->replot();

    // The curve list takes the rest of its group down to the group's bottom.
    if (auto* Grid = qobject_cast<QGridLayout*>(Tracebox->layout())) {
        const int Index = Grid->indexOf(ChartListBox1);
        if (Index >= 0) {
            int Row = 0;
            int Column = 0;
            int RowSpan = 0;
            int ColumnSpan = 0;
            Grid->getItemPosition(Index, &Row, &Column, &RowSpan, &ColumnSpan);
            Grid->setRowStretch(Row, 1);
        }
    }
}
