// Buffer and coupler forces between neighbours, impact marking, automatic coupling, forgetting
// far neighbours, the collision rule and coupler breakage.
#include "consist_fixture.h"
#include "mover.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr double Dt = 0.02; // s, the bench's step

// A 20 m wagon of 40 t whose two ends carry the same buffers and coupler: kC 1e6 N/m,
// coupler travel 0.1 m, FmaxC 500 kN, kB 2e6 N/m, buffer travel 0.05 m, FmaxB 800 kN.
std::string Wagon(const std::string& couplerType = "Screw", const std::string& beta = "0") {
    return "Param. Category=train M=40000 Vmax=80\n"
           "Dimensions: L=20 H=4 W=3\n"
           "BuffCoupl. CType=" +
           couplerType + " kC=1000 DmaxC=0.1 FmaxC=500 kB=2000 DmaxB=0.05 FmaxB=800 beta=" + beta +
           "\n";
}

// Moves the second vehicle so that the gap between the two is the given one (negative:
// the buffers are compressed).
void SetGap(TTestConsist& consist, double gap) {
    consist[1].Loc.X = -20.0 - gap;
}

} // namespace

TEST(CouplerForce, CoupledLinkActsOnBothVehiclesFromOneComputation) {
    struct Case {
        const char* name;
        double gap;        // m, between the two vehicles
        double frontSpeed; // m/s; the rear vehicle stands
        int computingSlot; // the vehicle whose force step runs first
        double frontForce; // N, at the front vehicle's end 2
    };
    // Mean betas 0.2; coupled damping Fmax (500 + 800 + 500 + 800) kN / 2 = 1.3 MN.
    const std::vector<Case> cases = {
        {"stretched, front first", 0.01, 0.0, 0, -10000.0},
        {"stretched, rear first", 0.01, 0.0, 1, -10000.0},
        {"compressed, front first", -0.01, 0.0, 0, 20000.0},
        {"compressed, rear first", -0.01, 0.0, 1, 20000.0},
        {"stretched and separating", 0.01, 1.0, 0, -10000.0 - 1.3e6 * 0.2},
        {"stretched and separating, rear first", 0.01, 1.0, 1, -10000.0 - 1.3e6 * 0.2},
        {"compressed and separating", -0.01, 1.0, 0, 20000.0 - 1.3e6 * 0.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTestConsist consist;
        TMoverParameters& front = consist.Add(Wagon("Screw", "0.1"));
        TMoverParameters& rear = consist.Add(Wagon("Screw", "0.3"), 1);
        SetGap(consist, c.gap);
        front.Velocity = c.frontSpeed;

        if (c.computingSlot == 0) {
            EXPECT_NEAR(front.CouplerForceOf(2, Dt), c.frontForce, 1e-6);
            EXPECT_NEAR(rear.Couplers[1].CouplerForce, -c.frontForce, 1e-6);
            EXPECT_NEAR(rear.CouplerForceOf(1, Dt), -c.frontForce, 1e-6);
        } else {
            EXPECT_NEAR(rear.CouplerForceOf(1, Dt), -c.frontForce, 1e-6);
            EXPECT_NEAR(front.Couplers[2].CouplerForce, c.frontForce, 1e-6);
            EXPECT_NEAR(front.CouplerForceOf(2, Dt), c.frontForce, 1e-6);
        }
        // Within the travels of both sides no impact is marked.
        EXPECT_FALSE(front.Couplers[2].ImpactPending);
        EXPECT_FALSE(rear.Couplers[1].ImpactPending);
    }
}

TEST(CouplerForce, ReactionStoredByTheNeighbourIsReturnedUntouched) {
    TTestConsist consist;
    consist.Add(Wagon());
    TMoverParameters& rear = consist.Add(Wagon(), 1);
    SetGap(consist, 0.5); // far beyond the travel: a fresh computation would mark an impact
    TBuffCoupl& end1 = rear.Couplers[1];
    end1.CouplerForce = 1234.0;
    end1.EndGap = -0.02;
    end1.ImpactPending = true;

    EXPECT_EQ(rear.CouplerForceOf(1, Dt), 1234.0);
    EXPECT_EQ(end1.EndGap, -0.02);
    EXPECT_TRUE(end1.ImpactPending);
    EXPECT_EQ(consist[0].Couplers[2].CouplerForce, 0.0);
}

TEST(CouplerForce, CoupledLinkAtZeroGapCarriesNoForceEvenWhileMoving) {
    TTestConsist consist;
    TMoverParameters& front = consist.Add(Wagon("Screw", "0.5"));
    TMoverParameters& rear = consist.Add(Wagon("Screw", "0.5"), 1);
    front.Velocity = 3.0;
    EXPECT_EQ(front.CouplerForceOf(2, Dt), 0.0);
    EXPECT_EQ(front.Couplers[2].EndGap, 0.0);
    EXPECT_EQ(rear.Couplers[1].CouplerForce, 0.0);
}

TEST(CouplerForce, TouchingBuffersAloneAreComputedByEachSideWithItsOwnDamping) {
    TTestConsist consist;
    TMoverParameters& front = consist.Add(Wagon("Screw", "0.1"));
    TMoverParameters& rear = consist.Add(Wagon("Screw", "0.3"), 0);
    SetGap(consist, -0.01);
    front.Velocity = 1.0;

    // Spring 2e6 N/m × 0.01 m; damping with this side's beta and FmaxC + FmaxB = 1.3 MN.
    EXPECT_NEAR(front.CouplerForceOf(2, Dt), 20000.0 - 1.3e6 * 0.1, 1e-6);
    EXPECT_EQ(rear.Couplers[1].CouplerForce, 0.0); // not mirrored
    EXPECT_NEAR(rear.CouplerForceOf(1, Dt), -20000.0 + 1.3e6 * 0.3, 1e-6);
    EXPECT_EQ(front.Couplers[2].CouplerForce, 0.0);
}

TEST(CouplerForce, TravelBeyondBothSidesMarksAnImpact) {
    struct Case {
        double gap;
        bool impact;
    };
    // Coupler travels 0.1 + 0.1 m, buffer travels 0.05 + 0.05 m.
    const std::vector<Case> cases = {{0.19, false}, {0.21, true}, {-0.09, false}, {-0.11, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        TTestConsist consist;
        TMoverParameters& front = consist.Add(Wagon());
        consist.Add(Wagon(), 1);
        SetGap(consist, c.gap);
        front.CouplerForceOf(2, Dt);
        EXPECT_EQ(front.Couplers[2].ImpactPending, c.impact);
        EXPECT_NEAR(front.Couplers[2].EndGap, c.gap, 1e-9);

        // The next computation of the end, back within the travel, clears the mark.
        SetGap(consist, 0.0);
        front.CouplerForceOf(2, Dt);
        EXPECT_FALSE(front.Couplers[2].ImpactPending);
    }
}

TEST(CouplerForce, AutomaticCouplerEngagesOnlyOnItsOwnSide) {
    struct Case {
        const char* type;
        std::uint8_t flagsBefore;
        std::uint8_t flagAfter;
    };
    const std::vector<Case> cases = {{"Automatic", 0, 1}, {"Screw", 0, 0}, {"Automatic", 3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << ", flags " << int(c.flagsBefore));
        TTestConsist consist;
        TMoverParameters& front = consist.Add(Wagon(c.type));
        TMoverParameters& rear = consist.Add(Wagon(c.type), c.flagsBefore);
        SetGap(consist, -0.15); // beyond both buffer travels

        const double force = front.CouplerForceOf(2, Dt);
        EXPECT_NEAR(force, 2e6 * 0.15, 1e-6);
        EXPECT_TRUE(front.Couplers[2].ImpactPending);
        EXPECT_EQ(front.Couplers[2].CouplerFlag, c.flagAfter);
        EXPECT_EQ(rear.Couplers[1].CouplerFlag, c.flagsBefore);
        // Once coupled, the link is mirrored into the neighbour.
        EXPECT_EQ(rear.Couplers[1].CouplerForce, c.flagAfter != 0 ? -force : 0.0);
    }
}

TEST(CouplerForce, BuffersOnlyNeighbourFartherThan200mIsForgotten) {
    struct Case {
        double gap;
        std::uint8_t flags;
        bool kept;
    };
    const std::vector<Case> cases = {
        {5.0, 0, true}, {200.0, 0, true}, {201.0, 0, false}, {201.0, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gap << " m, flags " << int(c.flags));
        TTestConsist consist;
        TMoverParameters& front = consist.Add(Wagon());
        TMoverParameters& rear = consist.Add(Wagon(), c.flags);
        SetGap(consist, c.gap);

        const double force = front.CouplerForceOf(2, Dt);
        if (c.flags == 0) {
            EXPECT_EQ(force, 0.0);
        }
        EXPECT_EQ(front.NeighbourAt(2) != nullptr, c.kept);
        EXPECT_EQ(rear.NeighbourAt(1) != nullptr, c.kept);
        if (!c.kept) {
            EXPECT_EQ(front.CouplerForceOf(2, Dt), 0.0);
        }
    }
}

TEST(CouplerForce, EmptyNeighbourSlotCountsAsNoNeighbour) {
    TTestConsist consist;
    TMoverParameters& front = consist.Add(Wagon());
    consist.Add(Wagon(), 3);
    consist.Slot(1)->reset();
    front.Velocity = 5.0;
    front.Couplers[2].ImpactPending = true;

    EXPECT_EQ(front.CouplerForceOf(2, Dt), 0.0);
    EXPECT_FALSE(front.Couplers[2].ImpactPending);
    front.HandleImpact(2, Dt);
    EXPECT_EQ(front.Velocity, 5.0);
    EXPECT_EQ(front.Couplers[2].CouplerFlag, 3);
}

TEST(Collide, ExchangesSpeedsAndLosesTheShareBetaOfTheEnergy) {
    struct Case {
        const char* name;
        double vBehind, vAhead;
        bool onlyApproaching;
        double mBehind, mAhead, beta;
        double vBehindAfter, vAheadAfter, impulse;
    };
    const std::vector<Case> cases = {
        {"equal masses swap", 3.0, 1.0, true, 1000.0, 1000.0, 0.0, 1.0, 3.0, 2000.0},
        {"beta 0.19 keeps 0.9 of the speeds", 3.0, 1.0, true, 1000.0, 1000.0, 0.19, 0.9, 2.7,
         2000.0 * 0.81},
        {"separating, only when approaching", 1.0, 3.0, true, 1000.0, 1000.0, 0.19, 1.0, 3.0, 0.0},
        {"separating, always", 1.0, 3.0, false, 1000.0, 1000.0, 0.0, 3.0, 1.0, -2000.0},
        {"equal speeds still lose speed", 10.0, 10.0, false, 1000.0, 1000.0, 0.19, 9.0, 9.0, 0.0},
        {"heavy behind pushes light ahead", 1.0, 0.0, true, 3000.0, 1000.0, 0.0, 0.5, 1.5, 3000.0},
        // More than all the energy cannot be lost: the speeds end at 0, never NaN.
        {"beta above 1", 3.0, 1.0, true, 1000.0, 1000.0, 1.5, 0.0, 0.0, -1000.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double vBehind = c.vBehind;
        double vAhead = c.vAhead;
        const double impulse =
            Collide(vBehind, vAhead, c.onlyApproaching, c.mBehind, c.mAhead, c.beta);
        EXPECT_NEAR(vBehind, c.vBehindAfter, 1e-12);
        EXPECT_NEAR(vAhead, c.vAheadAfter, 1e-12);
        EXPECT_NEAR(impulse, c.impulse, 1e-9);
    }
}

TEST(HandleImpact, CoupledPairAtEqualSpeedStillLosesSpeed) {
    TTestConsist consist;
    TMoverParameters& front = consist.Add(Wagon("Screw", "0.19"));
    TMoverParameters& rear = consist.Add(Wagon("Screw", "0.19"), 1);
    SetGap(consist, -0.11);
    front.CouplerForceOf(2, Dt);
    ASSERT_TRUE(front.Couplers[2].ImpactPending);
    front.Velocity = rear.Velocity = 10.0;
    front.Acceleration = rear.Acceleration = 0.0;

    const TScriptedDraws noDraw{0.0};
    front.HandleImpact(2, Dt);
    EXPECT_NEAR(front.Velocity, 9.0, 1e-12);
    EXPECT_NEAR(rear.Velocity, 9.0, 1e-12);
    EXPECT_NEAR(front.Acceleration, -50.0, 1e-9);
    EXPECT_NEAR(rear.Acceleration, -50.0, 1e-9);
    // Compressed buffers never break the coupler and draw no number.
    EXPECT_EQ(noDraw.Remaining(), 1u);
    EXPECT_EQ(front.Couplers[2].CouplerFlag, 1);
    // The mark stays until the next force computation of the end.
    EXPECT_TRUE(front.Couplers[2].ImpactPending);
}

TEST(HandleImpact, BuffersOnlyPairCollidesOnlyWhileApproaching) {
    struct Case {
        double frontSpeed, rearSpeed;
        double frontAfter, rearAfter;
    };
    // The rear vehicle is behind; equal masses and beta 0 swap the speeds.
    for (const Case& c : std::vector<Case>{{0.0, 1.0, 1.0, 0.0}, {1.0, 0.0, 1.0, 0.0}}) {
        TTestConsist consist;
        TMoverParameters& front = consist.Add(Wagon());
        TMoverParameters& rear = consist.Add(Wagon(), 0);
        SetGap(consist, -0.11);
        front.Velocity = c.frontSpeed;
        rear.Velocity = c.rearSpeed;
        front.HandleImpact(2, Dt);
        EXPECT_EQ(front.Velocity, c.frontAfter);
        EXPECT_EQ(rear.Velocity, c.rearAfter);
    }
}

TEST(HandleImpact, JerkedCouplerBreaksWithChanceOfRatingOverForce) {
    struct Case {
        const char* name;
        std::uint8_t flags;
        std::uint8_t damageBefore;
        double gap;       // m
        double rearSpeed; // m/s; the front vehicle stands
        double draw;
        std::size_t drawsLeft;
        bool breaks;
        bool emergency;
        bool event;
    };
    // The rear vehicle runs away at 2 m/s: the impulse is 2 m/s × 40 t and the force
    // 80 000 N s / (0.02 + 0.01) s, so the chance is (500 000 + 1) N / 2 666 667 N =
    // 0.187500375. The draws just under and over it tell the rating + 1 N from the bare rating.
    const std::vector<Case> cases = {
        {"pipe joined", 3, 0, 0.25, -2.0, 0.1875002, 0, true, true, true},
        {"mechanical only", 1, 0, 0.25, -2.0, 0.1875002, 0, true, false, true},
        {"lucky draw", 3, 0, 0.25, -2.0, 0.1875005, 0, false, false, false},
        {"second break", 3, 8, 0.25, -2.0, 0.1875002, 0, true, true, false},
        {"compressed buffers never break", 3, 0, -0.11, 2.0, 0.0, 1, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTestConsist consist;
        TMoverParameters& front = consist.Add(Wagon());
        TMoverParameters& rear = consist.Add(Wagon(), c.flags);
        SetGap(consist, c.gap);
        front.CouplerForceOf(2, Dt);
        ASSERT_TRUE(front.Couplers[2].ImpactPending);
        rear.Velocity = c.rearSpeed;
        front.DmgFlag = c.damageBefore;

        const TScriptedDraws draws{c.draw};
        front.HandleImpact(2, Dt);
        EXPECT_EQ(draws.Remaining(), c.drawsLeft);
        // Equal masses and beta 0 swap the speeds.
        EXPECT_EQ(front.Velocity, c.rearSpeed);
        EXPECT_EQ(rear.Velocity, 0.0);
        EXPECT_NEAR(front.Acceleration, c.rearSpeed / Dt, 1e-9);
        EXPECT_NEAR(rear.Acceleration, -c.rearSpeed / Dt, 1e-9);

        const std::uint8_t flagsAfter = c.breaks ? 0 : c.flags;
        EXPECT_EQ(front.Couplers[2].CouplerFlag, flagsAfter);
        EXPECT_EQ(rear.Couplers[1].CouplerFlag, flagsAfter);
        EXPECT_EQ((front.DmgFlag & 8) != 0, c.breaks || c.damageBefore != 0);
        EXPECT_EQ(front.EmergencyBrake, c.emergency);
        EXPECT_EQ(front.EventFlag, c.event);
        EXPECT_EQ(rear.DmgFlag, 0);
        // The two stay neighbours: a broken link still pushes through the buffers.
        EXPECT_EQ(front.NeighbourAt(2), &rear);
        EXPECT_EQ(rear.NeighbourAt(1), &front);
    }
}
