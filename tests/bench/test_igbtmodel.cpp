/*
 * Checks the IGBT model against values worked by hand for the default `IgbtParameters`. `igbtVce`
 * and `igbtCurrentAt` must be inverses of each other, and the voltage must stay continuous at the
 * saturation current. `operatingPoint` must pin the voltage at the compliance when the device
 * cannot carry the demanded current. `parseIgbtParameters` must either apply a whole text or leave
 * the parameters untouched.
 */
#include "igbtmodel.h"

#include <gtest/gtest.h>

namespace {

// Worked by hand from the model's equations with the default 400 A device.
struct VcePoint {
    // Collector current in A, gate voltage in V and the expected collector-emitter voltage in V,
    // as `PrintTo` labels them.
    double ic;
    double vge;
    double vce;
};
// The worked values have six decimals, so 1e-5 V allows for their rounding and little else.
constexpr double VceTolerance = 1e-5;

// Lets gtest name a failing point as "400 A at 15 V" instead of dumping the struct's bytes.
void PrintTo(const VcePoint& p, std::ostream* os) {
    *os << p.ic << " A at " << p.vge << " V";
}

class IgbtVceTest : public ::testing::TestWithParam<VcePoint> {};

TEST_P(IgbtVceTest, MatchesWorkedValues) {
    const VcePoint point = GetParam();
    EXPECT_NEAR(igbtVce(IgbtParameters{}, point.ic, point.vge), point.vce, VceTolerance);
}

// Down to 12 V the voltage stays around 1 to 3 V; past saturation it climbs steeply, to 6.98 V at
// 9 V and 25.8 V at 8 V.
INSTANTIATE_TEST_SUITE_P(DefaultDevice, IgbtVceTest,
                         ::testing::Values(VcePoint{400, 15, 1.948028}, VcePoint{100, 15, 1.18487},
                                           VcePoint{25, 15, 0.876949}, VcePoint{800, 15, 2.886284},
                                           VcePoint{200, 12, 1.546373},
                                           // beyond the saturation current at 9 V and 8 V
                                           VcePoint{400, 9, 6.978783},
                                           VcePoint{400, 8, 25.841963}));

// Recomputes the saturation current the way the model is assumed to. The overdrive is vov, and the
// gain Kp is reduced by theta·vov. The model is then evaluated one part in 1e9 on either side. The
// two branches must meet within 1 mV, and the voltage must still rise across the join.
TEST(IgbtModel, ChannelVoltageIsContinuousAtTheSaturationCurrent) {
    const IgbtParameters p;
    const double vge = 9.0;
    const double vov = vge - p.Vth;
    const double g = p.Kp / (1.0 + p.theta * vov);
    const double isat = g * vov * vov / 2.0;
    const double below = igbtVce(p, isat * (1.0 - 1e-9), vge);
    const double above = igbtVce(p, isat * (1.0 + 1e-9), vge);
    EXPECT_NEAR(below, above, 1e-3);
    EXPECT_LT(below, above);
}

// Off, Vce is Ic/Goff, so 10 µA giving exactly 10 V means the default Goff is 1 µS. A gate voltage
// equal to Vth still counts as off: 20 V gives 20 µA. Zero current gives zero voltage even with
// the gate fully on.
TEST(IgbtModel, BelowThresholdOnlyTheOffConductanceCarries) {
    const IgbtParameters p;
    EXPECT_DOUBLE_EQ(igbtVce(p, 10e-6, p.Vth - 1.0), 10.0);
    EXPECT_DOUBLE_EQ(igbtCurrentAt(p, p.Vth, 20.0), 20e-6);
    EXPECT_DOUBLE_EQ(igbtVce(p, 0.0, 15.0), 0.0);
}

// Twelve combinations, each of whose voltage must map back to its current within one part in 1e9
// of that current.
TEST(IgbtModel, InverseFindsTheCurrentOfAVoltage) {
    const IgbtParameters p;
    for (const double ic : {1.0, 50.0, 400.0, 2500.0})
        for (const double vge : {7.0, 10.0, 15.0}) {
            const double vce = igbtVce(p, ic, vge);
            EXPECT_NEAR(igbtCurrentAt(p, vge, vce), ic, ic * 1e-9) << ic << " A at " << vge << " V";
        }
}

// With a 15 V gate, 400 A needs only 1.948 V, under the 20 V compliance. With an 8 V gate it would
// need 25.8 V, so the source stops at 20 V with less current. With a 3 V gate only Goff conducts:
// 1 µS × 20 V.
TEST(IgbtModel, CurrentSourceStopsAtItsCompliance) {
    const IgbtParameters p;
    const double compliance = 20.0;
    const OperatingPoint free = operatingPoint(p, 400.0, 15.0, compliance);
    EXPECT_FALSE(free.limited);
    EXPECT_DOUBLE_EQ(free.ic, 400.0);
    EXPECT_NEAR(free.vce, 1.948028, VceTolerance);

    const OperatingPoint limited = operatingPoint(p, 400.0, 8.0, compliance);
    EXPECT_TRUE(limited.limited);
    EXPECT_DOUBLE_EQ(limited.vce, compliance);
    EXPECT_LT(limited.ic, 400.0);
    EXPECT_NEAR(igbtVce(p, limited.ic, 8.0), compliance, 1e-6);

    const OperatingPoint off = operatingPoint(p, 400.0, 3.0, compliance);
    EXPECT_TRUE(off.limited);
    EXPECT_DOUBLE_EQ(off.ic, p.Goff * compliance);
}

// `#` starts a comment, blank lines are skipped and spaces around `=` are optional. An empty
// returned string means success, and unnamed parameters keep their defaults.
TEST(IgbtModel, ParametersFromTextReplaceOnlyWhatTheyName) {
    IgbtParameters p;
    EXPECT_EQ(parseIgbtParameters(p, "# hotter part\nVth = 5.2\n\n  Rs=0.0012 # ohm\n"), "");
    EXPECT_DOUBLE_EQ(p.Vth, 5.2);
    EXPECT_DOUBLE_EQ(p.Rs, 0.0012);
    EXPECT_DOUBLE_EQ(p.Kp, IgbtParameters{}.Kp);
}

// Each text must produce an error containing the expected phrase. The first case sets Vth on its
// first line before failing on the second, so checking Vth shows that nothing is applied
// partially.
TEST(IgbtModel, BrokenParameterTextChangesNothing) {
    struct Case {
        const char* text;
        const char* complaint;
    };
    const Case cases[] = {
        {"Vth = 5.2\nKp 70\n", "line 2"},
        {"Vth = five\n", "not a number"},
        {"Vdrop = 1\n", "unknown parameter"},
        {"Goff = 0\n", "unusable"},
        {"Is = -1\n", "unusable"},
    };
    for (const Case& c : cases) {
        // A fresh default set for each case, so one case cannot mask another.
        IgbtParameters p;
        const std::string error = parseIgbtParameters(p, c.text);
        EXPECT_NE(error.find(c.complaint), std::string::npos) << c.text << " -> " << error;
        EXPECT_DOUBLE_EQ(p.Vth, IgbtParameters{}.Vth) << c.text;
    }
}

} // namespace
