// The reports of a headless run: one CSV row per tick, and the closing summary as text and as
// one JSON object.
#pragma once

#include "bench.h"
#include "run_figures.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

// One CSV row per tick: the leading vehicle's state, the driver, then the position and speed of
// every other vehicle. Numbers are written in the shortest form that reads back exactly.
class TCsvLog {
public:
    // Creates the file with its header row for a consist whose last slot is lastSlot. False,
    // with the reason in Error, when the file cannot be created.
    bool Open(const std::string& path, int lastSlot);
    // The row of the tick whose readings are given.
    void WriteRow(const TBenchReadings& readings);
    // A write has failed, the reason is in Error. The stream writes its buffer out now and
    // then, so a failure shows some rows after the one that caused it.
    bool Failed() const { return WriteFailed; }
    // Writes out what the stream holds and closes the file; false, with the reason in Error,
    // when a write failed.
    bool Close();

    TFileError Error;

private:
    void NoteFailure();

    std::ofstream File;
    bool WriteFailed = false;
    std::string Path;
    std::string Row; // reused from row to row
    int LastSlot = 0;
};

// Appends a real in its shortest exact form ("0.02", "3", "-1.5e-05"), as every CSV of the
// runner writes numbers.
void AppendNumber(std::string& text, double value);

// The header row of the CSV for a consist whose last slot is lastSlot, without line end.
std::string CsvHeader(int lastSlot);

// What the summary needs besides the figures.
struct TRunDescription {
    std::vector<std::string> TypeNames; // leading vehicle first
    std::string FlagsText;
    std::uint32_t Seed = 0;
    bool Manual = false;
};

// The summary for people, one figure a line. Figures of 1e12 or more show in powers of ten, and
// figures that are no finite numbers, which sound ticks never give, as "beyond range".
std::string SummaryText(const TRunSummary& summary, const TRunDescription& run);

// The message of a run that went numerically unstable: when, which vehicle and quantity, and
// the likely cause where one is known.
std::string UnstableRunMessage(const TBlowUp& blowUp);

// The summary as one JSON object: simulated_s, distance_m, top_speed_kmh, time_to_60_s,
// time_to_100_s (null when not reached), stop_position_m, distance_to_stop_point_m, standing,
// energy_kwh, peak_coupler_force_kn, overload_trips, wheel_slip_s, derailments, coupler_breaks,
// stop_reason, instability (null, or for a run that went unstable an object of time_s, slot,
// type, quantity, what and cause, the last null when none is known), ticks, seed, flags,
// driver ("ai" or "manual"), vehicles (the count) and consist (the type names).
nlohmann::ordered_json SummaryJson(const TRunSummary& summary, const TRunDescription& run);

// One figure of a run by the name it has in the JSON summary (its unit ends the name); none
// when the run never showed it (a speed not reached).
struct TRunFigure {
    std::string Name;
    std::optional<double> Value;
};
// The summary's figures as numbers, in the order of the JSON summary: what batches aggregate and
// comparisons set side by side. Flags and texts (standing, stop reason, consist) are left out.
std::vector<TRunFigure> RunFigures(const TRunSummary& summary);
