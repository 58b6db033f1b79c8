// The trajectory sample nearest to the mouse: whole pixels, rounded distances, earlier sample
// wins a tie, nothing found beyond the start distance.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "nearestpoint.h"

namespace {

// One unit is one pixel, the origin at pixel 0.
const TAxisPixels Identity{0.0, 0.0, 1.0};

// The rule as stated: a root and a rounding per sample.
TNearestPoint Straightforward(const std::vector<double>& X, const std::vector<double>& Y,
                              const TAxisPixels& ToX, const TAxisPixels& ToY, int MouseX,
                              int MouseY) {
    TNearestPoint Found;
    long Best = NearestPointStartDistance;
    for (size_t Index = 0; Index < X.size(); ++Index) {
        const long Px = std::lrint(ToX(X[Index]));
        const long Py = std::lrint(ToY(Y[Index]));
        const double Dx = Px - MouseX;
        const double Dy = Py - MouseY;
        const long Distance = std::lrint(std::sqrt(Dx * Dx + Dy * Dy));
        if (Distance < Best) {
            Best = Distance;
            Found = {static_cast<qint32>(Index), static_cast<qint32>(Distance),
                     static_cast<qint32>(Px), static_cast<qint32>(Py)};
        }
    }
    return Found;
}

TNearestPoint Find(const std::vector<double>& X, const std::vector<double>& Y, int MouseX,
                   int MouseY, const TAxisPixels& ToX = Identity,
                   const TAxisPixels& ToY = Identity) {
    return FindNearestPoint(X.data(), Y.data(), static_cast<qint32>(X.size()), ToX, ToY, MouseX,
                            MouseY);
}

} // namespace

TEST(NearestPoint, CasesOfTheRule) {
    struct Case {
        const char* Name;
        std::vector<double> X;
        std::vector<double> Y;
        int MouseX;
        int MouseY;
        int Index;
        int Distance;
    };
    for (const Case& Row : {
             // 3 and 4 pixels away give 5; the later point at 5 does not replace the first.
             Case{"tie: the earlier sample wins", {13, 10}, {14, 5}, 10, 10, 0, 5},
             // sqrt(5) = 2.24 rounds to 2 like the next point's 2: a tie.
             Case{"distances round to whole pixels", {12, 12}, {11, 10}, 10, 10, 0, 2},
             // 2.6 and 3.4 both land on pixel 13.
             Case{"points rounded to whole pixels", {12.6, 13.4}, {10, 10}, 10, 10, 0, 3},
             // 13.5 goes to pixel 14, 12.5 to pixel 12.
             Case{"a half pixel rounds to even", {13.5, 12.5}, {10, 10}, 10, 10, 1, 2},
             Case{"a nearer later point wins", {20, 11}, {20, 10}, 10, 10, 1, 1},
             Case{"a point under the mouse", {7, 10, 10}, {7, 10, 10}, 10, 10, 1, 0},
             Case{"empty trajectory", {}, {}, 10, 10, -1, 0},
             Case{"a sample that is not a number is skipped",
                  {NAN, 1e300, 12},
                  {10, 10, 10},
                  10,
                  10,
                  2,
                  2},
             Case{"nothing nearer than 10000 pixels", {10010}, {10}, 10, 10, -1, 0},
             Case{"a point 10000 pixels away is not found", {10009.6}, {10}, 10, 10, -1, 0},
             Case{"a point 9999 pixels away is found", {10009.4}, {10}, 10, 10, 0, 9999},
         }) {
        SCOPED_TRACE(Row.Name);
        const TNearestPoint Found = Find(Row.X, Row.Y, Row.MouseX, Row.MouseY);
        EXPECT_EQ(Found.Index, Row.Index);
        if (Row.Index >= 0) {
            EXPECT_EQ(Found.Distance, Row.Distance);
        }
    }
}

TEST(NearestPoint, ReportsThePixelPositionThroughTheAxes) {
    // 10 pixels per volt from pixel 50; the current axis points up from pixel 400.
    const TAxisPixels ToX{0.0, 50.0, 10.0};
    const TAxisPixels ToY{0.0, 400.0, -20.0};
    const TNearestPoint Found = Find({1.0, 2.04}, {1.0, 3.0}, 70, 341, ToX, ToY);
    EXPECT_EQ(Found.Index, 1);
    EXPECT_EQ(Found.X, 70);
    EXPECT_EQ(Found.Y, 340);
    EXPECT_EQ(Found.Distance, 1);
}

TEST(NearestPoint, MatchesTheRootPerSampleRuleOnARecord) {
    // A noisy record on a plot of a few hundred pixels: many ties and equal pixels.
    std::mt19937 Random(470);
    std::normal_distribution<double> Noise(0.0, 0.3);
    std::vector<double> X;
    std::vector<double> Y;
    for (int Index = 0; Index < 20000; ++Index) {
        X.push_back(5.0 + std::sin(Index * 0.001) * 3.0 + Noise(Random));
        Y.push_back(200.0 * (Index % 5000) / 5000.0 + Noise(Random));
    }
    const TAxisPixels ToX{-1.1, 40.0, 55.3};
    const TAxisPixels ToY{-22.0, 520.0, -2.17};
    std::uniform_int_distribution<int> MouseX(0, 700);
    std::uniform_int_distribution<int> MouseY(0, 550);
    for (int Move = 0; Move < 50; ++Move) {
        const int Mx = MouseX(Random);
        const int My = MouseY(Random);
        const TNearestPoint Expected = Straightforward(X, Y, ToX, ToY, Mx, My);
        const TNearestPoint Found = Find(X, Y, Mx, My, ToX, ToY);
        ASSERT_EQ(Found.Index, Expected.Index) << Mx << "," << My;
        EXPECT_EQ(Found.Distance, Expected.Distance);
        EXPECT_EQ(Found.X, Expected.X);
        EXPECT_EQ(Found.Y, Expected.Y);
    }
}
