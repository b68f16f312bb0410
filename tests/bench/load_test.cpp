// Loading a consist through the bench's Load: the chosen path, the identity and place of each
// vehicle, the couplings with the flags of the edit box, the run controls after success and
// failure, the automatic relay box, and a file that stops at a table entry that is no number.
#include "bench_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// --- the chosen path ----------------------------------------------------------------------------

TEST(LoadPath, DirectoryAndTypeNameOfTheChosenPathReachTheVehicle) {
    struct Case {
        const char* Name;
        const char* FileWritten; // in the bench's directory
        const char* FileChosen;  // in the same directory
        const char* FileOpened;  // the loader's FileName, after the directory
        const char* TypeName;    // the vehicle's TypeName
        TLoadResult Result;
        const char* Label1;
    };
    const Case cases[] = {
        {"plain", "loco1.chk", "loco1.chk", "loco1.chk", "loco1", TLoadResult::Loaded, "loco1"},
        // The type name ends at the first ".chk": the loader opens a.chk.
        {"double extension", "a.chk", "a.chk.chk", "a.chk", "a", TLoadResult::Loaded, "a"},
        // The extension is case-sensitive: no type name, and the loader cannot open ".chk".
        {"upper-case extension", "loco1.CHK", "loco1.CHK", ".chk", "", TLoadResult::Failed, "-8 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TTestBench t;
        t.Dir.Write(c.FileWritten, WagonChk());

        const TLoadReport report = t.Bench.Load(t.Dir.Dir() + c.FileChosen, "3");

        EXPECT_EQ(report.Result, c.Result) << report.Message;
        EXPECT_EQ(t.Vehicle(0).FileName, t.Dir.Dir() + c.FileOpened);
        EXPECT_EQ(t.Vehicle(0).TypeName, c.TypeName);
        EXPECT_EQ(t.Bench.Labels.Label1, c.Label1);
    }
}

TEST(LoadPath, PathWithoutSeparatorIsReadFromTheCurrentDirectory) {
    TTestBench t;
    t.Dir.Write("loco1.chk", WagonChk());
    const TInDirectory inBenchDirectory(t.Dir.Dir());

    EXPECT_EQ(t.Bench.Load("loco1.chk", "3").Result, TLoadResult::Loaded);

    EXPECT_EQ(t.Vehicle(0).FileName, "loco1.chk");
    EXPECT_EQ(t.Vehicle(0).TypeName, "loco1");
}

TEST(LoadPath, DirectoryLongerThan255CharactersIsKeptWhole) {
    TTestBench t;
    const std::string directory =
        t.Dir.Dir() + std::string(150, 'a') + "/" + std::string(150, 'b') + "/";
    std::filesystem::create_directories(directory);
    WriteFile(directory + "loco1.chk", WagonChk());

    EXPECT_EQ(t.Bench.Load(directory + "loco1.chk", "3").Result, TLoadResult::Loaded);

    EXPECT_EQ(t.Vehicle(0).FileName, directory + "loco1.chk");
    EXPECT_EQ(t.Vehicle(0).TypeName, "loco1");
}

// --- placement and coupling ---------------------------------------------------------------------

TEST(LoadPlacement, VehiclesOfMixedLengthsTouchEndToEndAndCouple) {
    TTestBench t;
    ASSERT_TRUE(t.Join("long", WagonChk("20")));
    ASSERT_TRUE(t.Join("middle", WagonChk("15")));
    ASSERT_TRUE(t.Join("short", WagonChk("10")));

    const double expectedX[] = {0.0, -17.5, -30.0};
    for (int slot = 0; slot < 3; ++slot) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        EXPECT_DOUBLE_EQ(t.Position(slot).X, expectedX[slot]);
        EXPECT_EQ(t.Vehicle(slot).Loc.X, t.Position(slot).X);
        EXPECT_EQ(t.Vehicle(slot).Loc.Y, t.Position(slot).Y);
        EXPECT_EQ(t.Vehicle(slot).Loc.Z, t.Position(slot).Z);
    }

    // Each vehicle ahead holds the one behind at end 2, which holds it at end 1; the leading
    // vehicle's end 1 and the last vehicle's end 2 stay free.
    for (int slot = 1; slot < 3; ++slot) {
        SCOPED_TRACE("pair ending in slot " + std::to_string(slot));
        const auto behind = static_cast<std::size_t>(slot);
        EXPECT_EQ(t.Vehicle(slot - 1).Couplers[2].NeighbourSlot, &t.Bench.Consist[behind]);
        EXPECT_EQ(t.Vehicle(slot).Couplers[1].NeighbourSlot, &t.Bench.Consist[behind - 1]);
        EXPECT_EQ(t.Vehicle(slot - 1).Couplers[2].CouplerFlag, 3);
        EXPECT_EQ(t.Vehicle(slot).Couplers[1].CouplerFlag, 3);
        EXPECT_NEAR(EndDistance(t.Vehicle(slot - 1).Loc, t.Vehicle(slot).Loc,
                                t.Vehicle(slot - 1).Dim, t.Vehicle(slot).Dim),
                    0.0, 1e-9);
    }
    EXPECT_EQ(t.Vehicle(0).Couplers[1].NeighbourSlot, nullptr);
    EXPECT_EQ(t.Vehicle(0).Couplers[1].CouplerFlag, 0);
    EXPECT_EQ(t.Vehicle(2).Couplers[2].NeighbourSlot, nullptr);
    EXPECT_EQ(t.Vehicle(2).Couplers[2].CouplerFlag, 0);
}

TEST(LoadCoupling, FlagsAreReadAtEachPress) {
    TTestBench t;
    ASSERT_TRUE(t.Join("wagon", WagonChk(), "3"));
    ASSERT_TRUE(t.Join("wagon", WagonChk(), "7"));
    ASSERT_TRUE(t.Join("wagon", WagonChk(), "3"));

    EXPECT_EQ(t.Vehicle(0).Couplers[2].CouplerFlag, 7);
    EXPECT_EQ(t.Vehicle(1).Couplers[1].CouplerFlag, 7);
    EXPECT_EQ(t.Vehicle(1).Couplers[2].CouplerFlag, 3);
    EXPECT_EQ(t.Vehicle(2).Couplers[1].CouplerFlag, 3);
    EXPECT_EQ(t.Bench.CouplingFlags, 3);
}

TEST(LoadCoupling, FlagsKeepTheLowEightBitsOfTheInteger) {
    struct Case {
        const char* Text;
        int Flags;
    };
    const Case cases[] = {{"256", 0}, {"-1", 255},  {"7", 7},           {"3", 3},
                          {"+5", 5},  {"511", 255}, {"-2147483648", 0}, {"2147483647", 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        TTestBench t;
        ASSERT_TRUE(t.Join("wagon", WagonChk(), "0"));

        ASSERT_TRUE(t.Join("wagon", WagonChk(), c.Text));

        EXPECT_EQ(t.Bench.CouplingFlags, c.Flags);
        EXPECT_EQ(t.Vehicle(0).Couplers[2].CouplerFlag, c.Flags);
        EXPECT_EQ(t.Vehicle(1).Couplers[1].CouplerFlag, c.Flags);
    }
}

TEST(LoadCoupling, FlagsTextThatIsNoIntegerEndsThePressWithNothingChanged) {
    for (const char* text : {"x", "", "3.5", "-", "3 ", "0x10", "2147483648"}) {
        SCOPED_TRACE(std::string("'") + text + "'");
        TTestBench t;
        ASSERT_TRUE(t.Join("wagon", WagonChk(), "7"));
        const TBenchLabels labels = t.Bench.Labels;

        const TLoadReport report = t.Load("wagon", WagonChk(), text);

        EXPECT_EQ(report.Result, TLoadResult::NotAnInteger);
        EXPECT_EQ(report.Message, std::string("'") + text + "' is not a valid integer value");
        EXPECT_EQ(t.Bench.VehicleCounter, 1);
        EXPECT_EQ(t.Bench.Consist[1], nullptr);
        EXPECT_EQ(t.Bench.CouplingFlags, 7);
        EXPECT_EQ(t.Bench.Labels.Label1, labels.Label1);
        EXPECT_EQ(t.Bench.Labels.Label49, labels.Label49);
        EXPECT_TRUE(t.Bench.Controls.Button1);
        EXPECT_TRUE(t.Bench.Controls.BStart);

        // Load is still there for a valid text.
        EXPECT_TRUE(t.Join("wagon", WagonChk(), "3"));
    }
}

TEST(LoadCoupling, FlagsTextThatIsNoIntegerLeavesTheLeadingVehicleUntouched) {
    TTestBench t;

    EXPECT_EQ(t.Load("wagon", WagonChk(), "x").Result, TLoadResult::NotAnInteger);

    // Create has not been applied: the all-zero object of start-up is still there.
    EXPECT_EQ(t.Vehicle(0).Category, 0);
    EXPECT_TRUE(t.Vehicle(0).TypeName.empty());
    EXPECT_TRUE(t.Vehicle(0).Name.empty());
    EXPECT_EQ(t.Bench.Labels.Label1, "TypeName");
    EXPECT_EQ(t.Bench.Labels.Label49, "ilosc pojazdow");
    EXPECT_FALSE(t.Bench.Controls.BStart);
}

// --- the run controls ---------------------------------------------------------------------------

TEST(LoadStates, EachSuccessCountsListsTheTypeAndEnablesStart) {
    TTestBench t;

    ASSERT_TRUE(t.Join("engine", EngineChk()));
    EXPECT_TRUE(t.Bench.LoadOK);
    EXPECT_EQ(t.Bench.VehicleCounter, 1);
    EXPECT_EQ(t.Bench.Labels.Label1, "engine");
    EXPECT_EQ(t.Bench.Labels.Label49, "ilosc pojazdow 1");
    EXPECT_TRUE(t.Bench.Controls.BStart);
    EXPECT_TRUE(t.Bench.Controls.Button1);

    ASSERT_TRUE(t.Join("wagon", WagonChk()));
    ASSERT_TRUE(t.Join("coach", WagonChk("26")));
    EXPECT_EQ(t.Bench.VehicleCounter, 3);
    EXPECT_EQ(t.Bench.Labels.Label1, "engine wagon coach");
    EXPECT_EQ(t.Bench.Labels.Label49, "ilosc pojazdow 3");
    EXPECT_TRUE(t.Bench.Labels.Label1Hint.empty());
    EXPECT_TRUE(t.Bench.Controls.Button1);
    // Before Start nothing but Load writes labels.
    EXPECT_EQ(t.Bench.Labels.Label4, "Lokacja x");
    EXPECT_EQ(t.Bench.Labels.lczas, "Czas");
}

// A Load that fails after one success, and what the operator is told.
struct TFailedLoadCase {
    const char* Name;
    const char* FileText; // nullptr: the chosen file does not exist
    const char* Flags;
    const char* Label1;
    std::string Hint;
};

TEST(LoadStates, FailureShowsStatusAndLinesAndLocksLoadForGood) {
    const std::string unknownCategory = "Param. Category=bus M=40000 Vmax=80\n"
                                        "Dimensions: L=14 H=4 W=3\n";
    // Loads, but PrepareVehicle refuses a brake type without a brake system.
    const std::string brakeTypeWithoutSystem = WagonChk() + "Brake: BrakeType=Knorr\n";
    // No couplers: the mechanical bit of the flags cannot be honoured.
    const std::string noCouplers = "Param. Category=train M=20000 Vmax=100\n"
                                   "Dimensions: L=14 H=4 W=3\n"
                                   "Wheels: D=0.9 Tw=1.435 Axle=2'2' Ad=1\n";
    // Neither "Param." nor "Dimensions:": the status stays 0 although the load failed.
    const std::string wheelsOnly = "Wheels: D=0.9 Tw=1.435 Axle=2'2' Ad=1\n";
    const TFailedLoadCase cases[] = {
        {"file missing", nullptr, "3", "-8 0", LoadStatusMeaning(LoadStatus::CannotOpen)},
        {"no body lines", wheelsOnly.c_str(), "3", "0 1", LoadStatusMeaning(LoadStatus::Success)},
        // The loader stops at the line of the error.
        {"unknown category", unknownCategory.c_str(), "3", "-7 1",
         LoadStatusMeaning(LoadStatus::UnknownCategory)},
        {"preparation refused", brakeTypeWithoutSystem.c_str(), "3", "0 5",
         InconsistentVehicleMeaning()},
        {"coupling refused", noCouplers.c_str(), "3", "0 3",
         "the vehicle cannot be coupled with flags 3: a mechanical coupling needs touching ends "
         "with the same coupler type"},
    };
    for (const TFailedLoadCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTestBench t;
        ASSERT_TRUE(t.Join("wagon", WagonChk()));
        const std::string chosen =
            c.FileText ? t.Dir.Write("failing.chk", c.FileText) : t.Dir.Dir() + "failing.chk";

        const TLoadReport report = t.Bench.Load(chosen, c.Flags);

        EXPECT_EQ(report.Result, TLoadResult::Failed);
        EXPECT_FALSE(t.Bench.LoadOK);
        EXPECT_EQ(t.Bench.Labels.Label1, c.Label1);
        EXPECT_EQ(t.Bench.Labels.Label1Hint, c.Hint);
        EXPECT_EQ(report.Message, c.Hint);
        EXPECT_FALSE(t.Bench.Controls.Button1);
        EXPECT_TRUE(t.Bench.Controls.BStart); // as the earlier success left it
        // The failed vehicle keeps its slot but is not counted.
        EXPECT_EQ(t.Bench.VehicleCounter, 1);
        EXPECT_NE(t.Bench.Consist[1], nullptr);
        EXPECT_EQ(t.Bench.Labels.Label49, "ilosc pojazdow 1");

        // Load stays locked, even for a good file.
        EXPECT_EQ(t.Load("wagon", WagonChk()).Result, TLoadResult::Failed);
        EXPECT_EQ(t.Bench.VehicleCounter, 1);
        EXPECT_EQ(t.Bench.Labels.Label1, c.Label1);

        // Start leaves the failed vehicle out: only the leading vehicle runs.
        ASSERT_TRUE(t.Bench.Start());
        EXPECT_EQ(t.Bench.VehicleCounter, 0);
        t.Bench.Tick();
        EXPECT_EQ(t.Vehicle(0).CurrentCondition.Friction, 0.35);
        EXPECT_NE(t.Vehicle(1).CurrentCondition.Friction, 0.35);
    }
}

TEST(LoadStates, FailedFirstLoadLeavesStartDisabled) {
    TTestBench t;

    EXPECT_EQ(t.Bench.Load(t.Dir.Dir() + "missing.chk", "3").Result, TLoadResult::Failed);

    EXPECT_EQ(t.Bench.Labels.Label1, "-8 0");
    EXPECT_FALSE(t.Bench.Controls.Button1);
    EXPECT_FALSE(t.Bench.Controls.BStart);
    EXPECT_EQ(t.Bench.VehicleCounter, 0);
    EXPECT_FALSE(t.Bench.Start());
}

TEST(LoadStates, ThirtyOneVehiclesFillTheConsistAndAllRun) {
    TTestBench t;
    for (int slot = 0; slot < TBench::SlotCount; ++slot)
        ASSERT_TRUE(t.Join("wagon", WagonChk("10"))) << "slot " << slot;

    EXPECT_EQ(t.Bench.VehicleCounter, 31);
    EXPECT_EQ(t.Bench.Labels.Label49, "ilosc pojazdow 31");
    EXPECT_FALSE(t.Bench.Controls.Button1);
    EXPECT_TRUE(t.Bench.Controls.BStart);
    EXPECT_DOUBLE_EQ(t.Position(30).X, -300.0);
    // There is no 32nd slot.
    EXPECT_EQ(t.Load("wagon", WagonChk("10")).Result, TLoadResult::Failed);
    EXPECT_EQ(t.Bench.VehicleCounter, 31);

    ASSERT_TRUE(t.Bench.Start());
    EXPECT_EQ(t.Bench.VehicleCounter, 30);
    t.Bench.Tick();

    // Every vehicle took its motion step on the bench's track and line.
    for (int slot = 0; slot < TBench::SlotCount; ++slot) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        EXPECT_EQ(t.Vehicle(slot).CurrentCondition.Friction, 0.35);
        EXPECT_EQ(t.Vehicle(slot).CurrentSupply.Voltage, 3000.0);
    }
    EXPECT_EQ(t.Bench.Labels.Label44, "  -300.0 m");
}

// --- the vehicles' identity ---------------------------------------------------------------------

TEST(LoadCreate, LeadingVehicleAndTheOthersAreNamedAndSeatedBySlot) {
    TTestBench t;
    ASSERT_TRUE(t.Join("engine", EngineChk()));
    ASSERT_TRUE(t.Join("wagon", WagonChk()));
    ASSERT_TRUE(t.Join("coach", WagonChk("26")));

    struct Expected {
        const char* Name;
        const char* TypeName;
        int CabSide;
    };
    const Expected expected[] = {{"lokomotywa", "engine", 1}, {"1", "wagon", 0}, {"2", "coach", 0}};
    for (int slot = 0; slot < 3; ++slot) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        const TMoverParameters& v = t.Vehicle(slot);
        EXPECT_EQ(v.Name, expected[slot].Name);
        EXPECT_EQ(v.TypeName, expected[slot].TypeName);
        EXPECT_EQ(v.CabSide, expected[slot].CabSide);
        EXPECT_EQ(v.SpeedKmh, 0.0);
        EXPECT_EQ(v.Velocity, 0.0);
        EXPECT_EQ(v.LoadAmount, 0);
        EXPECT_TRUE(v.LoadKind.empty());
        // Prepared with charged brakes: the pipe at its release pressure, the local brake off.
        EXPECT_EQ(v.PipePress, v.HiPP);
        EXPECT_EQ(v.LBP, 0);
    }
}

// --- the automatic relay box --------------------------------------------------------------------

TEST(LoadAutoRelay, CheckBoxFollowsTheLeadingVehiclesRelay) {
    struct Case {
        const char* Controls; // added to the engine's "Cntrl." line
        bool Checked;
        bool Enabled;
        bool RelayOn;
    };
    const Case cases[] = {
        // Always on: checked, and the box's action (refused for such a relay) keeps it on.
        {"AutoRelay=Yes", true, false, true},
        {"AutoRelay=Optional", false, true, false},
        {"", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Controls);
        TTestBench t;

        ASSERT_TRUE(t.Join("engine", EngineChk(c.Controls)));

        EXPECT_EQ(t.Bench.Controls.CheckBox1Checked, c.Checked);
        EXPECT_EQ(t.Bench.Controls.CheckBox1, c.Enabled);
        EXPECT_EQ(t.Vehicle(0).AutoRelayOn, c.RelayOn);
    }
}

TEST(LoadAutoRelay, OnlyTheLeadingVehicleSetsTheCheckBox) {
    TTestBench t;
    ASSERT_TRUE(t.Join("engine", EngineChk()));

    ASSERT_TRUE(t.Join("optional", EngineChk("AutoRelay=Optional")));
    ASSERT_TRUE(t.Join("always", EngineChk("AutoRelay=Yes")));

    EXPECT_FALSE(t.Bench.Controls.CheckBox1);
    EXPECT_FALSE(t.Bench.Controls.CheckBox1Checked);
    EXPECT_TRUE(t.Vehicle(2).AutoRelayOn);
}

// --- a table entry that is no number ------------------------------------------------------------

// Sand, power and a brake table whose first row has "x" for its fill rate, on line 5.
const std::string BrakeTableWithALetter =
    "Param. Category=train M=30000 Vmax=60 PWR=500 SandCap=50\n"
    "Dimensions: L=12 H=4 W=3\n"
    "Wheels: D=0.9 Tw=1.435 Axle=2'2' Ad=1\n"
    "Cntrl. BrakeSystem=Pneumatic BCPN=1\n"
    "-1 0.5 -1 x Pneumatic\n"
    "0 0.5 -1 1 Pneumatic\n"
    "1 0.35 -1 1 Pneumatic\n";

TEST(LoadInputError, LeadingVehicleIsReplacedAndLoadStaysOpen) {
    TTestBench t;

    const TLoadReport report = t.Load("letter", BrakeTableWithALetter);

    EXPECT_EQ(report.Result, TLoadResult::InputError);
    EXPECT_NE(report.Message.find(t.Dir.Dir() + "letter.chk"), std::string::npos) << report.Message;
    EXPECT_NE(report.Message.find("line 5"), std::string::npos) << report.Message;
    EXPECT_NE(report.Message.find("'x'"), std::string::npos) << report.Message;
    EXPECT_EQ(t.Bench.VehicleCounter, 0);
    EXPECT_FALSE(t.Bench.LoadOK);
    EXPECT_TRUE(t.Bench.Controls.Button1);
    EXPECT_FALSE(t.Bench.Controls.BStart);
    EXPECT_EQ(t.Bench.Labels.Label1, "TypeName");
    // A fresh object replaces the half-read one.
    EXPECT_EQ(t.Vehicle(0).Category, 0);
    EXPECT_EQ(t.Vehicle(0).PWR, 0.0);
    EXPECT_EQ(t.Vehicle(0).SandCap, 0);
    EXPECT_TRUE(t.Vehicle(0).TypeName.empty());

    // The next file makes the leading vehicle alone, with nothing of the first file.
    ASSERT_TRUE(t.Join("wagon", WagonChk()));
    EXPECT_EQ(t.Vehicle(0).Name, "lokomotywa");
    EXPECT_EQ(t.Vehicle(0).PWR, 0.0);
    EXPECT_EQ(t.Vehicle(0).SandCap, 0);
    EXPECT_EQ(t.Vehicle(0).BCPN, 0);
    EXPECT_EQ(t.Bench.VehicleCounter, 1);
    EXPECT_EQ(t.Bench.Labels.Label1, "wagon");
}

TEST(LoadInputError, LaterVehicleIsNotCountedAndTheNextLoadTakesItsSlot) {
    TTestBench t;
    ASSERT_TRUE(t.Join("wagon", WagonChk()));

    EXPECT_EQ(t.Load("letter", BrakeTableWithALetter).Result, TLoadResult::InputError);

    EXPECT_FALSE(t.Bench.LoadOK); // the last load failed, whatever the one before did
    EXPECT_EQ(t.Bench.VehicleCounter, 1);
    EXPECT_TRUE(t.Bench.Controls.Button1);
    EXPECT_TRUE(t.Bench.Controls.BStart);
    EXPECT_EQ(t.Bench.Labels.Label1, "wagon");
    EXPECT_EQ(t.Bench.Labels.Label49, "ilosc pojazdow 1");
    EXPECT_EQ(t.Vehicle(0).Couplers[2].NeighbourSlot, nullptr);

    ASSERT_TRUE(t.Join("second", WagonChk("20")));
    EXPECT_EQ(t.Bench.VehicleCounter, 2);
    EXPECT_EQ(t.Bench.Labels.Label1, "wagon second");
    EXPECT_EQ(t.Vehicle(1).TypeName, "second");
    EXPECT_EQ(t.Vehicle(1).PWR, 0.0);
    EXPECT_DOUBLE_EQ(t.Position(1).X, -17.0);
    EXPECT_EQ(t.Vehicle(0).Couplers[2].NeighbourSlot, &t.Bench.Consist[1]);
}

} // namespace
