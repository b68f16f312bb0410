// A short run of the sample train on the bench for the charts' tests, with the readings of
// every tick kept beside the charts' recorder.
#pragma once

#include "bench.h"
#include "chart_recorder.h"
#include "chk_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A started bench with the sample train handed to the driver, its log in a directory of its
// own; the readings of every tick are kept beside the recorder.
struct TSampleRun {
    explicit TSampleRun(int ticks) {
        SetRandomSeed(DefaultRandomSeed);
        Bench.FormCreate(Dir.Dir() + "log.dat");
        const std::string dir = SampleVehicleDir();
        EXPECT_EQ(Bench.Load(dir + "e499.chk", "3").Result, TLoadResult::Loaded);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(Bench.Load(dir + "coach_bm238.chk", "3").Result, TLoadResult::Loaded);
        EXPECT_TRUE(Bench.Start());
        Bench.AIButton();
        for (int tick = 0; tick < ticks; ++tick) {
            Bench.Tick(false);
            Recorder.Append(Bench.Readings);
            Readings.push_back(Bench.Readings);
        }
    }
    ~TSampleRun() { Bench.Close(); }

    TTempDir Dir;
    TBench Bench;
    TChartRecorder Recorder;
    std::vector<TBenchReadings> Readings;
};

// 80 s: the driver has readied the train, started it and taken it to about 50 km/h.
constexpr int ShortRunTicks = 4000;
