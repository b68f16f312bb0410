// The train record: its name and speed limit, and the limit's hold on the driver's target.
#include "ai_driver.h"
#include "consist_fixture.h"
#include "mtable.h"

#include <gtest/gtest.h>

#include <memory>

TEST(TrainRecord, CreateKeepsNameAndLimitAndTheLimitAlwaysApplies) {
    TTrainParameters train;
    train.Create("Testowy Express", 100.0);
    EXPECT_EQ(train.TrainTitle, "Testowy Express");
    EXPECT_EQ(train.TrainVmax, 100.0);
    EXPECT_GT(train.LimitFactor(), 0.0) << "the driver applies TrainVmax only above 0";
    EXPECT_EQ(train.LimitFactor(), 1.0);
}

TEST(TrainRecord, LimitCapsTheDriversTargetAboveOrderedAndVehicleSpeeds) {
    // A 160 km/h locomotive on a 200 km/h track, ordered to run as fast as allowed.
    TTestConsist consist;
    TMoverParameters& v = consist.Add("Param. Category=train M=80000 Vmax=160 PWR=2000\n"
                                      "Dimensions: L=16 H=4 W=3\n"
                                      "Cntrl. MCPN=4\n"
                                      "Engine: EngineType=Dumb Ftmax=200\n");
    v.CurrentCondition.SpeedLimit = 200.0;
    v.Mains = true;
    v.ReverserPos = 1;

    TTrainSlot train = std::make_unique<TTrainParameters>();
    train->Create("Testowy Express", 100.0);
    TController driver;
    driver.Create(v.Loc, v.Rot, true, consist.Slot(0), &train, true);
    driver.PutOrder(OrderCode::Obey_train);
    driver.SetVelocity(-1.0, -1.0);
    driver.ReactionClock = driver.ReactionDelay + 0.01;
    driver.UpdateDriver(0.02);
    EXPECT_EQ(driver.VelDesired, 100.0);

    // The driver reads the record through its holder, so a new record takes effect at once.
    train = std::make_unique<TTrainParameters>();
    train->Create("Osobowy", 70.0);
    driver.ReactionClock = driver.ReactionDelay + 0.01;
    driver.UpdateDriver(0.02);
    EXPECT_EQ(driver.VelDesired, 70.0);
}
