// A scenario on the bench: its route as the track, its actions fired by their triggers, its end
// rules, and the measures and verdicts of the run; with the scorecard of a suite of them.
#pragma once

#include "bench.h"
#include "scenario.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The equivalent response time, s: te of s = v0 te + v0^2 / (2 ae) for a stop over distance
// (m) from v0 (m/s) at the full brake's mean deceleration ae (m/s^2); none for v0 or ae of 0.
std::optional<double> EquivalentResponseTime(double v0, double distance, double ae);

// r = A + B v + C v^2 fitted by least squares to (v, r) points; Error is the root mean square
// of the residuals. None for fewer than three points or speeds that do not spread.
struct TQuadraticFit {
    double A = 0.0, B = 0.0, C = 0.0, Error = 0.0;
};
std::optional<TQuadraticFit> FitQuadratic(const std::vector<std::pair<double, double>>& points);

// What the leading vehicle does in a tick: +1 pulls, -1 brakes, 0 neither.
int TractionOrBrake(double tractionForce, double brakeForce);
// The changes from pulling to braking or back in a series of those states; coasting between
// them does not count as a change of its own.
int TractionBrakeChanges(const std::vector<int>& states);

// One expectation held against the run.
struct TVerdict {
    std::string Scenario;        // its name
    std::string Label;           // the measure and what it takes, "time_to_kmh_s (60 km/h)"
    std::optional<double> Value; // none when the run never showed it
    std::optional<double> Min;
    std::optional<double> Max;
    bool Informational = false;
    bool Passed = false;
};

// What a scenario's run showed.
struct TScenarioResult {
    std::string Name;
    std::string EndRule;                                  // the end rule that ended the run
    std::vector<std::pair<std::string, double>> Measures; // every figure measured, by name
    std::vector<std::string> NotMeasured; // the figures the run can give but did not show
    std::vector<TVerdict> Verdicts;
    bool Passed() const; // no verdict that counts failed
};

// Drives one scenario's run on a bench.
class TScenarioSession {
public:
    explicit TScenarioSession(const TScenario& scenario);

    // Before FormCreate: lays the route as the bench's track.
    void LayTrack(TBench& bench) const;
    // After the consist is loaded and before Start: why the run cannot go, or empty (a position
    // trigger behind the front of the train as it stands).
    std::string Refusal(const TBench& bench) const;
    // After Start: takes the starting state.
    void Begin(const TBench& bench);
    // Before every tick: fires the actions whose triggers hold.
    void BeforeTick(TBench& bench);
    // After every tick: takes its readings; true when an end rule holds.
    bool AfterTick(const TBench& bench);
    // The measures and verdicts once the run is over.
    TScenarioResult Result() const;
    // The action of that index in the scenario's list has fired.
    bool HasFired(std::size_t action) const { return Fired.at(action); }

private:
    struct TSample {
        double Time, X, FrontX, SpeedKmh; // s, m (leading vehicle), m (front), km/h absolute
        int Drive;                        // TractionOrBrake of the leading vehicle
    };
    // The brake cylinder pressure of that vehicle (0 leading) at that sample, MPa.
    double BrakePress(std::size_t sample, std::size_t vehicle) const {
        return BrakeHistory[sample * VehicleCount + vehicle];
    }
    std::optional<std::size_t> FiredSample(const std::string& action) const;
    std::optional<double> ResponseTime(std::size_t from) const;
    std::optional<TQuadraticFit> CoastDownFit(std::size_t from) const;
    // The consist's running resistance at a speed as the model gives it, N, summed over the
    // vehicles as they were at Begin; none for a speed Begin did not evaluate.
    std::optional<double> ModelResistanceAt(double kmh) const;
    // Every figure the run can give: those of the expectations first, then each plain measure,
    // those from every named action, stop and limit, and the times and distances to 30, 60
    // and 100 km/h.
    std::vector<TExpectation> MeasuresOfTheRun() const;
    std::optional<double> ReleaseTime(std::size_t from, int vehicle) const;
    void Take(const TBenchReadings& r);
    std::optional<double> Measure(const TExpectation& expectation) const;
    std::optional<std::size_t> FirstStandstillFrom(std::size_t sample) const;

    const TScenario& Scenario;
    std::vector<bool> Fired;
    std::vector<bool> Armed;
    std::vector<std::optional<std::size_t>> FiredAt; // sample index at which each fired
    std::vector<TSample> Samples;                    // the start, then one per tick
    std::size_t VehicleCount = 1;
    std::vector<float> BrakeHistory; // per sample, every vehicle's cylinder pressure, MPa
    double SandingTime = 0.0;        // s
    double StandingSpeedKmh = 0.01;
    double PeakTension = 0.0;     // N
    double PeakCompression = 0.0; // N
    double WheelSlipTime = 0.0;   // s
    double Distance = 0.0;        // m
    double EnergyKWh = 0.0;
    double TrainMassT = 0.0;                                 // t, every vehicle's mass
    std::vector<std::pair<double, double>> ModelResistanceN; // (km/h, N), by speed
    std::int32_t OverloadTrips = 0, Derailments = 0, CouplerBreaks = 0;
    std::int64_t Ticks = 0, StandingTicks = 0, TickLimit = 0;
    bool HadOrders = false;
    bool Moved = false;
    std::string EndRule = "none yet";
};

// The verdicts and measures as text, after the run's summary.
std::string ScenarioText(const TScenarioResult& result);
nlohmann::ordered_json ScenarioJson(const TScenarioResult& result);

// The scorecard of a suite: one row per expectation, measured value, bounds, verdict; then the
// total.
std::string ScorecardText(const std::vector<TScenarioResult>& results,
                          const std::vector<std::string>& errors);
nlohmann::ordered_json ScorecardJson(const std::vector<TScenarioResult>& results,
                                     const std::vector<std::string>& errors);
