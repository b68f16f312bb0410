// The curves command of quorind-run: a vehicle's characteristic curves (from the model's
// characteristics unit) as a report for people, a CSV for plots and spreadsheets, and the
// deviation from a published curve.
#pragma once

#include "characteristics.h"
#include "curve_reference.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace CLI {
class App;
} // namespace CLI

// What "quorind-run curves" is asked for.
struct TCurvesSettings {
    std::string VehiclePath;          // the vehicle, as the bench loads a leading vehicle
    std::vector<std::string> Coaches; // --coaches N FILE: the count and the file, as typed
    std::string ReferencePath;        // --reference: speed km/h, force kN, one point a line
    std::string CsvPath;              // --csv: the curves, one point a row
    std::string PlotPath;             // --plot: the curves drawn, PNG, SVG or PDF
    double Voltage = 3000.0;          // --voltage: the line, V

    int CoachCount() const;               // 0 without --coaches
    std::string CoachPath() const;        // empty without --coaches
    static constexpr int MaxCoaches = 30; // the bench's consist holds 31 vehicles
};

// Adds the "curves" subcommand, filling settings when it is parsed; the run's own options are
// refused alongside it. The result tells after parsing whether it was given.
CLI::App* AddCurvesCommand(CLI::App& app, TCurvesSettings& settings);

// The speed of the continuous rating the report quotes the effort at, km/h.
constexpr double ContinuousRatingSpeedKmh = 66.5;

// The curves of the settings and the reference they are held against: the one computation
// every output of the command (report, CSV, and a plot in time) is made from. On failure
// Curves is empty, Error says why and ExitStatus is RunFailed.
struct TCurvesRun {
    std::optional<TCharacteristics> Curves; // probes: 66.5 km/h, then each reference speed
    std::vector<TReferencePoint> Reference;
    int ExitStatus = 0;
    std::string Error;
};
TCurvesRun ComputeCurves(const TCurvesSettings& settings);

// The report: the train, the starting effort, the effort at 66.5 km/h, the adhesion limit, the
// field step left on after a shut-off, the rows and field steps with the speeds the relay holds
// them over, the balancing speeds, the resistance, the settled brake of each position and, with
// a reference, the deviation at each of its points.
std::string CurvesReportText(const TCurvesRun& run, const TCurvesSettings& settings);

// The CSV: a header row, then one row per point of every curve (see README.md).
std::string CurvesCsvText(const TCharacteristics& curves);

// Runs the command: the report on out, the CSV and the plot when asked for, a message on err
// when a file fails. The files are written under temporary names and put in place together at
// the end, so a failure leaves the user's files as they were. RunDone; RunBadOptions when an
// output is one of the input files or both outputs name one file; RunFailed when a vehicle
// file does not load, the reference cannot be read or is malformed, or an output cannot be
// written.
int RunCurves(TCurvesSettings settings, std::ostream& out, std::ostream& err);

// The reference a vehicle file carries beside it, "<type>_reference.csv" in its directory
// (data/vehicles/e499_reference.csv for e499.chk), used when --reference names none; empty
// when there is no such file.
std::string ReferenceBeside(const std::string& vehiclePath);
