// Reading characteristics files: markers, key search, value kinds, derived values, tables,
// status codes, line counting and the read log.
#include "chk_fixture.h"
#include "chk_read_log.h"
#include "mover.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// The smallest file that loads.
const std::string Minimal = "Param. Category=train M=40000 Vmax=80\n"
                            "Dimensions: L=14 H=4 W=3\n";

// One row of an outcome table. The loader gets `text` as a whole file, and `loaded`, `status` and
// `lines` are the three results it must give together. `what` goes into the failure message,
// because the rows run in one loop and would otherwise look alike.
struct StatusCase {
    const char* what;
    std::string text;
    bool loaded;
    std::int32_t status;
    std::int32_t lines;
};

// Loads the text afresh for each row and compares with EXPECT, not ASSERT, so one wrong result
// hides neither the other two nor the rows that follow.
void ExpectOutcome(const StatusCase& c) {
    const TLoadOutcome outcome = LoadChkText(c.text);
    EXPECT_EQ(outcome.Loaded, c.loaded) << c.what;
    EXPECT_EQ(outcome.Status, c.status) << c.what;
    EXPECT_EQ(outcome.LinesRead, c.lines) << c.what;
}

} // namespace

TEST(Loader, SmallestFileLoadsWithDefaultsKept) {
    const TLoadOutcome outcome = LoadChkText(Minimal);
    ASSERT_TRUE(outcome.Loaded);
    EXPECT_EQ(outcome.Status, 0);
    EXPECT_EQ(outcome.LinesRead, 2);
    const TMoverParameters& v = *outcome.Vehicle;
    // The file gives the top speed in km/h and the vehicle holds it in m/s: 80 / 3.6 = 22.22. The
    // division leaves a rounded double, hence the small tolerance.
    EXPECT_NEAR(v.Vmax, 80.0 / 3.6, 1e-12);
    EXPECT_EQ(v.Mass, 40000.0);
    EXPECT_EQ(v.Category, 1);
    EXPECT_EQ(v.Dim.L, 14.0);
    EXPECT_EQ(v.Dim.H, 4.0);
    EXPECT_EQ(v.Dim.W, 3.0);
    // The text has no Cx key, so this is the value that stands when nothing is read for it.
    EXPECT_EQ(v.Cx, 0.3);
    // Without a "Wheels:" line the axle counts stay 0 and no error is raised.
    EXPECT_EQ(v.AxleCount, 0);
    EXPECT_EQ(v.WheelDiameter, 1.0);
    EXPECT_EQ(v.Couplers[1].FmaxC, 1000.0);
    // "test.chk" has 8 characters. Cutting 8 from the end and adding the name back gives the same
    // string only if the path ends in it, so the directory in front does not matter.
    EXPECT_EQ(v.FileName, v.FileName.substr(0, v.FileName.size() - 8) + "test.chk");
}

TEST(Loader, StatusCodes) {
    const std::vector<StatusCase> cases = {
        {"comments only", "// a\n/ b\nx/y\n", false, 0, 3},
        {"no marker at all", "hello\nworld\n", false, 0, 2},
        {"Param without Dimensions", "Param. Category=train M=40000 Vmax=80\n", false, -1, 1},
        {"Dimensions without Param", "Dimensions: L=14 H=4 W=3\n", false, -4, 1},
        {"unknown category", "Param. Category=bus M=40000 Vmax=80\nDimensions: L=14 H=4 W=3\n",
         false, -7, 1},
        {"later error on the line replaces -7", "Param. Category=bus Vmax=80\n", false, 1, 1},
        {"malformed mass", "Param. Category=train M=80t Vmax=80\nDimensions: L=14 H=4 W=3\n", false,
         3, 1},
        {"zero mass", "Param. Category=train M=0 Vmax=80\nDimensions: L=14 H=4 W=3\n", false, -666,
         2},
        {"missing Vmax", "Param. Category=train M=40000\nDimensions: L=14 H=4 W=3\n", false, 1, 1},
        {"empty required value", Minimal + "Wheels: D= Tw=1.435 Axle=Bo'Bo' Ad=1\n", false, 1, 3},
        {"no axle", Minimal + "Wheels: D=1 Tw=1.435 Ad=1\n", false, -1, 3},
        {"MaxBP without BCN", Minimal + "Brake: MaxBP=0.4\n", false, -5, 3},
        {"MaxBP with BCN 0", Minimal + "Brake: MaxBP=0.4 BCN=0 BCR=0.2\n", false, -5, 3},
        {"diesel engine", Minimal + "Engine: EngineType=DieselEngine\n", false, -13, 3},
        {"motor table before engine", Minimal + "MotorParamTable:\n", false, -3, 3},
        {"resistor list too long", Minimal + "RList: Size=65\n0 1 1 1\n", false, -4, 3},
        {"generator driven by the wheels",
         Minimal + "Power: EnginePower=Generator GeneratorEngine=WheelsDriven MaxVoltage=600\n",
         false, -666, 3},
        {"error stops reading further lines",
         "Param. Category=train M=x Vmax=80\nDimensions: L=14 H=4 W=3\n", false, 1, 1},
    };
    for (const StatusCase& c : cases)
        ExpectOutcome(c);
}

TEST(Loader, MissingFileLeavesOnlyNameMassAndLineCount) {
    TMoverParameters v;
    v.Create(TPosition{}, TOrientation{}, 0.0, "nothere", "lokomotywa", 0, "", 1);
    // The mass and the line count get stale values first. Without them the zeros expected below
    // could be mere starting values and would not show that the failed load resets both.
    v.Mass = 5.0;
    LineCount = 17;
    // The path is the directory, the vehicle's type name and ".chk" joined as they stand, so the
    // directory has to bring its own closing slash.
    EXPECT_FALSE(v.LoadChkFile("/nonexistent/"));
    // The failure is reported through ConversionError, the same variable that the strict number
    // conversions set.
    EXPECT_EQ(ConversionError, LoadStatus::CannotOpen);
    EXPECT_EQ(LineCount, 0);
    EXPECT_EQ(v.Mass, 0.0);
    EXPECT_EQ(v.FileName, "/nonexistent/nothere.chk");
}

TEST(Loader, LineEndsOfEveryKindAndTheEndOfFileMark) {
    // CR LF has to count as one line end: taken as two, it would add an empty line after each
    // section and the count would not be 2. In the last row the text after the 0x1A byte is not
    // read, so Dimensions is missing and the status is -1. That literal is split in two because a
    // hex escape takes every hex digit that follows, and the D of "Dimensions" is one.
    const std::vector<StatusCase> cases = {
        {"CR LF", "Param. Category=train M=40000 Vmax=80\r\nDimensions: L=14 H=4 W=3\r\n", true, 0,
         2},
        {"CR alone", "Param. Category=train M=40000 Vmax=80\rDimensions: L=14 H=4 W=3\r", true, 0,
         2},
        {"LF alone", Minimal, true, 0, 2},
        {"end-of-file mark hides the rest",
         "Param. Category=train M=40000 Vmax=80\n\x1a"
         "Dimensions: L=14 H=4 W=3\n",
         false, -1, 1},
    };
    for (const StatusCase& c : cases)
        ExpectOutcome(c);
}

TEST(Loader, ConversionsOfUnits) {
    // Besides the units, this text carries three values that do not survive as written: Cx=0,
    // AIM=-1 and WindingRes=0. The resistor list needs its one row even with Size=0, because Size
    // is the index of the last row and not the number of rows.
    const TLoadOutcome outcome = LoadChkText(
        "Param. Category=train M=80000 Vmax=120 PWR=2032\n"
        "Dimensions: L=15.74 H=4.5 W=2.95 Cx=0\n"
        "Wheels: D=1.25 Tw=1.435 AIM=-1 Axle=Bo'Bo' BearingType=Roll Ad=0.5 Bd=2\n"
        "BuffCoupl. CType=Screw kC=5 DmaxC=0.1 FmaxC=850 kB=4000 DmaxB=0.105 FmaxB=1200 "
        "beta=0.3\n"
        "Engine: EngineType=ElectricSeriesMotor Volt=3000 Trans=18:73 WindingRes=0 nmax=1800\n"
        "RList: RVent=Yes RVentnmax=1200 RVentCutOff=2 Size=0\n"
        "0 10 1 4\n");
    // The status is added to the message because a failed load would otherwise give no hint which
    // section was at fault.
    ASSERT_TRUE(outcome.Loaded) << outcome.Status;
    const TMoverParameters& v = *outcome.Vehicle;
    EXPECT_NEAR(v.Vmax, 33.3333333333, 1e-9);
    // A written Cx of 0 ends as 0.3, the same value the smallest file gets with no Cx key.
    EXPECT_EQ(v.Cx, 0.3);
    // The written -1 is replaced by 1.
    EXPECT_EQ(v.AIM, 1.0);
    EXPECT_EQ(v.BearingType, 1);
    EXPECT_EQ(v.Ad, 0.5);
    // Stiffnesses and forces are written in thousands and stored times 1000: kC 5 becomes 5000 and
    // FmaxC 850 becomes 850000. The travel DmaxB and the factor beta are taken over unscaled.
    EXPECT_EQ(v.Couplers[1].kC, 5000.0);
    EXPECT_EQ(v.Couplers[1].FmaxC, 850000.0);
    EXPECT_EQ(v.Couplers[1].kB, 4000000.0);
    EXPECT_EQ(v.Couplers[1].FmaxB, 1200000.0);
    EXPECT_EQ(v.Couplers[1].DmaxB, 0.105);
    EXPECT_EQ(v.Couplers[1].beta, 0.3);
    // Rotation speeds are written per minute and stored per second: 1800 / 60 = 30, and 1200 / 60
    // = 20 for the fan below. RVentCutOff is not converted.
    EXPECT_EQ(v.nmax, 30.0);
    EXPECT_EQ(v.RVentnmax, 20.0);
    EXPECT_EQ(v.RVentCutOff, 2.0);
    // A zero winding resistance is raised to 0.01.
    EXPECT_EQ(v.WindingRes, 0.01);
    EXPECT_EQ(v.TransMotorTeeth, 18);
    EXPECT_EQ(v.TransWheelTeeth, 73);
    // The ratio is wheel teeth over motor teeth, the reverse of the order in which "18:73" is
    // written: 73 / 18 = 4.06.
    EXPECT_DOUBLE_EQ(v.TransRatio, 73.0 / 18.0);
}

// A capital letter adds its place in the alphabet as powered axles and a digit adds its value as
// unpowered ones; apostrophes and small letters add nothing. "2'Co'Co'2'" gives 3 + 3 = 6 powered
// and 2 + 6 + 2 = 10 in all. "abc" has neither capital nor digit and counts 0.
TEST(Loader, AxleArrangementCounts) {
    struct Case {
        const char* axle;
        int powered, all;
    };
    const std::vector<Case> cases = {
        {"Bo'Bo'", 4, 4}, {"2'Co'Co'2'", 6, 10}, {"1A", 1, 2},
        {"2'2'", 0, 4},   {"0B0", 2, 2},         {"abc", 0, 0},
    };
    for (const Case& c : cases) {
        const TLoadOutcome outcome =
            LoadChkText(Minimal + "Wheels: D=1 Tw=1.435 Axle=" + c.axle + " Ad=1\n");
        // The counts are compared before the load result, and for "abc" too, since the outcome
        // carries the vehicle even when the load fails.
        EXPECT_EQ(outcome.Vehicle->PoweredAxleCount, c.powered) << c.axle;
        EXPECT_EQ(outcome.Vehicle->AxleCount, c.all) << c.axle;
        // Only a total of 0 fails the load. "2'2'" has no powered axle and still loads, as a wagon
        // must.
        EXPECT_EQ(outcome.Loaded, c.all > 0) << c.axle;
    }
}

TEST(Loader, AxleCountsWrapAtEightBits) {
    // 10 letters Z (26 each) give 260 powered axles, which an 8-bit count holds as 4.
    const TLoadOutcome outcome =
        LoadChkText(Minimal + "Wheels: D=1 Tw=1.435 Axle=ZZZZZZZZZZ Ad=1\n");
    EXPECT_EQ(outcome.Vehicle->PoweredAxleCount, 4);
    // The arrangement has no digit, so the total is the same 260 as the powered count and wraps to
    // 260 - 256 = 4 as well.
    EXPECT_EQ(outcome.Vehicle->AxleCount, 4);
}

TEST(Loader, KeysAreFoundAnywhereAlsoInsideLongerKeys) {
    // "M=" inside "LM=" comes first, so the mass reads the wrong word.
    const TLoadOutcome inside =
        LoadChkText("Param. Category=train LM=x M=40000 Vmax=80\nDimensions: L=14 H=4 W=3\n");
    EXPECT_FALSE(inside.Loaded);
    // The word found is "M=x". Its value fails at the first character, hence 1, and the good
    // "M=40000" further on is not tried.
    EXPECT_EQ(inside.Status, 1);
    // Keys need no order and may stand next to any text.
    const TLoadOutcome anywhere = LoadChkText(
        "Vmax=80 junk M=40000 Category=train Param.\nW=3 H=4 L=14 Dimensions: trailing\n");
    // The markers may even stand after their keys, since a section searches its whole line and not
    // just the text behind the marker.
    EXPECT_TRUE(anywhere.Loaded);
    EXPECT_EQ(anywhere.Vehicle->Dim.L, 14.0);
}

TEST(Loader, ATabDoesNotSeparateWords) {
    const TLoadOutcome outcome =
        LoadChkText("Param. Category=train M=80\tVmax=100\nDimensions: L=14 H=4 W=3\n");
    EXPECT_FALSE(outcome.Loaded);
    // Only a space ends a word, so the mass value is "80", a tab and "Vmax=100". The tab is its
    // third character, and that position becomes the status.
    EXPECT_EQ(outcome.Status, 3);
}

TEST(Loader, SeveralMarkersOnOneLineAreAllRead) {
    const TLoadOutcome outcome =
        LoadChkText("Dimensions: Param. Category=train M=40000 Vmax=80 L=14 H=4 W=3\n");
    ASSERT_TRUE(outcome.Loaded);
    // Both sections take their keys from the same line, but it counts once: the count is of lines
    // and not of sections.
    EXPECT_EQ(outcome.LinesRead, 1);
    EXPECT_EQ(outcome.Vehicle->Dim.W, 3.0);
}

TEST(Loader, BrakePipePressuresAndDerivedValues) {
    struct Case {
        const char* keys;
        double hiPP, loPP, span;
    };
    // MaxBP=0 keeps the cylinder keys out of the way, as a positive MaxBP without BCN would end in
    // -5. Without its key LoPP is 0.34 under HiPP 0.5 but only 0.3 under HiPP 0.3, so it does not
    // end up above HiPP. A key with an empty value differs from a missing one: "HiPP=" reads as 0
    // and not as 0.5. The span may then be negative, 0 - 0.1 = -0.1.
    const std::vector<Case> cases = {
        {"", 0.5, 0.34, 0.16},
        {"HiPP=0.3", 0.3, 0.3, 0.0},
        {"HiPP= LoPP=0.1", 0.0, 0.1, -0.1},
        {"HiPP=0.55 LoPP=0.38", 0.55, 0.38, 0.17},
    };
    for (const Case& c : cases) {
        const TLoadOutcome outcome = LoadChkText(Minimal + "Brake: MaxBP=0 " + c.keys + "\n");
        ASSERT_TRUE(outcome.Loaded) << c.keys;
        EXPECT_DOUBLE_EQ(outcome.Vehicle->HiPP, c.hiPP) << c.keys;
        EXPECT_DOUBLE_EQ(outcome.Vehicle->LoPP, c.loPP) << c.keys;
        // The span is the difference of two decimals that binary cannot hold exactly, so 0.55 -
        // 0.38 may miss 0.17 in the last bits.
        EXPECT_NEAR(outcome.Vehicle->PipePressSpan, c.span, 1e-15) << c.keys;
    }
}

TEST(Loader, BrakeCylindersGiveForceFactorAndVolume) {
    const TLoadOutcome outcome = LoadChkText(
        Minimal + "Brake: BrakeType=Oerlikon NBpA=258 MBF=30 MaxBP=0.38 BCN=2 BCR=0.2 BCD=0.1 "
                  "BCM=4 Vv=0.8 MinCP=0.85 MaxCP=1.0 CompressorSpeed=0.05\n");
    ASSERT_TRUE(outcome.Loaded);
    const TMoverParameters& v = *outcome.Vehicle;
    // Gives pi without M_PI, which the C++ standard does not define.
    const double pi = std::acos(-1.0);
    EXPECT_EQ(v.BrakeType, TBrakeType::Oerlikon);
    EXPECT_EQ(v.NBpA, 2); // a small integer keeps its low 8 bits
    EXPECT_EQ(v.BCN, 2);
    // The expected factor is 1000 * pi * BCR squared * BCM, with 0.2 * 0.2 = 0.04 and BCM 4, about
    // 502.7. The volume below is the piston area times the stroke, pi * 0.04 * 0.1, about 0.0126.
    EXPECT_NEAR(v.BrakeForceFactor, 1000.0 * pi * 0.04 * 4.0, 1e-9);
    EXPECT_NEAR(v.BrakeCylVolume, pi * 0.04 * 0.1, 1e-15);
    EXPECT_EQ(v.MinCP, 0.85);
    EXPECT_EQ(v.MaxCP, 1.0);
    EXPECT_EQ(v.CompressorSpeed, 0.05);

    // MaxBP 0 skips the cylinder keys and clears the force factor.
    const TLoadOutcome noCylinders = LoadChkText(Minimal + "Brake: MaxBP=0 BCN=2 BCR=0.2\n");
    ASSERT_TRUE(noCylinders.Loaded);
    // The text says BCN=2, so a 0 here shows that the key was skipped and not merely unused.
    EXPECT_EQ(noCylinders.Vehicle->BCN, 0);
    EXPECT_EQ(noCylinders.Vehicle->BrakeForceFactor, 0.0);
    EXPECT_EQ(noCylinders.Vehicle->BCM, 1.0);
}

TEST(Loader, BuffCouplFormsAndRigidTypes) {
    // The six numbers a non-rigid coupler is given here. beta is left out, and the loads below
    // succeed without it, so it is not required.
    const std::string numbers = "kC=5 DmaxC=0.1 FmaxC=850 kB=4000 DmaxB=0.105 FmaxB=1200";
    {
        const TLoadOutcome both =
            LoadChkText(Minimal + "BuffCoupl. CType=Automatic " + numbers + "\n");
        ASSERT_TRUE(both.Loaded);
        // The marker without a number fills both ends from one line. The ends are indexed 1 and 2.
        for (int end = 1; end <= 2; ++end) {
            EXPECT_EQ(both.Vehicle->Couplers[end].CouplerType, TCouplerType::Automatic);
            EXPECT_EQ(both.Vehicle->Couplers[end].kB, 4000000.0);
        }
    }
    {
        const TLoadOutcome end1 =
            LoadChkText(Minimal + "BuffCoupl1. CType=Chain " + numbers + "\n");
        ASSERT_TRUE(end1.Loaded);
        EXPECT_EQ(end1.Vehicle->Couplers[1].CouplerType, TCouplerType::Chain);
        // The marker numbered 1 leaves end 2 alone, so that end keeps type NoCoupler and its
        // starting stiffness of 1.
        EXPECT_EQ(end1.Vehicle->Couplers[2].CouplerType, TCouplerType::NoCoupler);
        EXPECT_EQ(end1.Vehicle->Couplers[2].kB, 1.0);
    }
    {
        const TLoadOutcome ends = LoadChkText(Minimal + "BuffCoupl1. CType=Screw " + numbers +
                                              "\nBuffCoupl2. CType=Articulated kB=junk\n");
        ASSERT_TRUE(ends.Loaded);
        EXPECT_EQ(ends.Vehicle->Couplers[1].CouplerType, TCouplerType::Screw);
        EXPECT_EQ(ends.Vehicle->Couplers[2].CouplerType, TCouplerType::Articulated);
        EXPECT_EQ(ends.Vehicle->Couplers[2].kB, 1.0); // rigid: the numbers are not read
    }
    {
        // No numbers are given for a bare coupler and the load still succeeds. The limits checked
        // below therefore do not come from the text.
        const TLoadOutcome bare = LoadChkText(Minimal + "BuffCoupl. CType=Bare\n");
        ASSERT_TRUE(bare.Loaded);
        for (int end = 1; end <= 2; ++end) {
            EXPECT_EQ(bare.Vehicle->Couplers[end].CouplerType, TCouplerType::Bare);
            EXPECT_EQ(bare.Vehicle->Couplers[end].FmaxB, 1000.0);
            EXPECT_EQ(bare.Vehicle->Couplers[end].DmaxC, 0.1);
        }
    }
    {
        // An unknown type is type 0, whose numbers are still required.
        const TLoadOutcome unknown = LoadChkText(Minimal + "BuffCoupl. CType=Hook\n");
        EXPECT_FALSE(unknown.Loaded);
        // The line holds no coupler numbers, so the first required one is empty and fails at
        // position 1. The unknown type name itself raises no error of its own.
        EXPECT_EQ(unknown.Status, 1);
    }
}

TEST(Loader, TransmissionRatio) {
    struct Case {
        const char* trans;
        int motor, wheel;
        double ratio;
    };
    // The ratio is formed only when there are motor teeth to divide by; with 0 of them it is 1. A
    // number without a colon counts as the wheel's, so "Trans=73" behaves exactly like
    // "Trans=0:73". A missing or empty key gives 0 for both and is not an error.
    const std::vector<Case> cases = {
        {"Trans=18:73", 18, 73, 73.0 / 18.0},
        {"Trans=0:73", 0, 73, 1.0},
        {"Trans=73", 0, 73, 1.0},
        {"", 0, 0, 1.0},
        {"Trans=", 0, 0, 1.0},
    };
    for (const Case& c : cases) {
        const TLoadOutcome outcome = LoadChkText(
            Minimal + "Engine: EngineType=ElectricSeriesMotor nmax=1000 " + c.trans + "\n");
        ASSERT_TRUE(outcome.Loaded) << c.trans;
        EXPECT_EQ(outcome.Vehicle->TransMotorTeeth, c.motor) << c.trans;
        EXPECT_EQ(outcome.Vehicle->TransWheelTeeth, c.wheel) << c.trans;
        EXPECT_DOUBLE_EQ(outcome.Vehicle->TransRatio, c.ratio) << c.trans;
    }
}

TEST(Loader, DumbEngineNeedsItsForce) {
    const TLoadOutcome dumb = LoadChkText(Minimal + "Engine: EngineType=Dumb Ftmax=150000\n");
    ASSERT_TRUE(dumb.Loaded);
    EXPECT_EQ(dumb.Vehicle->EngineType, TEngineType::Dumb);
    EXPECT_EQ(dumb.Vehicle->Ftmax, 150000.0);
    const TLoadOutcome missing = LoadChkText(Minimal + "Engine: EngineType=Dumb\n");
    // A missing Ftmax fails as an empty required value, status 1.
    EXPECT_EQ(missing.Status, 1);
    const TLoadOutcome diesel = LoadChkText(Minimal + "Engine: EngineType=DieselEngine\n");
    // The type is stored although this engine makes the load fail with -13, so a caller can still
    // see which engine was asked for.
    EXPECT_EQ(diesel.Vehicle->EngineType, TEngineType::DieselEngine);
}

TEST(Loader, LoadSectionIsReadOnlyWithAcceptedKinds) {
    // "LoadSpeed=" stands before "UnLoadSpeed=" here, so the search finds the right one first. The
    // last case of this test turns the order round.
    const TLoadOutcome wagon = LoadChkText(
        Minimal + "Load: LoadAccepted=coal,gravel MaxLoad=57500 LoadQ=kg OverLoadFactor=0.1 "
                  "LoadSpeed=500 UnLoadSpeed=800\n");
    ASSERT_TRUE(wagon.Loaded);
    EXPECT_EQ(wagon.Vehicle->LoadAccepted, "coal,gravel");
    EXPECT_EQ(wagon.Vehicle->MaxLoad, 57500);
    EXPECT_EQ(wagon.Vehicle->LoadQuantity, "kg");
    EXPECT_EQ(wagon.Vehicle->OverLoadFactor, 0.1);
    EXPECT_EQ(wagon.Vehicle->LoadSpeed, 500.0);
    EXPECT_EQ(wagon.Vehicle->UnLoadSpeed, 800.0);

    // Without accepted kinds the required keys are not even looked at.
    const TLoadOutcome none = LoadChkText(Minimal + "Load: MaxLoad=junk\n");
    // "junk" would fail as a required number, so a successful load shows that MaxLoad was skipped.
    EXPECT_TRUE(none.Loaded);
    // "LoadSpeed=" is found inside "UnLoadSpeed=" when that comes first.
    const TLoadOutcome tail =
        LoadChkText(Minimal + "Load: LoadAccepted=coal MaxLoad=10 UnLoadSpeed=8 LoadSpeed=5\n");
    ASSERT_TRUE(tail.Loaded);
    // The first match lies inside "UnLoadSpeed=8", so both speeds read 8 and the 5 is lost.
    // Writers of files have to put LoadSpeed first.
    EXPECT_EQ(tail.Vehicle->LoadSpeed, 8.0);
}

TEST(Loader, CircuitStartsTheRelaysAtTheLowSettings) {
    const TLoadOutcome outcome = LoadChkText(
        Minimal + "Circuit: CircuitRes=0.2 IminLo=300 IminHi=400 ImaxLo=750 ImaxHi=900\n");
    ASSERT_TRUE(outcome.Loaded);
    EXPECT_EQ(outcome.Vehicle->CircuitRes, 0.2);
    // The active limits are copies of IminLo and ImaxLo, 300 and 750, and not of the high settings
    // 400 and 900.
    EXPECT_EQ(outcome.Vehicle->IminActive, 300);
    EXPECT_EQ(outcome.Vehicle->ImaxActive, 750);
    EXPECT_EQ(outcome.Vehicle->ImaxHi, 900);
    // One limit alone is not enough: the other values of the section are required, and the first
    // one missing gives status 1.
    EXPECT_EQ(LoadChkText(Minimal + "Circuit: IminLo=300\n").Status, 1);
}

// --- tables -----------------------------------------------------------------------------------

TEST(LoaderTables, BrakePositionTableRowsInAnyOrder) {
    // BCPN=2 calls for four rows, positions -1 to 2, so the table takes BCPN + 2 lines. A row
    // holds position, pipe pressure, cylinder pressure, fill rate and brake mode, and its position
    // decides where it is stored. Unlike in key lines, a tab does separate words here, leading
    // spaces are skipped and words after the mode are ignored.
    const TLoadOutcome outcome = LoadChkText(
        Minimal + "Cntrl. BrakeSystem=Pneumatic BCPN=2 BDelay1=3 BDelay2=5 BDelay3=20 BDelay4=40 "
                  "ASB=Manual LocalBrake=PneumaticBrake\n"
                  "2 0.35 -1 1.5 Pneumatic\n"
                  " -1\t0.55 -1 4 Pneumatic trailing words\n"
                  "0 0.5 -1 1\n"
                  "1 0.45 0.2 1 ElectroPneumatic\n"
                  "Wheels: D=1 Tw=1.435 Axle=2'2' Ad=1\n");
    ASSERT_TRUE(outcome.Loaded) << outcome.Status;
    const TMoverParameters& v = *outcome.Vehicle;
    EXPECT_EQ(outcome.LinesRead, 4); // table rows are not counted
    EXPECT_EQ(v.BCPN, 2);
    EXPECT_EQ(v.BDelay[1], 3.0);
    EXPECT_EQ(v.BDelay[4], 40.0);
    EXPECT_EQ(v.ASBType, TASBType::Manual);
    EXPECT_EQ(v.LocalBrake, TLocalBrake::PneumaticBrake);
    // The table is indexed by the brake position itself, which starts at -1.
    EXPECT_EQ(v.BrakePosTable[-1].PipePressTarget, 0.55);
    EXPECT_EQ(v.BrakePosTable[-1].FillRate, 4.0);
    EXPECT_EQ(v.BrakePosTable[-1].BrakeMode, TBrakeSystem::Pneumatic);
    // The row for position 0 ends after four numbers. A missing mode word is no error and gives
    // NoBrakeSystem.
    EXPECT_EQ(v.BrakePosTable[0].BrakeMode, TBrakeSystem::NoBrakeSystem);
    EXPECT_EQ(v.BrakePosTable[1].CylPressTarget, 0.2);
    EXPECT_EQ(v.BrakePosTable[1].BrakeMode, TBrakeSystem::ElectroPneumatic);
    EXPECT_EQ(v.BrakePosTable[2].PipePressTarget, 0.35);
    EXPECT_EQ(v.AxleCount, 4); // the line after the table is read as usual
}

TEST(LoaderTables, NoBrakeSystemReadsNoBrakeTable) {
    const TLoadOutcome outcome = LoadChkText(Minimal + "Cntrl. BCPN=5 ASB=Manual MCPN=3\n"
                                                       "Wheels: D=1 Tw=1.435 Axle=2'2' Ad=1\n");
    // Without a BrakeSystem key neither BCPN nor ASB is read and no rows are taken from the file.
    // Had the loader acted on BCPN=5, it would have swallowed the "Wheels:" line as a table row
    // and the axle count would be 0. MCPN stands outside that condition and is read.
    ASSERT_TRUE(outcome.Loaded);
    EXPECT_EQ(outcome.Vehicle->BCPN, 0);
    EXPECT_EQ(outcome.Vehicle->ASBType, TASBType::NoASB);
    EXPECT_EQ(outcome.Vehicle->MCPN, 3);
    EXPECT_EQ(outcome.Vehicle->AxleCount, 4);
}

TEST(LoaderTables, BrakeTableRowWithoutPositionFailsTheLoad) {
    const TLoadOutcome outcome =
        LoadChkText(Minimal + "Cntrl. BrakeSystem=Pneumatic BCPN=1\n-1 0.55 -1 4\npos 0.5 -1 1\n");
    EXPECT_FALSE(outcome.Loaded);
    // "pos" fails as a number at its first character. A bad position is reported through the
    // status, whereas a bad token in a resistor list raises the input error.
    EXPECT_EQ(outcome.Status, 1);
    EXPECT_EQ(outcome.LinesRead, 3);
}

TEST(LoaderTables, ControllerTablesThatDoNotFitAreRejected) {
    // 11 is refused both as BCPN and as the position of a row, and -2 lies below the first
    // position, -1. SCPN is checked only when a motor table follows, because that is where it sets
    // the number of rows: SCPN=9 alone loads with status 0.
    const std::vector<StatusCase> cases = {
        {"BCPN 11", Minimal + "Cntrl. BrakeSystem=Pneumatic BCPN=11\n", false,
         LoadStatus::TableOutOfRange, 3},
        {"brake position 11", Minimal + "Cntrl. BrakeSystem=Pneumatic BCPN=1\n11 0.5 -1 1\n", false,
         LoadStatus::TableOutOfRange, 3},
        {"brake position -2", Minimal + "Cntrl. BrakeSystem=Pneumatic BCPN=1\n-2 0.5 -1 1\n", false,
         LoadStatus::TableOutOfRange, 3},
        {"MCPN 65", Minimal + "Cntrl. MCPN=65\n", false, LoadStatus::TableOutOfRange, 3},
        {"SCPN 9 with a motor table",
         Minimal + "Engine: EngineType=ElectricSeriesMotor nmax=1000\nCntrl. SCPN=9\n"
                   "MotorParamTable:\n",
         false, LoadStatus::TableOutOfRange, 5},
        {"SCPN 9 without a motor table", Minimal + "Cntrl. SCPN=9\n", true, 0, 3},
    };
    for (const StatusCase& c : cases)
        ExpectOutcome(c);
}

TEST(LoaderTables, MotorTableWithAndWithoutAutomaticRelay) {
    const std::string engine = Minimal + "Engine: EngineType=ElectricSeriesMotor nmax=1000\n";
    {
        // SCPN=1 means two rows, 0 and 1. With the relay a row has six numbers, the last being the
        // switch, and the rest of its line is dropped, so "ignored" does no harm.
        const TLoadOutcome relay = LoadChkText(engine + "Cntrl. SCPN=1 AutoRelay=Yes\n"
                                                        "MotorParamTable:\n"
                                                        "0 1.5 500 1.2 600 1 ignored\n"
                                                        "1 1.0 400 0.9 500 0\n"
                                                        "Wheels: D=1 Tw=1.435 Axle=Bo'Bo' Ad=1\n");
        ASSERT_TRUE(relay.Loaded) << relay.Status;
        const TMoverParameters& v = *relay.Vehicle;
        EXPECT_EQ(v.AutoRelayType, TAutoRelayType::Yes);
        EXPECT_EQ(v.MotorParam[0].ForceFlux, 1.5);
        EXPECT_EQ(v.MotorParam[0].EmfSatCurrent, 600.0);
        EXPECT_EQ(v.MotorParam[0].AutoSwitch, 1);
        EXPECT_EQ(v.MotorParam[1].ForceSatCurrent, 400.0);
        EXPECT_EQ(v.AxleCount, 4);
    }
    {
        // Without the relay a row has five numbers, and rows may run over lines.
        const TLoadOutcome plain = LoadChkText(engine + "Cntrl. SCPN=1\n"
                                                        "MotorParamTable:\n"
                                                        "0 1.5 500\n1.2 600 1 1.0 400 0.9 500\n"
                                                        "Wheels: D=1 Tw=1.435 Axle=Bo'Bo' Ad=1\n");
        // Here row 0 runs on into the second line as "1.2 600", and row 1 starts in the middle of
        // that line. This works only because, without the relay, nothing is dropped after a row; a
        // stray word at the end of one would be taken as the next number.
        ASSERT_TRUE(plain.Loaded) << plain.Status;
        const TMoverParameters& v = *plain.Vehicle;
        EXPECT_EQ(v.MotorParam[0].EmfSatCurrent, 600.0);
        // There is no switch column without the relay, so the field stays 0.
        EXPECT_EQ(v.MotorParam[0].AutoSwitch, 0);
        EXPECT_EQ(v.MotorParam[1].EmfSatCurrent, 500.0);
        // The rest of the last row's line is read by the main loop as a line of its own.
        EXPECT_EQ(plain.LinesRead, 7);
        EXPECT_EQ(v.AxleCount, 4);
    }
    {
        const TLoadOutcome wrongIndex = LoadChkText(engine + "Cntrl. SCPN=1 AutoRelay=Yes\n"
                                                             "MotorParamTable:\n"
                                                             "0 1 1 1 1 0\n"
                                                             "2 1 1 1 1 0\n");
        EXPECT_FALSE(wrongIndex.Loaded);
        // The second row announces index 2 where 1 is due. The rows are placed by their order in
        // the file, and the written index serves only as a check.
        EXPECT_EQ(wrongIndex.Status, LoadStatus::MotorTableIndex);
        EXPECT_EQ(wrongIndex.Vehicle->MotorParam[1].ForceFlux, 1.0); // still stored as row 1
    }
}

TEST(LoaderTables, ResistorListWithAndWithoutAutomaticRelay) {
    {
        // Size=2 takes three rows, 0 to 2. "Optional" asks for the switch column just as "Yes"
        // does. A row holds controller position, resistance, parallel groups, motors in series and
        // the switch.
        const TLoadOutcome relay = LoadChkText(Minimal + "Cntrl. MCPN=2 AutoRelay=Optional\n"
                                                         "RList: Size=2\n"
                                                         "0 10.5 1 4 1 comment\n"
                                                         "1 5 1 4 1\n"
                                                         "2 0 2 2 0\n");
        ASSERT_TRUE(relay.Loaded) << relay.Status;
        const TMoverParameters& v = *relay.Vehicle;
        EXPECT_EQ(v.RListSize, 2);
        EXPECT_EQ(v.RList[0].R, 10.5);
        EXPECT_EQ(v.RList[0].SeriesMotors, 4);
        EXPECT_EQ(v.RList[0].AutoSwitch, 1);
        EXPECT_EQ(v.RList[2].ControllerPos, 2);
        EXPECT_EQ(v.RList[2].ParallelGroups, 2);
        EXPECT_EQ(v.RList[2].AutoSwitch, 0);
    }
    {
        // AutoRelay is not given, so a row ends after four numbers.
        const TLoadOutcome plain = LoadChkText(Minimal + "RList: Size=1\n0 10 1 4\n$1 0 2 2\n");
        ASSERT_TRUE(plain.Loaded) << plain.Status;
        EXPECT_EQ(plain.Vehicle->RList[1].ControllerPos, 1); // hexadecimal is a number too
        EXPECT_EQ(plain.Vehicle->RList[1].AutoSwitch, 0);
    }
}

TEST(LoaderTables, RowsAtTheEndOfTheFileReadAsZero) {
    const TLoadOutcome outcome = LoadChkText(Minimal + "RList: Size=2\n0 10 1 4");
    // Rows 1 and 2 are missing altogether, yet the load succeeds. A list cut short therefore shows
    // only as zero resistances and zero motors, not as a status.
    ASSERT_TRUE(outcome.Loaded);
    EXPECT_EQ(outcome.Vehicle->RList[0].R, 10.0);
    EXPECT_EQ(outcome.Vehicle->RList[1].R, 0.0);
    EXPECT_EQ(outcome.Vehicle->RList[2].SeriesMotors, 0);
}

TEST(LoaderTables, TableTokenThatIsNotANumberRaisesTheInputError) {
    const TLoadOutcome outcome = LoadChkText(Minimal + "RList: Size=1\n0 10 1 4\n1 five 1 4\n");
    // The checks below dereference the optional, which is undefined when it is empty, so the test
    // has to stop here if nothing was raised.
    ASSERT_TRUE(outcome.InputError.has_value()) << "the input error was not raised";
    EXPECT_FALSE(outcome.Loaded);
    const TChkInputError& error = *outcome.InputError;
    // The line is the file's own: two lines of the smallest file, the "RList:" line, row 0, and
    // then row 1 with the bad token.
    EXPECT_EQ(error.Line, 5);
    EXPECT_EQ(error.Token, "five");
    EXPECT_NE(error.FileName.find("test.chk"), std::string::npos);
    EXPECT_NE(std::string(error.what()).find("line 5"), std::string::npos);
}

TEST(LoaderStatus, EveryCodeHasAPlainMeaning) {
    const std::vector<std::int32_t> codes = {0, 3, -1, -2, -3, -4, -5, -7, -8, -9, -13, -666};
    for (std::int32_t code : codes) {
        const std::string meaning = LoadStatusMeaning(code);
        EXPECT_FALSE(meaning.empty());
        // -12345 stands for a code without a meaning, so a listed code that gave the same text
        // would have no entry of its own.
        EXPECT_NE(meaning, LoadStatusMeaning(-12345)) << code;
    }
    // A positive status is a position in a value, so its text has to carry the number.
    EXPECT_NE(LoadStatusMeaning(3).find('3'), std::string::npos);
}

// --- the read log ------------------------------------------------------------------------------

namespace {

// Loads the text with a read log, as the bench loads its leading vehicle but without
// PrepareVehicle.
struct TLoggedLoad {
    // Everything one load produced, kept together so that a test can compare the result, the
    // vehicle and the log after the file has been read.
    TVehicleLoad Load;
    // Held by pointer, so the vehicle keeps its address when this struct is moved.
    std::unique_ptr<TMoverParameters> Vehicle = std::make_unique<TMoverParameters>();
    TChkReadLog Log;
};

TLoggedLoad LoadWithLog(const std::string& path) {
    TLoggedLoad result;
    TVehicleLoadOptions options;
    options.Depth = TVehicleLoadOptions::TDepth::ReadOnly;
    // The loader writes straight into the log of the result. The options only borrow its address
    // and end with this function.
    options.ReadLog = &result.Log;
    result.Load = LoadVehicleFile(*result.Vehicle, path, 0, options);
    return result;
}

// Returns the first record of the key, in order of reading, or null if it was not read. The key
// has to be given with its equals sign. The pointer leads into log.Keys, so it holds only while
// that log lives and is not filled again.
const TChkKeyRead* FindRead(const TChkReadLog& log, const std::string& key) {
    for (const TChkKeyRead& read : log.Keys)
        if (read.Key == key)
            return &read;
    return nullptr;
}

} // namespace

TEST(LoaderReadLog, RecordsWhereEachKeyWasFoundAndHowItIsRead) {
    const TTempDir dir;
    // The Param line has no mass key of its own, only a "BCM=" that ends in "M=". The same "BCM="
    // appears again in the brake section, which lets the test tell the two readings apart.
    const TLoggedLoad loaded =
        LoadWithLog(dir.Write("test.chk", "// a coach\n"
                                          "Param. Category=train BCM=3.0 Vmax=80\n"
                                          "Dimensions: L=14 H=4 W=3\n"
                                          "Cntrl. BrakeSystem=Pneumatic BCPN=1\n"
                                          "-1 0.5 -1 2.0 Pneumatic\n"
                                          "0 0.5 -1 1.5 Pneumatic\n"
                                          "1 0.45 -1 1.5 Pneumatic\n"
                                          "Brake: NBpA=4 MaxBP=0.38 BCN=2 BCR=0.2 BCM=3.4\n"));
    ASSERT_TRUE(loaded.Load.Loaded);
    // The mass comes from inside "BCM=": the loader's key search is kept as it is.
    EXPECT_EQ(loaded.Vehicle->Mass, 3.0);

    const TChkKeyRead* mass = FindRead(loaded.Log, "M=");
    ASSERT_NE(mass, nullptr);
    EXPECT_EQ(mass->Line, 2);
    // Lines count from 1 but columns from 0: "Param. Category=train " takes columns 0 to 21, so B
    // stands at 22 and M at 24.
    EXPECT_EQ(mass->Column, 24u);
    EXPECT_EQ(mass->Word, "M=3.0");
    // Word starts at the key that was searched for, while Enclosing is the whole word around it.
    // The two differ only when the key was found inside a longer one.
    EXPECT_EQ(mass->Enclosing, "BCM=3.0");
    EXPECT_TRUE(mass->InsideLongerKey());
    EXPECT_EQ(mass->Kind, TChkKeyRead::TKind::Real);
    EXPECT_TRUE(mass->Required);

    const TChkKeyRead* category = FindRead(loaded.Log, "Category=");
    ASSERT_NE(category, nullptr);
    EXPECT_EQ(category->Kind, TChkKeyRead::TKind::Word);
    EXPECT_FALSE(category->InsideLongerKey());

    // Lines are the file's own, table rows included, not the count of section lines read.
    const TChkKeyRead* shoes = FindRead(loaded.Log, "NBpA=");
    ASSERT_NE(shoes, nullptr);
    EXPECT_EQ(shoes->Line, 8);
    EXPECT_EQ(shoes->Kind, TChkKeyRead::TKind::SmallInt);
    EXPECT_FALSE(shoes->Required);
    EXPECT_EQ(loaded.Load.LinesRead, 5);

    // Keys looked up but absent are not recorded.
    EXPECT_EQ(FindRead(loaded.Log, "PWR="), nullptr);
    // The log follows the order of reading.
    ASSERT_FALSE(loaded.Log.Keys.empty());
    EXPECT_EQ(loaded.Log.Keys.front().Key, "Category=");
    EXPECT_EQ(loaded.Log.Keys.back().Key, "BCM=");
    EXPECT_EQ(loaded.Log.Keys.back().Word, "BCM=3.4");
}

TEST(LoaderReadLog, IsEmptiedByEachLoad) {
    const TTempDir dir;
    TLoggedLoad loaded = LoadWithLog(dir.Write("test.chk", Minimal));
    // The log must hold something now, or finding it empty at the end would prove nothing.
    ASSERT_FALSE(loaded.Log.Keys.empty());
    TMoverParameters again;
    again.Create(TPosition{}, TOrientation{}, 0.0, "absent", "lokomotywa", 0, "", 1);
    // The second load cannot open its file and still empties the log it is handed, so no records
    // of an earlier vehicle remain.
    EXPECT_FALSE(again.LoadChkFile(dir.Dir(), &loaded.Log));
    EXPECT_TRUE(loaded.Log.Keys.empty());
}

TEST(LoaderReadLog, LeavesEverySampleVehicleAsAPlainLoadLeavesIt) {
    for (const char* name : {"e499", "coach_bm238", "shunter", "wagon_eaos"}) {
        // Adds the vehicle's name to each failure in this round of the loop, as the checks
        // themselves do not mention it.
        SCOPED_TRACE(name);
        const std::string path = SampleVehicleDir() + name + ".chk";
        const TLoggedLoad logged = LoadWithLog(path);
        TMoverParameters plain;
        // The same options as in LoadWithLog except that ReadLog is not set, so the log is the
        // only difference between the two loads.
        TVehicleLoadOptions options;
        options.Depth = TVehicleLoadOptions::TDepth::ReadOnly;
        const TVehicleLoad plainLoad = LoadVehicleFile(plain, path, 0, options);
        // Shows that the log really was in use. If it were ignored, the comparisons below would
        // pass without testing anything.
        EXPECT_FALSE(logged.Log.Keys.empty());

        const TMoverParameters& v = *logged.Vehicle;
        // The two loads only have to agree with each other; this test does not demand that they
        // succeed.
        EXPECT_EQ(logged.Load.Loaded, plainLoad.Loaded);
        EXPECT_EQ(logged.Load.Status, plainLoad.Status);
        EXPECT_EQ(logged.Load.LinesRead, plainLoad.LinesRead);
        // Compared exactly and without tolerance, because both loads read the same text and
        // keeping a log must not change even the last bit. The fields are picked from many
        // sections, converted and derived values included.
        EXPECT_EQ(v.Mass, plain.Mass);
        EXPECT_EQ(v.Vmax, plain.Vmax);
        EXPECT_EQ(v.Dim.L, plain.Dim.L);
        EXPECT_EQ(v.WheelDiameter, plain.WheelDiameter);
        EXPECT_EQ(v.AxleArrangement, plain.AxleArrangement);
        EXPECT_EQ(v.BrakeForceFactor, plain.BrakeForceFactor);
        EXPECT_EQ(v.HiPP, plain.HiPP);
        EXPECT_EQ(v.BCPN, plain.BCPN);
        EXPECT_EQ(v.MCPN, plain.MCPN);
        EXPECT_EQ(v.RListSize, plain.RListSize);
        EXPECT_EQ(v.nmax, plain.nmax);
        EXPECT_EQ(v.TransRatio, plain.TransRatio);
        EXPECT_EQ(v.LightPowerSource.MaxVoltage, plain.LightPowerSource.MaxVoltage);
        EXPECT_EQ(v.AlterLightPowerSource.Cap, plain.AlterLightPowerSource.Cap);
        EXPECT_EQ(v.EnginePowerSource.CollectorsNo, plain.EnginePowerSource.CollectorsNo);
        for (int end = 1; end <= 2; ++end) {
            EXPECT_EQ(v.Couplers[end].kB, plain.Couplers[end].kB);
            EXPECT_EQ(v.Couplers[end].kC, plain.Couplers[end].kC);
            EXPECT_EQ(v.Couplers[end].beta, plain.Couplers[end].beta);
        }
    }
}
