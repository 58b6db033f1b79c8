// Axis ranges from the scale tables and from the operator's scaling, the step widths of the
// load-current fields and the axis labels in the scales' display formats.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "chartaxes.h"
#include "qnlib_str.h"
#include "ufotk470_scales.h"

TEST(ChartAxes, ScaleAndUserScalingLeaveRoomAroundTheRange) {
    struct Case {
        const char* Name;
        TAxisScaling Axis;
        double Minimum;
        double Maximum;
        double Increment;
    };
    const auto A = BuiltInScaleA();
    const auto V = BuiltInScaleV();
    for (const Case& Row : {
             Case{"current 10 A", AxisFromSkala(A[3]), -1.1, 11.1, 1},
             Case{"current 5000 A", AxisFromSkala(A[11]), -550, 5550, 500},
             Case{"voltage 1 V", AxisFromSkala(V[0]), -0.11, 1.11, 0.1},
             Case{"gate voltage", AxisFromSkala(BuiltInScaleVg()), -2.2, 22.2, 2},
             Case{"user 0..20 V by 2", AxisFromUser(0, 20, 2), -1.1, 21.1, 2},
             Case{"user -5..5 A by 1", AxisFromUser(-5, 5, 1), -5.55, 5.55, 1},
         }) {
        SCOPED_TRACE(Row.Name);
        EXPECT_DOUBLE_EQ(Row.Axis.Minimum, Row.Minimum);
        EXPECT_DOUBLE_EQ(Row.Axis.Maximum, Row.Maximum);
        EXPECT_DOUBLE_EQ(Row.Axis.Increment, Row.Increment);
    }
}

TEST(ChartAxes, ReadOutFormatIsTheNumberFormatABlankAndTheUnit) {
    EXPECT_EQ(ReadOutFormat(BuiltInScaleA()[3]), "#0.0 A");
    EXPECT_EQ(ReadOutFormat(BuiltInScaleA()[8]), "#0 A");
    EXPECT_EQ(ReadOutFormat(BuiltInScaleV()[4]), "#0.00 V");
}

TEST(ChartAxes, LoadCurrentStepFollowsTheValueAtTheThresholds) {
    struct Case {
        double Value;
        double Step;
    };
    for (const Case& Row : {Case{5000, 10}, Case{800, 10}, Case{799.9, 1}, Case{200, 1},
                            Case{199.9, 0.1}, Case{1, 0.1}, Case{0, 0.1}})
        EXPECT_DOUBLE_EQ(LoadCurrentStep(Row.Value), Row.Step) << Row.Value;
}

TEST(ChartAxes, AxisTicksSitOnMultiplesOfTheIncrementInTheLabelFormat) {
    DecimalSeparator = QLatin1Char(',');
    QCustomPlot Chart;
    ApplyAxisScaling(Chart.yAxis, AxisFromSkala(BuiltInScaleA()[3]), "#0.0");
    EXPECT_DOUBLE_EQ(Chart.yAxis->range().lower, -1.1);
    EXPECT_DOUBLE_EQ(Chart.yAxis->range().upper, 11.1);
    TFormatTicker& Ticker = FormatTicker(Chart.yAxis);
    EXPECT_EQ(Ticker.Format(), "#0.0");
    QVector<double> Ticks;
    QVector<QString> Labels;
    Ticker.generate(Chart.yAxis->range(), QLocale::c(), u'g', 6, Ticks, nullptr, &Labels);
    ASSERT_EQ(Ticks.size(), 13);
    EXPECT_DOUBLE_EQ(Ticks.front(), -1.0);
    EXPECT_DOUBLE_EQ(Ticks.back(), 11.0);
    EXPECT_EQ(Labels.front(), "-1,0");
    EXPECT_EQ(Labels.at(1), "0,0");
    EXPECT_EQ(Labels.back(), "11,0");

    // A scale of tenths: the label of zero stays "0,00" although 3 x 0.1 - 0.3 is not zero.
    ApplyAxisScaling(Chart.xAxis, AxisFromSkala(BuiltInScaleV()[0]), "#0.00");
    FormatTicker(Chart.xAxis)
        .generate(Chart.xAxis->range(), QLocale::c(), u'g', 6, Ticks, nullptr, &Labels);
    EXPECT_TRUE(Labels.contains("0,00"));
    EXPECT_FALSE(Labels.contains("-0,00"));
    EXPECT_EQ(Labels.back(), "1,10");
}

namespace {

// The ticks the axis's ticker places on the axis's range.
int TickCount(QCPAxis* Axis) {
    QVector<double> Ticks;
    FormatTicker(Axis).generate(Axis->range(), QLocale::c(), u'g', 6, Ticks, nullptr, nullptr);
    return Ticks.size();
}

} // namespace

TEST(ChartAxes, IncrementOfZeroKeepsThePreviousTicks) {
    QCustomPlot Chart;
    ApplyAxisScaling(Chart.xAxis, AxisFromUser(0, 20, 2), "#0");
    ApplyAxisScaling(Chart.xAxis, AxisFromUser(0, 20, 0), "#0");
    EXPECT_DOUBLE_EQ(FormatTicker(Chart.xAxis).tickStep(), 2);
}

TEST(ChartAxes, AnIncrementGivingTooManyTicksIsCoarsenedToTheNextRoundStep) {
    struct Case {
        const char* Name;
        TAxisScaling Axis;
        double Step;
        int Ticks;
    };
    TSkala Fine = BuiltInScaleV()[3];
    Fine.SkalaMax = 1000;
    Fine.Ticks = 0.001;
    for (const Case& Row : {
             Case{"user 0..20 V by 2 V, kept", AxisFromUser(0, 20, 2), 2, 11},
             // 99 increments give the most ticks an axis carries, 99.5 one more.
             Case{"99 increments, kept", {0, 99, 1}, 1, 100},
             Case{"99.5 increments", {0, 99.5, 1}, 2, 50},
             // 10 V would still give 101 ticks with the margins.
             Case{"user 0..1000 V by 0.01 V", AxisFromUser(0, 1000, 0.01), 20, 51},
             Case{"user -1e6..1e6 V by 0.01 V", AxisFromUser(-1e6, 1e6, 0.01), 50000, 41},
             Case{"user 0..100 A by 0.1 A", AxisFromUser(0, 100, 0.1), 2, 51},
             Case{"scale of 1000 V by 1 mV", AxisFromSkala(Fine), 20, 51},
             Case{"a millivolt by nanovolts", {0, 0.001, 1e-9}, 2e-5, 51},
         }) {
        SCOPED_TRACE(Row.Name);
        QCustomPlot Chart;
        ApplyAxisScaling(Chart.xAxis, Row.Axis, "#0.00");
        EXPECT_DOUBLE_EQ(Chart.xAxis->range().lower, Row.Axis.Minimum);
        EXPECT_DOUBLE_EQ(Chart.xAxis->range().upper, Row.Axis.Maximum);
        EXPECT_DOUBLE_EQ(FormatTicker(Chart.xAxis).tickStep(), Row.Step);
        EXPECT_EQ(TickCount(Chart.xAxis), Row.Ticks);
        EXPECT_LE(TickCount(Chart.xAxis), MaxAxisTicks);
    }
}

TEST(ChartAxes, AStepThatCannotBeUsedKeepsThePreviousOneWithinTheBoundOfTheNewRange) {
    struct Case {
        const char* Name;
        TAxisScaling Axis;
        double Lower; // of the range the axis ends with
        double Upper;
        double Step;
    };
    const double Inf = std::numeric_limits<double>::infinity();
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    // Each after an axis from -0.055 to 5.055 V with ticks every 0.1 V.
    for (const Case& Row : {
             Case{"increment 0 on a longer range", {0, 1000, 0}, 0, 1000, 20},
             Case{"increment NaN on a longer range", {0, 1000, NaN}, 0, 1000, 20},
             Case{"infinite increment", {0, 1000, Inf}, 0, 1000, 20},
             // The axis keeps its range where it cannot hold the new one.
             Case{"infinite maximum", {0, Inf, 0.01}, -0.055, 5.055, 0.1},
             Case{"NaN minimum", {NaN, 20, 0.001}, -0.055, 5.055, 0.1},
             Case{"a finer step that fits", {0, 0.5, 0.01}, 0, 0.5, 0.01},
         }) {
        SCOPED_TRACE(Row.Name);
        QCustomPlot Chart;
        ApplyAxisScaling(Chart.xAxis, AxisFromUser(0, 5, 0.1), "#0");
        ASSERT_DOUBLE_EQ(FormatTicker(Chart.xAxis).tickStep(), 0.1);
        ApplyAxisScaling(Chart.xAxis, Row.Axis, "#0");
        EXPECT_DOUBLE_EQ(Chart.xAxis->range().lower, Row.Lower);
        EXPECT_DOUBLE_EQ(Chart.xAxis->range().upper, Row.Upper);
        EXPECT_DOUBLE_EQ(FormatTicker(Chart.xAxis).tickStep(), Row.Step);
        EXPECT_LE(TickCount(Chart.xAxis), MaxAxisTicks);
    }
}

TEST(ChartAxes, SmallestUserIncrementIsTheFirstValueOfTheFieldThatKeepsTheBound) {
    struct Case {
        double Minimum;
        double Maximum;
        int Decimals;
        double Smallest;
    };
    // The bound asks (span + 1.1 x increment) / increment <= MaxAxisTicks - 1, so the increment
    // is at least span / 97.9, rounded up to the field's decimals.
    // The last four spans are whole numbers of 97.9 increments, where rounding decides: from
    // -146.8 A and -73.42 V the estimate comes out one unit above the increment that fits (3.1 A,
    // 1.51 V); on 0..881.1 A and 0..68.53 V exactly 99 increments count as a little more, so the
    // smallest is one unit above the estimate (not 9.0 A, 0.70 V).
    for (const Case& Row :
         {Case{0, 1000, 2, 10.22}, Case{0, 100, 1, 1.1}, Case{-1e6, 1e6, 2, 20429.01},
          Case{-1e6, 1e6, 1, 20429.1}, Case{0, 1, 2, 0.02}, Case{0, 0.5, 1, 0.1},
          Case{-146.8, 146.9, 1, 3.0}, Case{-73.42, 73.43, 2, 1.5}, Case{0, 881.1, 1, 9.1},
          Case{0, 68.53, 2, 0.71}}) {
        SCOPED_TRACE(testing::Message() << Row.Minimum << ".." << Row.Maximum);
        const double Smallest = SmallestUserIncrement(Row.Minimum, Row.Maximum, Row.Decimals);
        EXPECT_DOUBLE_EQ(Smallest, Row.Smallest);
        EXPECT_TRUE(TicksWithinBound(AxisFromUser(Row.Minimum, Row.Maximum, Smallest)));
        const double Finer = Smallest - std::pow(10.0, -Row.Decimals);
        if (Finer > 0) {
            EXPECT_FALSE(TicksWithinBound(AxisFromUser(Row.Minimum, Row.Maximum, Finer)));
        }
    }
}
