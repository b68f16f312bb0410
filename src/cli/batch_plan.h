// A batch plan: consists × scenarios × variation points × seeds, read from a TOML file or made
// from the command line, checked whole before any run.
#pragma once

#include "batch_variation.h"
#include "scenario.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A consist of the plan; no vehicles: the sample consist, or each scenario's own.
struct TPlanConsist {
    std::string Label; // "e499 + 5 x coach_bm238", or "sample" / "scenario's own"
    std::vector<TScenarioVehicle> Vehicles;
};

// A scenario of the plan; none: the built-in test track.
struct TPlanScenario {
    std::string Label; // the scenario's name, or "test track"
    std::optional<TScenario> Scenario;
};

// One cell of the plan: a consist, a scenario and a point of every variation.
struct TPlanCell {
    std::size_t Consist = 0;
    std::size_t Scenario = 0;
    std::vector<std::size_t> Points; // per variation
};

// One run: its index in the plan (from 0), its cell and its seed.
struct TPlanRun {
    std::size_t Index = 0;
    std::size_t Cell = 0;
    std::uint32_t Seed = 0;
};

struct TBatchPlan {
    std::string Path; // the plan file; empty for a plan made from the command line
    std::vector<TPlanConsist> Consists;
    std::vector<TPlanScenario> Scenarios;
    std::vector<TVariation> Variations;
    std::vector<std::uint32_t> Seeds;
    double SecondsLimit = 900.0; // s of simulated time per run
    bool Manual = false;         // the driver stays passive (test-track runs)
    std::string FlagsText = "3"; // the coupling flags of the sample consist and of plain files

    std::size_t CellCount() const;
    std::size_t RunCount() const { return CellCount() * Seeds.size(); }
    // Cells go consist by consist, within one scenario by scenario, within one by the points of
    // the variations (the last variation fastest); the runs of a cell are its seeds in order.
    TPlanCell Cell(std::size_t index) const;
    TPlanRun Run(std::size_t index) const;
    // The vehicles a run of the cell loads, leading first: the consist's, the scenario's own or
    // the sample consist's.
    std::vector<TScenarioVehicle> CellVehicles(const TPlanCell& cell) const;
    // A digest of everything that shapes the runs (the vehicle and scenario files by name and
    // content), so that results of another plan are told apart when a batch is resumed or
    // shards are merged.
    std::string Fingerprint() const;
};

// The most runs a plan may hold: their results are held in memory for the final tables.
constexpr std::size_t MostBatchRuns = 10000000;

// Seeds as written: "A..B" (inclusive) or one seed, each 0..4294967295 in decimal digits.
// False with the reason in error for another text, an empty range or one of more than
// MostBatchRuns seeds.
bool ParseSeeds(const std::string& text, std::vector<std::uint32_t>& seeds, std::string& error);

// Reads the plan at path; vehicle and scenario files are looked for next to the plan, then in
// vehicleDir (vehicles) or as given. On failure false with error as "file:line:column: what".
bool LoadPlan(const std::string& path, const std::string& vehicleDir, TBatchPlan& plan,
              std::string& error);
// The same from text, path naming it in messages and giving the folder of the files it names.
bool ParsePlan(const std::string& text, const std::string& path, const std::string& vehicleDir,
               TBatchPlan& plan, std::string& error);

// The plan of the command line: the seeds, a scenario (empty: the test track) and vehicle files
// (none: the sample consist or the scenario's own). False with the reason in error.
bool PlanFromOptions(const std::string& seeds, const std::string& scenarioPath,
                     const std::vector<std::string>& files, const std::string& flagsText,
                     bool manual, TBatchPlan& plan, std::string& error);
