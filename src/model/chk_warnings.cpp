// The validator's warnings: how keys were read, implausible figures, and unstable links.
#include "chk_warnings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace {

using TKind = TChkKeyRead::TKind;

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// The number the loader takes from the read, when its value is one.
bool NumberOf(const TChkKeyRead& read, double& value) {
    // A Word read is never a number here, so callers can pass every read and skip on false. The
    // value is meaningful only when true comes back.
    const std::string text = ExtractValue(read.Word);
    std::int32_t errorPosition = 0;
    switch (read.Kind) {
    case TKind::Word:
        return false;
    case TKind::Real:
        return ParseReal(text, value, errorPosition);
    case TKind::Int:
    // A SmallInt is parsed as a full 32-bit integer and handed back untruncated, so that
    // KeyReadWarnings can still see that 300 does not fit a byte.
    case TKind::SmallInt: {
        std::int32_t integer = 0;
        if (!ParseInt(text, integer, errorPosition))
            return false;
        value = integer;
        return true;
    }
    }
    return false;
}

// The last read of the key, or nullptr when the file does not give it.
const TChkKeyRead* LastRead(const TChkReadLog& log, const std::string& key) {
    // Each match overwrites the one before, so a key given twice yields its later read. The
    // pointer refers into log.Keys and holds only while that vector is unchanged.
    const TChkKeyRead* last = nullptr;
    for (const TChkKeyRead& read : log.Keys)
        if (read.Key == key)
            last = &read;
    return last;
}

// Figures that can only be positive, with what they are.
struct TPositiveFigure {
    const char* Key;
    const char* What;
};

// Searched only for values below 0, so a figure of exactly 0 passes without a warning. Keys with a
// range of their own in FigureWarning never get as far as this table.
constexpr TPositiveFigure PositiveFigures[] = {
    {"H=", "a height"},
    {"W=", "a width"},
    {"Cx=", "a drag coefficient"},
    {"Tw=", "a track gauge"},
    {"kB=", "a spring stiffness"},
    {"kC=", "a spring stiffness"},
    {"DmaxB=", "a buffer travel"},
    {"DmaxC=", "a coupler stretch"},
    {"FmaxB=", "a force rating"},
    {"FmaxC=", "a force rating"},
    {"MBF=", "a brake force"},
    {"MaxBP=", "a pressure"},
    {"BCR=", "a cylinder radius"},
    {"BCD=", "a cylinder stroke"},
    {"BCM=", "a rigging ratio"},
    {"HiPP=", "a pressure"},
    {"LoPP=", "a pressure"},
    {"Vv=", "a reservoir volume"},
    {"MinCP=", "a pressure"},
    {"MaxCP=", "a pressure"},
    {"PWR=", "a power"},
    {"nmax=", "a motor speed"},
    {"SandCap=", "a sand capacity"},
};

// The warning about one figure as read, or an empty text when it is plausible.
std::string FigureWarning(const TChkKeyRead& read, double value) {
    // The first matching rule gives the only text, so a read yields at most one warning here. Keys
    // compare exactly, including the equals sign, and a key without a rule counts as plausible.
    const std::string word = Quoted(read.Word);
    if (read.Key == "M=") {
        if (value < 1000.0)
            return word + " is below 1 t (M= is in kilograms)";
        if (value > 1e6)
            return word + " is above 1000 t (M= is in kilograms)";
    } else if (read.Key == "L=") {
        if (value < 1.0)
            return word + " is below 1 m";
        if (value > 100.0)
            return word + " is above 100 m (L= is in metres)";
    } else if (read.Key == "D=") {
        if (value < 0.2 || value > 3.0)
            return word + " is outside 0.2..3 m (D= is in metres)";
    } else if (read.Key == "Vmax=") {
        // Written as a negated comparison so that 0, negative values and a NaN all take this
        // branch.
        if (!(value > 0.0))
            return word + " is not above 0 km/h";
        if (value > 600.0)
            return word + " is above 600 km/h (Vmax= is in km/h)";
    } else if (read.Key == "beta=") {
        if (value < 0.0)
            return word + " is negative, and a damping factor cannot be";
        if (value > 1.0)
            return word + " is above 1: beta is also the share of energy an impact takes away";
    } else if (value < 0.0) {
        for (const TPositiveFigure& figure : PositiveFigures)
            if (read.Key == figure.Key)
                return word + " is negative, and " + figure.What + " cannot be";
    }
    return {};
}

// Whether every swing of the link decays or grows by less than the factor radius per step:
// the Schur-Cohn test of the roots of the step's polynomial against a circle of that radius.
bool SwingsStayWithin(double w, double g, double radius) {
    // Coefficients run from the constant term up to the fourth power. With w and g both 0 they are
    // 0, -1, 4, -5, 2, whose roots are 0, 0.5 and a double root at 1: a link without forces
    // neither decays nor grows.
    std::vector<double> a = {w / 4.0, g / 2.0 - 1.5 * w - 1.0, 4.0 + 2.25 * w - 2.0 * g,
                             1.5 * g - 5.0, 2.0};
    // Multiplying coefficient i by radius to the power i shrinks every root by that radius, so the
    // test below can use the unit circle.
    double scale = 1.0;
    for (double& coefficient : a) {
        coefficient *= scale;
        scale *= radius;
    }
    // Each pass lowers the degree by one. All roots lie inside the unit circle exactly when the
    // constant term is smaller in size than the leading one at every pass. The comparison is
    // strict, so a root on the circle fails: for 0, -1, 4, -5, 2 at radius 1 the passes reach 12,
    // -24, 12, and 12 is not below 12. A NaN coefficient fails too.
    while (a.size() > 1) {
        const std::size_t n = a.size() - 1;
        if (!(std::fabs(a[0]) < std::fabs(a[n])))
            return false;
        std::vector<double> reduced(n);
        // Subtracts the polynomial with its coefficients reversed, weighted so that the constant
        // term cancels; the index shift then divides by the variable. The new leading term is a[n]
        // squared minus a[0] squared, which the check above keeps positive.
        for (std::size_t j = 0; j < n; ++j)
            reduced[j] = a[n] * a[j + 1] - a[0] * a[n - 1 - j];
        a = reduced;
    }
    return true;
}

// A swing that doubles in this time or more slowly counts as stable, s.
constexpr double DoublingSeconds = 600.0;

// W beyond which no swing stays stable for any damping.
constexpr double HighestW = 4.0;

struct TSpring {
    const char* Key;
    const char* Name;
    // A member pointer, so that one loop in LinkWarnings can read the same stiffness from both
    // ends of the vehicle.
    double TBuffCoupl::*Stiffness;
};

constexpr TSpring Springs[] = {
    {"kB=", "buffer spring", &TBuffCoupl::kB},
    {"kC=", "coupler spring", &TBuffCoupl::kC},
};

} // namespace

std::string CheckFigure(double value) {
    // Zero and non-finite values have no usable logarithm, and very large or small ones would
    // print as long rows of digits, so these go out in the short general format.
    if (!std::isfinite(value) || value == 0.0 || std::fabs(value) >= 1e15 ||
        std::fabs(value) < 1e-9) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.3g", value);
        return buffer;
    }
    // Rounds to three significant figures without an exponent: 1234.5 has magnitude 3, unit 10 and
    // no decimals, giving "1230"; 0.35 has magnitude -1, unit 0.001 and three decimals, giving
    // "0.350" before trimming.
    const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(value))));
    const int decimals = magnitude >= 2 ? 0 : 2 - magnitude;
    const double unit = std::pow(10.0, magnitude - 2);
    const double rounded = std::round(value / unit) * unit;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, rounded);
    std::string text = buffer;
    // Zeros are trimmed only behind a decimal point, otherwise "1230" would become "123". 99.96
    // rounds to "100.0" and ends as "100" once the bare point is dropped as well.
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.pop_back();
    }
    return text;
}

std::vector<TCheckWarning> KeyReadWarnings(const TChkReadLog& log) {
    std::vector<TCheckWarning> warnings;
    for (const TChkKeyRead& read : log.Keys) {
        // Independent of the checks below: one read can be reported both for its place inside a
        // longer key and for its value.
        if (read.InsideLongerKey())
            warnings.push_back(
                {read.Line, read.Column,
                 Quoted(read.Key) + " was read from inside " + Quoted(read.Enclosing)});
        if (read.Kind == TKind::Word)
            continue;
        const std::string text = ExtractValue(read.Word);
        double value = 0.0;
        const bool isNumber = NumberOf(read, value);
        // A required number that is none stops the load, and its status says so.
        if (!isNumber && !read.Required && !text.empty())
            warnings.push_back(
                {read.Line, read.Column,
                 Quoted(read.Word) + ": '" + text + "' is not a number and reads as 0"});
        if (isNumber && read.Kind == TKind::SmallInt && (value < 0.0 || value > 255.0)) {
            // The step through a 32-bit integer matters, because converting an out-of-range double
            // straight to a byte is undefined. From the integer it wraps modulo 256: 300 is
            // reported as 44 and -1 as 255.
            const auto kept = static_cast<std::uint8_t>(static_cast<std::int32_t>(value));
            warnings.push_back({read.Line, read.Column,
                                Quoted(read.Word) + ": " + text +
                                    " does not fit 0..255 and reads as " + std::to_string(kept)});
        }
    }
    return warnings;
}

std::vector<TCheckWarning> ValueWarnings(const TChkReadLog& log) {
    std::vector<TCheckWarning> warnings;
    for (const TChkKeyRead& read : log.Keys) {
        double value = 0.0;
        if (!NumberOf(read, value))
            continue;
        std::string text = FigureWarning(read, value);
        if (!text.empty())
            warnings.push_back({read.Line, read.Column, std::move(text)});
    }
    return warnings;
}

std::vector<TCheckWarning> LinkWarnings(const TMoverParameters& vehicle, const TChkReadLog& log,
                                        double dt) {
    std::vector<TCheckWarning> warnings;
    const TBuffCoupl& end1 = vehicle.Couplers[1];
    const TBuffCoupl& end2 = vehicle.Couplers[2];
    const TChkKeyRead* firstSpring = nullptr;
    for (const TChkKeyRead& read : log.Keys)
        if (firstSpring == nullptr && (read.Key == "kB=" || read.Key == "kC="))
            firstSpring = &read;
    // Without a spring key there is no line to attach a warning to, and the limit needs a positive
    // mass. A rigid end is not judged as a spring link.
    if (firstSpring == nullptr || !(vehicle.Mass > 0.0) || end1.IsRigid() || end2.IsRigid())
        return warnings;
    // In a train of vehicles like this one, end 2 of each meets end 1 of the next; the link
    // takes the means of both sides.
    const double beta = (end1.beta + end2.beta) / 2.0;
    const double ratings = (end1.FmaxC + end1.FmaxB + end2.FmaxC + end2.FmaxB) / 2.0;
    const double limit = LargestStableStiffness(vehicle.Mass, beta * ratings, dt);
    const std::string mass = vehicle.Mass < 1000.0 ? CheckFigure(vehicle.Mass) + " kg"
                                                   : CheckFigure(vehicle.Mass / 1000.0) + " t";
    const std::string where =
        "at " + CheckFigure(dt) + " s steps in a train of vehicles like this one (" + mass +
        ", beta=" + CheckFigure(beta) + ", FmaxB+FmaxC=" + CheckFigure(ratings / 1000.0) + " kN)";
    // A limit of 0 means that no stiffness passes, so one warning replaces those for the springs.
    // It points at the last damping key, or at the first spring key when the file gives none,
    // which the check above guarantees to exist.
    if (!(limit > 0.0)) {
        const TChkKeyRead* damping = LastRead(log, "beta=");
        const TChkKeyRead& read = damping != nullptr ? *damping : *firstSpring;
        warnings.push_back({read.Line, read.Column,
                            "the link swings up " + where + " whatever its springs: " +
                                (beta * ratings > 0.0 ? "the damping is too strong for the mass"
                                                      : "a negative damping feeds every swing")});
        return warnings;
    }
    for (const TSpring& spring : Springs) {
        const TChkKeyRead* read = LastRead(log, spring.Key);
        // Each spring's mean over both ends is compared with the limit on its own, never the sum
        // of the two. A spring whose key was not read is skipped, having no line to point to.
        const double stiffness = (end1.*spring.Stiffness + end2.*spring.Stiffness) / 2.0;
        if (read == nullptr || !(stiffness > limit))
            continue;
        warnings.push_back({read->Line, read->Column,
                            std::string("the ") + spring.Name + ", " +
                                CheckFigure(stiffness / 1000.0) + " kN/m, swings up " + where +
                                "; it holds up to about " + CheckFigure(limit / 1000.0) + " kN/m"});
    }
    return warnings;
}

double LargestStableStiffness(double mass, double damping, double dt) {
    // Negated comparisons turn NaN arguments away as well. Negative damping also returns 0, which
    // LinkWarnings tells apart by the sign of its own product.
    if (!(mass > 0.0) || !(dt > 0.0) || !(damping >= 0.0))
        return 0.0;
    // The allowed growth per step, chosen so that 600 s worth of steps multiply to 2. It has to
    // lie above 1, since the free link's root at 1 would fail the strict test otherwise.
    const double radius = std::pow(2.0, dt / DoublingSeconds);
    const double g = 4.0 * damping * dt / mass;
    // W is 4 k dt² / mass, so this converts back to a stiffness: 80000 kg at 0.01 s gives 2e8 N/m
    // for each unit of W.
    const double stiffnessPerW = mass / (4.0 * dt * dt);
    // With no spring at all, damping alone can make the steps diverge. That happens from g of
    // about 3, which is a damping near 0.75 mass / dt, or 6e6 N s/m for 80000 kg at 0.01 s.
    if (!SwingsStayWithin(0.0, g, radius))
        return 0.0;
    if (SwingsStayWithin(HighestW, g, radius))
        return HighestW * stiffnessPerW;
    // For one damping, the stable W form one interval from 0.
    double stable = 0.0;
    double unstable = HighestW;
    // Throughout, the lower bound passes the test and the upper one fails it. Sixty halvings
    // exhaust the precision of a double, and returning the lower bound keeps the result on the
    // passing side.
    for (int i = 0; i < 60; ++i) {
        const double w = (stable + unstable) / 2.0;
        (SwingsStayWithin(w, g, radius) ? stable : unstable) = w;
    }
    return stable * stiffnessPerW;
}

namespace {

// The loader opens the directory of the path with the type name and ".chk", the type name
// being the file name up to its first ".chk": say so when that is another file.
void AddFileReadWarning(std::vector<TCheckWarning>& warnings, const std::string& path,
                        const TMoverParameters& vehicle) {
    if (vehicle.FileName == path)
        return;
    const std::string why = vehicle.TypeName.empty()
                                ? "the file name holds no lower-case \".chk\", so the type name "
                                  "is empty"
                                : "the type name is the file name up to its first \".chk\"";
    warnings.push_back({0, 0, "the file read is \"" + vehicle.FileName + "\": " + why});
}

void Append(std::vector<TCheckWarning>& warnings, std::vector<TCheckWarning> more) {
    warnings.insert(warnings.end(), std::make_move_iterator(more.begin()),
                    std::make_move_iterator(more.end()));
}

} // namespace

TVehicleFileCheck CheckVehicleFile(const std::string& path, double dt) {
    // Every record of a vehicle starts all zero, as the bench's vehicles do.
    const auto vehicle = std::make_unique<TMoverParameters>();
    TChkReadLog log;
    TVehicleLoadOptions options;
    // The options keep only a pointer, so the log has to outlive the load.
    options.ReadLog = &log;
    TVehicleFileCheck check;
    check.Load = LoadVehicleFile(*vehicle, path, 0, options);
    check.FileRead = vehicle->FileName;
    // Asked after the load, because the name of the file actually tried is taken from the vehicle
    // the loader filled in.
    if (check.Load.Status == LoadStatus::CannotOpen)
        check.CannotOpenWhy = WhyCannotOpen(vehicle->FileName);

    std::vector<TCheckWarning>& warnings = check.Warnings;
    AddFileReadWarning(warnings, path, *vehicle);
    Append(warnings, KeyReadWarnings(log));
    // Key warnings are also given for a load that stopped part way, as they need only the log.
    // Figures and links are judged only on a completely loaded vehicle.
    if (check.Load.Loaded) {
        Append(warnings, ValueWarnings(log));
        Append(warnings, LinkWarnings(*vehicle, log, dt));
    }
    // Stability keeps the order of appending for warnings at one place: "M=" matched in "BCM=3.0"
    // is first reported as read from inside the longer key, then as below 1 t.
    std::stable_sort(warnings.begin(), warnings.end(),
                     [](const TCheckWarning& a, const TCheckWarning& b) {
                         return a.Line != b.Line ? a.Line < b.Line : a.Column < b.Column;
                     });
    return check;
}
