// A scenario on the bench: triggers, end rules, measures, verdicts and the scorecard.
#include "scenario_run.h"

#include "route_track.h"
#include "run_figures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

// Fills in one double with snprintf, so the format must hold exactly one floating-point
// conversion: " (%g km/h)" with 60 gives " (60 km/h)". Text past 159 characters is cut off.
std::string Format(const char* format, double value) {
    char text[160];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Adds to the measure's name what tells two expectations of the same measure apart, since the
// label also names the value in the result's Measures. An overspeed without a limit number stands
// for all limits together and gets no suffix.
std::string Label(const TExpectation& e) {
    std::string label = e.Measure;
    if (!e.After.empty())
        label += " (after " + e.After + ")";
    if (e.Kmh > 0.0)
        label += Format(" (%g km/h)", e.Kmh);
    if (e.Measure == "stop_error_m")
        label += " (stop " + std::to_string(e.Index) + ")";
    if (e.Measure == "overspeed_kmh" && e.Index > 0)
        label += " (limit " + std::to_string(e.Index) + ")";
    return label;
}

// Equal bounds show as one value, "= 3"; otherwise a missing side shows as a dash, so a maximum of
// 5 alone gives "- .. 5".
std::string Bounds(const TVerdict& v) {
    if (v.Min && v.Max && *v.Min == *v.Max)
        return Format("= %g", *v.Min);
    std::string text = v.Min ? Format("%g", *v.Min) : std::string("-");
    return text + " .. " + (v.Max ? Format("%g", *v.Max) : std::string("-"));
}

// Informational is asked first, so an informational expectation reads "info" even when its value
// lies outside the bounds.
std::string Verdict(const TVerdict& v) {
    if (v.Informational)
        return "info";
    return v.Passed ? "pass" : "FAIL";
}

nlohmann::ordered_json Optional(const std::optional<double>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

} // namespace

// Informational verdicts can't fail a scenario, and one without expectations passes, as all_of
// holds for an empty list.
bool TScenarioResult::Passed() const {
    return std::all_of(Verdicts.begin(), Verdicts.end(),
                       [](const TVerdict& v) { return v.Informational || v.Passed; });
}

// Fired, Armed and FiredAt run parallel to Scenario.Actions, one entry per action. The session
// expects Begin once, then BeforeTick and AfterTick around each tick until AfterTick returns true,
// and Result at the end. Begin must come first because both tick methods rely on Samples holding
// an entry.
TScenarioSession::TScenarioSession(const TScenario& scenario)
    : Scenario(scenario), Fired(scenario.Actions.size(), false),
      Armed(scenario.Actions.size(), false), FiredAt(scenario.Actions.size()),
      TickLimit(TStopRules::TicksFor(scenario.End.TimeLimit)) {}

void TScenarioSession::LayTrack(TBench& bench) const {
    bench.UseTrack(std::make_unique<TRouteTrack>(Scenario.Route));
}

// Gives the reason why the scenario can't start, or an empty text. The front is the leading
// vehicle's position plus half its length: at X = -10 with a length of 20 the front stands at 0,
// and a trigger at 0 m is already refused, as it would hold before the train has moved.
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

// Takes the standing speed from the bench's track, so the track has to be laid before. The sample
// stored here is the state before the first tick, the zero point for the times and distances
// measured later.
void TScenarioSession::Begin(const TBench& bench) {
    StandingSpeedKmh = bench.Track().StandingSpeedKmh();
    const TBenchReadings& r = bench.Readings;
    Samples.push_back({r.SimTime, r.Front().X, r.Leading.FrontX, std::fabs(r.Front().SpeedKmh)});
}

// Fires the actions whose triggers hold on the latest readings, in the order of the scenario, each
// at most once per run. The speed is taken without sign, so the speed triggers work in both
// directions of travel.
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
            // Time summed from ticks can end a hair below the round value; the tolerance keeps the
            // action from coming one tick late.
            holds = r.SimTime >= when.Value - 1e-9;
            break;
        case TTrigger::TKind::Position:
            holds = r.Leading.FrontX >= when.Value;
            break;
        case TTrigger::TKind::SpeedAbove:
            holds = speed > when.Value;
            break;
        case TTrigger::TKind::SpeedBelow:
            // A falling-speed trigger must first have seen a higher speed. Without arming, "below
            // 30" would fire at once on a train starting from rest; here it waits until the speed
            // has been over 30 and has dropped under it again.
            if (speed > when.Value)
                Armed[i] = true;
            holds = Armed[i] && speed < when.Value;
            break;
        }
        if (!holds)
            continue;
        Fired[i] = true;
        // Remembers the newest sample, taken before the action has any effect; the braking
        // measures start from it.
        FiredAt[i] = Samples.size() - 1;
        // All repetitions happen within this one tick, as several presses of the same button.
        for (int n = 0; n < action.Times; ++n) {
            switch (action.Kind) {
            case TScenarioAction::TKind::Control:
                // The autorelay box has its own call, which takes the new state instead of a
                // press, so the opposite of the present state is passed.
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

// Records the tick first and tests the end rules afterwards, so the last tick counts in every
// measure. True ends the run, with EndRule telling why; when several rules hold in the same tick,
// the first one tested gives its name.
bool TScenarioSession::AfterTick(const TBench& bench) {
    const TBenchReadings& r = bench.Readings;
    ++Ticks;
    const double speed = std::fabs(r.Front().SpeedKmh);
    // Must come before the new sample is stored, since it needs the previous one. Absolute steps
    // add up the way travelled: 100 m forward and 100 m back make 200 m.
    Distance += std::fabs(r.Front().X - Samples.back().X);
    Samples.push_back({r.SimTime, r.Front().X, r.Leading.FrontX, speed});
    // The link behind each vehicle: its end 2 pulls (positive) or pushes (negative).
    for (int k = 0; k < r.LastSlot; ++k) {
        const double force = r.Vehicles[static_cast<std::size_t>(k)].CouplerForce[2];
        PeakTension = std::max(PeakTension, force);
        PeakCompression = std::max(PeakCompression, -force);
    }
    if (r.Events.WheelSlip)
        WheelSlipTime += TBench::SecondsPerTick();
    // Events are added up tick by tick, while the energy is taken over as the reading stands,
    // without summing.
    OverloadTrips += r.Events.OverloadTrips;
    Derailments += r.Events.Derailments;
    CouplerBreaks += r.Events.CouplerBreaks;
    EnergyKWh = r.EnergyKWh;
    // Stays set once the train has moved, so that standing at the start doesn't count towards the
    // standing rule.
    if (speed >= StandingSpeedKmh)
        Moved = true;

    const TEndRules& end = Scenario.End;
    // Waiting for orders ends the run only after the driver has had some; otherwise a scenario
    // would be over before its first order.
    if (r.Driver.Order != OrderCode::Wait_for_orders)
        HadOrders = true;
    else if (HadOrders && end.OrdersDone) {
        EndRule = "orders done";
        return true;
    }
    if (end.StandingFor) {
        const bool beyond = !end.StandingBeyond || r.Leading.FrontX > *end.StandingBeyond;
        // Counts consecutive standing ticks: one tick at or above the standing speed, or with the
        // front not beyond the required place, starts the count again from 0. Multiplying the
        // count by the tick length avoids the rounding error of a summed time.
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
    // Tested last, so a rule met in the very last tick is reported in place of the time limit.
    if (Ticks >= TickLimit) {
        EndRule = Format("time limit of %g s", end.TimeLimit);
        return true;
    }
    return false;
}

// The given sample itself counts, so a train already standing there returns the same index. None
// means that it never stood from there on.
std::optional<std::size_t> TScenarioSession::FirstStandstillFrom(std::size_t sample) const {
    for (std::size_t i = sample; i < Samples.size(); ++i)
        if (Samples[i].SpeedKmh < StandingSpeedKmh)
            return i;
    return std::nullopt;
}

// Works out one measure from the samples and running totals. None means that the run gave no
// value, for instance a speed never reached, and an unknown measure name ends there too; Result
// then fails the expectation unless it is informational.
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
    if (m == "time_to_kmh_s" || m == "distance_to_kmh_m") {
        // The first sample at or above the speed counts, without interpolation, so the answer is
        // exact to one tick. A train that starts at that speed gives 0.
        for (const TSample& s : Samples)
            if (s.SpeedKmh >= e.Kmh)
                return m == "time_to_kmh_s" ? s.Time - Samples.front().Time
                                            : s.FrontX - Samples.front().FrontX;
        return std::nullopt;
    }
    if (m == "balancing_speed_kmh") {
        double sum = 0.0;
        int count = 0;
        // Averages backwards from the end over the window: a run ending at 300 s with a window of
        // 60 s uses the samples from 240 s on. The tolerance keeps the sample right on the edge.
        for (auto s = Samples.rbegin(); s != Samples.rend(); ++s) {
            if (last.Time - s->Time > e.WindowSeconds + 1e-9)
                break;
            sum += s->SpeedKmh;
            ++count;
        }
        return count > 0 ? std::optional<double>(sum / count) : std::nullopt;
    }
    if (m == "braking_distance_m" || m == "braking_time_s" || m == "mean_deceleration_ms2") {
        std::optional<std::size_t> from;
        for (std::size_t i = 0; i < Scenario.Actions.size(); ++i)
            if (Scenario.Actions[i].Name == e.After)
                from = FiredAt[i];
        // FiredAt is empty for an action whose trigger never held, so there is no braking to
        // measure.
        if (!from)
            return std::nullopt;
        const std::optional<std::size_t> to = FirstStandstillFrom(*from);
        // A train that already stood when the action fired has not braked. Leaving here also keeps
        // the division by the braking time below from dividing by zero.
        if (!to || *to == *from)
            return std::nullopt;
        const TSample& a = Samples[*from];
        const TSample& b = Samples[*to];
        if (m == "braking_distance_m")
            return std::fabs(b.FrontX - a.FrontX);
        if (m == "braking_time_s")
            return b.Time - a.Time;
        // Division by 3.6 turns km/h into m/s, and the final speed is taken as zero: 72 km/h is 20
        // m/s, which over 25 s gives 0.8 m/s².
        return a.SpeedKmh / 3.6 / (b.Time - a.Time);
    }
    if (m == "overspeed_kmh") {
        std::optional<double> worst;
        const auto& limits = Scenario.Route.SpeedLimits;
        for (std::size_t k = 0; k < limits.size(); ++k) {
            // Index counts the limits from 1, and 0 takes them all, with the worst one as the
            // result: 3 km/h over the first and 5 over the second give 5.
            if (e.Index > 0 && static_cast<std::size_t>(e.Index) != k + 1)
                continue;
            // Starting at 0 makes a limit that was kept, or never reached, count as 0 and not as a
            // negative excess. Only the front of the train decides whether a limit applies.
            double over = 0.0;
            for (const TSample& s : Samples)
                if (s.FrontX >= limits[k].FromX && s.FrontX <= limits[k].ToX)
                    over = std::max(over, s.SpeedKmh - limits[k].LimitKmh);
            worst = std::max(worst.value_or(0.0), over);
        }
        return worst;
    }
    if (m == "stop_error_m") {
        // Index counts from 1 and must name an existing stop point, as 1 reads StopPoints[0].
        const double stop = Scenario.Route.StopPoints[static_cast<std::size_t>(e.Index - 1)];
        const double announced = stop - Scenario.Route.AnnounceDistance;
        // Looks for the standstill only past the point of announcement, so that earlier stops
        // don't count. With a stop at 1000 m announced 200 m ahead, the first standstill beyond
        // 800 m is taken; at 998.5 m the error is -1.5, short of the stop.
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
        // A value that could not be measured fails, even without bounds. A missing bound is not
        // tested, and the tolerance lets a value on the bound pass despite rounding.
        v.Passed = v.Value && (!e.Min || *v.Value >= *e.Min - 1e-9) &&
                   (!e.Max || *v.Value <= *e.Max + 1e-9);
        result.Verdicts.push_back(v);
        if (v.Value)
            result.Measures.emplace_back(v.Label, *v.Value);
    }
    return result;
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
    nlohmann::ordered_json verdicts = nlohmann::ordered_json::array();
    // The JSON library turns a list of pairs that each begin with a text into an object, and the
    // ordered kind keeps the keys in this order.
    for (const TVerdict& v : result.Verdicts)
        verdicts.push_back({{"measure", v.Label},
                            {"value", Optional(v.Value)},
                            {"min", Optional(v.Min)},
                            {"max", Optional(v.Max)},
                            {"informational", v.Informational},
                            {"passed", v.Passed}});
    json["expectations"] = verdicts;
    return json;
}

std::string ScorecardText(const std::vector<TScenarioResult>& results,
                          const std::vector<std::string>& errors) {
    std::string text;
    int passed = 0, failed = 0, info = 0;
    char row[256];
    std::snprintf(row, sizeof row, "%-28s %-40s %12s  %-18s %s\n", "scenario", "expectation",
                  "measured", "bounds", "verdict");
    text += row;
    for (const TScenarioResult& result : results)
        for (const TVerdict& v : result.Verdicts) {
            // The texts made within this call live until it returns, which keeps their c_str()
            // pointers valid. The widths are minimums: a longer label moves the later columns to
            // the right.
            std::snprintf(row, sizeof row, "%-28s %-40s %12s  %-18s %s\n", v.Scenario.c_str(),
                          v.Label.c_str(), v.Value ? Format("%.3f", *v.Value).c_str() : "-",
                          Bounds(v).c_str(), Verdict(v).c_str());
            text += row;
            if (v.Informational)
                ++info;
            else if (v.Passed)
                ++passed;
            else
                ++failed;
        }
    for (const std::string& error : errors)
        text += "not run: " + error + "\n";
    // The scenario count covers those that ran, while passed, failed and informational count
    // expectations. Scenarios that could not run are added separately.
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
    // A scenario that could not run keeps the whole scorecard from passing, whatever the others
    // gave.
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
