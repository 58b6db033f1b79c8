// Where a window opens when the place it was stored with is on no screen now.

#include "windowplace.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

const QRect Screen1600(0, 0, 1600, 1000);
// A second monitor to the right of the first, taller and set lower.
const QRect RightMonitor(1600, 200, 1920, 1080);

// Stored bounds as the settings file holds them: left, top, right, bottom.
QRect fromBounds(int Left, int Top, int Right, int Bottom) {
    return QRect(Left, Top, Right - Left, Bottom - Top);
}

struct PlaceCase {
    const char* Name;
    QRect Stored;
    QList<QRect> Screens;
    QMargins Frame;
    QRect Expected;
};

// Left, top, width and height, for a failure that can be read.
std::string placeText(const QRect& Rect) {
    return std::to_string(Rect.left()) + "," + std::to_string(Rect.top()) + " " +
           std::to_string(Rect.width()) + "x" + std::to_string(Rect.height());
}

void PrintTo(const PlaceCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class WindowPlace : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(WindowPlace, OpensWhereItsCaptionCanBeReached) {
    const PlaceCase& Case = GetParam();
    EXPECT_EQ(placeText(PlaceOnScreens(Case.Stored, Case.Screens, Case.Frame)),
              placeText(Case.Expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowPlace,
    ::testing::Values(
        // A monitor to the right that is gone: on the screen, shrunk to it.
        PlaceCase{"ToTheRightOfTheScreen",
                  fromBounds(1700, 100, 3620, 1180),
                  {Screen1600},
                  {},
                  QRect(0, 0, 1600, 1000)},
        PlaceCase{"ToTheLeftAndAbove",
                  fromBounds(-5000, -5000, -4360, -4520),
                  {Screen1600},
                  {},
                  QRect(0, 0, 640, 480)},
        // Only the height is off: the window keeps its left edge.
        PlaceCase{"FarAboveTheScreen",
                  fromBounds(300, -5000, 940, -4520),
                  {Screen1600},
                  {},
                  QRect(300, 0, 640, 480)},
        PlaceCase{"BelowTheScreen",
                  fromBounds(300, 1200, 940, 1680),
                  {Screen1600},
                  {},
                  QRect(300, 520, 640, 480)},
        PlaceCase{"OnTheScreenStays",
                  fromBounds(100, 80, 1200, 900),
                  {Screen1600},
                  {},
                  fromBounds(100, 80, 1200, 900)},
        // A window larger than the screen whose caption is on it is left as the operator made it.
        PlaceCase{"LargerButCaptionOnTheScreenStays",
                  fromBounds(0, 0, 1920, 1080),
                  {Screen1600},
                  {},
                  fromBounds(0, 0, 1920, 1080)},
        // The caption just above the top edge, the window below it on the screen.
        PlaceCase{"CaptionAboveTheTopEdge",
                  fromBounds(200, -10, 840, 470),
                  {Screen1600},
                  {},
                  QRect(200, 0, 640, 480)},
        // Too little of the caption to take hold of.
        PlaceCase{"CaptionOnlyAnEdgeOnTheScreen",
                  fromBounds(1550, 100, 2190, 580),
                  {Screen1600},
                  {},
                  QRect(960, 100, 640, 480)},
        PlaceCase{"CaptionEnoughOnTheScreenStays",
                  fromBounds(1500, 100, 2140, 580),
                  {Screen1600},
                  {},
                  fromBounds(1500, 100, 2140, 580)},
        // The frame's caption counts: an inner top at 0 puts the caption above the screen.
        PlaceCase{"FrameCaptionAboveTheScreen",
                  fromBounds(100, 0, 740, 480),
                  {Screen1600},
                  QMargins(4, 30, 4, 4),
                  QRect(100, 30, 640, 480)},
        PlaceCase{"FrameLargerThanTheScreen",
                  fromBounds(1700, 100, 3620, 1180),
                  {Screen1600},
                  QMargins(4, 30, 4, 4),
                  QRect(4, 30, 1592, 966)},
        PlaceCase{"OnTheSecondMonitorStays",
                  fromBounds(1700, 300, 3000, 1200),
                  {Screen1600, RightMonitor},
                  {},
                  fromBounds(1700, 300, 3000, 1200)},
        // Beyond the second monitor: onto that one, not back to the first.
        PlaceCase{"BeyondTheSecondMonitor",
                  fromBounds(4000, 400, 4640, 880),
                  {Screen1600, RightMonitor},
                  {},
                  QRect(2880, 400, 640, 480)},
        // In the corner the second monitor leaves free above itself.
        PlaceCase{"AboveTheLowerMonitor",
                  fromBounds(2000, 0, 2640, 480),
                  {Screen1600, RightMonitor},
                  {},
                  QRect(2000, 200, 640, 480)},
        PlaceCase{"NoScreenKnown",
                  fromBounds(1700, 100, 3620, 1180),
                  {},
                  {},
                  fromBounds(1700, 100, 3620, 1180)},
        // A key that was missing reads as 0,0,0,0: a place on the screen, taken as now.
        PlaceCase{"EmptyBoundsAtTheOrigin",
                  fromBounds(0, 0, 0, 0),
                  {Screen1600},
                  {},
                  fromBounds(0, 0, 0, 0)}),
    [](const ::testing::TestParamInfo<PlaceCase>& Info) { return std::string(Info.param.Name); });

} // namespace
