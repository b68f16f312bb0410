// The curves command of quorind-run: options, the one computation, the report and the CSV.
#include "curves.h"

#include "chart_module.h"
#include "check.h"
#include "chk_path.h"
#include "option_checks.h"
#include "run.h"
#include "run_outputs.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// --- options ------------------------------------------------------------------------------------

// A count of coaches: a whole number from 0 to MaxCoaches.
const CLI::Validator CoachCountText(
    [](std::string& text) {
        // CLI11 takes a non-empty return as the error message and an empty one as acceptance. The
        // test on *end refuses "3x"; a number too long for a long comes back from strtol as its
        // limit, so the range test still decides.
        char* end = nullptr;
        const long count = std::strtol(text.c_str(), &end, 10);
        if (end == text.c_str() || *end != '\0' || count < 0 || count > TCurvesSettings::MaxCoaches)
            return std::string("the number of coaches must be a whole number from 0 to ") +
                   std::to_string(TCurvesSettings::MaxCoaches);
        return std::string();
    },
    "");

// A line voltage: a finite number of volts above 0.
const CLI::Validator Volts(
    [](std::string& text) {
        // isfinite is needed beside the sign test: "inf" and "1e999" are above 0, and "nan" fails
        // no comparison with 0, so each would otherwise get through.
        char* end = nullptr;
        const double volts = std::strtod(text.c_str(), &end);
        if (end == text.c_str() || *end != '\0' || !std::isfinite(volts) || volts <= 0.0)
            return std::string("must be a number of volts above 0");
        return std::string();
    },
    "");

// --- formatting ---------------------------------------------------------------------------------

std::string Fixed(double value, int decimals) {
    // snprintf cuts a text that would not fit rather than writing past the buffer.
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// The plus sign is printed too, so a deviation of 2.5 reads "+2.5" and cannot be taken for a plain
// amount.
std::string Signed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%+.*f", decimals, value);
    return text;
}

// The text padded on the left (right-aligned) or on the right to width.
std::string Right(const std::string& text, std::size_t width) {
    // A text wider than the column is returned whole, so a long value shifts the rest of its row
    // instead of losing digits. The test also keeps the unsigned subtraction from wrapping round
    // to a huge padding.
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}
std::string Left(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string Kn(double newtons) {
    return Fixed(newtons / 1000.0, 1);
}

// A labelled line of the report: the label in a column of its own.
std::string Line(const std::string& label, const std::string& text) {
    return Left(label, 28) + text + "\n";
}

std::string StepText(const TRelayStep& step) {
    return "row " + std::to_string(step.Row) + " field " + std::to_string(step.ShuntStep);
}

// Joins the words of the set bits in the fixed order of the calls below, with the separator only
// between words: overload and line voltage with a space give "overload line-voltage". No known bit
// set gives an empty text, which RelayPointText uses to leave out its brackets.
std::string ProtectionWords(std::uint8_t bits, char separator) {
    std::string words;
    const auto add = [&](std::uint8_t bit, const char* word) {
        if ((bits & bit) == 0)
            return;
        if (!words.empty())
            words += separator;
        words += word;
    };
    add(CurveProtectionBit::OverloadRelay, "overload");
    add(CurveProtectionBit::MotorOverspeed, "overspeed");
    add(CurveProtectionBit::MotorDamage, "motor-damage");
    add(CurveProtectionBit::LineVoltage, "line-voltage");
    return words;
}

// These words are the values of the CSV's relay column, so changing one changes the file's format.
// A value that matches no case leaves the column empty.
const char* RoleWord(TRelayRole role) {
    switch (role) {
    case TRelayRole::Held:
        return "held";
    case TRelayRole::Passed:
        return "passed";
    case TRelayRole::SlowingOnly:
        return "slowing";
    }
    return "";
}

// The index of the curve speed nearest to a speed.
std::size_t NearestSpeed(const TCharacteristics& curves, double speedKmh) {
    // The strict comparison keeps the lower index when two speeds are equally near. The result is
    // also used to index the points of the curves, the resistance and the brakes, so those lists
    // must run parallel to SpeedsKmh, which must not be empty.
    std::size_t best = 0;
    for (std::size_t k = 1; k < curves.SpeedsKmh.size(); ++k)
        if (std::fabs(curves.SpeedsKmh[k] - speedKmh) <
            std::fabs(curves.SpeedsKmh[best] - speedKmh))
            best = k;
    return best;
}

// Speeds for the tables: every 30 km/h from rest to the top speed.
std::vector<std::size_t> TableSpeeds(const TCharacteristics& curves) {
    std::vector<std::size_t> speeds;
    const double top = curves.Settings.TopSpeedKmh;
    // The small tolerance keeps a step whose speed exceeds the top speed only by rounding. The
    // pass for 0 km/h always comes first, so for a top speed of 0 or more speeds.back() below has
    // an element to return.
    for (double v = 0.0; v <= top + 1e-9; v += 30.0)
        speeds.push_back(NearestSpeed(curves, v));
    // Adds the end of the curves when the 30 km/h steps stop short of it. With a top speed of 100
    // on the grid the loop gives 0, 30, 60 and 90, and 100 is added; with 120 the loop has already
    // reached it.
    if (top - curves.SpeedsKmh[speeds.back()] > 1e-9)
        speeds.push_back(curves.SpeedsKmh.size() - 1);
    return speeds;
}

std::string TrainText(const TCharacteristics& curves) {
    std::string text = curves.TypeName;
    if (curves.CoachCount > 0)
        text += " + " + std::to_string(curves.CoachCount) + " x " + curves.CoachTypeName;
    return text + ", " + Fixed(curves.TrainMassKg / 1000.0, 1) + " t";
}

// Step.Row has two meanings here: for a series motor it is the resistor row, printed with its
// field step and the controller position apart; for other vehicles it is printed as the controller
// position itself.
std::string RelayPointText(const TRelayPoint& relay, bool series) {
    std::string text = Kn(relay.Point.ForceN) + " kN";
    if (series)
        text += " on " + StepText(relay.Step) + " (controller " +
                std::to_string(relay.ControllerPos) + "), " + Fixed(relay.Point.MotorCurrentA, 0) +
                " A a motor branch";
    else
        text += " at controller " + std::to_string(relay.Step.Row);
    // Rim power is force times speed, so at rest it would be a meaningless 0 kW and is left out.
    if (relay.Point.SpeedKmh > 0.0)
        text += ", " + Fixed(relay.Point.RimPowerW / 1000.0, 0) + " kW at the rim";
    const std::string protections = ProtectionWords(relay.Point.Protections, ' ');
    if (!protections.empty())
        text += " [" + protections + "]";
    return text;
}

void AppendTraction(std::string& text, const TCharacteristics& c) {
    const bool series = c.SeriesMotor;
    const TRelayPoint& start = c.Starting;
    std::string starting = RelayPointText(start, series);
    // The rows the relay runs through before the train moves are listed after the effort, for
    // example "; at rest the relay passes 1 2 3".
    if (series && !start.Passed.empty()) {
        starting += "; at rest the relay passes";
        for (const TRelayStep& step : start.Passed)
            starting += " " + std::to_string(step.Row);
    }
    text += Line("starting tractive effort", starting);
    // The first probe is the one at the continuous rating speed, because ComputeCurves requests it
    // ahead of the reference points.
    if (!c.Probes.empty())
        text += Line("effort at " + Fixed(ContinuousRatingSpeedKmh, 1) + " km/h",
                     RelayPointText(c.Probes.front(), series));
    text += Line("adhesion limit at rest", Kn(c.Adhesion.front().DryN) + " kN dry (friction " +
                                               Fixed(c.Settings.DryFriction, 2) + "), " +
                                               Kn(c.Adhesion.front().WetN) + " kN wet (" +
                                               Fixed(c.Settings.WetFriction, 2) + ")");
    std::string slips;
    // Relay, Adhesion and SpeedsKmh share one index. The search stops at the first speed whose
    // effort exceeds the wet limit; the dry limit is not tested, so the words "none, dry or wet"
    // rest on the wet limit being no higher than the dry one.
    for (std::size_t k = 0; k < c.Relay.size(); ++k) {
        if (c.Relay[k].Point.ForceN > c.Adhesion[k].WetN) {
            slips = "from " + Fixed(c.SpeedsKmh[k], 1) + " km/h on wet rail";
            break;
        }
    }
    text += Line("wheel slip at full effort", slips.empty() ? "none, dry or wet" : slips);
    // Everything below describes resistor rows, field steps and relay currents, which are reported
    // for series motors only.
    if (!series)
        return;

    // ShuntStepLeftOn is both the number printed and an index into StartingOnShuntStep, so it must
    // be below that list's size. Being above 0 here makes the cast to an unsigned index harmless;
    // 0 stands for no step left on.
    if (c.ShuntStepLeftOn > 0)
        text +=
            Line("field step left on",
                 std::to_string(c.ShuntStepLeftOn) +
                     " after both controllers go to 0 at once from field " +
                     std::to_string(c.StartingOnShuntStep.size() - 1) + "; a start on it gives " +
                     Kn(c.StartingOnShuntStep[static_cast<std::size_t>(c.ShuntStepLeftOn)]
                            .Point.ForceN) +
                     " kN");
    else
        text += Line("field step left on", "none after the controllers go to 0");
    // One entry per field step, joined as "0: 250.0, 1: 210.0", with the unit added once at the
    // end.
    std::string onSteps;
    for (const TRelayPoint& s : c.StartingOnShuntStep)
        onSteps += (onSteps.empty() ? "" : ", ") + std::to_string(s.Step.ShuntStep) + ": " +
                   Kn(s.Point.ForceN);
    text += Line("start on each field step", onSteps + " kN");
    text += Line("relay and overload current", Fixed(c.Limits.RelayCurrentA, 0) + " A, " +
                                                   Fixed(c.Limits.OverloadCurrentA, 0) + " A");
    if (c.Limits.MotorOverspeedKmh)
        text += Line("motor overspeed",
                     "above " + Fixed(*c.Limits.MotorOverspeedKmh, 1) + " km/h (1.1 x nmax)");

    text += "\nresistor rows and field steps: where the relay holds each while the train "
            "accelerates from rest\n";
    text += " row ctrl   R ohm  groups field  held km/h        current A      effort kN"
            "   overload relay\n";
    for (const TTractionCurve& curve : c.Traction) {
        std::string held;
        std::string current;
        std::string effort;
        // A row the relay holds shows its figures at both ends of the held range, read from the
        // curve points nearest to those speeds. HeldToKmh is dereferenced on the strength of
        // HeldFromKmh alone, so the two must be set together.
        if (curve.HeldFromKmh) {
            const TTractionPoint& from = curve.Points[NearestSpeed(c, *curve.HeldFromKmh)];
            const TTractionPoint& to = curve.Points[NearestSpeed(c, *curve.HeldToKmh)];
            held = Fixed(*curve.HeldFromKmh, 1) + " to " + Fixed(*curve.HeldToKmh, 1);
            current = Fixed(from.MotorCurrentA, 0) + " to " + Fixed(to.MotorCurrentA, 0);
            effort = Kn(from.ForceN) + " to " + Kn(to.ForceN);
        } else {
            const TRelayStep step{curve.Row, curve.ShuntStep};
            // Both row and field step have to match: the same resistor row can stand in the table
            // with several field steps.
            const bool atRest = std::find(c.Starting.Passed.begin(), c.Starting.Passed.end(),
                                          step) != c.Starting.Passed.end();
            const bool passed =
                std::any_of(curve.Points.begin(), curve.Points.end(),
                            [](const TTractionPoint& p) { return p.Relay == TRelayRole::Passed; });
            // The order matters: a step passed at rest may also carry the Passed role at some
            // speed, and the more exact wording wins. For instance, a step absent from
            // Starting.Passed but marked Passed at one point reads "passed", and one with neither
            // reads "not reached".
            held = atRest ? "passed at rest" : passed ? "passed" : "not reached";
            current = Fixed(curve.Points.front().MotorCurrentA, 0) + " at rest";
            effort = Kn(curve.Points.front().ForceN) + " at rest";
        }
        // The limit is an upper one: the overload relay is reported for speeds below it, and a
        // dash means the curve has no such range.
        const std::string overload =
            curve.OverloadBelowKmh ? "below " + Fixed(*curve.OverloadBelowKmh, 1) + " km/h" : "-";
        text +=
            Right(std::to_string(curve.Row), 4) + Right(std::to_string(curve.ControllerPos), 5) +
            Right(Fixed(curve.ResistanceOhm, 2), 8) +
            Right(std::to_string(curve.ParallelGroups) + " x " + std::to_string(curve.SeriesMotors),
                  8) +
            Right(std::to_string(curve.ShuntStep), 6) + "  " + Left(held, 17) + Left(current, 15) +
            Left(effort, 16) + overload + "\n";
    }
}

// The cases are tested from the least to the most known: a train that cannot start has no balance,
// and one still accelerating at the end of the search gets only that speed as a lower bound. With
// a top speed of 125, a balance of 131.24 prints as "131.2 *".
std::string BalanceText(const TBalancingSpeed& balance, double top) {
    if (!balance.Starts)
        return "does not start";
    if (!balance.SpeedKmh)
        return "above " + Fixed(balance.SearchedToKmh, 0) + " km/h";
    return Fixed(*balance.SpeedKmh, 1) + (*balance.SpeedKmh > top ? " *" : "");
}

void AppendBalancing(std::string& text, const TCharacteristics& c) {
    if (c.VehicleBalancing.empty())
        return;
    const double top = c.Settings.TopSpeedKmh;
    text += "\nbalancing speeds at full effort, km/h (* above the top speed of " + Fixed(top, 0) +
            " km/h)\n";
    text += Left("  gradient", 16) + Right(c.TypeName, 16);
    if (!c.TrainBalancing.empty())
        text += Right("train", 16);
    text += "\n";
    for (std::size_t k = 0; k < c.VehicleBalancing.size(); ++k) {
        text += Left("  " + Fixed(c.VehicleBalancing[k].GradientPerMille, 0) + " per mille", 16) +
                Right(BalanceText(c.VehicleBalancing[k], top), 16);
        // The train's column is matched to the vehicle's by index while the gradient label comes
        // from the vehicle's entry, so both lists must hold the gradients in the same order. A
        // shorter train list just leaves the cells out.
        if (k < c.TrainBalancing.size())
            text += Right(BalanceText(c.TrainBalancing[k], top), 16);
        text += "\n";
    }
}

void AppendResistanceAndBrakes(std::string& text, const TCharacteristics& c) {
    // The same indices serve the resistance and the brake table, so their columns show the same
    // speeds.
    const std::vector<std::size_t> speeds = TableSpeeds(c);
    std::string header = Left("  km/h", 24);
    for (const std::size_t k : speeds)
        header += Right(Fixed(c.SpeedsKmh[k], 0), 8);
    text += "\nrunning resistance, kN\n" + header + "\n";
    std::string own = Left("  " + c.TypeName, 24);
    std::string train = Left("  train", 24);
    // Both rows are gathered in one pass; the train's is printed only when there are coaches,
    // since otherwise it would have no train to describe.
    for (const std::size_t k : speeds) {
        own += Right(Kn(c.Resistance[k].VehicleN), 8);
        train += Right(Kn(c.Resistance[k].TrainN), 8);
    }
    text += own + "\n";
    if (c.CoachCount > 0)
        text += train + "\n";

    if (c.Brakes.empty())
        return;
    text += "\ntrain brake once pipe and cylinders have settled, kN on dry rail (L: the blocks "
            "lock the wheels)\n";
    text += Left("  pos   pipe  cylinder MPa", 24);
    for (const std::size_t k : speeds)
        text += Right(Fixed(c.SpeedsKmh[k], 0), 8);
    text += "\n";
    for (const TBrakeCurve& brake : c.Brakes) {
        std::string row = Right(std::to_string(brake.Position), 5) +
                          Right(Fixed(brake.PipePressMPa, 3), 7) +
                          Right(Fixed(brake.VehicleCylinderMPa, 3), 7);
        if (c.CoachCount > 0)
            row += " " + Fixed(brake.CoachCylinderMPa, 3);
        row = Left(row, 24);
        std::string trainRow = Left("          train", 24);
        for (const std::size_t k : speeds) {
            // The index comes from the common speed grid, so every brake curve needs a point for
            // each speed in SpeedsKmh, not just for those shown.
            const TBrakePoint& p = brake.Points[k];
            row += Right(Kn(p.VehicleN) + (p.VehicleLocks ? "L" : ""), 8);
            // The train is marked as soon as either the vehicle or the coaches lock, while the row
            // above marks the vehicle's own wheels alone.
            trainRow += Right(Kn(p.TrainN) + (p.VehicleLocks || p.CoachLocks ? "L" : ""), 8);
        }
        text += row + "\n";
        if (c.CoachCount > 0)
            text += trainRow + "\n";
    }
    if (c.CoachCount > 0)
        text += "  (cylinder: " + c.TypeName + ", then each " + c.CoachTypeName + ")\n";
}

void AppendReference(std::string& text, const TCurvesRun& run, const std::string& path) {
    if (run.Reference.empty())
        return;
    const TCharacteristics& c = *run.Curves;
    text += "\nreference " + path + ": the relay automation's effort against each point\n";
    text += "  speed km/h  reference kN   model kN  deviation kN        %\n";
    double largest = 0.0;
    std::size_t largestAt = 0;
    for (std::size_t k = 0; k < run.Reference.size(); ++k) {
        const TReferencePoint& ref = run.Reference[k];
        // Probe 0 belongs to the continuous rating speed, so reference point k is answered by
        // probe k + 1. The effort was computed at the point's own speed, so nothing is
        // interpolated between grid speeds.
        const double model = c.Probes[k + 1].Point.ForceN / 1000.0;
        const double deviation = model - ref.ForceKn;
        std::string percent = "-";
        // A reference force of 0 gives no percentage: the dash stays and the point is left out of
        // the largest deviation. Otherwise a model of 210 kN against 200 kN gives +10.0 kN and
        // +5.0 %.
        if (ref.ForceKn > 0.0) {
            const double share = 100.0 * deviation / ref.ForceKn;
            percent = Signed(share, 1);
            // Magnitudes are compared but the sign is kept, so -7 % replaces +5 %. Of two equal
            // magnitudes the earlier point stays.
            if (std::fabs(share) > std::fabs(largest)) {
                largest = share;
                largestAt = k;
            }
        }
        text += Right(Fixed(ref.SpeedKmh, 1), 12) + Right(Fixed(ref.ForceKn, 1), 13) +
                Right(Fixed(model, 1), 11) + Right(Signed(deviation, 1), 14) + Right(percent, 9) +
                "\n";
    }
    // A largest of exactly 0 means that no point had a percentage other than 0, and the closing
    // line is left out.
    if (largest != 0.0)
        text += "  largest deviation " + Signed(largest, 1) + " % at " +
                Fixed(run.Reference[largestAt].SpeedKmh, 1) + " km/h\n";
}

// --- CSV ----------------------------------------------------------------------------------------

struct TCsvRow {
    // The rows are built by position in CurvesCsvText, so the order of these members is part of
    // its code: moving one silently puts values in the wrong columns.
    std::string Curve;
    // Kept as texts so that a column that does not apply to a curve stays empty instead of showing
    // a 0 that could be read as a real position.
    std::string Row, Controller, Field, BrakePosition;
    double SpeedKmh = 0.0;
    double ForceN = 0.0;
    // Borrowed from the characteristics for the length of one AppendRow call; null for the curves
    // without motor figures.
    const TTractionPoint* Traction = nullptr;
    // "1" or "0" on brake rows, empty on the rest.
    std::string Locks;
};

void AppendRow(std::string& text, const TCsvRow& r) {
    // The columns must follow the header in CurvesCsvText one for one, fourteen in all. The texts
    // are written without quoting, so no curve name or word put here may contain a comma.
    text +=
        r.Curve + ',' + r.Row + ',' + r.Controller + ',' + r.Field + ',' + r.BrakePosition + ',';
    AppendNumber(text, r.SpeedKmh);
    text += ',';
    AppendNumber(text, r.ForceN / 1000.0);
    text += ',';
    if (r.Traction != nullptr) {
        const TTractionPoint& p = *r.Traction;
        AppendNumber(text, p.MotorCurrentA);
        text += ',';
        AppendNumber(text, p.LineCurrentA);
        text += ',';
        AppendNumber(text, p.LineVoltageV);
        text += ',';
        AppendNumber(text, p.RimPowerW / 1000.0);
        text += ',';
        text += RoleWord(p.Relay);
        text += ',';
        // A space joins the words because a comma would open a new column.
        text += ProtectionWords(p.Protections, ' ');
    } else {
        // Five commas stand for the six empty motor columns; the commas before and after the group
        // are written outside the branch. Both branches must yield the same number of columns.
        text += ",,,,,";
    }
    text += ',' + r.Locks + '\n';
}

} // namespace

int TCurvesSettings::CoachCount() const {
    // Coaches holds either nothing or the pair of count and file. On the command line
    // CoachCountText has already checked the first, so atoi meets a valid whole number; any other
    // size of list counts as no coaches.
    return Coaches.size() == 2 ? std::atoi(Coaches[0].c_str()) : 0;
}

std::string TCurvesSettings::CoachPath() const {
    // The path is given even for a count of 0: ComputeCurves then leaves the file unread, but
    // RunCurves still protects it from being named as an output.
    return Coaches.size() == 2 ? Coaches[1] : std::string();
}

// Registers the command with its options bound to settings, which must therefore outlive the
// parsing. Call it after the run's options have been added to app: only those present at that
// moment are made to exclude this command.
CLI::App* AddCurvesCommand(CLI::App& app, TCurvesSettings& settings) {
    // The run's options (all that the program has so far) are not for this command.
    const std::vector<CLI::Option*> runOptions = app.get_options();
    CLI::App* curves = app.add_subcommand(
        "curves", "Print a vehicle's characteristic curves (tractive effort, adhesion, "
                  "resistance, balancing speeds, brake force) and write them as CSV");
    curves->add_option("file", settings.VehiclePath, "The vehicle's characteristics file")
        ->required()
        ->type_name("FILE.chk");
    // Two values are expected, and application_index(0) limits the check to the first; without it
    // the file name would be tested as a count and refused.
    curves
        ->add_option("--coaches", settings.Coaches,
                     "A train of N coaches of FILE behind the vehicle, for the resistance, "
                     "balancing speeds and brake force")
        ->expected(2)
        ->check(CLI::Validator(CoachCountText).application_index(0))
        ->type_name("N FILE.chk");
    curves
        ->add_option("--reference", settings.ReferencePath,
                     "A published curve to compare with: speed km/h, force kN, one point a line")
        ->type_name("CURVE.csv");
    curves->add_option("--csv", settings.CsvPath, "Write every curve, one point a row")
        ->type_name("F.csv");
    curves
        ->add_option("--plot", settings.PlotPath,
                     "Draw the curves: tractive effort with adhesion, resistance and the "
                     "reference, and brake force, as PNG, SVG or PDF")
        ->check(ChartFileName)
        ->type_name("FILE.png|FILE.svg|FILE.pdf");
    // The default_str text is only shown in the help. Without the option the voltage is whatever
    // settings.Voltage already holds, so the two have to be kept equal.
    curves->add_option("--voltage", settings.Voltage, "The line voltage")
        ->default_str("3000")
        ->check(Volts)
        ->type_name("V");
    // The help option is spared so that asking for help still works together with the command.
    for (CLI::Option* option : runOptions)
        if (option->get_name() != "--help")
            curves->excludes(option);
    return curves;
}

// Ends in one of two states: Curves set, or Curves empty with ExitStatus and Error filled in. The
// reference is read first because its speeds go into the request, which also lets a bad reference
// file stop the work before any curve is computed.
TCurvesRun ComputeCurves(const TCurvesSettings& settings) {
    TCurvesRun run;
    if (!settings.ReferencePath.empty()) {
        TReference reference = ReadCurveReference(settings.ReferencePath);
        if (reference.Error) {
            run.ExitStatus = RunFailed;
            run.Error = reference.Error->Text();
            return run;
        }
        run.Reference = std::move(reference.Points);
    }
    TCurveRequest request;
    request.VehiclePath = settings.VehiclePath;
    // With a count of 0 the request names no coach file at all, so "--coaches 0 FILE.chk" computes
    // the vehicle alone.
    if (settings.CoachCount() > 0) {
        request.CoachPath = settings.CoachPath();
        request.CoachCount = settings.CoachCount();
    }
    request.Settings.SupplyVoltage = settings.Voltage;
    // The order of the probes is relied on elsewhere: the rating speed at index 0, then the
    // reference points in file order. AppendTraction reads the front, and AppendReference and
    // CurveMarks read k + 1, so a further probe may only go at the end.
    request.Settings.ProbeSpeedsKmh.push_back(ContinuousRatingSpeedKmh);
    for (const TReferencePoint& point : run.Reference)
        request.Settings.ProbeSpeedsKmh.push_back(point.SpeedKmh);
    TCurveOutcome outcome = LoadAndComputeCharacteristics(request);
    if (outcome.Failure) {
        run.ExitStatus = RunFailed;
        run.Error = LoadFailureLine(outcome.Failure->Path, outcome.Failure->Load);
        return run;
    }
    // Whether there is traction is known only once the vehicle has been loaded. The other curves
    // exist by now but are withheld, because RunCurves takes a run without Curves as the failure.
    if (!run.Reference.empty() && !outcome.Curves->HasTraction) {
        run.ExitStatus = RunFailed;
        run.Error = settings.ReferencePath + ": " + settings.VehiclePath +
                    " has no traction to compare with";
        return run;
    }
    run.Curves = std::move(outcome.Curves);
    return run;
}

// Needs a run whose Curves are set, since it dereferences them unchecked; RunCurves returns before
// this for any other.
std::string CurvesReportText(const TCurvesRun& run, const TCurvesSettings& settings) {
    const TCharacteristics& c = *run.Curves;
    std::string text = c.TypeName + " (" + settings.VehiclePath + "): characteristic curves at " +
                       Fixed(c.Settings.SupplyVoltage, 0) + " V\n";
    text += Line("train", TrainText(c));
    text += Line("speeds", "0 to " + Fixed(c.Settings.TopSpeedKmh, 1) + " km/h every " +
                               Fixed(c.Settings.SpeedStepKmh, 1) + " km/h, level track");
    if (c.SeriesMotor)
        text += "steady state at each speed: the branch current solved against the line's drop "
                "(1/3000 of\nthe supply per ampere); the relay automation, controllers at their "
                "top, takes its timed\nsteps on each step's settled current; protections are "
                "marked where they would act\n";
    text += "\n";
    if (c.HasTraction)
        AppendTraction(text, c);
    else
        text += Line("traction", "none: the vehicle has no engine");
    AppendBalancing(text, c);
    AppendResistanceAndBrakes(text, c);
    AppendReference(text, run, settings.ReferencePath);
    return text;
}

// Every curve goes into one table, a row per point, told apart by the curve column. Efforts of the
// single rows come first, then the relay automation's, adhesion, resistance and brakes.
std::string CurvesCsvText(const TCharacteristics& c) {
    std::string text = "curve,row,controller,field,brake_position,speed_kmh,force_kn,"
                       "motor_current_a,line_current_a,line_voltage_v,rim_power_kw,relay,"
                       "protections,wheels_lock\n";
    for (const TTractionCurve& curve : c.Traction)
        for (const TTractionPoint& p : curve.Points)
            AppendRow(text,
                      {"traction", std::to_string(curve.Row), std::to_string(curve.ControllerPos),
                       std::to_string(curve.ShuntStep), "", p.SpeedKmh, p.ForceN, &p, ""});
    for (const TRelayPoint& r : c.Relay)
        AppendRow(text, {"relay", std::to_string(r.Step.Row), std::to_string(r.ControllerPos),
                         std::to_string(r.Step.ShuntStep), "", r.Point.SpeedKmh, r.Point.ForceN,
                         &r.Point, ""});
    for (const TAdhesionPoint& a : c.Adhesion)
        AppendRow(text, {"adhesion dry", "", "", "", "", a.SpeedKmh, a.DryN, nullptr, ""});
    for (const TAdhesionPoint& a : c.Adhesion)
        AppendRow(text, {"adhesion wet", "", "", "", "", a.SpeedKmh, a.WetN, nullptr, ""});
    for (const TResistancePoint& r : c.Resistance)
        AppendRow(text,
                  {"resistance vehicle", "", "", "", "", r.SpeedKmh, r.VehicleN, nullptr, ""});
    // Without coaches there are no train rows, here or for the brakes, just as the report omits
    // them.
    if (c.CoachCount > 0)
        for (const TResistancePoint& r : c.Resistance)
            AppendRow(text,
                      {"resistance train", "", "", "", "", r.SpeedKmh, r.TrainN, nullptr, ""});
    for (const TBrakeCurve& brake : c.Brakes) {
        const std::string position = std::to_string(brake.Position);
        for (const TBrakePoint& p : brake.Points)
            AppendRow(text, {"brake vehicle", "", "", "", position, p.SpeedKmh, p.VehicleN, nullptr,
                             p.VehicleLocks ? "1" : "0"});
        // The train's points follow the vehicle's for the same brake position, and wheels_lock is
        // "1" if either the vehicle or the coaches lock.
        if (c.CoachCount > 0)
            for (const TBrakePoint& p : brake.Points)
                AppendRow(text, {"brake train", "", "", "", position, p.SpeedKmh, p.TrainN, nullptr,
                                 p.VehicleLocks || p.CoachLocks ? "1" : "0"});
    }
    return text;
}

namespace {

// The reference points with the model's effort at each of them, for the plot.
std::vector<TCurveMark> CurveMarks(const TCurvesRun& run) {
    std::vector<TCurveMark> marks;
    for (std::size_t k = 0; k < run.Reference.size(); ++k) {
        TCurveMark mark{run.Reference[k].SpeedKmh, run.Reference[k].ForceKn, std::nullopt};
        // A point whose probe is not there keeps its published force and goes without a model
        // value, whereas AppendReference counts on the probe being present.
        if (run.Curves && k + 1 < run.Curves->Probes.size())
            mark.ModelKn = run.Curves->Probes[k + 1].Point.ForceN / 1000.0;
        marks.push_back(mark);
    }
    return marks;
}

} // namespace

std::string ReferenceBeside(const std::string& vehiclePath) {
    const TChkPath parts = SplitChkPath(vehiclePath);
    if (parts.TypeName.empty())
        return {};
    // No separator is added, so Directory has to bring its own: "stock/" and "x" give
    // "stock/x_reference.csv".
    const std::string path = parts.Directory + parts.TypeName + "_reference.csv";
    // The overload with an error code does not throw for a path it cannot examine; such a path
    // counts as no reference.
    std::error_code ignored;
    return std::filesystem::is_regular_file(path, ignored) ? path : std::string();
}

// Takes settings by value because it may fill in the reference path. A reference found beside the
// vehicle is then treated like one given by option: if it cannot be parsed, or the vehicle has no
// traction, the command fails rather than going on without it.
int RunCurves(TCurvesSettings settings, std::ostream& out, std::ostream& err) {
    // The published figures of a vehicle file travel beside it.
    if (settings.ReferencePath.empty())
        settings.ReferencePath = ReferenceBeside(settings.VehiclePath);
    std::vector<TNamedPath> named;
    if (!settings.CsvPath.empty())
        named.push_back({"--csv", settings.CsvPath});
    if (!settings.PlotPath.empty())
        named.push_back({"--plot", settings.PlotPath});
    // All files to be read are listed, including a reference found beside the vehicle, so that an
    // output aimed at one of them is refused before anything is computed or written.
    std::vector<std::string> inputs{settings.VehiclePath};
    if (!settings.CoachPath().empty())
        inputs.push_back(settings.CoachPath());
    if (!settings.ReferencePath.empty())
        inputs.push_back(settings.ReferencePath);
    if (const std::optional<std::string> clash = PathClash(named, inputs, false)) {
        err << "quorind-run: " << *clash << '\n';
        return RunBadOptions;
    }

    const TCurvesRun run = ComputeCurves(settings);
    if (!run.Curves) {
        err << "quorind-run: " << run.Error << '\n';
        return run.ExitStatus;
    }

    // The outputs are prepared only after the curves exist, so a vehicle that cannot be loaded
    // leaves the output files untouched.
    TOutputSet outputs;
    TOutputFile* csv = nullptr;
    TOutputFile* plot = nullptr;
    // The pointer is kept while the plot may be added below, so Add must not move the entries it
    // has already returned.
    if (!settings.CsvPath.empty())
        csv = &outputs.Add("the CSV file", settings.CsvPath);
    if (!settings.PlotPath.empty())
        plot = &outputs.Add("the curves plot", settings.PlotPath);
    TFileError error;
    if (!outputs.Prepare(error)) {
        err << "quorind-run: " << DescribeFileError(error) << '\n';
        return RunFailed;
    }
    std::optional<TFileError> failed;
    const TOutputFile* failedOutput = nullptr;
    if (csv != nullptr) {
        failed = WriteWholeFile(CurvesCsvText(*run.Curves), *csv);
        failedOutput = csv;
    }
    std::string plotError;
    // The plot is skipped once the CSV has failed, so the first error is the one reported. The
    // format comes from the name the user gave, not from WritePath, and is dereferenced unchecked
    // because the option's ChartFileName check has to have accepted that name.
    if (!failed && plot != nullptr &&
        !DrawCurvesFile(*run.Curves, CurveMarks(run), plot->WritePath(),
                        *ChartFileFormatOf(settings.PlotPath), plotError)) {
        failed = TFileError{"write", plot->File(), plot->Path(), plotError};
        failedOutput = plot;
    }
    // Returning without Commit keeps a CSV that was written well from being put in place without
    // its plot.
    if (failed) {
        err << "quorind-run: " << DescribeFileError(*failed) << "; "
            << outputs.LeftAsTheyWere(failedOutput) << '\n';
        return RunFailed;
    }
    // Comes after both files have been written in full, so neither is put in place while the other
    // could still fail to be produced.
    if (!outputs.Commit(error)) {
        err << "quorind-run: " << DescribeFileError(error) << "; " << outputs.LeftAsTheyWere()
            << '\n';
        return RunFailed;
    }
    // The report is printed last, so a run that fails on its outputs leaves nothing on out that
    // could be taken for a result.
    out << CurvesReportText(run, settings);
    return RunDone;
}
