// The series of a run as the charts draw them, recorded from the bench's readings: one sample
// per tick appended to each series, and the coupler forces of the consist now with the run's
// peaks at every coupling. Plain C++; the drawing lives in chart_plot.h.
#pragma once

#include "bench_readings.h"

#include <cstddef>
#include <vector>

// One series per quantity, all of the same length: sample i of each holds the readings of the
// same tick. Forces are in kN, pressures in MPa, speeds in km/h.
struct TChartSeries {
    std::vector<double> Time;          // s, simulated
    std::vector<double> Distance;      // m, the leading vehicle's X
    std::vector<double> SpeedKmh;      // km/h, the leading vehicle, signed
    std::vector<double> VelDesiredKmh; // km/h, the speed the driver regulates to
    std::vector<double> TractionKN;    // kN, the leading vehicle's traction force
    std::vector<double> BrakeKN;       // kN, the leading vehicle's brake force
    std::vector<double> CouplerKN;     // kN, the coupling behind the leading vehicle, tension +
    std::vector<double> PipeMPa;       // MPa, the leading vehicle's brake pipe
    std::vector<double> CylinderMPa;   // MPa, its brake cylinders
    std::vector<double> ReservoirMPa;  // MPa, its main reservoir
    std::vector<double> MotorCurrentA; // A, one motor branch of the leading vehicle, signed
    std::vector<double> MCP;           // main controller position
    std::vector<double> MCAP;          // main controller position in effect
    std::vector<double> SCP;           // secondary controller position

    std::size_t Size() const { return Time.size(); }
};

// The force at every coupling of the consist: coupling k joins slot k and slot k + 1.
struct TCouplingForces {
    std::vector<double> NowKN;             // kN, tension +, at the last sample
    std::vector<double> PeakTensionKN;     // kN, the largest tension of the run, 0 without any
    std::vector<double> PeakCompressionKN; // kN, the largest compression, as a value <= 0
};

// The tension in the coupling behind the given slot, N: the force pulling that vehicle back
// toward the one behind it (the bench places every vehicle behind the one ahead, toward -X).
double CouplingTension(const TBenchReadings& readings, int slot);

// The samples of a whole default run, 900 s of 20 ms ticks.
constexpr std::size_t DefaultChartSamples = 45000;

// Records a run's series from the readings record. Append once per tick (and, if wanted, once
// after Start for the starting state); the series only grow, by one sample each time.
class TChartRecorder {
public:
    // Room for this many samples without a new allocation; a whole default run is 45 000.
    explicit TChartRecorder(std::size_t expectedSamples = DefaultChartSamples);

    void Append(const TBenchReadings& readings);
    // Forgets every sample and peak, for a new run.
    void Clear();

    const TChartSeries& Series() const { return Data; }
    const TCouplingForces& Couplings() const { return Forces; }

private:
    std::size_t Reserve;
    TChartSeries Data;
    TCouplingForces Forces;
};
