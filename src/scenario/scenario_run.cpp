// A scenario on the bench: triggers, end rules, measures, verdicts and the scorecard.
#include "scenario_run.h"

#include "characteristics.h"
#include "route_track.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>

namespace {

// The format must hold exactly one conversion for a double. Text that would not fit in the 160
// bytes is cut off by snprintf, not written past the end.
std::string Format(const char* format, double value) {
    char text[160];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Result() treats two measures with equal labels as the same figure, and ScenarioJson() uses the
// label as a key. So a parameter that tells two measures apart has to show up here: release_time_s
// with After "brake" and Index 1 becomes "release_time_s (after brake) (vehicle 1)", with Index 0
// it ends in "(last)".
std::string Label(const TExpectation& e) {
    std::string label = e.Measure;
    if (!e.After.empty())
        label += " (after " + e.After + ")";
    if (e.Kmh > 0.0)
        label += Format(" (%g km/h)", e.Kmh);
    if (e.Measure == "stop_error_m")
        label += " (stop " + std::to_string(e.Index) + ")";
    // For overspeed_kmh an Index of 0 stands for all limits together and gets no suffix, which
    // keeps that figure apart from those of the single limits.
    if ((e.Measure == "overspeed_kmh" && e.Index > 0) || e.Measure == "lowest_speed_kmh")
        label += " (limit " + std::to_string(e.Index) + ")";
    if (e.Measure == "coast_down_fit" || e.Measure == "model_resistance")
        label += " (" + e.Term + ")";
    if (e.Measure == "release_time_s")
        label += e.Index > 0 ? " (vehicle " + std::to_string(e.Index) + ")" : " (last)";
    return label;
}

// Equal bounds are an exact value and print as "= 2"; otherwise a missing side prints as a dash,
// so a lower bound of 0 alone gives "0 .. -".
std::string Bounds(const TVerdict& v) {
    if (v.Min && v.Max && *v.Min == *v.Max)
        return Format("= %g", *v.Min);
    std::string text = v.Min ? Format("%g", *v.Min) : std::string("-");
    return text + " .. " + (v.Max ? Format("%g", *v.Max) : std::string("-"));
}

// Informational is asked first, so such a figure never shows as FAIL, even when it is out of
// bounds or not measured.
std::string Verdict(const TVerdict& v) {
    if (v.Informational)
        return "info";
    return v.Passed ? "pass" : "FAIL";
}

// An absent value becomes an explicit JSON null, so the key is there for readers whether or not
// the figure was measured.
nlohmann::ordered_json Optional(const std::optional<double>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

// A vehicle's brake is counted fully on at this share of the highest cylinder pressure it
// reaches during the stop, and released below this share of the pressure it had.
constexpr double FullBrakeShare = 0.95;
constexpr double ReleasedShare = 0.01;
// The leading vehicle pulls or brakes when the force is above this, N.
constexpr double DriveForceThreshold = 1000.0;
// The coast-down fit takes the speeds above this, km/h.
constexpr double CoastDownLowestKmh = 5.0;
// ... with the deceleration over this time on either side of a sample, s.
constexpr double CoastDownHalfWindow = 1.0;
// The model's running resistance is taken at these speeds, km/h, and its A, B and C solved
// from them: exactly, as its law is a constant and a square term above a standstill.
constexpr double ModelResistanceKmh[] = {36.0, 72.0, 108.0};
// The coast-down fit's deviation from the model's resistance is among the figures of a run at
// these speeds, km/h; an expectation may ask for others.
constexpr double CoastDownDeviationKmh[] = {50.0, 100.0};
// The times and distances to these speeds are among the figures of every run, km/h.
constexpr double ReachedKmh[] = {30.0, 60.0, 100.0};

} // namespace

// Takes the stop as a stretch run at the full speed v0 (m/s) followed by braking at the constant
// deceleration ae: distance = v0 * t + v0² / (2 * ae), solved for t. From 20 m/s with 1 m/s² and a
// distance of 300 m, braking takes 200 m and the other 100 m give 5 s. Without a positive speed
// and deceleration the divisions have no meaning, hence no value.
std::optional<double> EquivalentResponseTime(double v0, double distance, double ae) {
    if (v0 <= 0.0 || ae <= 0.0)
        return std::nullopt;
    return (distance - v0 * v0 / (2.0 * ae)) / v0;
}

// Least squares fit of r = A + B * v + C * v² to pairs of speed and resistance. Three points at
// different speeds are met exactly, which is what the model's resistance law relies on; more
// points are averaged out. The unit of r carries over to A and Error.
std::optional<TQuadraticFit> FitQuadratic(const std::vector<std::pair<double, double>>& points) {
    if (points.size() < 3)
        return std::nullopt;
    // The normal equations of the three terms, solved by Cramer's rule.
    double s[5] = {0, 0, 0, 0, 0}, t[3] = {0, 0, 0};
    for (const auto& [v, r] : points) {
        double p = 1.0;
        // p runs through 1, v, v², v³ and v⁴, so s[k] sums the powers of v and t[k] the same
        // powers weighted by r; the right-hand side needs just the first three.
        for (int k = 0; k < 5; ++k, p *= v) {
            s[k] += p;
            if (k < 3)
                t[k] += p * r;
        }
    }
    // Determinant of a 3 by 3 matrix given row by row, expanded along its first row.
    const auto det = [](double a, double b, double c, double d, double e, double f, double g,
                        double h, double i) {
        return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    };
    const double d = det(s[0], s[1], s[2], s[1], s[2], s[3], s[2], s[3], s[4]);
    // The determinant is compared with the product of the matrix's diagonal, so the test does not
    // depend on the size of the speeds. Points that all share one speed give a determinant of
    // about 0 and no fit. The comparison is written negated so that a NaN is turned down as well,
    // and the tiny floor keeps the threshold above zero when the diagonal product is 0.
    const double scale = s[0] * s[2] * s[4];
    if (!(std::fabs(d) > 1e-12 * std::max(scale, 1e-300)))
        return std::nullopt;
    TQuadraticFit fit;
    // For each coefficient its own column of the matrix is replaced by t: the first for A, the
    // second for B, the third for C.
    fit.A = det(t[0], s[1], s[2], t[1], s[2], s[3], t[2], s[3], s[4]) / d;
    fit.B = det(s[0], t[0], s[2], s[1], t[1], s[3], s[2], t[2], s[4]) / d;
    fit.C = det(s[0], s[1], t[0], s[1], s[2], t[1], s[2], s[3], t[2]) / d;
    double squares = 0.0;
    for (const auto& [v, r] : points) {
        const double residual = r - (fit.A + fit.B * v + fit.C * v * v);
        squares += residual * residual;
    }
    // Root mean square of the residuals, in the unit of r.
    fit.Error = std::sqrt(squares / static_cast<double>(points.size()));
    return fit;
}

// Returns -1 for braking, 1 for pulling and 0 for neither. Braking wins a tie: 5000 N of each
// gives -1, while 800 N of each stays below the threshold and gives 0.
int TractionOrBrake(double tractionForce, double brakeForce) {
    if (brakeForce > DriveForceThreshold && brakeForce >= std::fabs(tractionForce))
        return -1;
    return tractionForce > DriveForceThreshold ? 1 : 0;
}

// Counts the switches between pulling and braking, looking through the idle states between them.
// The states 1, 0, -1, 0, -1, 1 give 2: the pause between the two -1 is no change. last stays 0
// until the first state that is not idle, so the first pull or brake application is not counted
// either.
int TractionBrakeChanges(const std::vector<int>& states) {
    int changes = 0, last = 0;
    for (const int state : states) {
        if (state == 0)
            continue;
        if (last != 0 && state != last)
            ++changes;
        last = state;
    }
    return changes;
}

// A scenario without expectations passes, since all_of holds for an empty list.
bool TScenarioResult::Passed() const {
    return std::all_of(Verdicts.begin(), Verdicts.end(),
                       [](const TVerdict& v) { return v.Informational || v.Passed; });
}

// Fired, Armed and FiredAt run parallel to Scenario.Actions, one entry for each action under the
// same index. Begin() has to be called before the first BeforeTick() or AfterTick(), as both look
// back at the latest sample.
TScenarioSession::TScenarioSession(const TScenario& scenario)
    : Scenario(scenario), Fired(scenario.Actions.size(), false),
      Armed(scenario.Actions.size(), false), FiredAt(scenario.Actions.size()),
      TickLimit(TBench::TicksFor(scenario.End.TimeLimit)) {}

// The bench takes ownership of the track. This belongs before Begin(), which reads the standing
// speed from the track the bench has at that moment.
void TScenarioSession::LayTrack(TBench& bench) const {
    bench.UseTrack(std::make_unique<TRouteTrack>(Scenario.Route));
}

std::string TScenarioSession::Refusal(const TBench& bench) const {
    const TMoverParameters& leading = *bench.Consist[0];
    const double front = bench.Consist.Positions[0].X + leading.Dim.L / 2.0;
    for (const TScenarioAction& action : Scenario.Actions)
        if (action.When.Kind == TTrigger::TKind::Position && action.When.Value <= front)
            return Scenario.Path + ": the action" +
                   (action.Name.empty() ? std::string() : " \"" + action.Name + "\"") +
                   Format(" at_position = %g m", action.When.Value) +
                   Format(" lies behind the front of the train as it starts (%g m)", front);
    return {};
}

// Adds one sample and, in step with it, one row of cylinder pressures. Speeds are stored without
// sign, so the measures work the same in either direction of travel.
void TScenarioSession::Take(const TBenchReadings& r) {
    Samples.push_back({r.SimTime, r.Front().X, r.Leading.FrontX, std::fabs(r.Front().SpeedKmh),
                       TractionOrBrake(r.Front().Traction.TractionForce, r.Leading.BrakeForce)});
    // BrakeHistory is one flat list: the pressure of vehicle k at sample i lies at i *
    // VehicleCount + k. That holds only while VehicleCount stays the same and each sample adds its
    // full row.
    for (std::size_t k = 0; k < VehicleCount; ++k)
        BrakeHistory.push_back(static_cast<float>(r.Vehicles[k].BrakePress));
}

void TScenarioSession::Begin(const TBench& bench) {
    StandingSpeedKmh = bench.Track().StandingSpeedKmh();
    const TBenchReadings& r = bench.Readings;
    // Has to be set before Take(), which writes one pressure for each vehicle. LastSlot is an
    // index, hence the 1 added.
    VehicleCount = static_cast<std::size_t>(r.LastSlot) + 1;
    // Sample 0 is the state before any tick. Times and distances to a speed are counted from it,
    // and an action fired before the first tick refers to it.
    Take(r);
    // The consist's mass and its running resistance as the model gives it, on copies of the
    // vehicles as they start, at every speed a measure asks for.
    std::vector<double> speeds(std::begin(ModelResistanceKmh), std::end(ModelResistanceKmh));
    // A speed may be in the list twice, for instance when an expectation also asks for 50 km/h;
    // the lookup takes the first match and both hold the same resistance.
    speeds.insert(speeds.end(), std::begin(CoastDownDeviationKmh), std::end(CoastDownDeviationKmh));
    for (const TExpectation& e : Scenario.Expectations)
        if (e.Measure == "coast_down_deviation_n")
            speeds.push_back(e.Kmh);
    // Mass is divided by 1000 to get tonnes, the unit the coast-down fit is scaled by in
    // coast_down_deviation_n.
    TrainMassT = 0.0;
    for (std::size_t k = 0; k < VehicleCount; ++k)
        TrainMassT += bench.Consist[static_cast<int>(k)]->Mass / 1000.0;
    for (const double kmh : speeds) {
        double total = 0.0;
        for (std::size_t k = 0; k < VehicleCount; ++k)
            total += ResistanceAt(*bench.Consist[static_cast<int>(k)], kmh);
        ModelResistanceN.emplace_back(kmh, total);
    }
}

// Checks the triggers against the readings left by the previous tick, or by the start. Each action
// fires at most once; several may fire before the same tick, and then they act in the order of the
// list.
void TScenarioSession::BeforeTick(TBench& bench) {
    const TBenchReadings& r = bench.Readings;
    const double speed = std::fabs(r.Front().SpeedKmh);
    for (std::size_t i = 0; i < Scenario.Actions.size(); ++i) {
        if (Fired[i])
            continue;
        const TScenarioAction& action = Scenario.Actions[i];
        const TTrigger& when = action.When;
        bool holds = false;
        switch (when.Kind) {
        case TTrigger::TKind::Time:
            // The small tolerance keeps a rounding error in the summed time from putting the
            // action off by a whole tick.
            holds = r.SimTime >= when.Value - 1e-9;
            break;
        case TTrigger::TKind::Position:
            holds = r.Leading.FrontX >= when.Value;
            break;
        case TTrigger::TKind::SpeedAbove:
            holds = speed > when.Value;
            break;
        case TTrigger::TKind::SpeedBelow:
            // The trigger is armed by a speed above Value and fires on a later check below it.
            // With 30 km/h, a train starting from rest does not fire at 0; it arms at 31 and fires
            // at 29.9. Exactly 30 does neither.
            if (speed > when.Value)
                Armed[i] = true;
            holds = Armed[i] && speed < when.Value;
            break;
        }
        if (!holds)
            continue;
        Fired[i] = true;
        // Remembers the sample the trigger was judged on, which is the state just before the
        // action takes effect. The measures with After start from there.
        FiredAt[i] = Samples.size() - 1;
        // All repetitions happen before the same tick; the vehicle does not move on between two
        // presses.
        for (int n = 0; n < action.Times; ++n) {
            switch (action.Kind) {
            case TScenarioAction::TKind::Control:
                // The check box is handled apart from the other controls: its handler is given the
                // state to go to, which is the opposite of the present one.
                if (action.Control == TOperatorControl::CheckBox1)
                    bench.AutorelayBoxClicked(!bench.Controls.CheckBox1Checked);
                else
                    bench.Operate(action.Control);
                break;
            case TScenarioAction::TKind::AI:
                bench.AIButton();
                break;
            case TScenarioAction::TKind::V30:
                bench.V30Button();
                break;
            case TScenarioAction::TKind::Command:
                bench.Consist[0]->StoreCommand(action.Command, action.Value1, action.Value2,
                                               bench.Consist.Positions[0]);
                break;
            }
        }
    }
}

// Records the tick and then tries the end rules, returning true once the run is over. The sample
// and the sums are updated first, so the tick that ends the run counts in every measure. When
// several rules hold at once, the first in the order below gives EndRule.
bool TScenarioSession::AfterTick(const TBench& bench) {
    const TBenchReadings& r = bench.Readings;
    ++Ticks;
    const double speed = std::fabs(r.Front().SpeedKmh);
    // Has to come before Take(), while Samples.back() is still the previous tick. It adds up the
    // way covered, not the displacement: 10 m forward and 10 m back make 20 m.
    Distance += std::fabs(r.Front().X - Samples.back().X);
    Take(r);
    // The link behind each vehicle: its end 2 pulls (positive) or pushes (negative).
    for (int k = 0; k < r.LastSlot; ++k) {
        const double force = r.Vehicles[static_cast<std::size_t>(k)].CouplerForce[2];
        // Both peaks are kept as positive numbers, in N; Measure() turns them into kN.
        PeakTension = std::max(PeakTension, force);
        PeakCompression = std::max(PeakCompression, -force);
    }
    if (r.Events.WheelSlip)
        WheelSlipTime += TBench::SecondsPerTick();
    if (r.Leading.SandOn)
        SandingTime += TBench::SecondsPerTick();
    // The events are added up tick by tick, whereas the energy below is already a running total
    // and is simply taken over.
    OverloadTrips += r.Events.OverloadTrips;
    Derailments += r.Events.Derailments;
    CouplerBreaks += r.Events.CouplerBreaks;
    EnergyKWh = r.EnergyKWh;
    if (speed >= StandingSpeedKmh)
        Moved = true;

    const TEndRules& end = Scenario.End;
    // Waiting for orders ends the run only after the driver has had some other order. Without
    // HadOrders a train that begins by waiting would end its run on the first tick.
    if (r.Driver.Order != OrderCode::Wait_for_orders)
        HadOrders = true;
    else if (HadOrders && end.OrdersDone) {
        EndRule = "orders done";
        return true;
    }
    if (end.StandingFor) {
        const bool beyond = !end.StandingBeyond || r.Leading.FrontX > *end.StandingBeyond;
        // Counts consecutive ticks at a standstill; moving again, or standing short of
        // StandingBeyond, sets the count back to 0. Requiring Moved keeps the wait before
        // departure from ending the run.
        StandingTicks = beyond && Moved && speed < StandingSpeedKmh ? StandingTicks + 1 : 0;
        if (static_cast<double>(StandingTicks) * TBench::SecondsPerTick() >=
            *end.StandingFor - 1e-9) {
            EndRule = Format("standing for %g s", *end.StandingFor);
            if (end.StandingBeyond)
                EndRule += Format(" beyond %g m", *end.StandingBeyond);
            return true;
        }
    }
    if (end.FrontBeyond && r.Leading.FrontX > *end.FrontBeyond) {
        EndRule = Format("front beyond %g m", *end.FrontBeyond);
        return true;
    }
    if (end.SpeedReached && speed >= *end.SpeedReached) {
        EndRule = Format("%g km/h reached", *end.SpeedReached);
        return true;
    }
    // Tried last, so a rule that is met on the very last tick is named instead of the time limit.
    if (Ticks >= TickLimit) {
        EndRule = Format("time limit of %g s", end.TimeLimit);
        return true;
    }
    return false;
}

// The given sample itself is included, so a train already at rest there gives back the same index.
// Callers comparing the result with their start use that to tell that there was no braking to
// measure.
std::optional<std::size_t> TScenarioSession::FirstStandstillFrom(std::size_t sample) const {
    for (std::size_t i = sample; i < Samples.size(); ++i)
        if (Samples[i].SpeedKmh < StandingSpeedKmh)
            return i;
    return std::nullopt;
}

// Gives no value when no action has the name or when it has not fired. Should several share a
// name, the last of them in the list decides.
std::optional<std::size_t> TScenarioSession::FiredSample(const std::string& action) const {
    std::optional<std::size_t> from;
    for (std::size_t i = 0; i < Scenario.Actions.size(); ++i)
        if (Scenario.Actions[i].Name == action)
            from = FiredAt[i];
    return from;
}

// Finds the stop that follows the sample, the point in it where the brakes are fully on, and the
// mean deceleration from that point to rest; EquivalentResponseTime() then turns these into a
// time. There is no value if the train was already standing or did not come to rest.
std::optional<double> TScenarioSession::ResponseTime(std::size_t from) const {
    const std::optional<std::size_t> to = FirstStandstillFrom(from);
    if (!to || *to == from)
        return std::nullopt;
    // The brake acts fully from the first sample at which every vehicle's cylinder holds its
    // share of the highest pressure it reaches before the standstill.
    std::vector<double> peak(VehicleCount, 0.0);
    for (std::size_t i = from; i <= *to; ++i)
        for (std::size_t k = 0; k < VehicleCount; ++k)
            peak[k] = std::max(peak[k], BrakePress(i, k));
    // A stop without any cylinder filling (a coast to rest) has no brake to respond.
    if (std::all_of(peak.begin(), peak.end(), [](double p) { return p <= 0.0; }))
        return std::nullopt;
    std::optional<std::size_t> full;
    // Stops short of the standstill so that the time from full braking to rest, divided by below,
    // stays above zero. A vehicle whose cylinder never filled has a peak of 0 and meets its share
    // at once, so it does not hold up the others.
    for (std::size_t i = from; i < *to && !full; ++i) {
        bool all = true;
        for (std::size_t k = 0; k < VehicleCount; ++k)
            all = all && BrakePress(i, k) >= FullBrakeShare * peak[k];
        if (all)
            full = i;
    }
    if (!full)
        return std::nullopt;
    const TSample& a = Samples[from];
    const TSample& f = Samples[*full];
    const TSample& b = Samples[*to];
    // The speed at full braking is taken as falling to zero: 72 km/h is 20 m/s, and rest 20 s
    // later gives 1 m/s². The distance in the next line is counted from the trigger, though, so
    // the build-up of the brakes ends up in the response time.
    const double ae = f.SpeedKmh / 3.6 / (b.Time - f.Time);
    return EquivalentResponseTime(a.SpeedKmh / 3.6, std::fabs(b.FrontX - a.FrontX), ae);
}

std::optional<TQuadraticFit> TScenarioSession::CoastDownFit(std::size_t from) const {
    // The resistance per tonne of the train, N/t, against the speed, m/s, from the change of
    // speed over the second on either side of each sample, until the first standstill.
    const std::size_t to = FirstStandstillFrom(from).value_or(Samples.size() - 1);
    // The number of samples in the half window, at least one; ticks of 0.1 s would give 10.
    const auto half = static_cast<std::size_t>(
        std::max(1.0, std::round(CoastDownHalfWindow / TBench::SecondsPerTick())));
    std::vector<std::pair<double, double>> points;
    // Keeps the whole window between the trigger and the standstill. Starting at from + half also
    // keeps the unsigned i - half from wrapping around.
    for (std::size_t i = from + half; i + half <= to; ++i) {
        if (Samples[i].SpeedKmh < CoastDownLowestKmh)
            continue;
        const TSample& before = Samples[i - half];
        const TSample& after = Samples[i + half];
        const double dt = after.Time - before.Time;
        if (dt <= 0.0)
            continue;
        // A deceleration in m/s² times 1000 kg is the force on one tonne. From 72 to 70.56 km/h
        // over 2 s is 0.4 m/s lost, 0.2 m/s², and so 200 N/t.
        const double decel = (before.SpeedKmh - after.SpeedKmh) / 3.6 / dt;
        points.emplace_back(Samples[i].SpeedKmh / 3.6, decel * 1000.0);
    }
    return FitQuadratic(points);
}

// Compares exactly, so it finds just the speeds Begin() worked out. A new measure that asks for
// another speed has to add it to the list there.
std::optional<double> TScenarioSession::ModelResistanceAt(double kmh) const {
    for (const auto& [speed, resistance] : ModelResistanceN)
        if (speed == kmh)
            return resistance;
    return std::nullopt;
}

// Time from the given sample until the cylinder is down to ReleasedShare of its highest pressure
// so far: after a peak of 4.0 it counts as released at 0.04. A brake that had not been applied
// gives 0 s, and one still holding at the end of the run gives no value.
std::optional<double> TScenarioSession::ReleaseTime(std::size_t from, int vehicle) const {
    const std::size_t k = vehicle > 0 ? static_cast<std::size_t>(vehicle - 1) : VehicleCount - 1;
    // A scenario may ask for a vehicle the consist does not have; that is reported as not
    // measured.
    if (k >= VehicleCount)
        return std::nullopt;
    double peak = 0.0;
    for (std::size_t i = 0; i <= from; ++i)
        peak = std::max(peak, BrakePress(i, k));
    for (std::size_t i = from; i < Samples.size(); ++i)
        if (BrakePress(i, k) <= ReleasedShare * peak)
            return Samples[i].Time - Samples[from].Time;
    return std::nullopt;
}

// Works out one figure from the samples and sums by its name. No value means that the run did not
// show it, or that the name is unknown; Result() then lists it as not measured and fails an
// expectation on it unless it is informational.
std::optional<double> TScenarioSession::Measure(const TExpectation& e) const {
    const std::string& m = e.Measure;
    if (Samples.empty())
        return std::nullopt;
    const TSample& last = Samples.back();
    if (m == "simulated_s")
        return last.Time;
    if (m == "distance_m")
        return Distance;
    if (m == "final_position_m")
        return last.FrontX;
    if (m == "energy_kwh")
        return EnergyKWh;
    if (m == "wheel_slip_s")
        return WheelSlipTime;
    if (m == "peak_tension_kn")
        return PeakTension / 1000.0;
    if (m == "peak_compression_kn")
        return PeakCompression / 1000.0;
    if (m == "overload_trips")
        return OverloadTrips;
    if (m == "derailments")
        return Derailments;
    if (m == "coupler_breaks")
        return CouplerBreaks;
    if (m == "top_speed_kmh") {
        double top = 0.0;
        for (const TSample& s : Samples)
            top = std::max(top, s.SpeedKmh);
        return top;
    }
    // The first sample at or above the speed decides, so a train that starts at that speed or
    // faster gives 0.
    if (m == "time_to_kmh_s" || m == "distance_to_kmh_m") {
        for (const TSample& s : Samples)
            if (s.SpeedKmh >= e.Kmh)
                return m == "time_to_kmh_s" ? s.Time - Samples.front().Time
                                            : s.FrontX - Samples.front().FrontX;
        return std::nullopt;
    }
    if (m == "balancing_speed_kmh") {
        double sum = 0.0;
        int count = 0;
        // Walks back from the end until a sample is older than the window. A run shorter than the
        // window is averaged as a whole.
        for (auto s = Samples.rbegin(); s != Samples.rend(); ++s) {
            if (last.Time - s->Time > e.WindowSeconds + 1e-9)
                break;
            sum += s->SpeedKmh;
            ++count;
        }
        return count > 0 ? std::optional<double>(sum / count) : std::nullopt;
    }
    if (m == "sanding_s")
        return SandingTime;
    if (m == "hunting_per_km") {
        // Without any way covered there is nothing to divide by. Otherwise 6 changes over 3000 m
        // give 2 per km.
        if (Distance <= 0.0)
            return std::nullopt;
        std::vector<int> states;
        states.reserve(Samples.size());
        for (const TSample& s : Samples)
            states.push_back(s.Drive);
        return TractionBrakeChanges(states) / (Distance / 1000.0);
    }
    // Looks at the approach to a limit, not at the stretch under it: with the limit from 1000 m
    // and an announcement distance of 300 m, samples with the front from 700 m up to but not
    // including 1000 m count. e.Index must lie between 1 and the number of limits, as it is used
    // directly to pick one.
    if (m == "lowest_speed_kmh") {
        const TSpeedLimitStretch& limit =
            Scenario.Route.SpeedLimits[static_cast<std::size_t>(e.Index - 1)];
        const double from = limit.FromX - Scenario.Route.AnnounceDistance;
        std::optional<double> lowest;
        for (const TSample& s : Samples)
            if (s.FrontX >= from && s.FrontX < limit.FromX)
                lowest = std::min(lowest.value_or(s.SpeedKmh), s.SpeedKmh);
        return lowest;
    }
    if (m == "model_resistance") {
        std::vector<std::pair<double, double>> points;
        // Three points at 10, 20 and 30 m/s, so the fit goes through each of them. The result is
        // in N for the whole consist, unlike the coast-down fit, which is per tonne.
        for (const double kmh : ModelResistanceKmh)
            if (const std::optional<double> resistance = ModelResistanceAt(kmh))
                points.emplace_back(kmh / 3.6, *resistance);
        const std::optional<TQuadraticFit> law = FitQuadratic(points);
        if (!law)
            return std::nullopt;
        return e.Term == "A" ? law->A : e.Term == "B" ? law->B : law->C;
    }
    if (m == "response_time_s" || m == "release_time_s") {
        const std::optional<std::size_t> from = FiredSample(e.After);
        if (!from)
            return std::nullopt;
        if (m == "response_time_s")
            return ResponseTime(*from);
        return ReleaseTime(*from, e.Index);
    }
    if (m == "coast_down_fit" || m == "coast_down_deviation_n") {
        const std::optional<std::size_t> from = FiredSample(e.After);
        const std::optional<TQuadraticFit> fit =
            from ? CoastDownFit(*from) : std::optional<TQuadraticFit>();
        if (!fit)
            return std::nullopt;
        if (m == "coast_down_deviation_n") {
            // The fit is per tonne of the train; the model's resistance is the consist's.
            const std::optional<double> model = ModelResistanceAt(e.Kmh);
            const double v = e.Kmh / 3.6;
            if (!model)
                return std::nullopt;
            // Positive when the run shows more resistance than the model. With A = 10, B = 0 and C
            // = 0.1 at 72 km/h the fit gives 10 + 0.1 * 400 = 50 N/t; for 100 t that is 5000 N,
            // and against 4800 N from the model the deviation is 200 N.
            return (fit->A + fit->B * v + fit->C * v * v) * TrainMassT - *model;
        }
        if (e.Term == "A")
            return fit->A;
        if (e.Term == "B")
            return fit->B;
        if (e.Term == "C")
            return fit->C;
        return fit->Error;
    }
    if (m == "braking_distance_m" || m == "braking_time_s" || m == "mean_deceleration_ms2") {
        const std::optional<std::size_t> from = FiredSample(e.After);
        if (!from)
            return std::nullopt;
        const std::optional<std::size_t> to = FirstStandstillFrom(*from);
        // No standstill means no stop to measure, and a train already at rest at the trigger would
        // make the time divided by below zero.
        if (!to || *to == *from)
            return std::nullopt;
        const TSample& a = Samples[*from];
        const TSample& b = Samples[*to];
        if (m == "braking_distance_m")
            return std::fabs(b.FrontX - a.FrontX);
        if (m == "braking_time_s")
            return b.Time - a.Time;
        // Averaged from the trigger on, so the build-up of the brakes lowers it, unlike the
        // deceleration inside ResponseTime(). 72 km/h down to rest in 25 s gives 0.8 m/s².
        return a.SpeedKmh / 3.6 / (b.Time - a.Time);
    }
    if (m == "overspeed_kmh") {
        std::optional<double> worst;
        const auto& limits = Scenario.Route.SpeedLimits;
        for (std::size_t k = 0; k < limits.size(); ++k) {
            if (e.Index > 0 && static_cast<std::size_t>(e.Index) != k + 1)
                continue;
            // Starts at 0, so keeping below the limit gives 0 and not a negative figure, as does a
            // stretch the front never reaches. At 84 km/h under a limit of 80 it becomes 4. Both
            // ends of the stretch count, so a sample exactly on the border of two is held against
            // both.
            double over = 0.0;
            for (const TSample& s : Samples)
                if (s.FrontX >= limits[k].FromX && s.FrontX <= limits[k].ToX)
                    over = std::max(over, s.SpeedKmh - limits[k].LimitKmh);
            worst = std::max(worst.value_or(0.0), over);
        }
        return worst;
    }
    // Takes the first standstill after the stop was announced and gives its signed distance from
    // the stop point: resting at 1998.5 m for a stop at 2000 m is -1.5 m. Position is the leading
    // vehicle's X here, not FrontX. e.Index must lie between 1 and the number of stop points.
    if (m == "stop_error_m") {
        const double stop = Scenario.Route.StopPoints[static_cast<std::size_t>(e.Index - 1)];
        const double announced = stop - Scenario.Route.AnnounceDistance;
        for (std::size_t i = 0; i < Samples.size(); ++i)
            if (Samples[i].X > announced) {
                const std::optional<std::size_t> at = FirstStandstillFrom(i);
                if (!at)
                    return std::nullopt;
                return Samples[*at].X - stop;
            }
        return std::nullopt;
    }
    return std::nullopt;
}

// Builds the verdicts from the expectations, then the wider list of figures from
// MeasuresOfTheRun(). It changes nothing in the session.
TScenarioResult TScenarioSession::Result() const {
    TScenarioResult result;
    result.Name = Scenario.Name;
    result.EndRule = EndRule;
    for (const TExpectation& e : Scenario.Expectations) {
        TVerdict v;
        v.Scenario = Scenario.Name;
        v.Label = Label(e);
        v.Value = Measure(e);
        v.Min = e.Min;
        v.Max = e.Max;
        v.Informational = e.Informational;
        // A figure that could not be measured does not pass, even if no bound is set. The
        // tolerance lets a value on a bound pass despite rounding.
        v.Passed = v.Value && (!e.Min || *v.Value >= *e.Min - 1e-9) &&
                   (!e.Max || *v.Value <= *e.Max + 1e-9);
        result.Verdicts.push_back(v);
    }
    std::set<std::string> listed;
    for (const TExpectation& e : MeasuresOfTheRun()) {
        const std::string label = Label(e);
        // Expectations stand first in the list, so where a standard figure has the same label, the
        // expectation's own settings, such as WindowSeconds, are the ones used.
        if (!listed.insert(label).second)
            continue;
        if (const std::optional<double> value = Measure(e))
            result.Measures.emplace_back(label, *value);
        else
            result.NotMeasured.push_back(label);
    }
    return result;
}

// The expectations followed by the standard figures, which are asked for without regard to whether
// they make sense for this run. Result() sorts out repeats and those without a value.
std::vector<TExpectation> TScenarioSession::MeasuresOfTheRun() const {
    std::vector<TExpectation> all = Scenario.Expectations;
    const auto add = [&all](const char* measure, const std::string& after = {}, double kmh = 0.0,
                            int index = 0, const char* term = "") {
        TExpectation e;
        e.Measure = measure;
        e.After = after;
        e.Kmh = kmh;
        e.Index = index;
        e.Term = term;
        all.push_back(e);
    };
    for (const char* measure : {"simulated_s", "distance_m", "top_speed_kmh", "final_position_m",
                                "energy_kwh", "wheel_slip_s", "sanding_s", "peak_tension_kn",
                                "peak_compression_kn", "hunting_per_km", "balancing_speed_kmh",
                                "overspeed_kmh", "overload_trips", "derailments", "coupler_breaks"})
        add(measure);
    for (const char* term : {"A", "B", "C"})
        add("model_resistance", {}, 0.0, 0, term);
    for (const double kmh : ReachedKmh) {
        add("time_to_kmh_s", {}, kmh);
        add("distance_to_kmh_m", {}, kmh);
    }
    // Indices count from 1 as in an expectation; 0 would mean all limits for overspeed_kmh and
    // cannot be used for the other measures by index.
    for (std::size_t k = 1; k <= Scenario.Route.SpeedLimits.size(); ++k) {
        add("overspeed_kmh", {}, 0.0, static_cast<int>(k));
        add("lowest_speed_kmh", {}, 0.0, static_cast<int>(k));
    }
    for (std::size_t k = 1; k <= Scenario.Route.StopPoints.size(); ++k)
        add("stop_error_m", {}, 0.0, static_cast<int>(k));
    // Nothing tells whether a named action starts a brake application, a release or a coast, so
    // all the figures are tried for each. Unnamed actions are left out because After could not
    // refer to them.
    for (const TScenarioAction& action : Scenario.Actions) {
        if (action.Name.empty())
            continue;
        for (const char* measure :
             {"braking_distance_m", "braking_time_s", "mean_deceleration_ms2", "response_time_s"})
            add(measure, action.Name);
        for (const char* term : {"A", "B", "C", "error"})
            add("coast_down_fit", action.Name, 0.0, 0, term);
        for (const double kmh : CoastDownDeviationKmh)
            add("coast_down_deviation_n", action.Name, kmh);
        // Index 1 is the leading vehicle and the default 0 the last one; with a single vehicle
        // both labels carry the same time.
        add("release_time_s", action.Name, 0.0, 1);
        add("release_time_s", action.Name);
    }
    return all;
}

std::string ScenarioText(const TScenarioResult& result) {
    std::string text =
        "scenario            " + result.Name + "\nended by            " + result.EndRule + "\n";
    for (const TVerdict& v : result.Verdicts) {
        text += "  " + Verdict(v) + "  " + v.Label + ": " +
                (v.Value ? Format("%.3f", *v.Value) : std::string("not measured")) + " (" +
                Bounds(v) + ")\n";
    }
    int failed = 0;
    // Matches TScenarioResult::Passed(): informational figures are left out of the failures,
    // though they are included in the number of expectations printed.
    for (const TVerdict& v : result.Verdicts)
        failed += !v.Informational && !v.Passed ? 1 : 0;
    text += "expectations        " + std::to_string(result.Verdicts.size()) + ", " +
            std::to_string(failed) + " failed\n";
    return text;
}

nlohmann::ordered_json ScenarioJson(const TScenarioResult& result) {
    nlohmann::ordered_json json;
    json["name"] = result.Name;
    json["ended_by"] = result.EndRule;
    json["passed"] = result.Passed();
    // Created as an array so that a scenario without expectations writes [] and not null; the
    // measures below are made an object for the same reason.
    nlohmann::ordered_json verdicts = nlohmann::ordered_json::array();
    for (const TVerdict& v : result.Verdicts)
        verdicts.push_back({{"measure", v.Label},
                            {"value", Optional(v.Value)},
                            {"min", Optional(v.Min)},
                            {"max", Optional(v.Max)},
                            {"informational", v.Informational},
                            {"passed", v.Passed}});
    json["expectations"] = verdicts;
    nlohmann::ordered_json measures = nlohmann::ordered_json::object();
    for (const auto& [label, value] : result.Measures)
        measures[label] = value;
    json["measures"] = measures;
    json["not_measured"] = result.NotMeasured;
    return json;
}

std::string ScorecardText(const std::vector<TScenarioResult>& results,
                          const std::vector<std::string>& errors) {
    std::string text;
    int passed = 0, failed = 0, info = 0;
    // The column widths are minimum widths, so a long label pushes the rest of its row to the
    // right. A row longer than the buffer is cut off, its line break included.
    char row[256];
    std::snprintf(row, sizeof row, "%-28s %-50s %12s  %-18s %s\n", "scenario", "expectation",
                  "measured", "bounds", "verdict");
    text += row;
    for (const TScenarioResult& result : results)
        for (const TVerdict& v : result.Verdicts) {
            // The strings made by Format(), Bounds() and Verdict() live until the end of this
            // statement, so their c_str() pointers stay valid for the call. Storing such a pointer
            // first would leave it dangling.
            std::snprintf(row, sizeof row, "%-28s %-50s %12s  %-18s %s\n", v.Scenario.c_str(),
                          v.Label.c_str(), v.Value ? Format("%.3f", *v.Value).c_str() : "-",
                          Bounds(v).c_str(), Verdict(v).c_str());
            text += row;
            // Informational comes before the verdict here too, so each row is counted in exactly
            // one of the three sums.
            if (v.Informational)
                ++info;
            else if (v.Passed)
                ++passed;
            else
                ++failed;
        }
    for (const std::string& error : errors)
        text += "not run: " + error + "\n";
    // The first number counts the scenarios that ran; passed, failed and informational count
    // single expectations over all of them.
    text += "total: " + std::to_string(results.size()) + " scenarios, " + std::to_string(passed) +
            " passed, " + std::to_string(failed) + " failed, " + std::to_string(info) +
            " informational";
    if (!errors.empty())
        text += ", " + std::to_string(errors.size()) + " not run";
    return text + "\n";
}

nlohmann::ordered_json ScorecardJson(const std::vector<TScenarioResult>& results,
                                     const std::vector<std::string>& errors) {
    nlohmann::ordered_json json;
    nlohmann::ordered_json scenarios = nlohmann::ordered_json::array();
    // A scenario that could not be run spoils the overall result even if every other one passed.
    bool all = errors.empty();
    for (const TScenarioResult& result : results) {
        scenarios.push_back(ScenarioJson(result));
        all = all && result.Passed();
    }
    json["scenarios"] = scenarios;
    json["not_run"] = errors;
    json["passed"] = all;
    return json;
}
