// Preparing a loaded vehicle: the consistency checks and the starting brake and sand state.
#include "chk_fixture.h"
#include "mover.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Loads small vehicle descriptions, calls PrepareVehicle and checks both its verdict and the state
// it leaves. Loading comes first and is a separate judgement: a description may load and still be
// found inconsistent, so the tests assert the load before they prepare. The flag passed to
// PrepareVehicle chooses between charged and empty brakes.
const std::string Minimal = "Param. Category=train M=40000 Vmax=80 SandCap=300\n"
                            "Dimensions: L=14 H=4 W=3\n";

// Row 0 of the list is fixed at 1 group of 4 motors, which suits the four powered axles of Bo'Bo'.
// Only row 1, built from the arguments, can make the vehicle inconsistent.
std::string LocomotiveWithGroups(int groups, int series) {
    return Minimal +
           "Wheels: D=1.25 Tw=1.435 Axle=Bo'Bo' Ad=1\n"
           "Engine: EngineType=ElectricSeriesMotor nmax=1000\n"
           "Cntrl. MCPN=1 AutoRelay=Yes\n"
           "RList: Size=1\n"
           "0 10 1 4 1\n"
           "1 0 " +
           std::to_string(groups) + " " + std::to_string(series) + " 1\n";
}

} // namespace

TEST(PrepareVehicle, MotorGroupsMustDriveEveryPoweredAxle) {
    struct Case {
        int groups, series;
        bool consistent;
    };
    // Groups times series motors must equal the 4 powered axles: 2 x 2 and 1 x 4 do, while 1 x 2
    // drives only 2.
    for (const Case& c : {Case{2, 2, true}, Case{1, 4, true}, Case{1, 2, false}}) {
        TLoadOutcome outcome = LoadChkText(LocomotiveWithGroups(c.groups, c.series));
        ASSERT_TRUE(outcome.Loaded) << outcome.Status;
        TMoverParameters& v = *outcome.Vehicle;
        EXPECT_EQ(v.PrepareVehicle(true), c.consistent) << c.groups << "x" << c.series;
        // The starting state is set whatever the result.
        EXPECT_TRUE(v.AutoRelayOn);
        EXPECT_EQ(v.SandLevel, 300.0);
        EXPECT_EQ(v.LBP, 0);
    }
}

TEST(PrepareVehicle, ChargedBrakesFillReservoirsAndPipe) {
    TLoadOutcome outcome = LoadChkText(
        Minimal + "Brake: MaxBP=0.38 BCN=1 BCR=0.2 BCD=0.1 BCM=1 HiPP=0.5 Vv=0.8 MinCP=0.85\n");
    ASSERT_TRUE(outcome.Loaded);
    TMoverParameters& v = *outcome.Vehicle;
    // A value other than 0 beforehand shows that preparing resets LBP, not that it merely started
    // at 0.
    v.LBP = 7;
    // The scripted draw must be in place before the call, which takes it; none remaining proves
    // that it was used.
    const TScriptedDraws draws{0.5};
    EXPECT_TRUE(v.PrepareVehicle(true));
    EXPECT_EQ(draws.Remaining(), 0u);
    EXPECT_DOUBLE_EQ(v.AuxReservoirAir, v.BrakeCylVolume * 0.5 * 9.0);
    // 0.8 and 0.85 are Vv and MinCP from the brake line, so the expected amount is 10.3 x 0.68 =
    // 7.004.
    EXPECT_DOUBLE_EQ(v.MainReservoirAir, (9.8 + 0.5) * 0.8 * 0.85);
    EXPECT_EQ(v.PipePress, 0.5);
    EXPECT_EQ(v.LBP, 0);
}

TEST(PrepareVehicle, UnchargedBrakesLeaveEverythingEmptyAndTheLocalBrakeOn) {
    TLoadOutcome outcome = LoadChkText(Minimal + "Brake: MaxBP=0.38 BCN=1 BCR=0.2 BCD=0.1 Vv=0.8 "
                                                 "MinCP=0.85\n");
    ASSERT_TRUE(outcome.Loaded);
    TMoverParameters& v = *outcome.Vehicle;
    EXPECT_TRUE(v.PrepareVehicle(false));
    EXPECT_EQ(v.AuxReservoirAir, 0.0);
    EXPECT_EQ(v.MainReservoirAir, 0.0);
    EXPECT_EQ(v.PipePress, 0.0);
    // Without charge LBP goes to 10, where the charged case sets 0.
    EXPECT_EQ(v.LBP, 10);
}

TEST(PrepareVehicle, LoadKindMustBeAccepted) {
    const TTempDir dir;
    dir.Write("wagon.chk", Minimal + "Load: LoadAccepted=coal,gravel MaxLoad=100 LoadSpeed=5 "
                                     "UnLoadSpeed=5\n");
    for (const char* kind : {"gravel", "sand"}) {
        // Built by hand because the load kind is given to Create, before the file with the
        // accepted kinds is read. The two can therefore be compared only when preparing.
        TMoverParameters v;
        v.Create(TPosition{}, TOrientation{}, 0.0, "wagon", "1", 40, kind, 0);
        ASSERT_TRUE(v.LoadChkFile(dir.Dir()));
        const bool accepted = std::string(kind) == "gravel";
        EXPECT_EQ(v.PrepareVehicle(true), accepted) << kind;
        // A refused kind also empties the vehicle: the 40 given to Create becomes 0.
        EXPECT_EQ(v.LoadAmount, accepted ? 40 : 0) << kind;
    }
}

TEST(PrepareVehicle, BrakeValveWithoutBrakeSystemIsInconsistent) {
    TLoadOutcome outcome = LoadChkText(Minimal + "Brake: BrakeType=Knorr MaxBP=0\n");
    ASSERT_TRUE(outcome.Loaded);
    EXPECT_FALSE(outcome.Vehicle->PrepareVehicle(true));
    // The same brake line with only the brake system added, so that alone turns the verdict.
    TLoadOutcome withSystem = LoadChkText(Minimal + "Brake: BrakeType=Knorr MaxBP=0\n"
                                                    "Cntrl. BrakeSystem=Pneumatic\n");
    ASSERT_TRUE(withSystem.Loaded);
    EXPECT_TRUE(withSystem.Vehicle->PrepareVehicle(true));
}

// Contrast with AutoRelay=Yes above, where the same call switches the relay on.
TEST(PrepareVehicle, OptionalRelayStartsOff) {
    TLoadOutcome outcome = LoadChkText(Minimal + "Cntrl. AutoRelay=Optional\n");
    ASSERT_TRUE(outcome.Loaded);
    outcome.Vehicle->PrepareVehicle(true);
    EXPECT_FALSE(outcome.Vehicle->AutoRelayOn);
}
