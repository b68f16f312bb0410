// Reading a scenario file: the TOML document, then every table checked key by key against
// what it may hold, so that a mistake is named where it was made.
#include "scenario.h"

#include "scenario_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

namespace {

// Prints up to six significant digits and drops trailing zeros, so 10.0 reads "10" in a refusal
// where std::to_string would give "10.000000". Large values turn to exponents: 1234567 becomes
// "1.23457e+06". The text is for messages only and is not read back. The longest %g result is well
// under 32 characters, so nothing is cut.
std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// --- the consist ---------------------------------------------------------------------------

void ReadConsist(const TTomlTable& root, const std::filesystem::path& scenarioDir,
                 const std::string& vehicleDir, TScenario& scenario) {
    // The consist is the one table a scenario can't do without: the dereference further down
    // relies on Missing not returning. The scenario's own folder and the vehicle folder are both
    // handed on for finding the vehicle files.
    const toml::table* node = root.SubTable("consist");
    if (!node)
        root.Missing("consist", "a table [consist] with the leading vehicle's file");
    scenario.Vehicles =
        ReadConsistTable(*node, "[consist]", scenarioDir, vehicleDir, "the scenario");
}

// --- the route -----------------------------------------------------------------------------

void ReadRoute(const TTomlTable& root, TScenario& scenario) {
    TRoute& route = scenario.Route;
    // A scenario without [route] keeps the defaults of TRoute, with no sections, limits or stops.
    // ReadExpectations then counts zero stops and zero limits.
    const toml::table* node = root.SubTable("route");
    if (!node)
        return;
    const TTomlTable table(
        *node, "[route]",
        {"announce_distance", "stop_again_distance", "records", "section", "speed_limit", "stop"});
    // The field's present value serves as the fallback, so an absent key leaves the default of
    // TRoute standing. The check that follows runs on the default as well, which must therefore be
    // above 0 too.
    route.AnnounceDistance = table.Real("announce_distance", "m", route.AnnounceDistance);
    Require(route.AnnounceDistance > 0.0, table, "announce_distance", "must be above 0 m");
    route.StopAgainDistance = table.Real("stop_again_distance", "m", route.StopAgainDistance);
    Require(route.StopAgainDistance > 0.0, table, "stop_again_distance", "must be above 0 m");
    // Without the key, PerVehicle keeps its default. The value is checked before the assignment
    // because the comparison there would turn every other word into "leading".
    if (const std::optional<std::string> records = table.Text("records")) {
        Require(*records == "per_vehicle" || *records == "leading", table, "records",
                "must be \"per_vehicle\" (every vehicle the track of its own place) or "
                "\"leading\" (the leading vehicle's track for all), not \"" +
                    *records + "\"");
        route.PerVehicle = *records == "per_vehicle";
    }

    // Carries the last section forward, so that an entry states only what changes. With from = 0,
    // gradient = 5 and then from = 500, radius = 300, the second section still climbs 5 per mille.
    // To end the curve later, a section has to say radius = 0. The first section inherits the
    // defaults of TRouteSection.
    TRouteSection previous;
    bool first = true;
    for (const toml::table* entry : table.Tables("section")) {
        const TTomlTable section(*entry, "[[route.section]]",
                                 {"from", "gradient", "radius", "friction", "voltage", "flags"});
        TRouteSection s = previous;
        s.FromX = section.RequiredReal("from", "m, where the section begins");
        // The first section has nothing before it, and the FromX in "previous" is then only a
        // default, so it may begin anywhere. After that the order is strict: a second section from
        // the same point is refused.
        Require(first || s.FromX > previous.FromX, section, "from",
                "is " + Number(s.FromX) + " m, not beyond the section before it (from " +
                    Number(previous.FromX) + " m): sections go in ascending order");
        s.GradientPerMille =
            section.Real("gradient", "per mille, rising toward +X", s.GradientPerMille);
        // The bound holds for climbs and falls alike, and exactly 100 still passes. The check sees
        // the inherited value too, but that one has already passed for the section before.
        Require(std::fabs(s.GradientPerMille) <= 100.0, section, "gradient",
                "is " + Number(s.GradientPerMille) +
                    " per mille; a track steeper than 100 per mille is beyond adhesion");
        s.Radius = section.Real("radius", "m, signed, 0 straight", s.Radius);
        // Zero has to be let through by itself, since it means straight track and would fail the
        // lower bound. The sign gives the direction only: -300 passes, -5 and 5 do not.
        Require(s.Radius == 0.0 || std::fabs(s.Radius) >= 10.0, section, "radius",
                "is " + Number(s.Radius) +
                    " m; a curve needs a radius of 10 m or more (0 is "
                    "straight)");
        s.Friction = section.Real("friction", "wheel-rail coefficient", s.Friction);
        Require(s.Friction > 0.0 && s.Friction <= 1.0, section, "friction",
                "must lie above 0 and up to 1, not " + Number(s.Friction));
        s.Voltage = section.Real("voltage", "V, 0 a neutral section", s.Voltage);
        // Unlike friction, zero is a proper value here: it marks a neutral section. As the voltage
        // is inherited, the section after a neutral one has to state its voltage again.
        Require(s.Voltage >= 0.0, section, "voltage", "must not be negative");
        if (const std::optional<std::int64_t> flags = section.Integer("flags")) {
            // The range is checked on the 64-bit value before it is narrowed to 8 bits; after the
            // cast 256 would have become 0 and passed unnoticed. An absent key keeps the flags of
            // the section before.
            Require(*flags >= 0 && *flags <= 255, section, "flags",
                    "must lie from 0 to 255, not " + std::to_string(*flags));
            s.TrackFlags = static_cast<std::uint8_t>(*flags);
        }
        route.Sections.push_back(s);
        previous = s;
        first = false;
    }

    // Where each point was written, for a refusal of the route as a whole.
    std::map<double, toml::source_region> pointSources;
    for (const toml::table* entry : table.Tables("speed_limit")) {
        const TTomlTable limit(*entry, "[[route.speed_limit]]", {"from", "to", "kmh"});
        TSpeedLimitStretch s;
        s.FromX = limit.RequiredReal("from", "m");
        s.ToX = limit.RequiredReal("to", "m");
        s.LimitKmh = limit.RequiredReal("kmh", "km/h");
        // A stretch needs a length, so equal ends are refused. This also lets the next check look
        // only at the end of the last stretch, since the ends ascend along with the beginnings.
        Require(s.ToX > s.FromX, limit, "to",
                "must lie beyond \"from\" (" + Number(s.FromX) + " m)");
        Require(s.LimitKmh > 0.0, limit, "kmh", "must be above 0 km/h");
        // Limits may touch but not overlap: after a stretch from 0 to 500, one from 500 is
        // accepted and one from 499 is refused. Gaps between stretches are allowed.
        Require(route.SpeedLimits.empty() || s.FromX >= route.SpeedLimits.back().ToX, limit, "from",
                "is " + Number(s.FromX) +
                    " m, within or before the speed limit before it: limits go in ascending "
                    "order and do not overlap");
        route.SpeedLimits.push_back(s);
        // emplace keeps the first entry for a position. Where one limit ends at 500 and the next
        // begins at 500, a refusal at 500 points to the "to" of the first.
        pointSources.emplace(s.FromX, limit.Node("from")->source());
        pointSources.emplace(s.ToX, limit.Node("to")->source());
    }
    for (const toml::table* entry : table.Tables("stop")) {
        const TTomlTable stop(*entry, "[[route.stop]]", {"at"});
        const double at = stop.RequiredReal("at", "m, the stop point");
        Require(at > 0.0, stop, "at", "is " + Number(at) + " m, behind the start");
        // Strictly ascending, so no two stops share a point. The position in this list, counted
        // from 1, is what "stop" in an expectation refers to.
        Require(route.StopPoints.empty() || at > route.StopPoints.back(), stop, "at",
                "is " + Number(at) +
                    " m, not beyond the stop before it: stops go in ascending "
                    "order");
        route.StopPoints.push_back(at);
        pointSources.emplace(at, stop.Node("at")->source());
    }
    // Runs only when sections, limits and stops are all in place, because it judges them together;
    // the checks in the loops see one entry and its predecessor at most.
    if (const std::optional<TRouteProblem> problem = RouteProblem(route)) {
        // The lookup is by exact double, so it finds a point only if the problem carries the very
        // value that was read. Any other position is reported at the [route] table as a whole.
        const auto source = pointSources.find(problem->X);
        FailAt(source != pointSources.end() ? source->second : table.Source(),
               "refused: " + problem->What);
    }
}

// --- the driving ---------------------------------------------------------------------------

struct TNamedControl {
    // Either this name or the caption may stand in the file, and both are compared exactly, case
    // included. "Button3" and "N+" select the same control.
    const char* Button;
    // The captions are also what a refusal of an unknown control lists.
    const char* Caption;
    TOperatorControl Control;
};
// One table serves both the lookup in OperatorControlNamed and the list in the refusal, so a row
// added here is accepted and named at once. AI and V=30 are absent because they are action kinds
// of their own, which ReadDriving tests before it looks here.
constexpr TNamedControl NamedControls[] = {
    {"Button3", "N+", TOperatorControl::Button3},
    {"Button4", "N-", TOperatorControl::Button4},
    {"BSInc", "S+", TOperatorControl::BSInc},
    {"BSDec", "S-", TOperatorControl::BSDec},
    {"Button9", "A+", TOperatorControl::Button9},
    {"Button10", "A-", TOperatorControl::Button10},
    {"BMains", "Mains", TOperatorControl::BMains},
    {"Button11", "F", TOperatorControl::Button11},
    {"Button5", "B+", TOperatorControl::Button5},
    {"Button6", "B-", TOperatorControl::Button6},
    {"Button7", "BA+", TOperatorControl::Button7},
    {"Button8", "BA-", TOperatorControl::Button8},
    {"Button16", "Luz", TOperatorControl::Button16},
    {"Button12", "ASB", TOperatorControl::Button12},
    {"Button13", "Sand", TOperatorControl::Button13},
    {"CheckBox1", "Autorelay", TOperatorControl::CheckBox1},
};

// The commands a scenario may give, spelled as they have to be in the file. ReadDriving both
// checks against this list and prints it, in this order, when a command is unknown.
const char* const DriverCommands[] = {"Prepare_engine",  "Obey_train",       "Shunt",
                                      "Wait_for_orders", "Change_direction", "Jump_to_order",
                                      "SetVelocity"};

// Finds which one of the four trigger keys is present, refusing none and more than one, then reads
// its value with the unit and range that belong to it: seconds for time, metres for position, km/h
// for the speeds.
TTrigger ReadTrigger(const TTomlTable& action) {
    // The order here, not that in the file, decides which key counts as the second. With
    // speed_above written before at_time, the refusal still points to speed_above.
    const char* const keys[] = {"at_time", "at_position", "speed_above", "speed_below"};
    const char* given = nullptr;
    for (const char* key : keys) {
        if (!action.Has(key))
            continue;
        if (given)
            FailAt(action.Node(key)->source(), action.Key(key) + " is a second trigger besides \"" +
                                                   given + "\": an action has one trigger");
        given = key;
    }
    if (!given)
        action.Missing("at_time", "or at_position, speed_above or speed_below: when it acts");
    TTrigger trigger;
    // A std::string makes the comparisons below compare text; on the bare pointers == would
    // compare addresses.
    const std::string key = given;
    if (key == "at_time") {
        trigger.Kind = TTrigger::TKind::Time;
        trigger.Value = action.RequiredReal(given, "s");
        // Time 0 is allowed, for an action at the very start, while a position has to lie above 0.
        Require(trigger.Value >= 0.0, action, given,
                "is " + Number(trigger.Value) + " s, before the start of the run");
    } else if (key == "at_position") {
        trigger.Kind = TTrigger::TKind::Position;
        trigger.Value = action.RequiredReal(given, "m, the front of the train");
        Require(trigger.Value > 0.0, action, given,
                "is " + Number(trigger.Value) +
                    " m, behind the start: the front of the train never reaches it");
    } else {
        // Whatever is not time or position ends here, and all but speed_above becomes SpeedBelow.
        // A fifth key added to the list above needs a branch of its own before this one.
        trigger.Kind =
            key == "speed_above" ? TTrigger::TKind::SpeedAbove : TTrigger::TKind::SpeedBelow;
        trigger.Value = action.RequiredReal(given, "km/h");
        Require(trigger.Value > 0.0, action, given, "must be above 0 km/h");
    }
    return trigger;
}

// Fills scenario.Actions, the "ai" shorthand first and then the [[driving.action]] entries in the
// order of the file. ReadExpectations later looks up its "after" names in this list, so it has to
// be complete by then.
void ReadDriving(const TTomlTable& root, TScenario& scenario) {
    const toml::table* node = root.SubTable("driving");
    if (!node)
        return;
    const TTomlTable driving(*node, "[driving]", {"ai", "action"});
    if (const std::optional<double> ai = driving.Real("ai", "s, when \"AI\" is pressed")) {
        Require(*ai >= 0.0, driving, "ai", "is " + Number(*ai) + " s, before the start of the run");
        TScenarioAction action;
        // The shorthand gets a real name, so an expectation can count from it with after = "ai".
        // It also means that no listed action can be called "ai" when the shorthand is used.
        action.Name = "ai";
        action.Kind = TScenarioAction::TKind::AI;
        action.When = {TTrigger::TKind::Time, *ai};
        scenario.Actions.push_back(action);
    }
    for (const toml::table* entry : driving.Tables("action")) {
        const TTomlTable table(*entry, "[[driving.action]]",
                               {"name", "control", "command", "value", "value2", "times", "at_time",
                                "at_position", "speed_above", "speed_below"});
        TScenarioAction action;
        action.Name = table.Text("name").value_or("");
        // Only the actions read so far are compared, so the refusal falls on the later of two
        // equal names. Actions without a name may be as many as one likes.
        for (const TScenarioAction& other : scenario.Actions)
            Require(action.Name.empty() || other.Name != action.Name, table, "name",
                    "\"" + action.Name + "\" is taken by an action before it");
        const std::optional<std::string> control = table.Text("control");
        const std::optional<std::string> command = table.Text("command");
        if (control && command)
            FailAt(table.Node("command")->source(),
                   table.Key("command") + " besides \"control\": an action does one of them");
        if (control) {
            // These two set only the kind. They have to be tested before the lookup, which does
            // not know them and would lead to a refusal.
            if (*control == "AI" || *control == "Button15")
                action.Kind = TScenarioAction::TKind::AI;
            else if (*control == "V=30" || *control == "Button14")
                action.Kind = TScenarioAction::TKind::V30;
            else if (!OperatorControlNamed(*control, action.Control)) {
                std::string list;
                for (const TNamedControl& named : NamedControls)
                    list += std::string(list.empty() ? "" : ", ") + named.Caption;
                Require(false, table, "control",
                        "names no control: \"" + *control + "\"; the controls are " + list +
                            ", AI and V=30 (or the buttons' names, Button3 for N+)");
            }
        } else if (command) {
            const auto known = std::find_if(std::begin(DriverCommands), std::end(DriverCommands),
                                            [&](const char* c) { return *command == c; });
            std::string list;
            for (const char* c : DriverCommands)
                list += std::string(list.empty() ? "" : ", ") + c;
            // The list for the message is built beforehand, whether or not the command is known.
            // The match is exact, so "shunt" is refused although "Shunt" is a command.
            Require(known != std::end(DriverCommands), table, "command",
                    "names no driver's command: \"" + *command + "\"; they are " + list);
            action.Kind = TScenarioAction::TKind::Command;
            action.Command = *command;
            // A value left out counts as 0, so a command that takes none needs neither key.
            action.Value1 = table.Real("value", "the command's first value", 0.0);
            action.Value2 = table.Real("value2", "the command's second value", 0.0);
        } else {
            table.Missing("control", "or \"command\": what the action does");
        }
        const std::int64_t times = table.Integer("times").value_or(1);
        // Checked as a 64-bit number, so that the cast to int can't lose anything. An absent key
        // means once.
        Require(times >= 1 && times <= 100, table, "times",
                "must lie from 1 to 100, not " + std::to_string(times));
        action.Times = static_cast<int>(times);
        action.When = ReadTrigger(table);
        scenario.Actions.push_back(action);
    }
}

// --- the end and the expectations -----------------------------------------------------------

void ReadEnd(const TTomlTable& root, TScenario& scenario) {
    // Without [end] the defaults of TEndRules stand as they are.
    TEndRules& end = scenario.End;
    const toml::table* node = root.SubTable("end");
    if (!node)
        return;
    const TTomlTable table(*node, "[end]",
                           {"time_limit", "orders_done", "standing_for", "standing_beyond",
                            "front_beyond", "speed_reached"});
    end.TimeLimit = table.Real("time_limit", "s", end.TimeLimit);
    // The upper bound also keeps a scenario from asking for an endless run. A default taken over
    // by an absent key goes through the same check.
    Require(end.TimeLimit > 0.0 && end.TimeLimit <= LongestRunSeconds, table, "time_limit",
            "must lie above 0 s and up to " + std::to_string(LongestRunSeconds) + " s");
    end.OrdersDone = table.Flag("orders_done").value_or(end.OrdersDone);
    // Read without a fallback, so an absent key leaves the rule empty, which is different from a
    // rule at 0. The checks on these fields therefore have the form "empty, or in range".
    end.StandingFor = table.Real("standing_for", "s");
    Require(!end.StandingFor || *end.StandingFor > 0.0, table, "standing_for", "must be above 0 s");
    end.StandingBeyond = table.Real("standing_beyond", "m");
    // Depends on StandingFor having been read just before. The reverse is free: standing_for may
    // be given alone.
    Require(!end.StandingBeyond || end.StandingFor, table, "standing_beyond",
            "needs \"standing_for\": how long the train stands beyond it");
    end.FrontBeyond = table.Real("front_beyond", "m");
    Require(!end.FrontBeyond || *end.FrontBeyond > 0.0, table, "front_beyond",
            "is behind the start: the run would end at once");
    end.SpeedReached = table.Real("speed_reached", "km/h");
    Require(!end.SpeedReached || *end.SpeedReached > 0.0, table, "speed_reached",
            "must be above 0 km/h");
}

// Runs last of the readers, since it checks against what the others stored: the names of the
// actions, the number of stops and limits, and the number of vehicles. A key that belongs to
// another measure is refused rather than passed over, so each group of keys below has an else
// branch that forbids it.
void ReadExpectations(const TTomlTable& root, TScenario& scenario) {
    for (const toml::table* entry : root.Tables("expect")) {
        const TTomlTable table(*entry, "[[expect]]",
                               {"measure", "min", "max", "equals", "informational", "after", "kmh",
                                "stop", "limit", "window", "term", "vehicle"});
        TExpectation e;
        // Keeps the line of the [[expect]] entry in the file with the expectation.
        e.Line = static_cast<int>(entry->source().begin.line);
        const std::optional<std::string> measure = table.Text("measure");
        if (!measure)
            table.Missing("measure", "the figure of the run to hold against bounds");
        const std::vector<std::string>& names = ScenarioMeasureNames();
        if (std::find(names.begin(), names.end(), *measure) == names.end()) {
            std::string list;
            for (const std::string& n : names)
                list += (list.empty() ? "" : ", ") + n;
            Require(false, table, "measure",
                    "names no measure: \"" + *measure + "\"; they are " + list);
        }
        e.Measure = *measure;
        e.Min = table.Real("min", "the lower bound");
        e.Max = table.Real("max", "the upper bound");
        if (table.Has("equals")) {
            // "equals" becomes a pair of equal bounds: equals = 2 is stored as min 2 and max 2.
            // Only counts may use it, because a measured figure would hardly ever hit a value
            // exactly.
            Require(IsEventMeasure(e.Measure), table, "equals",
                    "is for event counts; \"" + e.Measure + "\" takes min and max");
            // Has to come before the bounds are overwritten, while Min and Max still show what the
            // file gave.
            Require(!e.Min && !e.Max, table, "equals", "besides min or max: give one or the other");
            const std::optional<std::int64_t> equals = table.Integer("equals");
            e.Min = e.Max = static_cast<double>(*equals);
        }
        // Placed after "equals", which has filled both bounds by now. One bound alone is enough;
        // an expectation with none would hold nothing to account.
        if (!e.Min && !e.Max)
            table.Missing("min", IsEventMeasure(e.Measure)
                                     ? std::string("or max or equals: what the count must be")
                                     : std::string("or max: the bounds of the figure"));
        Require(!e.Min || !e.Max || *e.Min <= *e.Max, table, "max",
                "lies below min (" + Number(*e.Min) + ")");
        e.Informational = table.Flag("informational").value_or(false);

        // rfind with position 0 can match only at the start, so this is a test for the prefix. Any
        // measure later named "braking_..." joins the group by itself; the others have to be
        // listed.
        const bool fromAction =
            e.Measure.rfind("braking_", 0) == 0 || e.Measure == "mean_deceleration_ms2" ||
            e.Measure == "response_time_s" || e.Measure == "coast_down_fit" ||
            e.Measure == "coast_down_deviation_n" || e.Measure == "release_time_s";
        if (fromAction) {
            const std::optional<std::string> after = table.Text("after");
            if (!after)
                table.Missing("after", "the name of the action from which the measure counts");
            // The shorthand from [driving] counts as well, as it stands in the same list under the
            // name "ai".
            const bool named =
                std::any_of(scenario.Actions.begin(), scenario.Actions.end(),
                            [&](const TScenarioAction& a) { return a.Name == *after; });
            Require(named, table, "after", "names no action of [driving]: \"" + *after + "\"");
            e.After = *after;
        } else {
            Require(!table.Has("after"), table, "after",
                    "is for the braking measures, response_time_s, coast_down_fit, "
                    "coast_down_deviation_n and release_time_s");
        }
        // coast_down_deviation_n belongs to this group and to the one above, so it needs both
        // "after" and "kmh".
        const bool atSpeed = e.Measure == "time_to_kmh_s" || e.Measure == "distance_to_kmh_m" ||
                             e.Measure == "coast_down_deviation_n";
        if (atSpeed) {
            e.Kmh = table.RequiredReal("kmh", "km/h, the speed to reach or to compare at");
            Require(e.Kmh > 0.0, table, "kmh", "must be above 0 km/h");
        } else {
            Require(!table.Has("kmh"), table, "kmh",
                    "is for time_to_kmh_s, distance_to_kmh_m and coast_down_deviation_n");
        }
        if (e.Measure == "stop_error_m") {
            // Left out, it means the first stop. As the default is checked too, a route without
            // stops refuses stop_error_m even when "stop" is not given.
            const std::int64_t stop = table.Integer("stop").value_or(1);
            const auto stops = static_cast<std::int64_t>(scenario.Route.StopPoints.size());
            Require(stop >= 1 && stop <= stops, table, "stop",
                    stops == 0 ? std::string("has no stop point to count: [route] has none")
                               : "must name a stop point from 1 to " + std::to_string(stops));
            // Index holds a stop, a speed limit or a vehicle, depending on the measure. One field
            // is enough because an expectation has one measure. The numbers count from 1, not from
            // 0 as in the vectors.
            e.Index = static_cast<int>(stop);
        } else {
            Require(!table.Has("stop"), table, "stop", "is for stop_error_m");
        }
        if (e.Measure == "overspeed_kmh") {
            // Here 0 is a value of its own, meaning all limits, and it is also the default. On a
            // route without limits it is the only number that passes.
            const std::int64_t limit = table.Integer("limit").value_or(0);
            const auto limits = static_cast<std::int64_t>(scenario.Route.SpeedLimits.size());
            Require(limit >= 0 && limit <= limits, table, "limit",
                    "must name a speed limit from 1 to " + std::to_string(limits) +
                        " (0 or none: all of them)");
            e.Index = static_cast<int>(limit);
        } else if (e.Measure == "lowest_speed_kmh") {
            // Unlike overspeed_kmh, this measure needs one particular limit, so 0 is refused and
            // the default is the first.
            const std::int64_t limit = table.Integer("limit").value_or(1);
            const auto limits = static_cast<std::int64_t>(scenario.Route.SpeedLimits.size());
            Require(limit >= 1 && limit <= limits, table, "limit",
                    limits == 0 ? std::string("has no speed limit to come to: [route] has none")
                                : "must name a speed limit from 1 to " + std::to_string(limits));
            e.Index = static_cast<int>(limit);
        } else {
            Require(!table.Has("limit"), table, "limit",
                    "is for overspeed_kmh and lowest_speed_kmh");
        }
        if (e.Measure == "coast_down_fit") {
            const std::optional<std::string> term = table.Text("term");
            if (!term)
                table.Missing("term", "the figure of the fit: \"A\", \"B\", \"C\" or \"error\"");
            // The fit has an "error" besides its three coefficients; model_resistance, below,
            // takes only the coefficients.
            Require(*term == "A" || *term == "B" || *term == "C" || *term == "error", table, "term",
                    "must be \"A\", \"B\", \"C\" or \"error\", not \"" + *term + "\"");
            e.Term = *term;
        } else if (e.Measure == "model_resistance") {
            const std::optional<std::string> term = table.Text("term");
            if (!term)
                table.Missing("term", "the figure of the law: \"A\", \"B\" or \"C\"");
            Require(*term == "A" || *term == "B" || *term == "C", table, "term",
                    "must be \"A\", \"B\" or \"C\", not \"" + *term + "\"");
            e.Term = *term;
        } else {
            Require(!table.Has("term"), table, "term",
                    "is for coast_down_fit and model_resistance");
        }
        if (e.Measure == "release_time_s") {
            // As with overspeed_kmh, 0 is set apart, but here it stands for the last vehicle. In a
            // consist of three, 0 to 3 pass and 4 is refused.
            const std::int64_t vehicle = table.Integer("vehicle").value_or(0);
            const auto count = static_cast<std::int64_t>(scenario.Vehicles.size());
            Require(vehicle >= 0 && vehicle <= count, table, "vehicle",
                    "must name a vehicle from 1 to " + std::to_string(count) +
                        " (0 or none: the last)");
            e.Index = static_cast<int>(vehicle);
        } else {
            Require(!table.Has("vehicle"), table, "vehicle", "is for release_time_s");
        }
        if (e.Measure == "balancing_speed_kmh") {
            // Has a default, unlike "after" and "kmh", so the measure can do without the key.
            e.WindowSeconds = table.Real("window", "s", e.WindowSeconds);
            Require(e.WindowSeconds > 0.0, table, "window", "must be above 0 s");
        } else {
            Require(!table.Has("window"), table, "window", "is for balancing_speed_kmh");
        }
        scenario.Expectations.push_back(e);
    }
}

} // namespace

// The list is built at the first call and lives until the program ends, so the reference stays
// valid. A name has to stand here before ReadExpectations accepts it; a new one that needs
// "after", "kmh" or another key of its own must be added to the conditions there as well.
const std::vector<std::string>& ScenarioMeasureNames() {
    static const std::vector<std::string> names = {
        "simulated_s",        "distance_m",        "top_speed_kmh",          "final_position_m",
        "energy_kwh",         "wheel_slip_s",      "peak_tension_kn",        "peak_compression_kn",
        "braking_distance_m", "braking_time_s",    "mean_deceleration_ms2",  "balancing_speed_kmh",
        "time_to_kmh_s",      "distance_to_kmh_m", "overspeed_kmh",          "stop_error_m",
        "overload_trips",     "derailments",       "coupler_breaks",         "response_time_s",
        "coast_down_fit",     "sanding_s",         "hunting_per_km",         "lowest_speed_kmh",
        "release_time_s",     "model_resistance",  "coast_down_deviation_n",
    };
    return names;
}

// These are whole counts rather than measured figures, and so the ones for which ReadExpectations
// accepts "equals".
bool IsEventMeasure(const std::string& measure) {
    return measure == "overload_trips" || measure == "derailments" || measure == "coupler_breaks";
}

// Goes through NamedControls and takes the first row whose button name or caption equals the name.
// On failure the control is left as it was, so the caller has to look at the result.
bool OperatorControlNamed(const std::string& name, TOperatorControl& control) {
    for (const TNamedControl& named : NamedControls)
        if (name == named.Button || name == named.Caption) {
            control = named.Control;
            return true;
        }
    return false;
}

// Reads from text already in memory; the path serves for messages, the default name and the folder
// of the vehicle files. The scenario is filled table by table as the reading goes on, so after a
// failure it may hold only a part and should be used only when the result is true.
bool ParseScenario(const std::string& text, const std::string& path, const std::string& vehicleDir,
                   TScenario& scenario, std::string& error) {
    // Clears what an earlier reading left. The readers append to their lists and take the present
    // values as defaults, so without this two scenarios would mix.
    scenario = TScenario{};
    scenario.Path = path;
    // The name until the document gives one: "runs/hill.toml" becomes "hill".
    scenario.Name = std::filesystem::path(path).stem().string();
    return ReadTomlText(
        text, path,
        [&](const toml::table& document) {
            const TTomlTable root(
                document, "the scenario",
                {"name", "description", "consist", "route", "driving", "end", "expect"});
            scenario.Name = root.Text("name").value_or(scenario.Name);
            scenario.Description = root.Text("description").value_or("");
            // The consist, the route and the driving have to be read before the expectations,
            // which refer to all three.
            ReadConsist(root, std::filesystem::path(path).parent_path(), vehicleDir, scenario);
            ReadRoute(root, scenario);
            ReadDriving(root, scenario);
            ReadEnd(root, scenario);
            ReadExpectations(root, scenario);
        },
        error);
}

// If the file can't be read, the parsing is not started and the scenario stays as the caller
// passed it.
bool LoadScenario(const std::string& path, const std::string& vehicleDir, TScenario& scenario,
                  std::string& error) {
    std::string text;
    return ReadWholeText(path, "the scenario", text, error) &&
           ParseScenario(text, path, vehicleDir, scenario, error);
}

// Returns the first folder that holds both sample files, or an empty string if neither does; one
// file alone is not enough. The second candidate is relative to the working directory. The file
// name is appended directly, so a candidate has to end with a separator.
std::string SampleVehicleFolder() {
    const std::string candidates[] = {QUORIND_SAMPLE_DIR, "data/vehicles/"};
    for (const std::string& dir : candidates) {
        // With an error code, is_regular_file answers false for a folder that can't be examined
        // instead of throwing, and the search goes on.
        std::error_code ignored;
        if (std::filesystem::is_regular_file(dir + SampleLocomotiveFile, ignored) &&
            std::filesystem::is_regular_file(dir + SampleCoachFile, ignored))
            return dir;
    }
    return {};
}

// The replacements build on each other: a list of files makes a new consist first, then the single
// files are set into it. Files a, b, c with a locomotive L and a coach K give L, K, K. An empty
// argument leaves its part unchanged, and flagsText counts only together with files.
void ReplaceScenarioVehicles(const std::vector<std::string>& files, const std::string& flagsText,
                             const std::string& locoFile, const std::string& coachFile,
                             TScenario& scenario) {
    if (!files.empty()) {
        scenario.Vehicles.clear();
        for (const std::string& file : files)
            scenario.Vehicles.push_back({file, flagsText});
    }
    // Changes the file alone and keeps the vehicle's other settings. There has to be at least one
    // vehicle, since front() is undefined on an empty list.
    if (!locoFile.empty())
        scenario.Vehicles.front().File = locoFile;
    // Every vehicle after the first counts as a coach; with a single vehicle the loop does
    // nothing.
    if (!coachFile.empty())
        for (std::size_t i = 1; i < scenario.Vehicles.size(); ++i)
            scenario.Vehicles[i].File = coachFile;
}
