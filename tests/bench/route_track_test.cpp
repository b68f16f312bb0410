// Tests of the route track: its records by place, every vehicle on the track under it, and its
// speed commands as the test track hands them.
#include "route_track.h"

#include "bench.h"
#include "chk_fixture.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TRoute Gradients() {
    TRoute route;
    TRouteSection rising;
    rising.FromX = -10.0;
    rising.GradientPerMille = 10.0;
    TRouteSection neutral = rising;
    neutral.FromX = 100.0;
    neutral.Voltage = 0.0;
    neutral.Friction = 0.2;
    route.Sections = {rising, neutral};
    return route;
}

TEST(RouteTrack, RecordsFollowTheSectionBehindThePlace) {
    const TRouteTrack track(Gradients());
    TTrackGeometry geometry;
    TTrackCondition condition;
    TSupplyLine supply;
    track.Reset(geometry, condition, supply);
    // Beyond -10 m: rising 10 per mille, 100 m lost over 10 km toward -X.
    EXPECT_DOUBLE_EQ(geometry.Drop / geometry.Length, -0.010);
    EXPECT_DOUBLE_EQ(condition.Gauge, 1.435);
    EXPECT_DOUBLE_EQ(supply.Voltage, 3000.0);
    struct TCase {
        double X, Slope, Friction, Voltage;
    };
    const TCase cases[] = {
        {-20.0, 0.0, 0.35, 3000.0}, // before the first section: the test track's defaults
        {-10.0, 0.0, 0.35, 3000.0}, // a section covers the places beyond its start
        {-9.99, -0.010, 0.35, 3000.0},
        {100.5, -0.010, 0.2, 0.0}, // the neutral section keeps the gradient before it
    };
    for (const TCase& c : cases) {
        track.Survey(c.X, geometry, condition, supply);
        EXPECT_DOUBLE_EQ(geometry.Drop / geometry.Length, c.Slope) << c.X;
        EXPECT_DOUBLE_EQ(condition.Friction, c.Friction) << c.X;
        EXPECT_DOUBLE_EQ(supply.Voltage, c.Voltage) << c.X;
    }
}

TEST(RouteTrack, ATrainStraddlingAGradientChangeHasEachVehicleOnItsOwnGrade) {
    TTempDir dir;
    TBench bench;
    bench.UseTrack(std::make_unique<TRouteTrack>(Gradients()));
    bench.FormCreate(dir.Dir() + "log.dat");
    ASSERT_EQ(bench.Load(SampleVehicleDir() + "e499.chk", "3").Result, TLoadResult::Loaded);
    for (int k = 0; k < 2; ++k)
        ASSERT_EQ(bench.Load(SampleVehicleDir() + "coach_bm238.chk", "3").Result,
                  TLoadResult::Loaded);
    ASSERT_TRUE(bench.Start());
    // The locomotive stands beyond -10 m on the rising grade, the coaches behind it on the
    // level.
    ASSERT_GT(bench.Consist.Positions[0].X, -10.0);
    ASSERT_LT(bench.Consist.Positions[1].X, -10.0);
    bench.Tick(false);
    bench.Tick(false);
    const double slopes[] = {-0.010, 0.0, 0.0};
    for (int k = 0; k < 3; ++k) {
        const TTrackGeometry& under = bench.Consist[k]->CurrentGeometry;
        EXPECT_DOUBLE_EQ(under.Drop / under.Length, slopes[k]) << "slot " << k;
    }
    // The grade force g m Drop/Length acts on the locomotive alone: it is pulled back, and the
    // coaches behind it push on it.
    EXPECT_LT(bench.Readings.Leading.Acceleration, 0.0);
    EXPECT_DOUBLE_EQ(bench.TrackGeometry.Drop, bench.Consist[0]->CurrentGeometry.Drop);
}

TEST(RouteTrack, HandsOutTheTestTracksCommandsForTheTestTracksLayout) {
    TRoute route;
    route.SpeedLimits = {{0.0, 500.0, 60.0}};
    route.StopPoints = {TTestTrack::StopX};
    route.PerVehicle = false;
    const TRouteTrack ours(route);
    const TTestTrack theirs;
    for (double x = -5.0; x < 4000.0; x += 0.5)
        for (const double kmh : {0.0, 50.0})
            for (const bool obeying : {false, true}) {
                const TTrainOnTrack train{{x, 0.0, 0.0}, kmh, obeying};
                const TSpeedCommands a = ours.CommandsFor(train);
                const TSpeedCommands b = theirs.CommandsFor(train);
                ASSERT_EQ(a.Count, b.Count) << x;
                for (std::size_t i = 0; i < a.Count; ++i) {
                    EXPECT_EQ(a.Items[i].VelOrdered, b.Items[i].VelOrdered) << x;
                    EXPECT_EQ(a.Items[i].VelAtPoint, b.Items[i].VelAtPoint) << x;
                    EXPECT_EQ(a.Items[i].Location.X, b.Items[i].Location.X) << x;
                    EXPECT_EQ(a.Items[i].Location.Y, b.Items[i].Location.Y) << x;
                }
            }
}

TEST(RouteTrack, AnnouncesALimitAheadAndLiftsItAtItsEnd) {
    TRoute route;
    route.SpeedLimits = {{1000.0, 1200.0, 40.0}};
    const TRouteTrack track(route);
    const auto at = [&track](double x) { return track.CommandsFor({{x, 0.0, 0.0}, 50.0, true}); };
    EXPECT_EQ(at(300.0).Count, 0u);
    const TSpeedCommands announced = at(390.0);
    ASSERT_EQ(announced.Count, 1u);
    EXPECT_EQ(announced.Items[0].VelOrdered, -1.0);
    EXPECT_EQ(announced.Items[0].VelAtPoint, 40.0);
    EXPECT_EQ(announced.Items[0].Location.X, 1000.0);
    const TSpeedCommands arrived = at(1001.0);
    ASSERT_EQ(arrived.Count, 1u);
    EXPECT_EQ(arrived.Items[0].VelOrdered, 40.0);
    EXPECT_EQ(arrived.Items[0].Location.X, 1200.0);
    const TSpeedCommands lifted = at(1200.5);
    ASSERT_EQ(lifted.Count, 1u);
    EXPECT_EQ(lifted.Items[0].VelOrdered, -1.0);
    EXPECT_EQ(lifted.Items[0].Location.X, 1200.5);
}

TEST(RouteTrack, RefusesPointsCloserThanTheAnnounceDistance) {
    TRoute route;
    route.StopPoints = {1000.0, 1500.0};
    const std::optional<TRouteProblem> problem = RouteProblem(route);
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->X, 1500.0);
    route.StopPoints = {1000.0, 1615.0};
    EXPECT_FALSE(RouteProblem(route));
}

} // namespace
