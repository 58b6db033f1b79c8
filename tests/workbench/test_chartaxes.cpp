// Axis ranges from the scale tables and from the operator's scaling, the step widths of the
// load-current fields and the axis labels in the scales' display formats.

#include <gtest/gtest.h>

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

TEST(ChartAxes, IncrementOfZeroKeepsThePreviousTicks) {
    QCustomPlot Chart;
    ApplyAxisScaling(Chart.xAxis, AxisFromUser(0, 20, 2), "#0");
    ApplyAxisScaling(Chart.xAxis, AxisFromUser(0, 20, 0), "#0");
    EXPECT_DOUBLE_EQ(FormatTicker(Chart.xAxis).tickStep(), 2);
}
