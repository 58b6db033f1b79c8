#pragma once

// The axis-scale dialog "Achsenskalen einstellen": maximum, minimum and increment of the main
// chart's current axis and voltage axis, for the operator's own scaling.

#include <QDialog>
#include <QPoint>
#include <QSize>

#include "tk470_forms.h"

class QDoubleSpinBox;
class QLabel;
class QPushButton;
class TbsPolyglotTranslator;

// The operator's scaling, as the settings file keeps it (amperes and volts).
struct TUserScale {
    double Imax = 0.0;
    double Imin = 0.0;
    double ITicks = 0.0;
    double Umax = 0.0;
    double Umin = 0.0;
    double UTicks = 0.0;
};

class TFoAxisSetup : public QDialog {
    Q_OBJECT
public:
    explicit TFoAxisSetup(QWidget* Parent = nullptr);

    // Shows Scale. An increment that is no finite number leaves the chart's axis at the step it
    // had, ChartITicks for the current axis and ChartUTicks for the voltage axis: its field
    // shows that step instead, so OK keeps it.
    void Fill(const TUserScale& Scale, double ChartITicks, double ChartUTicks);
    // The size the dialog shows with, known before its first showing as well.
    QSize ShownSize();
    TUserScale Values() const;
    // Why the fields' values cannot be taken, translated, or empty when they can.
    QString Refusal() const;

    void accept() override;

    QDoubleSpinBox* editimax = nullptr;
    QDoubleSpinBox* editIticks = nullptr;
    QDoubleSpinBox* EditImin = nullptr;
    QDoubleSpinBox* EditUMax = nullptr;
    QDoubleSpinBox* EditUTicks = nullptr;
    QDoubleSpinBox* EditUmin = nullptr;
    QPushButton* BitBtn1 = nullptr; // OK
    QPushButton* BitBtn2 = nullptr; // Cancel
    QLabel* Hint = nullptr;         // why OK was refused
    TbsPolyglotTranslator* bsPolyglotTranslator = nullptr;

private:
    TFormInstance<TFoAxisSetup> Instance;
};

// Top left corner of the dialog for an axis click at Mouse: 20 pixels left of the pointer and
// 20 pixels above it ('I': its top there, 'U': its bottom there), then moved inside the screen.
QPoint AxisDialogPosition(QPoint Mouse, QSize Dialog, QSize Screen, QChar Axis);

// The one instance; null until the main routine creates it.
extern TFoAxisSetup* FoAxisSetup;
