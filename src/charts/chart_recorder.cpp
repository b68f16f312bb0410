// The recorder of the charts' series.
#include "chart_recorder.h"

#include <algorithm>

namespace {

// kN from N, divided so that the value is the nearest to the exact quotient.
double Kilo(double value) {
    // 1000.0 is exact in binary and 0.001 is not, so multiplying by 0.001 would round twice.
    return value / 1000.0;
}

// Every series of the record, for the operations that treat them all alike.
template <typename Action> void ForEachSeries(TChartSeries& s, Action action) {
    // A series left out of this list would keep its old samples through Clear and no longer match
    // the others in length.
    for (std::vector<double>* series :
         {&s.Time, &s.Distance, &s.SpeedKmh, &s.VelDesiredKmh, &s.TractionKN, &s.BrakeKN,
          &s.CouplerKN, &s.PipeMPa, &s.CylinderMPa, &s.ReservoirMPa, &s.MotorCurrentA, &s.MCP,
          &s.MCAP, &s.SCP})
        action(*series);
}

} // namespace

double CouplingTension(const TBenchReadings& readings, int slot) {
    // A force of -50000 N along the third axis becomes +50000 N of tension; a pushing coupling
    // comes out negative.
    return -readings.Vehicles[static_cast<std::size_t>(slot)].CouplerForce[2];
}

TChartRecorder::TChartRecorder(std::size_t expectedSamples) : Reserve(expectedSamples) {
    ForEachSeries(Data, [this](std::vector<double>& series) { series.reserve(Reserve); });
}

void TChartRecorder::Append(const TBenchReadings& readings) {
    const TVehicleReadings& front = readings.Front();
    const TTractionReadings& traction = front.Traction;
    Data.Time.push_back(readings.SimTime);
    Data.Distance.push_back(front.X);
    Data.SpeedKmh.push_back(front.SpeedKmh);
    Data.VelDesiredKmh.push_back(readings.Driver.VelDesired);
    Data.TractionKN.push_back(Kilo(traction.TractionForce));
    Data.BrakeKN.push_back(Kilo(readings.Leading.BrakeForce));
    // A single vehicle has no coupling, yet a zero is still appended so that index i means the
    // same tick in every series.
    Data.CouplerKN.push_back(readings.LastSlot > 0 ? Kilo(CouplingTension(readings, 0)) : 0.0);
    Data.PipeMPa.push_back(front.PipePress);
    Data.CylinderMPa.push_back(front.BrakePress);
    Data.ReservoirMPa.push_back(readings.Leading.MainReservoirPress);
    Data.MotorCurrentA.push_back(traction.MotorCurrent);
    Data.MCP.push_back(traction.MCP);
    Data.MCAP.push_back(traction.MCAP);
    Data.SCP.push_back(traction.SCP);

    // Slots count from 0, so LastSlot 3 means three couplings; a negative value must become 0
    // before the cast, or it would wrap to a huge size.
    const std::size_t couplings = static_cast<std::size_t>(std::max(readings.LastSlot, 0));
    Forces.NowKN.resize(couplings);
    // Resizing keeps the peaks already held and starts only added couplings at 0.
    Forces.PeakTensionKN.resize(couplings, 0.0);
    Forces.PeakCompressionKN.resize(couplings, 0.0);
    for (std::size_t k = 0; k < couplings; ++k) {
        const double force = Kilo(CouplingTension(readings, static_cast<int>(k)));
        Forces.NowKN[k] = force;
        // Forces of 30, -80 and 50 kN leave peaks of 50 and -80.
        Forces.PeakTensionKN[k] = std::max(Forces.PeakTensionKN[k], force);
        Forces.PeakCompressionKN[k] = std::min(Forces.PeakCompressionKN[k], force);
    }
}

void TChartRecorder::Clear() {
    // Clearing keeps the reserved capacity for the next run.
    ForEachSeries(Data, [](std::vector<double>& series) { series.clear(); });
    Forces = TCouplingForces{};
}
