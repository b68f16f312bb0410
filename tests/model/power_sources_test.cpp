// The "Light:", "Clima:" and "Power:" lines that fill a vehicle's six power sources.
#include "chk_fixture.h"
#include "mover.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Fills a vehicle's power source records from single description lines and checks what ends up in
// them. A case appends its line to a description that names no power source, loads the text, and
// reads the records of the vehicle held by the outcome. The cases fix which key prefix belongs to
// which source, which kinds may be given without a voltage, and what a missing or unknown word
// leaves behind. A load can fail with status 1 and still hand back a vehicle to inspect. The last
// test calls the word parsers directly, without a vehicle.
const std::string Minimal = "Param. Category=train M=40000 Vmax=80\n"
                            "Dimensions: L=14 H=4 W=3\n";

// The outcome owns the vehicle, so tests keep it in a named local while they hold references into
// it. A temporary serves only where a status is read at once.
TLoadOutcome LoadWith(const std::string& line) {
    return LoadChkText(Minimal + line + "\n");
}

} // namespace

TEST(PowerSources, GeneratorLightingWithItsCommonKeys) {
    const TLoadOutcome outcome = LoadWith(
        "Light: Light=Generator LGeneratorEngine=DieselEngine LMaxVoltage=24 LMaxCurrent=10 "
        "LIntR=0.1");
    ASSERT_TRUE(outcome.Loaded);
    const TPowerParameters& light = outcome.Vehicle->LightPowerSource;
    EXPECT_EQ(light.SourceType, TPowerSource::Generator);
    EXPECT_EQ(light.GeneratorEngine, TEngineType::DieselEngine);
    EXPECT_EQ(light.MaxVoltage, 24.0);
    EXPECT_EQ(light.MaxCurrent, 10.0);
    EXPECT_EQ(light.IntR, 0.1);
    // The line has no AlterLight key, so the alternative source keeps its undefined kind.
    EXPECT_EQ(outcome.Vehicle->AlterLightPowerSource.SourceType, TPowerSource::NotDefined);
}

// Unlike an unknown kind, these two load with no voltage given. 0.001 is what IntR holds when no
// LIntR key is read.
TEST(PowerSources, KindsWithoutKeys) {
    for (const char* kind : {"Internal", "Heater"}) {
        const TLoadOutcome outcome = LoadWith(std::string("Light: Light=") + kind);
        ASSERT_TRUE(outcome.Loaded) << kind;
        EXPECT_EQ(outcome.Vehicle->LightPowerSource.IntR, 0.001) << kind; // untouched
    }
}

// Battery is not a known kind, so the kind stays NotDefined, yet LPowerType is still read. The
// load then fails because no LMaxVoltage follows.
TEST(PowerSources, UnknownKindReadsPowerTypeAndNeedsAVoltage) {
    const TLoadOutcome outcome = LoadWith("Light: Light=Battery LPowerType=ElectricPower");
    EXPECT_FALSE(outcome.Loaded);
    EXPECT_EQ(outcome.Status, 1);
    EXPECT_EQ(outcome.Vehicle->LightPowerSource.SourceType, TPowerSource::NotDefined);
    EXPECT_EQ(outcome.Vehicle->LightPowerSource.PowerType, TPowerType::ElectricPower);
}

TEST(PowerSources, AlternativeLightingHasItsOwnPrefix) {
    // The text "LMaxVoltage=" also occurs inside "AlterLMaxVoltage=", so both are given on one
    // line with different values: the main source must get 24 and the alternative 110.
    const TLoadOutcome outcome =
        LoadWith("Light: Light=Accu LCap=60 LRS=Generator LMaxVoltage=24 AlterLight=Transducer "
                 "AlterLTransducerInputV=3000 AlterLMaxVoltage=110");
    ASSERT_TRUE(outcome.Loaded) << outcome.Status;
    const TMoverParameters& v = *outcome.Vehicle;
    EXPECT_EQ(v.LightPowerSource.Cap, 60.0);
    EXPECT_EQ(v.LightPowerSource.RechargeSource, TPowerSource::Generator);
    EXPECT_EQ(v.LightPowerSource.MaxVoltage, 24.0);
    EXPECT_EQ(v.AlterLightPowerSource.SourceType, TPowerSource::Transducer);
    EXPECT_EQ(v.AlterLightPowerSource.TransducerInputV, 3000.0);
    EXPECT_EQ(v.AlterLightPowerSource.MaxVoltage, 110.0);
}

TEST(PowerSources, WithoutMainLightingTheAlternativeIsNotRead) {
    const TLoadOutcome outcome = LoadWith("Light: AlterLight=Internal");
    ASSERT_TRUE(outcome.Loaded);
    // "Light=" is found inside "AlterLight=", so the main source becomes Internal.
    EXPECT_EQ(outcome.Vehicle->LightPowerSource.SourceType, TPowerSource::Internal);
    EXPECT_EQ(outcome.Vehicle->AlterLightPowerSource.SourceType, TPowerSource::Internal);
    // Here "Light=" occurs nowhere in the line, not even inside a longer key, so neither source
    // gets a kind.
    const TLoadOutcome none = LoadWith("Light: nothing");
    EXPECT_EQ(none.Vehicle->LightPowerSource.SourceType, TPowerSource::NotDefined);
    EXPECT_EQ(none.Vehicle->AlterLightPowerSource.SourceType, TPowerSource::NotDefined);
}

TEST(PowerSources, EngineCollectorMakesTheSystemSourceInternal) {
    // SystemPower=Accu is present on purpose: with a current collector as the engine source that
    // word is overridden and the system source ends as Internal. The unprefixed MaxVoltage goes to
    // the engine source.
    const TLoadOutcome outcome =
        LoadWith("Power: EnginePower=CurrentCollector CollectorsNo=2 MinH=4.5 MaxH=6.5 CSW=0.5 "
                 "MaxVoltage=3000 SystemPower=Accu");
    ASSERT_TRUE(outcome.Loaded) << outcome.Status;
    const TMoverParameters& v = *outcome.Vehicle;
    EXPECT_EQ(v.EnginePowerSource.SourceType, TPowerSource::CurrentCollector);
    EXPECT_EQ(v.EnginePowerSource.CollectorsNo, 2);
    EXPECT_EQ(v.EnginePowerSource.MinH, 4.5);
    EXPECT_EQ(v.EnginePowerSource.MaxH, 6.5);
    EXPECT_EQ(v.EnginePowerSource.CSW, 0.5);
    EXPECT_EQ(v.EnginePowerSource.MaxVoltage, 3000.0);
    EXPECT_EQ(v.SystemPowerSource.SourceType, TPowerSource::Internal);
}

// Power keys carry no prefix, so the same key can serve either source. With no EnginePower on the
// line, Cap, RS and MaxVoltage go to the system source and the engine's voltage stays 0.
TEST(PowerSources, SystemSourceAloneWhenNoEngineSource) {
    const TLoadOutcome outcome =
        LoadWith("Power: SystemPower=Accu Cap=100 RS=Generator MaxVoltage=110");
    ASSERT_TRUE(outcome.Loaded);
    const TMoverParameters& v = *outcome.Vehicle;
    EXPECT_EQ(v.EnginePowerSource.SourceType, TPowerSource::NotDefined);
    EXPECT_EQ(v.EnginePowerSource.MaxVoltage, 0.0);
    EXPECT_EQ(v.SystemPowerSource.SourceType, TPowerSource::Accu);
    EXPECT_EQ(v.SystemPowerSource.Cap, 100.0);
    EXPECT_EQ(v.SystemPowerSource.RechargeSource, TPowerSource::Generator);
    EXPECT_EQ(v.SystemPowerSource.MaxVoltage, 110.0);
}

// What the cable carries decides whether a voltage is required. Steam loads with only HSteamPress,
// while the electric cable without HMaxVoltage gives status 1.
TEST(PowerSources, SteamHeatingCableNeedsNoVoltage) {
    const TLoadOutcome outcome =
        LoadWith("Clima: Heating=PowerCable HPowerTrans=SteamPower HSteamPress=0.5");
    ASSERT_TRUE(outcome.Loaded) << outcome.Status;
    const TPowerParameters& heating = outcome.Vehicle->HeatingPowerSource;
    EXPECT_EQ(heating.SourceType, TPowerSource::PowerCable);
    EXPECT_EQ(heating.PowerTrans, TPowerType::SteamPower);
    EXPECT_EQ(heating.SteamPress, 0.5);
    // An electric cable does need it.
    EXPECT_EQ(LoadWith("Clima: Heating=PowerCable HPowerTrans=ElectricPower").Status, 1);
}

// Within a lighting line the collector's count, heights and CSW are read under their bare names,
// but the voltage still needs its L prefix.
TEST(PowerSources, CollectorKeysCarryNoPrefix) {
    const TLoadOutcome outcome = LoadWith(
        "Light: Light=CurrentCollector CollectorsNo=1 MinH=4 MaxH=6 CSW=0.4 LMaxVoltage=3000");
    ASSERT_TRUE(outcome.Loaded) << outcome.Status;
    EXPECT_EQ(outcome.Vehicle->LightPowerSource.CollectorsNo, 1);
    EXPECT_EQ(outcome.Vehicle->LightPowerSource.CSW, 0.4);
}

// Heater takes no keys, so the engine and voltage on this line can only belong to the alternative
// source, whose keys begin with AlterH.
TEST(PowerSources, HeatingAndAlternativeHeating) {
    const TLoadOutcome outcome =
        LoadWith("Clima: Heating=Heater AlterHeating=Generator "
                 "AlterHGeneratorEngine=SteamEngine AlterHMaxVoltage=1000");
    ASSERT_TRUE(outcome.Loaded) << outcome.Status;
    EXPECT_EQ(outcome.Vehicle->HeatingPowerSource.SourceType, TPowerSource::Heater);
    EXPECT_EQ(outcome.Vehicle->AlterHeatPowerSource.GeneratorEngine, TEngineType::SteamEngine);
    EXPECT_EQ(outcome.Vehicle->AlterHeatPowerSource.MaxVoltage, 1000.0);
}

// An unmatched word gives the enumeration's empty value instead of an error. Matching takes the
// whole word: "Electric" is only the beginning of ElectricSeriesMotor and yields NoEngine.
TEST(PowerSources, WordsToEnumerators) {
    EXPECT_EQ(ParsePowerSource("Heater"), TPowerSource::Heater);
    EXPECT_EQ(ParsePowerSource("heater"), TPowerSource::NotDefined); // case-sensitive
    EXPECT_EQ(ParsePowerType("BioPower"), TPowerType::BioPower);
    EXPECT_EQ(ParsePowerType(""), TPowerType::NoPower);
    EXPECT_EQ(ParseEngineType("WheelsDriven"), TEngineType::WheelsDriven);
    EXPECT_EQ(ParseEngineType("Electric"), TEngineType::NoEngine);
}
