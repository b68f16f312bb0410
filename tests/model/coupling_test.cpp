// End conventions, the gap between vehicles, and attaching an end to a neighbour.
#include "consist_fixture.h"
#include "mover.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds small vehicle descriptions as text, loads them through the real file reader and checks
// how two ends are measured and attached. Vehicle positions are centres on the X axis, so two 20 m
// vehicles touch when the second stands at -20, with end 2 of the first facing end 1 of the
// second. Links refer to the slot that holds a neighbour, not to the vehicle itself, which is why
// the checks compare slot addresses.
std::string Vehicle(double length, const char* couplerType) {
    return "Param. Category=train M=40000 Vmax=80\nDimensions: L=" + std::to_string(length) +
           " H=4 W=3\nBuffCoupl. CType=" + couplerType +
           " kC=5000 DmaxC=0.1 FmaxC=850 kB=4000 DmaxB=0.1 FmaxB=1200\n";
}

// Two vehicles held in slots, the second placed at the given X behind the first.
struct TPair {
    // Loading creates each vehicle at the origin, so the rear one is moved only afterwards.
    TPair(const std::string& front, const std::string& rear, double rearX) {
        First = Load(front, "front");
        Second = Load(rear, "rear");
        Second->Loc.X = rearX;
    }
    // The type names both the file and the vehicle, so the two vehicles need different names to
    // keep their files apart in the shared directory.
    std::unique_ptr<TMoverParameters> Load(const std::string& text, const std::string& type) {
        Dir.Write(type + ".chk", text);
        auto v = std::make_unique<TMoverParameters>();
        v->Create(TPosition{}, TOrientation{}, 0.0, type, type, 0, "", 0);
        EXPECT_TRUE(v->LoadChkFile(Dir.Dir()));
        return v;
    }
    TTempDir Dir;
    TVehicleSlot First, Second;
};

} // namespace

TEST(Coupling, EndConventions) {
    EXPECT_EQ(OtherEnd(1), 2);
    EXPECT_EQ(OtherEnd(2), 1);
    EXPECT_EQ(EndSign(1), -1.0);
    EXPECT_EQ(EndSign(2), 1.0);
    // Numbers other than 1 and 2 give 0, not a direction.
    EXPECT_EQ(EndSign(0), 0.0);
    EXPECT_EQ(EndSign(3), 0.0);
}

TEST(Coupling, EndDistanceUsesTheHorizontalPlane) {
    const TDimension ten{3, 10, 4};
    // The offsets 6 and 8 give 10 m between centres, less two half lengths of 5 m; the 99 m of
    // height does not count.
    EXPECT_DOUBLE_EQ(EndDistance(TPosition{0, 0, 0}, TPosition{-6, 8, 99}, ten, ten), 0.0);
    EXPECT_DOUBLE_EQ(EndDistance(TPosition{0, 0, 0}, TPosition{-20, 0, 0}, ten, ten), 10.0);
    // Overlap stays negative instead of being cut off at zero.
    EXPECT_DOUBLE_EQ(EndDistance(TPosition{0, 0, 0}, TPosition{-8, 0, 0}, ten, ten), -2.0);
}

TEST(Coupling, MechanicalCouplingNeedsTouchingEndsOfTheSameType) {
    struct Case {
        const char* what;
        const char* frontType;
        const char* rearType;
        double rearX;
        std::uint8_t flags;
        bool coupled;
    };
    // Flag 1 asks for the mechanical link, so 3 and 7 need touching ends and matching couplers,
    // while 2 alone does not.
    const Case cases[] = {
        {"touching, same type", "Screw", "Screw", -20.0, 3, true},
        {"1 cm apart", "Screw", "Screw", -20.01, 3, false},
        {"pipe only at any distance", "Screw", "Screw", -500.0, 2, true},
        {"screw against automatic", "Screw", "Automatic", -20.0, 1, false},
        {"no coupler on either side", "None", "None", -20.0, 1, false},
        {"overlapping buffers", "Chain", "Chain", -19.9, 7, true},
    };
    for (const Case& c : cases) {
        TPair pair(Vehicle(20, c.frontType), Vehicle(20, c.rearType), c.rearX);
        EXPECT_EQ(pair.First->CoupleTo(2, &pair.Second, c.flags), c.coupled) << c.what;
        // Each side is attached by its own call, so the rule is tested from both ends.
        EXPECT_EQ(pair.Second->CoupleTo(1, &pair.First, c.flags), c.coupled) << c.what;
        const TBuffCoupl& link = pair.First->Couplers[2];
        EXPECT_EQ(link.NeighbourSlot, c.coupled ? &pair.Second : nullptr) << c.what;
        EXPECT_EQ(link.CouplerFlag, c.coupled ? c.flags : 0) << c.what;
    }
}

TEST(Coupling, RefusedCouplingKeepsThePreviousLink) {
    TPair pair(Vehicle(20, "Screw"), Vehicle(20, "Screw"), -20.0);
    ASSERT_TRUE(pair.First->CoupleTo(2, &pair.Second, 2));
    // This opens a 5 m gap, so flags 3 fail as a whole and the earlier 2 stays.
    pair.Second->Loc.X = -25.0;
    EXPECT_FALSE(pair.First->CoupleTo(2, &pair.Second, 3));
    EXPECT_EQ(pair.First->Couplers[2].NeighbourSlot, &pair.Second);
    EXPECT_EQ(pair.First->Couplers[2].CouplerFlag, 2);
}

TEST(Coupling, EmptySlotIsNeverDereferenced) {
    TPair pair(Vehicle(20, "Screw"), Vehicle(20, "Screw"), -20.0);
    TVehicleSlot empty;
    EXPECT_FALSE(pair.First->CoupleTo(2, &empty, 1));
    // Without flag 1 an empty slot can be linked, yet the neighbour still reads as null.
    EXPECT_TRUE(pair.First->CoupleTo(2, &empty, 2));
    EXPECT_EQ(pair.First->NeighbourAt(2), nullptr);
}

TEST(Coupling, ConsistIsPlacedEndToEndBehindTheLeader) {
    TTestConsist consist;
    consist.Add(Vehicle(20, "Screw"));
    consist.Add(Vehicle(15, "Screw"));
    consist.Add(Vehicle(10, "Screw"), 7);
    EXPECT_DOUBLE_EQ(consist[0].Loc.X, 0.0);
    // Half lengths add up: 10 + 7.5 = 17.5, then 7.5 + 5 more gives 30.
    EXPECT_DOUBLE_EQ(consist[1].Loc.X, -17.5);
    EXPECT_DOUBLE_EQ(consist[2].Loc.X, -30.0);
    EXPECT_EQ(consist[0].NeighbourAt(2), &consist[1]);
    EXPECT_EQ(consist[1].NeighbourAt(1), &consist[0]);
    EXPECT_EQ(consist[1].Couplers[2].CouplerFlag, 7);
    EXPECT_EQ(consist[2].Couplers[1].CouplerFlag, 7);
    EXPECT_EQ(consist[0].NeighbourAt(1), nullptr);
}
