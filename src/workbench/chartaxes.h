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

// Most ticks an axis carries: every tick is a grid line and a label, and more of them could
// neither be read nor drawn between two shots.
inline constexpr int MaxAxisTicks = 100;

// Whether ticks at the multiples of Increment between Minimum and Maximum stay within
// MaxAxisTicks. Increment is above 0.
bool TicksWithinBound(double Minimum, double Maximum, double Increment);
bool TicksWithinBound(const TAxisScaling& Axis);
// The tick distance an axis from Minimum to Maximum (finite) is given: Increment while the ticks
// stay within MaxAxisTicks, else the smallest 1, 2 or 5 times a power of ten that keeps them so.
double BoundedTickStep(double Minimum, double Maximum, double Increment);
// The smallest increment with Decimals decimals that keeps the operator's scaling from Minimum up
// to a larger Maximum within MaxAxisTicks.
double SmallestUserIncrement(double Minimum, double Maximum, int Decimals);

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

// Sets range, increment and label format of an axis at once. An increment that would give more
// than MaxAxisTicks ticks is coarsened; one that is not a positive number keeps the previous one.
void ApplyAxisScaling(QCPAxis* Axis, const TAxisScaling& Scaling, const QString& Format);
