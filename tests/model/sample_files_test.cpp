// Smoke test of the sample characteristics files: every file in the sample directory loads
// and prepares as the bench loads it, and each known file carries its public figures.
#include "chk_fixture.h"
#include "consist.h"
#include "mover.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <set>
#include <string>

namespace {

// The names of the sample files that must be there.
const std::set<std::string> ExpectedSamples = {"e499", "shunter", "coach_bm238", "wagon_eaos"};

struct TLoadedSample : TVehicleLoad {
    std::unique_ptr<TMoverParameters> Vehicle;
};

// Loads and prepares a sample as the bench loads its leading vehicle; loadKind is the load the
// vehicle is created with.
TLoadedSample LoadSample(const std::string& typeName, const std::string& loadKind = "") {
    TLoadedSample sample;
    sample.Vehicle = std::make_unique<TMoverParameters>();
    TVehicleLoadOptions options;
    options.LoadKind = loadKind;
    static_cast<TVehicleLoad&>(sample) =
        LoadVehicleFile(*sample.Vehicle, SampleVehicleDir() + typeName + ".chk", 0, options);
    return sample;
}

TEST(SampleFiles, EverySampleLoadsAndPrepares) {
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(SampleVehicleDir())) {
        if (entry.path().extension() != ".chk")
            continue;
        const std::string typeName = entry.path().stem().string();
        SCOPED_TRACE(typeName);
        found.insert(typeName);
        const TLoadedSample sample = LoadSample(typeName);
        EXPECT_TRUE(sample.Loaded);
        EXPECT_EQ(sample.Status, 0)
            << "after line " << sample.LinesRead << ": " << LoadStatusMeaning(sample.Status);
        EXPECT_TRUE(sample.Prepared);
    }
    for (const std::string& name : ExpectedSamples)
        EXPECT_EQ(found.count(name), 1u) << name << ".chk is missing";
}

// A figure of a sample file with the tolerance it is checked to.
struct TFigure {
    double Value;
    double Tolerance;
};

struct TSampleFigures {
    std::string TypeName;
    TFigure MassKg;
    TFigure LengthM;
    TFigure WheelDiameterM;
    TFigure VmaxKmh;
    int AxleCount;
    int PoweredAxleCount;
};

std::ostream& operator<<(std::ostream& out, const TSampleFigures& s) {
    return out << s.TypeName;
}

class SampleFigures : public testing::TestWithParam<TSampleFigures> {};

TEST_P(SampleFigures, MatchTheVehicleData) {
    const TSampleFigures& s = GetParam();
    const TLoadedSample sample = LoadSample(s.TypeName);
    ASSERT_TRUE(sample.Loaded) << "status " << sample.Status;
    const TMoverParameters& v = *sample.Vehicle;
    EXPECT_NEAR(v.Mass, s.MassKg.Value, s.MassKg.Tolerance);
    EXPECT_NEAR(v.Dim.L, s.LengthM.Value, s.LengthM.Tolerance);
    EXPECT_NEAR(v.WheelDiameter, s.WheelDiameterM.Value, s.WheelDiameterM.Tolerance);
    EXPECT_NEAR(v.Vmax * 3.6, s.VmaxKmh.Value, s.VmaxKmh.Tolerance);
    EXPECT_EQ(v.AxleCount, s.AxleCount);
    EXPECT_EQ(v.PoweredAxleCount, s.PoweredAxleCount);
    EXPECT_NEAR(v.Tw, 1.435, 0.001); // standard gauge
}

// Public figures are checked closely; the shunter follows no published class, so its figures
// are checked against the range of a small two-axle shunting engine.
INSTANTIATE_TEST_SUITE_P(
    VehicleData, SampleFigures,
    testing::Values(
        TSampleFigures{"e499", {82000.0, 1.0}, {15.74, 0.005}, {1.25, 0.005}, {120.0, 0.01}, 4, 4},
        TSampleFigures{
            "coach_bm238", {37500.0, 1.0}, {26.4, 0.005}, {0.92, 0.005}, {140.0, 0.01}, 4, 0},
        TSampleFigures{
            "wagon_eaos", {22400.0, 1.0}, {14.04, 0.005}, {0.92, 0.005}, {100.0, 0.01}, 4, 0},
        TSampleFigures{
            "shunter", {35000.0, 20000.0}, {10.0, 4.0}, {1.0, 0.15}, {45.0, 25.0}, 2, 2}),
    [](const testing::TestParamInfo<TSampleFigures>& info) { return info.param.TypeName; });

TEST(SampleFiles, ElectricLocomotiveMatchesItsDriveAndSupply) {
    const TLoadedSample sample = LoadSample("e499");
    ASSERT_TRUE(sample.Loaded);
    const TMoverParameters& v = *sample.Vehicle;
    EXPECT_EQ(v.EngineType, TEngineType::ElectricSeriesMotor);
    EXPECT_NEAR(v.TransRatio, 2.27, 0.005);
    EXPECT_NEAR(v.PWR, 2032.0, 0.5); // continuous rating, kW
    EXPECT_EQ(v.EnginePowerSource.SourceType, TPowerSource::CurrentCollector);
    // The 3000 V line must lie inside the main switch's window of half to twice MaxVoltage.
    EXPECT_LE(v.EnginePowerSource.MaxVoltage / 2.0, 3000.0);
    EXPECT_GE(v.EnginePowerSource.MaxVoltage * 2.0, 3000.0);
    // Row 0 (line contactor open) connects no motor. Of the rows that carry current only the last
    // is without resistance, so the relay reaches series-parallel before it hands over to the
    // field shunts.
    EXPECT_EQ(v.RList[0].ParallelGroups, 0);
    for (int row = 1; row < v.RListSize; ++row)
        EXPECT_GT(v.RList[row].R, 0.0) << "row " << row;
    EXPECT_EQ(v.RList[v.RListSize].R, 0.0);
    EXPECT_EQ(v.RList[v.RListSize].ParallelGroups * v.RList[v.RListSize].SeriesMotors, 4);
    EXPECT_EQ(v.MCPN, v.RListSize);
    EXPECT_GT(v.SCPN, 0);
    EXPECT_EQ(v.BrakeType, TBrakeType::Oerlikon);
    EXPECT_NEAR(v.MinCP, 0.85, 1e-9);
    EXPECT_NEAR(v.MaxCP, 1.0, 1e-9);
}

// Every brake position of the samples is pneumatic, so each distributor follows the pipe. The
// driver's valve of a powered vehicle runs at the released pipe pressure, its last position but
// one is full service and its last one the emergency vent; a trailing vehicle's rows leave the
// pipe alone.
TEST(SampleFiles, BrakePositionsFollowTheUicPipePressures) {
    for (const std::string& typeName : ExpectedSamples) {
        SCOPED_TRACE(typeName);
        const TLoadedSample sample = LoadSample(typeName);
        ASSERT_TRUE(sample.Loaded);
        const TMoverParameters& v = *sample.Vehicle;
        EXPECT_NEAR(v.HiPP, 0.5, 1e-9);
        EXPECT_NEAR(v.LoPP, 0.35, 1e-9);
        EXPECT_EQ(v.BrakeSystem, TBrakeSystem::Pneumatic);
        ASSERT_GT(v.BCPN, 0);
        for (int position = -1; position <= v.BCPN; ++position)
            EXPECT_EQ(v.BrakePosTable[position].BrakeMode, TBrakeSystem::Pneumatic)
                << "position " << position;
        if (v.PWR > 0.0) {
            EXPECT_NEAR(v.BrakePosTable[0].PipePressTarget, v.HiPP, 1e-9);
            EXPECT_NEAR(v.BrakePosTable[v.BCPN - 1].PipePressTarget, v.LoPP, 1e-9);
            EXPECT_NEAR(v.BrakePosTable[v.BCPN].PipePressTarget, 0.0, 1e-9); // emergency
        } else {
            for (int position = -1; position <= v.BCPN; ++position)
                EXPECT_EQ(v.BrakePosTable[position].PipePressTarget, -1.0)
                    << "a trailing vehicle has no driver's valve; position " << position;
        }
    }
}

TEST(SampleFiles, FreightWagonAcceptsBulkLoads) {
    const TLoadedSample loaded = LoadSample("wagon_eaos", "Gravel");
    EXPECT_TRUE(loaded.Prepared);
    EXPECT_EQ(loaded.Vehicle->MaxLoad, 57500); // payload 57.5 t in kg
    EXPECT_EQ(loaded.Vehicle->LoadQuantity, "kg");
    EXPECT_GT(loaded.Vehicle->LoadSpeed, 0.0);
    EXPECT_GT(loaded.Vehicle->UnLoadSpeed, 0.0);

    const TLoadedSample refused = LoadSample("wagon_eaos", "Passengers");
    EXPECT_FALSE(refused.Prepared);
}

} // namespace
