// A scenario: a consist, a route, how the train is driven, when the run ends and what it is
// expected to show, read from a TOML file. Everything is checked before any run: a file that is
// not sound gives a message with its file, line and column and what is wrong.
#pragma once

#include "bench.h"
#include "route_track.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One vehicle of the consist, in consist order: its file as found and its coupling flags.
struct TScenarioVehicle {
    std::string File;
    std::string FlagsText = "3"; // as typed into the bench's box
};

// When an action of the driving happens; checked before every tick (the first one included).
struct TTrigger {
    enum class TKind : std::uint8_t {
        Time,       // once the simulated time reaches Value, s
        Position,   // once the front of the train reaches Value, m
        SpeedAbove, // once the leading vehicle's speed first rises above Value, km/h
        SpeedBelow, // once it falls below Value, km/h, after having been above it
    };
    TKind Kind = TKind::Time;
    double Value = 0.0;
};

// What an action does.
struct TScenarioAction {
    enum class TKind : std::uint8_t {
        Control, // an operator control, pressed Times times
        AI,      // the "AI" button
        V30,     // the "V=30" button
        Command, // a command stored in the leading vehicle's slot at its own place
    };
    std::string Name; // for measures that start at it; may be empty
    TKind Kind = TKind::Control;
    TOperatorControl Control = TOperatorControl::Button3;
    std::string Command; // for Command: its text, with Value1 and Value2
    double Value1 = 0.0;
    double Value2 = 0.0;
    int Times = 1;
    TTrigger When;
};

// When the run ends: the first rule that holds.
struct TEndRules {
    double TimeLimit = 900.0;             // s of simulated time
    bool OrdersDone = true;               // the driver's order list is worked through
    std::optional<double> StandingFor;    // s standing still (from the first move on, or the
                                          // start when it never moves)
    std::optional<double> StandingBeyond; // m: standing counts only with the front beyond it
    std::optional<double> FrontBeyond;    // m: the front of the train has passed it
    std::optional<double> SpeedReached;   // km/h: the leading vehicle has reached it
};

// A figure of the run held against bounds, or an event count against a value.
struct TExpectation {
    std::string Measure;        // a name of ScenarioMeasureNames()
    std::optional<double> Min;  // inclusive
    std::optional<double> Max;  // inclusive
    bool Informational = false; // reported, never failing
    // What some measures need.
    std::string After;           // braking_*: the action whose trigger starts the measure
    double Kmh = 0.0;            // time_to_kmh, distance_to_kmh: the speed
    int Index = 0;               // stop_error_m: the stop (1 first); overspeed_kmh: the limit (0:
                                 // all); lowest_speed_kmh: the limit; release_time_s: the vehicle
                                 // (1 leading, 0 the last)
    std::string Term;            // coast_down_fit: "A", "B", "C" or "error"
    double WindowSeconds = 30.0; // balancing_speed_kmh: the end of the run averaged over
    int Line = 0;                // where it is written, for the scorecard
};

struct TScenario {
    std::string Path; // as given
    std::string Name; // the file's name without ".toml" unless it names itself
    std::string Description;
    std::vector<TScenarioVehicle> Vehicles; // leading first
    TRoute Route;
    std::vector<TScenarioAction> Actions;
    TEndRules End;
    std::vector<TExpectation> Expectations;
};

// The sample vehicles, found in SampleVehicleFolder().
constexpr const char* SampleLocomotiveFile = "e499.chk";
constexpr const char* SampleCoachFile = "coach_bm238.chk";

// The folder of the sample vehicles, where a scenario's vehicle files are looked for after its
// own folder: in the source tree the program was built from, otherwise data/vehicles/ under
// the current directory (a program started from the repository root). Empty when neither
// holds them.
std::string SampleVehicleFolder();

// What a command line puts in place of a scenario's consist: files (each with flagsText) make
// the whole consist anew; then locoFile replaces the leading vehicle and coachFile every hauled
// one. Empty ones change nothing.
void ReplaceScenarioVehicles(const std::vector<std::string>& files, const std::string& flagsText,
                             const std::string& locoFile, const std::string& coachFile,
                             TScenario& scenario);

// The measures an expectation may name, with the events, which take equals.
const std::vector<std::string>& ScenarioMeasureNames();
bool IsEventMeasure(const std::string& measure);

// The operator controls by button name ("Button3") or caption ("N+"); false when none has it.
bool OperatorControlNamed(const std::string& name, TOperatorControl& control);

// Reads the scenario at path. Vehicle files are looked for next to the scenario, then in
// vehicleDir. On failure returns false with error as "file:line:column: what is wrong".
bool LoadScenario(const std::string& path, const std::string& vehicleDir, TScenario& scenario,
                  std::string& error);
// The same from text, path naming it in messages and giving the folder for vehicle files.
bool ParseScenario(const std::string& text, const std::string& path, const std::string& vehicleDir,
                   TScenario& scenario, std::string& error);
