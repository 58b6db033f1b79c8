#pragma once

// How the main chart turns a scale or the operator's own scaling into an axis, the step widths of
// the load-current fields, and axis labels in the display formats the scale tables carry.

#include <QString>

#include <qcustomplot.h>

#include "ufotk470_scales.h"

// A fixed axis: its range and the distance between two labels.
struct TAxisScaling {
    double Minimum = 0.0;
    double Maximum = 0.0;
    double Increment = 0.0;

    bool operator==(const TAxisScaling&) const = default;
};

// A scale's axis leaves 1.1 increments of room below zero and above full scale.
TAxisScaling AxisFromSkala(const TSkala& Scale);
// The operator's scaling leaves half of 1.1 increments of room on either side.
TAxisScaling AxisFromUser(double Minimum, double Maximum, double Increment);

// Format of a value read-out for a scale: the scale's number format, a blank and its unit.
QString ReadOutFormat(const TSkala& Scale);

// Step width of a load-current field for its present value: coarser steps for large currents.
double LoadCurrentStep(double Value);

// Fixed ticks at whole multiples of the increment, labelled in a display format such as "#0.0".
class TFormatTicker : public QCPAxisTickerFixed {
public:
    TFormatTicker();
    QString Format() const { return LabelFormat; }
    void setFormat(const QString& Value) { LabelFormat = Value; }

protected:
    QString getTickLabel(double Tick, const QLocale& Locale, QChar FormatChar,
                         int Precision) override;

private:
    QString LabelFormat;
};

// The fixed-tick, formatted axis the chart uses; an axis that has none yet gets one.
TFormatTicker& FormatTicker(QCPAxis* Axis);

// Sets range, increment and label format of an axis at once.
void ApplyAxisScaling(QCPAxis* Axis, const TAxisScaling& Scaling, const QString& Format);
