// The operator's buttons on the bench: each moves one control of the leading vehicle and of no
// other, the main switch can only be closed, and before any Load they meet the all-zero object.
#include "bench_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Two series-motor locomotives coupled with flags 3: no control line, so a control of the
// leading vehicle reaches the second one only if a button wrongly acts on it directly.
struct TTwoLocomotives : TTestBench {
    TTwoLocomotives() {
        EXPECT_TRUE(Join("loco", SeriesMotorLocomotiveChk));
        EXPECT_TRUE(Join("loco", SeriesMotorLocomotiveChk));
    }
};

struct TButtonCase {
    const char* Name;
    TOperatorControl Control;
    void (*Prepare)(TMoverParameters&); // a state in which the control can act
    double (*Field)(const TMoverParameters&);
    double Before;
    double After;
};

void Nothing(TMoverParameters&) {}

TEST(OperatorButtons, EachMovesItsControlOnTheLeadingVehicleOnly) {
    const TButtonCase cases[] = {
        {"N+", TOperatorControl::Button3, Nothing,
         [](const TMoverParameters& v) { return static_cast<double>(v.MCP); }, 0, 1},
        {"N-", TOperatorControl::Button4, [](TMoverParameters& v) { v.MCP = 1; },
         [](const TMoverParameters& v) { return static_cast<double>(v.MCP); }, 1, 0},
        {"S+", TOperatorControl::BSInc, Nothing,
         [](const TMoverParameters& v) { return static_cast<double>(v.SCP); }, 0, 1},
        {"S-", TOperatorControl::BSDec, [](TMoverParameters& v) { v.SCP = 1; },
         [](const TMoverParameters& v) { return static_cast<double>(v.SCP); }, 1, 0},
        {"A+", TOperatorControl::Button9, Nothing,
         [](const TMoverParameters& v) { return static_cast<double>(v.ReverserPos); }, 0, 1},
        {"A-", TOperatorControl::Button10, Nothing,
         [](const TMoverParameters& v) { return static_cast<double>(v.ReverserPos); }, 0, -1},
        {"Mains", TOperatorControl::BMains, [](TMoverParameters& v) { v.MainsTimer = 10.0; },
         [](const TMoverParameters& v) { return v.Mains ? 1.0 : 0.0; }, 0, 1},
        {"F", TOperatorControl::Button11,
         [](TMoverParameters& v) {
             v.Mains = true;
             v.OverloadTripped = true;
         },
         [](const TMoverParameters& v) { return v.OverloadTripped ? 1.0 : 0.0; }, 1, 0},
        {"B+", TOperatorControl::Button5, Nothing,
         [](const TMoverParameters& v) { return static_cast<double>(v.BCP); }, 0, 1},
        {"B-", TOperatorControl::Button6, [](TMoverParameters& v) { v.BCP = 1; },
         [](const TMoverParameters& v) { return static_cast<double>(v.BCP); }, 1, 0},
        {"BA+", TOperatorControl::Button7, Nothing,
         [](const TMoverParameters& v) { return static_cast<double>(v.LBP); }, 0, 1},
        {"BA-", TOperatorControl::Button8, [](TMoverParameters& v) { v.LBP = 1; },
         [](const TMoverParameters& v) { return static_cast<double>(v.LBP); }, 1, 0},
        // The release request is bit 4 of the brake state.
        {"Luz", TOperatorControl::Button16, Nothing,
         [](const TMoverParameters& v) { return static_cast<double>(v.BrakeState); }, 0, 4},
        // A puff of 8 % of the 0.4 MPa maximum into the cylinders.
        {"ASB", TOperatorControl::Button12, Nothing,
         [](const TMoverParameters& v) { return v.BrakePress; }, 0, 0.032},
        {"Sand", TOperatorControl::Button13, Nothing,
         [](const TMoverParameters& v) { return v.SandOn ? 1.0 : 0.0; }, 0, 1},
        {"Autorelay", TOperatorControl::CheckBox1, Nothing,
         [](const TMoverParameters& v) { return v.AutoRelayOn ? 1.0 : 0.0; }, 0, 1},
    };
    for (const TButtonCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTwoLocomotives t;
        for (int slot = 0; slot < 2; ++slot) {
            // Both vehicles could take the control, the second one from its own cab too.
            t.Vehicle(slot).CabSide = 1;
            c.Prepare(t.Vehicle(slot));
            ASSERT_DOUBLE_EQ(c.Field(t.Vehicle(slot)), c.Before);
        }
        const auto secondBefore = ControlState(t.Vehicle(1));

        t.Bench.Operate(c.Control);

        EXPECT_DOUBLE_EQ(c.Field(t.Vehicle(0)), c.After);
        EXPECT_DOUBLE_EQ(c.Field(t.Vehicle(1)), c.Before);
        EXPECT_EQ(ControlState(t.Vehicle(1)), secondBefore);
    }
}

TEST(OperatorButtons, NoButtonOpensTheMainSwitch) {
    TTwoLocomotives t;
    t.Vehicle(0).MainsTimer = 10.0;
    t.Bench.Operate(TOperatorControl::BMains);
    ASSERT_TRUE(t.Vehicle(0).Mains);

    for (int control = 0; control <= static_cast<int>(TOperatorControl::CheckBox1); ++control) {
        t.Bench.Operate(static_cast<TOperatorControl>(control));
        EXPECT_TRUE(t.Vehicle(0).Mains) << "control " << control;
    }
}

TEST(OperatorButtons, BeforeAnyLoadOnlyTheLocalBrakeMovesOnTheZeroObject) {
    TTestBench t;
    const TMoverParameters& zero = t.Vehicle(0);
    const auto before = ControlState(zero);

    for (int control = 0; control <= static_cast<int>(TOperatorControl::CheckBox1); ++control) {
        const auto c = static_cast<TOperatorControl>(control);
        if (c == TOperatorControl::Button7 || c == TOperatorControl::Button8)
            continue;
        t.Bench.Operate(c);
        EXPECT_EQ(ControlState(zero), before) << "control " << control;
        EXPECT_EQ(zero.BrakePress, 0.0) << "control " << control;
        EXPECT_EQ(zero.CommandSlot.Command, "") << "control " << control;
    }

    // "BA+" raises the local brake up to 10, "BA-" lowers it again.
    for (int press = 0; press < 12; ++press)
        t.Bench.Operate(TOperatorControl::Button7);
    EXPECT_EQ(zero.LBP, 10);
    t.Bench.Operate(TOperatorControl::Button8);
    EXPECT_EQ(zero.LBP, 9);

    // Load prepares the vehicle with its local brake released.
    ASSERT_TRUE(t.Join("loco", SeriesMotorLocomotiveChk));
    EXPECT_EQ(t.Vehicle(0).LBP, 0);
}

} // namespace
