// What the trajectory's drawing makes of a run of samples: dots for the pixels a stay or a step
// to a neighbouring pixel lights, lines for longer steps, cut at the area around the plot.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "shotcurve.h"

namespace {

// A quiet NaN stands for a missing sample. The cases expect it to break the trajectory in either
// coordinate: a point with NaN in X or in Y lights no pixel, and no line joins the valid points on
// either side of it.
constexpr double Gap = std::numeric_limits<double>::quiet_NaN();

// Values are pixels: the plot covers pixels 0 .. 99 both ways, the clip area reaches one plot
// size further on every side.
const TAxisPixels Identity{0.0, 0.0, 1.0};
// Both axes use Identity, so sample values are compared as pixels directly. The clip area implied
// by the cases runs from -100 to 200 on each axis: the line to x = 500 ends at x = 200, and the
// line from y = -500 starts at y = -100.
const QRect Plot(0, 0, 100, 100);

// One expected line. Each of its four coordinates is compared with the drawn QLineF to within
// 1e-9.
struct Segment {
    double X1, Y1, X2, Y2;
};

// One table row. Dots is a set, so expected pixels have no order. Lines are compared in order,
// because the drawing must keep the sequence of the steps.
struct Case {
    const char* Name;
    std::vector<std::pair<double, double>> Points;
    std::set<std::pair<int, int>> Dots;
    std::vector<Segment> Lines;
    // First and Last select the slice passed to TrajectoryPaint. A slice of a single point (First
    // == Last) must draw nothing.
    qint32 First = 0;
    qint32 Last = -1; // -1: the last point
};

} // namespace

TEST(TrajectoryPaint, StaysAndSmallStepsBecomeDotsLongStepsLines) {
    const Case Cases[] = {
        {"a stay on one pixel", {{10.1, 10.1}, {10.2, 9.9}, {9.8, 10.3}}, {{10, 10}}, {}},
        {"a step to the neighbouring pixel", {{10, 10}, {11, 11}}, {{10, 10}, {11, 11}}, {}},
        {"halves round up", {{10.49, 5}, {10.5, 5}}, {{10, 5}, {11, 5}}, {}},
        {"a jump", {{10, 10}, {20, 30}}, {}, {{10, 10, 20, 30}}},
        {"stay, jump, stay",
         {{10, 10}, {10.2, 10}, {30, 30}, {30.3, 30}},
         {{10, 10}, {30, 30}},
         {{10.2, 10, 30, 30}}},
        {"jump back and forth between two far pixels",
         {{10, 10}, {40, 10}, {10, 10}},
         {},
         {{10, 10, 40, 10}, {40, 10, 10, 10}}},
        {"a line leaving the area around the plot is cut at its edge",
         {{50, 50}, {500, 50}},
         {},
         {{50, 50, 200, 50}}},
        {"a line from far outside into the plot", {{50, -500}, {50, 50}}, {}, {{50, -100, 50, 50}}},
        {"steps beside the plot light nothing", {{-10, -10}, {-10.2, -10}, {-9, -9}}, {}, {}},
        {"a step across the plot's edge lights only the pixel inside",
         {{-1, 50}, {0, 50}},
         {{0, 50}},
         {}},
        {"a missing value breaks the trajectory", {{10, 10}, {Gap, 10}, {11, 10}}, {}, {}},
        {"after a missing value it goes on",
         {{10, 10}, {Gap, Gap}, {30, 30}, {30.2, 30.4}},
         {{30, 30}},
         {}},
        {"only First to Last", {{1, 1}, {50, 50}, {50.1, 50}, {80, 80}}, {{50, 50}}, {}, 1, 2},
        {"a single point draws nothing", {{10, 10}, {11, 11}}, {}, {}, 1, 1},
    };
    for (const Case& Row : Cases) {
        SCOPED_TRACE(Row.Name);
        std::vector<double> X;
        std::vector<double> Y;
        for (const auto& [PointX, PointY] : Row.Points) {
            X.push_back(PointX);
            Y.push_back(PointY);
        }
        // The -1 default resolves to the last index. For the three-point "stay" case, Last becomes
        // 2.
        const qint32 Last = Row.Last < 0 ? static_cast<qint32>(X.size()) - 1 : Row.Last;
        const TTrajectoryPaint Paint =
            TrajectoryPaint(X.data(), Y.data(), Row.First, Last, Identity, Identity, Plot);
        // The drawn dots go into a set so the comparison ignores order. The size check below then
        // catches a pixel listed twice, because a duplicate makes the set smaller than Paint.Dots.
        std::set<std::pair<int, int>> Dots;
        for (const QPoint& Dot : Paint.Dots)
            Dots.insert({Dot.x(), Dot.y()});
        EXPECT_EQ(Dots, Row.Dots);
        EXPECT_EQ(Paint.Dots.size(), static_cast<qsizetype>(Dots.size())) << "a pixel twice";
        // This is an ASSERT, not an EXPECT, so a wrong line count ends the row before the loop
        // indexes Paint.Lines past its end.
        ASSERT_EQ(Paint.Lines.size(), static_cast<qsizetype>(Row.Lines.size()));
        for (size_t Index = 0; Index < Row.Lines.size(); ++Index) {
            const Segment& Want = Row.Lines[Index];
            const QLineF& Got = Paint.Lines[static_cast<qsizetype>(Index)];
            EXPECT_NEAR(Got.x1(), Want.X1, 1e-9) << Index;
            EXPECT_NEAR(Got.y1(), Want.Y1, 1e-9) << Index;
            EXPECT_NEAR(Got.x2(), Want.X2, 1e-9) << Index;
            EXPECT_NEAR(Got.y2(), Want.Y2, 1e-9) << Index;
        }
    }
}
