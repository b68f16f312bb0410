// The reports of a headless run: one CSV row per tick, and the closing summary as text and as
// one JSON object.
#include "run_report.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// One column of the leading vehicle's and the driver's part of a CSV row.
struct TCsvColumn {
    const char* Name;
    // Flags and counters are turned into double as well, so that AppendNumber can write every
    // column.
    double (*Value)(const TBenchReadings& r);
};

// CsvHeader and WriteRow both walk this table, so its order is the column order and a new entry
// reaches the header and the rows together. Moving an entry shifts the columns for whoever reads
// them by position.
const TCsvColumn LeadingColumns[] = {
    {"time_s", [](const TBenchReadings& r) { return r.SimTime; }},
    {"x_m", [](const TBenchReadings& r) { return r.Front().X; }},
    {"speed_kmh", [](const TBenchReadings& r) { return r.Front().SpeedKmh; }},
    {"acceleration_ms2", [](const TBenchReadings& r) { return r.Leading.Acceleration; }},
    {"traction_force_n", [](const TBenchReadings& r) { return r.Front().Traction.TractionForce; }},
    {"brake_force_n", [](const TBenchReadings& r) { return r.Leading.BrakeForce; }},
    {"coupler_force_n", [](const TBenchReadings& r) { return r.Front().CouplerForce[2]; }},
    {"main_reservoir_mpa", [](const TBenchReadings& r) { return r.Leading.MainReservoirPress; }},
    {"pipe_mpa", [](const TBenchReadings& r) { return r.Front().PipePress; }},
    {"brake_cylinder_mpa", [](const TBenchReadings& r) { return r.Front().BrakePress; }},
    {"motor_current_a", [](const TBenchReadings& r) { return r.Front().Traction.MotorCurrent; }},
    {"total_current_a", [](const TBenchReadings& r) { return r.Front().Traction.TotalCurrent; }},
    {"mcp", [](const TBenchReadings& r) { return static_cast<double>(r.Front().Traction.MCP); }},
    {"scp", [](const TBenchReadings& r) { return static_cast<double>(r.Front().Traction.SCP); }},
    {"mcap", [](const TBenchReadings& r) { return static_cast<double>(r.Front().Traction.MCAP); }},
    {"scap", [](const TBenchReadings& r) { return static_cast<double>(r.Front().Traction.SCAP); }},
    {"bcp", [](const TBenchReadings& r) { return static_cast<double>(r.Leading.BCP); }},
    {"lbp", [](const TBenchReadings& r) { return static_cast<double>(r.Leading.LBP); }},
    {"mains", [](const TBenchReadings& r) { return r.Leading.Mains ? 1.0 : 0.0; }},
    {"order", [](const TBenchReadings& r) { return static_cast<double>(r.Driver.Order); }},
    {"order_index",
     [](const TBenchReadings& r) { return static_cast<double>(r.Driver.OrderIndex); }},
    {"vel_desired_kmh", [](const TBenchReadings& r) { return r.Driver.VelDesired; }},
    {"acc_desired_ms2", [](const TBenchReadings& r) { return r.Driver.AccDesired; }},
};

// Figures beyond this magnitude, which only a run that went unstable reaches, are given in
// powers of ten instead of in their hundreds of digits.
constexpr double LargestFixedFigure = 1e12;

// The value is rounded to the given decimals: 3594.738 with 2 gives "3594.74", while 2.5e13 gives
// "2.500e+13" whatever the decimals. The switch to powers of ten also keeps the text within the
// buffer, since a large double in fixed form can run to over 300 digits.
std::string Fixed(double value, int decimals) {
    // This comes first because NaN compares false with everything and would pass the magnitude
    // test below as an ordinary figure.
    if (!std::isfinite(value))
        return "beyond range";
    char text[64];
    if (std::fabs(value) >= LargestFixedFigure)
        std::snprintf(text, sizeof text, "%.3e", value);
    else
        std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// A figure with its unit, "3594.74 m"; one that is no finite number has none.
std::string Figure(double value, int decimals, const char* unit) {
    return std::isfinite(value) ? Fixed(value, decimals) + " " + unit : Fixed(value, decimals);
}

// The consist as "e499 + 5 x coach_bm238": runs of the same type are counted.
std::string ConsistText(const std::vector<std::string>& typeNames) {
    std::string text;
    for (std::size_t i = 0; i < typeNames.size();) {
        // Only neighbours of the same type are counted together, so the order of the vehicles is
        // kept: a, b, b, a reads "a + 2 x b + a".
        std::size_t run = 1;
        while (i + run < typeNames.size() && typeNames[i + run] == typeNames[i])
            ++run;
        if (!text.empty())
            text += " + ";
        text += (run > 1 ? std::to_string(run) + " x " : std::string()) + typeNames[i];
        i += run;
    }
    return text;
}

// An empty value means the speed was never reached during the run; a time of zero is still printed
// as a time.
std::string TimeToText(const std::optional<double>& seconds) {
    return seconds ? Fixed(*seconds, 2) + " s" : "not reached";
}

// m, from the stop point to where the leading vehicle ended (positive beyond it); none on a
// route that asks for no stop.
std::optional<double> StopPointDistance(const TRunSummary& s) {
    if (!std::isfinite(s.StopPointX))
        return std::nullopt;
    // A stop point at 3600 m and an end at 3594.74 m give -5.26, which StopPointText words as
    // "5.26 m short of the stop point at 3600 m".
    return s.StopPositionM - s.StopPointX;
}

// Expects a finite StopPositionM, which SummaryText checks before it calls.
std::string StopPointText(const TRunSummary& s) {
    const std::optional<double> distance = StopPointDistance(s);
    if (!distance)
        return "no stop point on the route";
    std::string point;
    AppendNumber(point, s.StopPointX);
    const double beyond = *distance;
    // The words carry the sign, so the figure is printed without one; a stop exactly on the point
    // counts as 0.00 m beyond it.
    if (beyond >= 0.0)
        return Fixed(beyond, 2) + " m beyond the stop point at " + point + " m";
    return Fixed(-beyond, 2) + " m short of the stop point at " + point + " m";
}

} // namespace

// Without a precision, to_chars writes the shortest text that reads back as the same double, with
// a point as decimal sign in every locale: 0.1 gives "0.1". That text has at most 24 characters
// for a double, so the buffer is large enough and the result's error code isn't looked at.
void AppendNumber(std::string& text, double value) {
    char digits[32];
    const std::to_chars_result result = std::to_chars(digits, digits + sizeof digits, value);
    // to_chars writes no terminating null, so the end comes from result.ptr.
    text.append(digits, result.ptr);
}

std::string CsvHeader(int lastSlot) {
    std::string header;
    for (const TCsvColumn& column : LeadingColumns) {
        if (!header.empty())
            header += ',';
        header += column.Name;
    }
    // A lastSlot of 2 adds ",x1_m,speed1_kmh,x2_m,speed2_kmh"; 0 adds nothing. WriteRow must add
    // the same pairs in the same order.
    for (int k = 1; k <= lastSlot; ++k) {
        const std::string n = std::to_string(k);
        header += ",x" + n + "_m,speed" + n + "_kmh";
    }
    return header;
}

bool TCsvLog::Open(const std::string& path, int lastSlot) {
    // Kept so that every row gets as many vehicle columns as the header written below.
    LastSlot = lastSlot;
    Path = path;
    errno = 0;
    File.open(path, std::ios::out | std::ios::binary | std::ios::trunc);
    if (!File.is_open()) {
        Error = FileErrorNow("create", "the CSV file", path);
        return false;
    }
    // A failure to write the header isn't reported here. It stays in the stream's state, and the
    // next WriteRow or Close notes it.
    File << CsvHeader(lastSlot) << '\n';
    return true;
}

void TCsvLog::WriteRow(const TBenchReadings& readings) {
    // Row is a member, so its memory is used again from tick to tick.
    Row.clear();
    for (const TCsvColumn& column : LeadingColumns) {
        if (!Row.empty())
            Row += ',';
        AppendNumber(Row, column.Value(readings));
    }
    for (int k = 1; k <= LastSlot; ++k) {
        // The index isn't checked: the readings must hold at least LastSlot + 1 vehicles, on every
        // tick.
        const TVehicleReadings& vehicle = readings.Vehicles[static_cast<std::size_t>(k)];
        Row += ',';
        AppendNumber(Row, vehicle.X);
        Row += ',';
        AppendNumber(Row, vehicle.SpeedKmh);
    }
    Row += '\n';
    // Cleared so that an old errno can't pass for the reason of this write.
    errno = 0;
    File << Row;
    NoteFailure();
}

// Only the first failure is recorded. A failed stream stays failed, so each later row would come
// here again and replace the true reason with a meaningless one.
void TCsvLog::NoteFailure() {
    if (!File && !WriteFailed) {
        Error = FileErrorNow("write", "the CSV file", Path);
        WriteFailed = true;
    }
}

// Rows may wait in the stream's buffer until the end, so only this result tells whether the whole
// log was written. The flush and the close are checked one by one to catch errno at the step that
// failed. A second call finds the file closed and gives the same answer; a failed Open is told by
// Open alone.
bool TCsvLog::Close() {
    if (File.is_open()) {
        errno = 0;
        File.flush();
        NoteFailure();
        File.close();
        NoteFailure();
    }
    return !WriteFailed;
}

std::string SummaryText(const TRunSummary& s, const TRunDescription& run) {
    std::string text;
    const auto line = [&text](const char* name, const std::string& value) {
        char label[32];
        // The name is padded to 22 characters so that the values line up: "seed" gets 18 spaces. A
        // name of 22 or more would run into its value.
        std::snprintf(label, sizeof label, "%-22s", name);
        text += label + value + "\n";
    };
    line("consist", ConsistText(run.TypeNames) + " (" + std::to_string(run.TypeNames.size()) +
                        " vehicles, flags " + run.FlagsText + ")");
    line("driver", run.Manual ? "manual (passive)" : "automatic");
    line("seed", std::to_string(run.Seed));
    line("ended by",
         StopReasonText(s.StopReason) +
             (s.Instability ? " at " + Fixed(s.Instability->SimTime, 2) + " s" : std::string()));
    line("simulated time",
         Figure(s.SimulatedSeconds, 2, "s") + " (" + std::to_string(s.Ticks) + " ticks)");
    line("distance", Figure(s.DistanceM, 2, "m"));
    line("top speed", Figure(s.TopSpeedKmh, 2, "km/h"));
    line("time to 60 km/h", TimeToText(s.TimeTo60Seconds));
    line("time to 100 km/h", TimeToText(s.TimeTo100Seconds));
    // Without a finite position there is nothing to measure from, so the line then holds only the
    // words Fixed gives for such a value.
    line("stopped at", std::isfinite(s.StopPositionM)
                           ? Figure(s.StopPositionM, 2, "m") + ", " + StopPointText(s) +
                                 (s.Standing ? ", standing" : ", still moving")
                           : Fixed(s.StopPositionM, 2));
    line("energy drawn", Figure(s.EnergyKWh, 2, "kWh"));
    // Newtons become kilonewtons: 123456 N reads "123.5 kN".
    line("peak coupler force", Figure(s.PeakCouplerForceN / 1000.0, 1, "kN"));
    line("overload trips", std::to_string(s.OverloadTrips));
    line("wheel-slip time", Figure(s.WheelSlipSeconds, 2, "s"));
    line("derailments", std::to_string(s.Derailments));
    line("coupler breaks", std::to_string(s.CouplerBreaks));
    return text;
}

std::string UnstableRunMessage(const TBlowUp& blowUp) {
    std::string text = "the run went numerically unstable at " + Fixed(blowUp.SimTime, 2) +
                       " s: " + DescribeBlowUp(blowUp);
    // DescribeBlowUpCause is called only when a cause is set; SummaryJson keeps to the same rule.
    if (blowUp.Cause)
        text += "; likely cause: " + DescribeBlowUpCause(blowUp);
    return text;
}

// An ordered_json keeps its keys in the order they are first assigned, so the order of these lines
// is the order in the output. Unlike in SummaryText, the figures are not rounded.
nlohmann::ordered_json SummaryJson(const TRunSummary& s, const TRunDescription& run) {
    // A missing value becomes null instead of dropping the key, so every run's object has the same
    // keys.
    const auto optional = [](const std::optional<double>& value) {
        return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
    };
    nlohmann::ordered_json json;
    json["simulated_s"] = s.SimulatedSeconds;
    json["ticks"] = s.Ticks;
    json["distance_m"] = s.DistanceM;
    json["top_speed_kmh"] = s.TopSpeedKmh;
    json["time_to_60_s"] = optional(s.TimeTo60Seconds);
    json["time_to_100_s"] = optional(s.TimeTo100Seconds);
    json["stop_position_m"] = s.StopPositionM;
    json["distance_to_stop_point_m"] = optional(StopPointDistance(s));
    json["standing"] = s.Standing;
    json["energy_kwh"] = s.EnergyKWh;
    json["peak_coupler_force_kn"] = s.PeakCouplerForceN / 1000.0;
    json["overload_trips"] = s.OverloadTrips;
    json["wheel_slip_s"] = s.WheelSlipSeconds;
    json["derailments"] = s.Derailments;
    json["coupler_breaks"] = s.CouplerBreaks;
    json["stop_reason"] = StopReasonText(s.StopReason);
    // Set for every run, so that the key is there and holds its place in the order; a run that
    // blew up turns the null into an object below.
    json["instability"] = nullptr;
    if (const std::optional<TBlowUp>& b = s.Instability) {
        // An ordered_json stores its members in a vector, so adding a key to json may move them
        // and leave this reference dangling. Add no key to json within this block.
        nlohmann::ordered_json& instability = json["instability"];
        instability["time_s"] = b->SimTime;
        instability["slot"] = b->Slot;
        instability["type"] = b->TypeName;
        instability["quantity"] = QuantityWords(b->Quantity);
        instability["what"] = DescribeBlowUp(*b);
        instability["cause"] = b->Cause ? nlohmann::ordered_json(DescribeBlowUpCause(*b))
                                        : nlohmann::ordered_json(nullptr);
    }
    json["seed"] = run.Seed;
    json["flags"] = run.FlagsText;
    json["driver"] = run.Manual ? "manual" : "ai";
    json["vehicles"] = run.TypeNames.size();
    json["consist"] = run.TypeNames;
    return json;
}

// The names and units are those of SummaryJson, and a change to one belongs in the other too. The
// standing flag, the stop reason, the instability and the description of the run are left out. A
// time not reached, or a route without a stop point, gives a figure with no value, not a zero.
std::vector<TRunFigure> RunFigures(const TRunSummary& s) {
    return {
        {"simulated_s", s.SimulatedSeconds},
        {"ticks", static_cast<double>(s.Ticks)},
        {"distance_m", s.DistanceM},
        {"top_speed_kmh", s.TopSpeedKmh},
        {"time_to_60_s", s.TimeTo60Seconds},
        {"time_to_100_s", s.TimeTo100Seconds},
        {"stop_position_m", s.StopPositionM},
        {"distance_to_stop_point_m", StopPointDistance(s)},
        {"energy_kwh", s.EnergyKWh},
        {"peak_coupler_force_kn", s.PeakCouplerForceN / 1000.0},
        {"overload_trips", s.OverloadTrips},
        {"wheel_slip_s", s.WheelSlipSeconds},
        {"derailments", s.Derailments},
        {"coupler_breaks", s.CouplerBreaks},
    };
}
