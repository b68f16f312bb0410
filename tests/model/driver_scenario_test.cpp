// The automatic driver on the sample train: from rest through the start-up to the ordered
// speed, and a stop at a point announced 1000 m ahead.
#include "driver_scenario.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr double OrderedKmh = 60.0;
constexpr double AllowedOvershootKmh = 5.0; // above the ordered speed
constexpr double AllowedSagKmh = 5.0;       // below it, after a minute at the ordered speed
constexpr double HoldSeconds = 60.0;        // running on at the ordered speed before the stop
constexpr double StopNoticeM = 1000.0;      // the stop point lies this far ahead of the front
constexpr double AllowedShortM = 40.0;      // front at most this far before the point
constexpr double AllowedPastM = 10.0;       // front at most this far beyond the point

// Limits of simulated time for the phases, s.
constexpr double PrepareLimit = 60.0;
constexpr double AccelerateLimit = 300.0;
constexpr double StopLimit = 300.0;

} // namespace

TEST(DriverScenario, StartsReachesTheOrderedSpeedAndStopsAtThePoint) {
    TDriverScenario scene;
    scene.HandOverToDriver(OrderedKmh);
    TMoverParameters& loco = scene.Leading();

    // An overload trip that the driver resets, a derailment or a broken coupler at any tick.
    bool trouble = false;
    double topKmh = 0.0;
    const auto watch = [&] {
        trouble = trouble || scene.AnyTrouble();
        topKmh = std::max(topKmh, loco.SpeedKmh);
    };

    ASSERT_TRUE(scene.RunUntil(
        [&] {
            watch();
            return loco.Mains && loco.ReverserPos == 1;
        },
        PrepareLimit))
        << "the driver prepares the engine: main switch closed, reverser forward";
    EXPECT_EQ(scene.Driver.CurrentOrder(), OrderCode::Obey_train);

    const bool reached = scene.RunUntil(
        [&] {
            watch();
            return loco.SpeedKmh >= OrderedKmh - 1.0;
        },
        AccelerateLimit);
    ASSERT_TRUE(reached) << "still at " << loco.SpeedKmh << " km/h after " << AccelerateLimit
                         << " s";
    // Running on at the ordered speed for a minute: the driver holds it without overshooting.
    scene.RunUntil(
        [&] {
            watch();
            return false;
        },
        HoldSeconds);
    EXPECT_LE(topKmh, OrderedKmh + AllowedOvershootKmh);
    EXPECT_GE(loco.SpeedKmh, OrderedKmh - AllowedSagKmh);

    // Stop at a point 1000 m ahead of the front.
    const double pointX = scene.FrontX() + StopNoticeM;
    loco.StoreCommand("SetVelocity", OrderedKmh, 0.0, TPosition{pointX, 0.0, 0.0});
    ASSERT_TRUE(scene.RunUntil(
        [&] {
            watch();
            return loco.SpeedKmh < 0.01 && loco.Velocity == 0.0;
        },
        StopLimit))
        << "still at " << loco.SpeedKmh << " km/h, front " << scene.FrontX() - pointX
        << " m from the point";
    const double stopOffset = scene.FrontX() - pointX; // m, negative: short of the point
    EXPECT_GE(stopOffset, -AllowedShortM);
    EXPECT_LE(stopOffset, AllowedPastM);
    EXPECT_FALSE(trouble);
}
