// Construction of a vehicle: the all-zero state and the defaults that Create sets.
#include "mover.h"

#include <gtest/gtest.h>

// A vehicle starts all zero, without a neighbour; Create puts its defaults in place of the zeros.
TEST(Construction, CreateTurnsTheAllZeroObjectIntoTheDefaults) {
    TMoverParameters v;
    EXPECT_EQ(v.Category, 0);
    EXPECT_EQ(v.WheelDiameter, 0.0);
    EXPECT_EQ(v.Couplers[1].FmaxB, 0.0);
    EXPECT_EQ(v.LightPowerSource.IntR, 0.0);
    EXPECT_EQ(v.BCM, 0.0);
    EXPECT_EQ(v.CurrentCondition.Friction, 0.0);
    EXPECT_TRUE(v.TypeName.empty());
    EXPECT_EQ(v.Couplers[2].NeighbourSlot, nullptr);

    const TPosition at{12.5, -1.0, 0.25};
    const TOrientation facing{0.1, 0.2, 0.3};
    // The third argument is a speed in km/h and its sign is the direction of travel; the checks
    // below follow it into Velocity and SpeedKmh.
    v.Create(at, facing, -36.0, "loco1", "lokomotywa", 7, "coal", -1);

    EXPECT_EQ(v.Category, 1);
    EXPECT_EQ(v.WheelDiameter, 1.0);
    EXPECT_EQ(v.TransRatio, 1.0);
    EXPECT_EQ(v.BCM, 1.0);
    EXPECT_EQ(v.Mass, 0.0); // the loader must set it
    // Couplers is indexed by the number of the vehicle's end, 1 or 2, so the loop starts at 1.
    // Both ends must get the same defaults.
    for (int end = 1; end <= 2; ++end) {
        const TBuffCoupl& c = v.Couplers[end];
        EXPECT_EQ(c.kB, 1.0);
        EXPECT_EQ(c.kC, 1.0);
        EXPECT_EQ(c.beta, 0.0);
        EXPECT_EQ(c.DmaxB, 0.1);
        EXPECT_EQ(c.FmaxB, 1000.0);
        EXPECT_EQ(c.DmaxC, 0.1);
        EXPECT_EQ(c.FmaxC, 1000.0);
        EXPECT_EQ(c.CouplerType, TCouplerType::NoCoupler);
        EXPECT_EQ(c.NeighbourSlot, nullptr);
    }
    EXPECT_EQ(v.HeatingPowerSource.IntR, 0.001);
    EXPECT_EQ(v.AlterHeatPowerSource.IntR, 0.001);
    EXPECT_EQ(v.LightPowerSource.IntR, 0.001);
    EXPECT_EQ(v.AlterLightPowerSource.IntR, 0.001);
    // The engine and system sources keep the zero of the untouched object. A Create that gave
    // 0.001 to all six sources alike would fail here.
    EXPECT_EQ(v.EnginePowerSource.IntR, 0.0);
    EXPECT_EQ(v.SystemPowerSource.IntR, 0.0);
    EXPECT_EQ(v.LightPowerSource.SourceType, TPowerSource::NotDefined);

    EXPECT_EQ(v.Loc.X, 12.5);
    EXPECT_EQ(v.Loc.Y, -1.0);
    EXPECT_EQ(v.Loc.Z, 0.25);
    EXPECT_EQ(v.Rot.Rz, 0.3);
    EXPECT_EQ(v.CabSide, -1);
    // -36 km/h divided by 3.6 is -10 m/s. Velocity keeps the sign while SpeedKmh is the magnitude,
    // 36. The conversion may round, hence EXPECT_DOUBLE_EQ, which allows a few units in the last
    // place; values that are merely copied are compared exactly.
    EXPECT_DOUBLE_EQ(v.Velocity, -10.0);
    EXPECT_DOUBLE_EQ(v.SpeedKmh, 36.0);

    EXPECT_EQ(v.CurrentGeometry.Radius, 0.0);
    EXPECT_EQ(v.CurrentGeometry.Length, 100.0);
    EXPECT_EQ(v.CurrentCondition.Gauge, 0.0); // Tw is not read yet
    EXPECT_EQ(v.CurrentCondition.Friction, 0.15);
    EXPECT_EQ(v.CurrentCondition.Categories, 1);
    EXPECT_EQ(v.CurrentCondition.Spare, 20);
    EXPECT_EQ(v.CurrentCondition.TrackFlags, 0);
    EXPECT_EQ(v.CurrentCondition.SpeedLimit, 100.0);
    EXPECT_EQ(v.CurrentSupply.Voltage, 0.0);
    EXPECT_EQ(v.CurrentSupply.Reserved2, -1.0);
    EXPECT_TRUE(v.CommandSlot.Command.empty());

    EXPECT_EQ(v.TypeName, "loco1");
    EXPECT_EQ(v.Name, "lokomotywa");
    EXPECT_EQ(v.LoadAmount, 7);
    EXPECT_EQ(v.LoadKind, "coal");
}

TEST(Construction, EmptyNamesAreKept) {
    TMoverParameters v;
    v.Create(TPosition{}, TOrientation{}, 0.0, "", "", 0, "", 0);
    EXPECT_EQ(v.TypeName, "");
    EXPECT_EQ(v.Name, "");
    EXPECT_EQ(v.Velocity, 0.0);
    EXPECT_EQ(v.SpeedKmh, 0.0);
}

TEST(Construction, CreateKeepsWhatItDoesNotName) {
    // The operator may move the local brake of the zero object before the first Load.
    TMoverParameters v;
    // Set before Create on purpose: a Create that began by resetting the whole object would turn
    // this 10 back into 0 and fail the test.
    v.LBP = 10;
    v.Create(TPosition{}, TOrientation{}, 0.0, "x", "lokomotywa", 0, "", 1);
    EXPECT_EQ(v.LBP, 10);
}
