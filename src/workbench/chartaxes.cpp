#include "chartaxes.h"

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
    // An increment of 0 or below would ask the ticker for endless ticks.
    if (Scaling.Increment > 0)
        Ticker.setTickStep(Scaling.Increment);
    Ticker.setFormat(Format);
    Axis->setRange(Scaling.Minimum, Scaling.Maximum);
}
