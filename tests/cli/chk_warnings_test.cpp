// Tests of the validator's link warning against the model itself: a train of vehicles like the
// one checked, set swinging, grows or dies away as the warning says. And of the figures the
// warnings print.
#include "check.h"
#include "chk_warnings.h"

#include "chk_fixture.h"
#include "consist_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <sstream>
#include <string>

namespace {

struct TLinkCase {
    std::string Name;
    std::string Mass; // kg
    std::string kB;   // kN/m
    std::string kC;   // kN/m
    std::string Beta;
    bool Warns;
};

std::ostream& operator<<(std::ostream& out, const TLinkCase& c) {
    return out << c.Name;
}

// A four-axle vehicle with a hand brake and the case's link.
std::string VehicleText(const TLinkCase& c) {
    return "Param. Category=train M=" + c.Mass +
           " Vmax=80\n"
           "Dimensions: L=14 H=4 W=3\n"
           "Wheels: D=1 Tw=1.435 Axle=2'2' Ad=2.5\n"
           "Brake: NBpA=4 MBF=400\n"
           "Cntrl. LocalBrake=ManualBrake\n"
           "BuffCoupl. CType=Screw kC=" +
           c.kC + " DmaxC=10 FmaxC=850 kB=" + c.kB + " DmaxB=10 FmaxB=1000 beta=" + c.Beta + "\n";
}

// Ticks the train 50 s, then returns the highest speed of any vehicle in the next 10 s, m/s
// (infinity once a speed is no number).
double SpeedAfterAMinute(TTestConsist& train) {
    for (int tick = 0; tick < 50 * 50; ++tick)
        train.Tick();
    double highest = 0.0;
    for (int tick = 0; tick < 10 * 50; ++tick) {
        train.Tick();
        for (int slot = 0; slot < train.Size(); ++slot) {
            const double speed = std::fabs(train[slot].Velocity);
            if (!std::isfinite(speed))
                return INFINITY;
            highest = std::max(highest, speed);
        }
    }
    return highest;
}

// Eight of the vehicles left alone on level track with every other one 5 mm forward: the
// fastest swing of the train, its buffers and couplers taking turns.
double FreeSwing(const std::string& text) {
    TTestConsist train;
    for (int k = 0; k < 8; ++k)
        train.Add(text, 1);
    for (int k = 1; k < 8; k += 2)
        train.Position(k).X += 0.005;
    return SpeedAfterAMinute(train);
}

// Eight of the vehicles on a 2 % fall toward the leading one, which holds the train on its hand
// brake: the others run up and come to rest on compressed buffers.
double BunchedOnTheBuffers(const std::string& text) {
    TTestConsist train;
    for (int k = 0; k < 8; ++k)
        train.Add(text, 1);
    train.Geometry.Drop = 0.02 * train.Geometry.Length;
    train[0].LBP = 10;
    return SpeedAfterAMinute(train);
}

class LinkWarning : public testing::TestWithParam<TLinkCase> {};

TEST_P(LinkWarning, MatchesWhatATrainOfSuchVehiclesDoes) {
    const TLinkCase& c = GetParam();
    const std::string text = VehicleText(c);

    const TTempDir dir;
    std::ostringstream out;
    const TCheckOutcome outcome = CheckChkFile(dir.Write("twin.chk", text), out);
    EXPECT_TRUE(outcome.Passed) << out.str();
    EXPECT_EQ(out.str().find("swings up") != std::string::npos, c.Warns) << out.str();

    const double free = FreeSwing(text);
    const double bunched = BunchedOnTheBuffers(text);
    if (c.Warns) {
        EXPECT_GT(std::max(free, bunched), 0.5) << "no swing grew: " << free << ", " << bunched;
    } else {
        EXPECT_LT(free, 0.001) << "the free swing did not die away";
        EXPECT_LT(bunched, 0.001) << "the bunched train did not come to rest";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Trains, LinkWarning,
    testing::Values(TLinkCase{"SampleCoachLink", "40000", "5000", "3000", "0.3", false},
                    TLinkCase{"HeavyLocomotive", "82000", "5000", "3000", "0.3", false},
                    TLinkCase{"StiffButDamped", "40000", "10000", "10000", "0.3", false},
                    TLinkCase{"TooStiff", "40000", "60000", "60000", "0.3", true},
                    TLinkCase{"TooStiffBuffersOnly", "40000", "60000", "3000", "0.3", true},
                    TLinkCase{"Undamped", "40000", "5000", "3000", "0", true},
                    TLinkCase{"HardlyDamped", "40000", "5000", "3000", "0.02", true},
                    TLinkCase{"DampedTooHard", "40000", "1000", "1000", "1", true},
                    TLinkCase{"TooLight", "3000", "5000", "3000", "0.3", true}),
    [](const testing::TestParamInfo<TLinkCase>& info) { return info.param.Name; });

TEST(LargestStableStiffness, GrowsWithTheDampingUntilTheDamperOvershoots) {
    const double mass = 40000.0;
    const double dt = 0.02;
    double previous = LargestStableStiffness(mass, 0.0, dt);
    EXPECT_GT(previous, 0.0);
    // Below about c = k dt the lagging spring feeds the swing.
    EXPECT_LT(previous, 2000.0);
    for (const double damping : {1e4, 1e5, 2e5, 4e5, 6e5}) {
        const double stiffness = LargestStableStiffness(mass, damping, dt);
        EXPECT_GT(stiffness, previous) << damping;
        EXPECT_LT(stiffness, damping / dt) << damping;
        // Light damping: about k dt = c; heavier damping: the mass limits the spring as well.
        if (4.0 * damping * dt / mass < 0.5) {
            EXPECT_GT(stiffness, 0.8 * damping / dt) << damping;
        }
        previous = stiffness;
    }
    // At 4 c dt / m = 3 the damper alone overshoots.
    EXPECT_GT(LargestStableStiffness(mass, 0.99 * 3.0 * mass / (4.0 * dt), dt), 0.0);
    EXPECT_EQ(LargestStableStiffness(mass, 1.01 * 3.0 * mass / (4.0 * dt), dt), 0.0);
    EXPECT_EQ(LargestStableStiffness(mass, -1.0, dt), 0.0);
    EXPECT_EQ(LargestStableStiffness(0.0, 1e5, dt), 0.0);
}

TEST(LargestStableStiffness, ScalesWithTheMassAndTheStep) {
    // W and G depend on k dt^2 / m and c dt / m only.
    const double base = LargestStableStiffness(40000.0, 6e5, 0.02);
    EXPECT_NEAR(LargestStableStiffness(80000.0, 1.2e6, 0.02), 2.0 * base, 1e-6 * base);
    EXPECT_NEAR(LargestStableStiffness(40000.0, 3e5, 0.04), base / 4.0, 1e-3 * base);
}

TEST(CheckFigure, ShowsThreeSignificantDigitsWithoutAnExponent) {
    EXPECT_EQ(CheckFigure(20901.16), "20900");
    EXPECT_EQ(CheckFigure(1850.0), "1850");
    EXPECT_EQ(CheckFigure(37.5), "37.5");
    EXPECT_EQ(CheckFigure(3.0), "3");
    EXPECT_EQ(CheckFigure(0.02), "0.02");
    EXPECT_EQ(CheckFigure(0.0023704), "0.00237");
    EXPECT_EQ(CheckFigure(-0.3), "-0.3");
    EXPECT_EQ(CheckFigure(999.6), "1000");
    EXPECT_EQ(CheckFigure(0.0), "0");
}

} // namespace
