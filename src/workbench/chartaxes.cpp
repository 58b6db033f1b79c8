#include "chartaxes.h"

#include <cmath>

#include "qnlib_str.h"
#include "tk470_widgets.h"

namespace {

// Room around the scale, in increments.
constexpr double AxisMargin = 1.1;

constexpr double CoarseStepFrom = 800.0;
constexpr double MediumStepFrom = 200.0;
constexpr double CoarseStep = 10.0;
constexpr double MediumStep = 1.0;
constexpr double FineStep = 0.1;

} // namespace

TAxisScaling AxisFromSkala(const TSkala& Scale) {
    return {-AxisMargin * Scale.Ticks, Scale.SkalaMax + AxisMargin * Scale.Ticks, Scale.Ticks};
}

TAxisScaling AxisFromUser(double Minimum, double Maximum, double Increment) {
    return {Minimum - AxisMargin * Increment / 2, Maximum + AxisMargin * Increment / 2, Increment};
}

bool TicksWithinBound(double Minimum, double Maximum, double Increment) {
    // At most one tick more than there are increments in the range.
    return std::abs(Maximum - Minimum) / Increment <= MaxAxisTicks - 1;
}

bool TicksWithinBound(const TAxisScaling& Axis) {
    return TicksWithinBound(Axis.Minimum, Axis.Maximum, Axis.Increment);
}

double BoundedTickStep(double Minimum, double Maximum, double Increment) {
    if (TicksWithinBound(Minimum, Maximum, Increment))
        return Increment;
    const double Least = std::abs(Maximum - Minimum) / (MaxAxisTicks - 1);
    const double Decade = std::pow(10.0, std::floor(std::log10(Least)));
    // The larger factors only catch the rounding of the decade.
    for (const double Factor : {1.0, 2.0, 5.0, 10.0, 20.0})
        if (TicksWithinBound(Minimum, Maximum, Factor * Decade))
            return Factor * Decade;
    return std::abs(Maximum - Minimum);
}

double SmallestUserIncrement(double Minimum, double Maximum, int Decimals) {
    const double UnitsPerWhole = std::pow(10.0, Decimals);
    auto Fits = [&](double Units) {
        return TicksWithinBound(AxisFromUser(Minimum, Maximum, Units / UnitsPerWhole));
    };
    // The margins take 1.1 increments of the bound. The estimate's rounding is off by one unit
    // at most, which the test against the axis itself settles.
    double Units = std::max(
        1.0, std::ceil((Maximum - Minimum) / (MaxAxisTicks - 1 - AxisMargin) * UnitsPerWhole));
    if (Units > 1.0 && Fits(Units - 1.0))
        --Units;
    else if (!Fits(Units))
        ++Units;
    return Units / UnitsPerWhole;
}

QString ReadOutFormat(const TSkala& Scale) {
    return Scale.Format + u' ' + Scale.Einheit;
}

double LoadCurrentStep(double Value) {
    if (Value >= CoarseStepFrom)
        return CoarseStep;
    if (Value >= MediumStepFrom)
        return MediumStep;
    return FineStep;
}

TFormatTicker::TFormatTicker() {
    // Labels at the multiples of the increment, whatever the axis length.
    setScaleStrategy(QCPAxisTickerFixed::ssNone);
}

QString TFormatTicker::getTickLabel(double Tick, const QLocale& Locale, QChar FormatChar,
                                    int Precision) {
    if (LabelFormat.isEmpty())
        return QCPAxisTickerFixed::getTickLabel(Tick, Locale, FormatChar, Precision);
    // A tick computed as a multiple of the increment may miss zero by a rounding error.
    if (qAbs(Tick) < tickStep() * 1e-9)
        Tick = 0.0;
    return FormatDisplayValue(Tick, LabelFormat, DecimalSeparator);
}

TFormatTicker& FormatTicker(QCPAxis* Axis) {
    auto Ticker = Axis->ticker().dynamicCast<TFormatTicker>();
    if (Ticker.isNull()) {
        Ticker = QSharedPointer<TFormatTicker>::create();
        Axis->setTicker(Ticker);
    }
    return *Ticker;
}

void ApplyAxisScaling(QCPAxis* Axis, const TAxisScaling& Scaling, const QString& Format) {
    TFormatTicker& Ticker = FormatTicker(Axis);
    Axis->setRange(Scaling.Minimum, Scaling.Maximum);
    // An increment of 0 or below would ask the ticker for endless ticks, an infinite one for
    // none it could place.
    const bool Usable = Scaling.Increment > 0 && std::isfinite(Scaling.Increment);
    // Bounded against the range the axis took: the axis refuses a range it cannot hold and keeps
    // the previous one.
    const QCPRange Taken = Axis->range();
    Ticker.setTickStep(
        BoundedTickStep(Taken.lower, Taken.upper, Usable ? Scaling.Increment : Ticker.tickStep()));
    Ticker.setFormat(Format);
}
