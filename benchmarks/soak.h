// The soak: the bench with the sample locomotive and 30 sample coaches driven for hours of
// simulated time by random operator inputs and "AI" presses from a seeded generator, checking
// after every tick that the readings are finite, that the vehicles keep their order along the
// consist and that every pressure stays between 0 and its limit, and reporting the process's
// memory at fixed intervals of simulated time. A consist that separates (or derails) stays
// braked for good, so a minute later the soak forms it anew on a fresh bench and drives on. The
// program quorind_soak runs it for hours; a test runs it for a few simulated minutes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct TSoakSettings {
    double SimSeconds = 4 * 3600.0;     // s of simulated time
    std::uint32_t Seed = 1;             // the operator's generator and the model's
    int Coaches = 30;                   // sample coaches behind the sample locomotive
    double ReportEverySeconds = 3600.0; // s of simulated time between two reports
    // s, the shortest and the longest phase of the driver's and of the operator's; the
    // driver's are the longer ones, since behind the sample locomotive and 30 coaches the brake
    // pipe takes about a quarter of an hour to release the last coach.
    double DriverPhaseSeconds[2] = {300.0, 1800.0};
    double OperatorPhaseSeconds[2] = {300.0, 1200.0};
    std::string LogPath = "/dev/null"; // the bench log
};

// One report, taken every ReportEverySeconds of simulated time.
struct TSoakProgress {
    double SimTime = 0.0;         // s
    std::int64_t Ticks = 0;       // ticks so far
    std::int64_t ResidentKiB = 0; // KiB, the resident set of the process (/proc/self/statm)
    double FrontX = 0.0;          // m, the front of the consist
    double SpeedKmh = 0.0;        // km/h, the leading vehicle's speedometer
    bool AutoDrive = false;       // the driver is in control
    int Formations = 0;           // consists formed so far
};

struct TSoakReport {
    std::int64_t Ticks = 0;               // ticks run
    std::optional<std::string> Violation; // the first failed check, with its tick and time
    std::vector<TSoakProgress> Reports;   // one per ReportEverySeconds
    std::int64_t OperatorPresses = 0;     // operator controls pressed
    std::int64_t AIPresses = 0;           // presses of "AI"
    double TopSpeedKmh = 0.0;             // km/h, the leading vehicle's highest, either way
    double Travelled = 0.0;               // m, the front's distance covered, both ways
    std::int32_t Derailments = 0;         // counted by the readings
    std::int32_t CouplerBreaks = 0;       // counted by the readings
    std::int32_t OverloadTrips = 0;       // counted by the readings
    int Formations = 0;     // consists formed: the first, and one a minute after every separation
    std::string SetupError; // a sample file that did not load; empty when fine
};

// Runs the soak; onReport, when given, sees every report as it is taken. Stops at the first
// failed check.
TSoakReport RunSoak(const TSoakSettings& settings,
                    const std::function<void(const TSoakProgress&)>& onReport = {});

// The resident set of this process, KiB, from /proc/self/statm; 0 when it cannot be read.
std::int64_t ResidentKiB();
