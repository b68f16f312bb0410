// A run that went numerically unstable: the check of a tick's readings, the likely cause found
// in the consist, and the words for both.
#include "bench_blowup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {

using TQuantity = TReadingQuantity;
using TReal = std::pair<TReadingQuantity, double>;

// The first of the reals that is no finite number, or nullptr.
template <std::size_t N> const TReal* FirstNonFiniteOf(const TReal (&reals)[N]) {
    for (const TReal& real : reals)
        if (!std::isfinite(real.second))
            return &real;
    return nullptr;
}

// A number as a sentence shows it: "82", "0.02", "1e+08".
std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string SlotText(int slot, const std::string& typeName) {
    return "slot " + std::to_string(slot) + " (" + typeName + ")";
}

// --- the links of a vehicle ---------------------------------------------------------------------

// The figures of the link at one end of a vehicle, as the force step uses them: the spring of
// each side averaged, and the damping of the averaged factor beta on the averaged force
// ratings. (Buffers that touch without a coupling each push with their own side's figures;
// the averages stand for both.)
struct TLinkFigures {
    int Neighbour = 0;           // its slot
    double CouplerStiffness = 0; // N/m; 0 without a coupling, since only a coupling pulls
    double BufferStiffness = 0;  // N/m
    double Damping = 0;          // N s/m
    double InverseMass = 0;      // 1/kg, of the link's reduced mass
    double Beta = 0;             // the side's factor where one is negative, else the mean
    int BetaSide = 0;            // 0 this vehicle's coupler, 1 the neighbour's
};

// The link at the end of the vehicle in the slot; empty without a neighbour there, or for a
// rigid link, whose vehicles move as one body.
std::optional<TLinkFigures> LinkAt(const TConsist& consist, int slot, int end) {
    const TMoverParameters& a = *consist[slot];
    const TBuffCoupl& c = a.Couplers[end];
    const TMoverParameters* const b = c.Neighbour();
    if (b == nullptr || c.IsRigid())
        return std::nullopt;
    const TBuffCoupl& d = b->Couplers[OtherEnd(end)];
    const std::ptrdiff_t neighbour = c.NeighbourSlot - consist.Vehicles.data();
    if (neighbour < 0 || neighbour >= TConsist::Capacity)
        return std::nullopt;

    TLinkFigures link;
    link.Neighbour = static_cast<int>(neighbour);
    if (c.CouplerFlag != 0)
        link.CouplerStiffness = (c.kC + d.kC) / 2.0;
    link.BufferStiffness = (c.kB + d.kB) / 2.0;
    link.Damping = (c.beta + d.beta) / 2.0 * (c.FmaxC + c.FmaxB + d.FmaxC + d.FmaxB) / 2.0;
    link.InverseMass = 1.0 / a.Mass + 1.0 / b->Mass;
    link.Beta = (c.beta + d.beta) / 2.0;
    if (c.beta < 0.0 || d.beta < 0.0) {
        link.BetaSide = c.beta < 0.0 ? 0 : 1;
        link.Beta = c.beta < 0.0 ? c.beta : d.beta;
    }
    return link;
}

// How far the link takes the step toward its limit: the spring part k dt² / m and the damper
// part c dt / m, with the stiffer spring that can act. The limit holds for dampers that take
// energy out; one that feeds it in (beta below 0) is a cause of its own and no relief for a
// stiff spring, so it counts as none.
double SpringShare(const TLinkFigures& link, double dt) {
    return std::max(link.CouplerStiffness, link.BufferStiffness) * dt * dt * link.InverseMass;
}
double DamperShare(const TLinkFigures& link, double dt) {
    return std::max(link.Damping, 0.0) * dt * link.InverseMass;
}

TBlowUpCause CauseAt(const TConsist& consist, TBlowUpCauseKind kind, int slot) {
    TBlowUpCause cause;
    cause.Kind = kind;
    cause.Slot = slot;
    cause.TypeName = consist[slot]->TypeName;
    cause.MassKg = consist[slot]->Mass;
    return cause;
}

// The vehicle's links, spring and damper parts summed, take the step beyond its limit: the
// worst of them, blamed on the lighter vehicle it joins.
std::optional<TBlowUpCause> StiffLinkAt(const TConsist& consist, int slot, double dt) {
    const std::optional<TLinkFigures> links[2] = {LinkAt(consist, slot, 1),
                                                  LinkAt(consist, slot, 2)};
    const auto share = [dt](const TLinkFigures& link) {
        return SpringShare(link, dt) + DamperShare(link, dt);
    };
    double springs = 0.0;
    double dampers = 0.0;
    int worst = -1;
    for (int i = 0; i < 2; ++i) {
        if (!links[i])
            continue;
        springs += SpringShare(*links[i], dt);
        dampers += DamperShare(*links[i], dt);
        if (worst < 0 || share(*links[i]) > share(*links[worst]))
            worst = i;
    }
    if (worst < 0 || springs + dampers < StableStepLimit)
        return std::nullopt;

    const TLinkFigures& link = *links[worst];
    const int end = worst + 1;
    const bool neighbourLighter = consist[link.Neighbour]->Mass < consist[slot]->Mass;
    TBlowUpCause cause =
        CauseAt(consist, TBlowUpCauseKind::StiffLink, neighbourLighter ? link.Neighbour : slot);
    cause.End = neighbourLighter ? OtherEnd(end) : end;
    cause.Step = dt;
    // A part is too strong on its own when it alone, with the vehicle's other link as it is,
    // reaches the limit.
    const double otherSprings = springs - SpringShare(link, dt);
    const auto springAlone = [&](double stiffness) {
        return stiffness > 0.0 &&
               stiffness * dt * dt * link.InverseMass + otherSprings >= StableStepLimit;
    };
    if (springAlone(link.CouplerStiffness))
        cause.CouplerStiffness = link.CouplerStiffness;
    if (springAlone(link.BufferStiffness))
        cause.BufferStiffness = link.BufferStiffness;
    if (dampers >= StableStepLimit)
        cause.Damping = link.Damping;
    if (cause.CouplerStiffness == 0.0 && cause.BufferStiffness == 0.0 && cause.Damping == 0.0) {
        // Only together: the stiffer spring with the damper.
        if (link.CouplerStiffness >= link.BufferStiffness)
            cause.CouplerStiffness = link.CouplerStiffness;
        else
            cause.BufferStiffness = link.BufferStiffness;
        cause.Damping = std::max(link.Damping, 0.0);
        cause.Together = cause.Damping > 0.0;
    }
    return cause;
}

std::optional<TBlowUpCause> NegativeDampingAt(const TConsist& consist, int slot) {
    for (int end = 1; end <= 2; ++end) {
        const std::optional<TLinkFigures> link = LinkAt(consist, slot, end);
        if (!link || link->Beta >= 0.0)
            continue;
        const bool ownSide = link->BetaSide == 0;
        TBlowUpCause cause =
            CauseAt(consist, TBlowUpCauseKind::NegativeDamping, ownSide ? slot : link->Neighbour);
        cause.End = ownSide ? end : OtherEnd(end);
        cause.Beta = link->Beta;
        return cause;
    }
    return std::nullopt;
}

// --- the figures of a file ----------------------------------------------------------------------

// A figure of the characteristics file, as the model holds it and in the file's units.
struct TFileFigure {
    const char* Key;
    double (*Held)(const TMoverParameters& v);
    double FileUnitsPerHeld;
};

const TFileFigure FileFigures[] = {
    {"M", [](const TMoverParameters& v) { return v.Mass; }, 1.0},
    {"Vmax", [](const TMoverParameters& v) { return v.Vmax; }, 3.6},
    {"PWR", [](const TMoverParameters& v) { return v.PWR; }, 1.0},
    {"L", [](const TMoverParameters& v) { return v.Dim.L; }, 1.0},
    {"H", [](const TMoverParameters& v) { return v.Dim.H; }, 1.0},
    {"W", [](const TMoverParameters& v) { return v.Dim.W; }, 1.0},
    {"Cx", [](const TMoverParameters& v) { return v.Cx; }, 1.0},
    {"D", [](const TMoverParameters& v) { return v.WheelDiameter; }, 1.0},
    {"Tw", [](const TMoverParameters& v) { return v.Tw; }, 1.0},
    {"AIM", [](const TMoverParameters& v) { return v.AIM; }, 1.0},
    {"MBF", [](const TMoverParameters& v) { return v.MBF; }, 1.0},
    {"MaxBP", [](const TMoverParameters& v) { return v.MaxBP; }, 1.0},
    {"BCR", [](const TMoverParameters& v) { return v.BCR; }, 1.0},
    {"BCD", [](const TMoverParameters& v) { return v.BCD; }, 1.0},
    {"BCM", [](const TMoverParameters& v) { return v.BCM; }, 1.0},
    {"HiPP", [](const TMoverParameters& v) { return v.HiPP; }, 1.0},
    {"LoPP", [](const TMoverParameters& v) { return v.LoPP; }, 1.0},
    {"Vv", [](const TMoverParameters& v) { return v.Vv; }, 1.0},
    {"MinCP", [](const TMoverParameters& v) { return v.MinCP; }, 1.0},
    {"MaxCP", [](const TMoverParameters& v) { return v.MaxCP; }, 1.0},
    {"CompressorSpeed", [](const TMoverParameters& v) { return v.CompressorSpeed; }, 1.0},
    {"Ftmax", [](const TMoverParameters& v) { return v.Ftmax; }, 1.0},
    {"Volt", [](const TMoverParameters& v) { return v.Volt; }, 1.0},
    {"nmax", [](const TMoverParameters& v) { return v.nmax; }, 60.0},
    {"WindingRes", [](const TMoverParameters& v) { return v.WindingRes; }, 1.0},
    {"CircuitRes", [](const TMoverParameters& v) { return v.CircuitRes; }, 1.0},
};

// The figures of a coupler: the springs and ratings are held in N and N/m, written in kN.
struct TCouplerFigure {
    const char* Key;
    double TBuffCoupl::*Held;
    double FileUnitsPerHeld;
};

const TCouplerFigure CouplerFigures[] = {
    {"kC", &TBuffCoupl::kC, 0.001},       {"kB", &TBuffCoupl::kB, 0.001},
    {"FmaxC", &TBuffCoupl::FmaxC, 0.001}, {"FmaxB", &TBuffCoupl::FmaxB, 0.001},
    {"DmaxC", &TBuffCoupl::DmaxC, 1.0},   {"DmaxB", &TBuffCoupl::DmaxB, 1.0},
    {"beta", &TBuffCoupl::beta, 1.0},
};

bool OutOfRange(double held) {
    return !(std::fabs(held) < OutOfRangeMagnitude);
}

std::optional<TBlowUpCause> ValueOutOfRangeAt(const TConsist& consist, int slot) {
    const TMoverParameters& v = *consist[slot];
    const auto cause = [&](const char* key, double fileValue) {
        TBlowUpCause c = CauseAt(consist, TBlowUpCauseKind::ValueOutOfRange, slot);
        c.Key = key;
        c.Value = fileValue;
        return c;
    };
    for (const TFileFigure& figure : FileFigures) {
        const double held = figure.Held(v);
        if (OutOfRange(held))
            return cause(figure.Key, held * figure.FileUnitsPerHeld);
    }
    for (int end = 1; end <= 2; ++end) {
        for (const TCouplerFigure& figure : CouplerFigures) {
            const double held = v.Couplers[end].*figure.Held;
            if (OutOfRange(held))
                return cause(figure.Key, held * figure.FileUnitsPerHeld);
        }
    }
    return std::nullopt;
}

std::optional<TBlowUpCause> CauseInVehicle(const TConsist& consist, int slot, double dt) {
    if (!consist[slot])
        return std::nullopt;
    if (auto cause = ValueOutOfRangeAt(consist, slot))
        return cause;
    if (auto cause = StiffLinkAt(consist, slot, dt))
        return cause;
    if (auto cause = NegativeDampingAt(consist, slot))
        return cause;
    if (consist[slot]->Mass < LightVehicleMassKg)
        return CauseAt(consist, TBlowUpCauseKind::LightVehicle, slot);
    return std::nullopt;
}

// --- words ---------------------------------------------------------------------------------------

// The vehicle a cause concerns, seen from the blow-up's sentence.
std::string CauseVehicle(const TBlowUp& blowUp, const TBlowUpCause& cause) {
    if (cause.Slot == blowUp.Slot)
        return "a vehicle of " + Number(cause.MassKg) + " kg";
    return "the vehicle of " + Number(cause.MassKg) + " kg in " +
           SlotText(cause.Slot, cause.TypeName);
}

// The hint for a mass typed in tonnes.
constexpr const char* KilogramsHint = " (M= is in kilograms)";

std::string StiffLinkText(const TBlowUp& blowUp, const TBlowUpCause& cause) {
    std::string springs;
    int springCount = 0;
    if (cause.CouplerStiffness > 0.0) {
        springs = "a coupler of " + Number(cause.CouplerStiffness) + " N/m";
        ++springCount;
    }
    if (cause.BufferStiffness > 0.0) {
        springs += (springs.empty() ? "" : " and ") + std::string("buffers of ") +
                   Number(cause.BufferStiffness) + " N/m";
        springCount += 2; // "buffers" are many
    }
    const std::string damping = Number(cause.Damping) + " N s/m";
    const std::string forVehicle =
        " for " + CauseVehicle(blowUp, cause) + " at " + Number(cause.Step) + " s";
    const std::string are = springCount > 1 ? " are" : " is";
    std::string text;
    if (springs.empty())
        text = "a coupler damping of " + damping + " is too strong" + forVehicle;
    else if (cause.Damping == 0.0)
        text = springs + are + " too stiff" + forVehicle;
    else if (cause.Together)
        text = springs + " with a damping of " + damping + are + " too stiff" + forVehicle;
    else
        text =
            springs + are + " too stiff and a damping of " + damping + " too strong" + forVehicle;
    if (cause.MassKg < LightVehicleMassKg)
        text += ", and " + Number(cause.MassKg) + " kg is below 1 t" + KilogramsHint;
    return text;
}

} // namespace

const char* QuantityWords(TReadingQuantity quantity) {
    switch (quantity) {
    case TQuantity::SimulatedTime:
        return "simulated time";
    case TQuantity::CouplerForceEnd1:
        return "coupler force at end 1";
    case TQuantity::CouplerForceEnd2:
        return "coupler force at end 2";
    case TQuantity::TractionForce:
        return "traction force";
    case TQuantity::MotorCurrent:
        return "motor current";
    case TQuantity::TotalCurrent:
        return "total motor current";
    case TQuantity::Speed:
        return "speed";
    case TQuantity::ForceStepSpeed:
        return "speed as its force step found it";
    case TQuantity::Position:
        return "position";
    case TQuantity::BrakePipePressure:
        return "brake pipe pressure";
    case TQuantity::BrakeCylinderPressure:
        return "brake cylinder pressure";
    case TQuantity::Acceleration:
        return "acceleration";
    case TQuantity::BrakeForce:
        return "brake force";
    case TQuantity::ShoeForce:
        return "brake shoe force";
    case TQuantity::MotorPower:
        return "motor power";
    case TQuantity::WheelRevs:
        return "wheel speed";
    case TQuantity::FrontPosition:
        return "position of its front";
    case TQuantity::GapBehind:
        return "gap to the vehicle behind";
    case TQuantity::MainReservoirPressure:
        return "main reservoir pressure";
    case TQuantity::LocalValveChange:
        return "pressure change of the local brake valve";
    case TQuantity::BrakeCylinderChange:
        return "pressure change of the brake cylinders";
    case TQuantity::MainValveChange:
        return "brake pipe pressure change from the driver's valve";
    case TQuantity::PipeChange:
        return "brake pipe pressure change from the neighbours";
    case TQuantity::CommandValue:
        return "value of the stored command";
    case TQuantity::EnergyDrawn:
        return "traction energy drawn";
    case TQuantity::DriverSpeed:
        return "driver's desired speed";
    case TQuantity::DriverAcceleration:
        return "driver's desired acceleration";
    }
    return "reading";
}

namespace {

// The sum of every real of the readings: finite whenever they all are, unless finite figures
// beyond 1e307 add up past the largest real. A NaN or an infinity makes it NaN or infinite, so
// one pass of additions spares the tick the search for the bad reading, which runs only when
// the sum is not finite (and then also tells a mere overflow apart).
double SumOfReadings(const TBenchReadings& r, int lastSlot) {
    double sum = r.SimTime + r.EnergyKWh;
    for (int k = 0; k <= lastSlot; ++k) {
        const TVehicleReadings& v = r.Vehicles[static_cast<std::size_t>(k)];
        sum += v.CouplerForce[1] + v.CouplerForce[2] + v.Traction.TractionForce +
               v.Traction.MotorCurrent + v.Traction.TotalCurrent + v.SpeedKmh +
               v.ForceStepSpeedKmh + v.X + v.PipePress + v.BrakePress;
    }
    const TLeadingReadings& front = r.Leading;
    sum += front.BrakeForce + front.ShoeForce + front.MotorPower + front.WheelRevs +
           front.Acceleration + front.FrontX + front.GapBehind + front.MainReservoirPress +
           front.dpLocalValve + front.dpBrake + front.dpMainValve + front.dpPipe +
           front.CommandValue1 + r.Driver.VelDesired + r.Driver.AccDesired;
    return sum;
}

} // namespace

std::optional<TNonFiniteReading> FirstNonFinite(const TBenchReadings& r) {
    if (std::isfinite(SumOfReadings(r, std::min(r.LastSlot, TConsist::Capacity - 1))))
        return std::nullopt;
    if (!std::isfinite(r.SimTime))
        return TNonFiniteReading{TNonFiniteReading::NoVehicle, TQuantity::SimulatedTime};
    const int lastSlot = std::min(r.LastSlot, TConsist::Capacity - 1);
    for (int k = 0; k <= lastSlot; ++k) {
        const TVehicleReadings& v = r.Vehicles[static_cast<std::size_t>(k)];
        // The order of the tick: the force step, the motion, the air.
        const TReal vehicle[] = {
            {TQuantity::CouplerForceEnd1, v.CouplerForce[1]},
            {TQuantity::CouplerForceEnd2, v.CouplerForce[2]},
            {TQuantity::TractionForce, v.Traction.TractionForce},
            {TQuantity::MotorCurrent, v.Traction.MotorCurrent},
            {TQuantity::TotalCurrent, v.Traction.TotalCurrent},
            {TQuantity::Speed, v.SpeedKmh},
            {TQuantity::ForceStepSpeed, v.ForceStepSpeedKmh},
            {TQuantity::Position, v.X},
            {TQuantity::BrakePipePressure, v.PipePress},
            {TQuantity::BrakeCylinderPressure, v.BrakePress},
        };
        if (const TReal* bad = FirstNonFiniteOf(vehicle))
            return TNonFiniteReading{k, bad->first};
        if (k != 0)
            continue;
        const TLeadingReadings& front = r.Leading;
        const TReal leading[] = {
            {TQuantity::BrakeForce, front.BrakeForce},
            {TQuantity::ShoeForce, front.ShoeForce},
            {TQuantity::MotorPower, front.MotorPower},
            {TQuantity::WheelRevs, front.WheelRevs},
            {TQuantity::Acceleration, front.Acceleration},
            {TQuantity::FrontPosition, front.FrontX},
            {TQuantity::GapBehind, front.GapBehind},
            {TQuantity::MainReservoirPressure, front.MainReservoirPress},
            {TQuantity::LocalValveChange, front.dpLocalValve},
            {TQuantity::BrakeCylinderChange, front.dpBrake},
            {TQuantity::MainValveChange, front.dpMainValve},
            {TQuantity::PipeChange, front.dpPipe},
            {TQuantity::CommandValue, front.CommandValue1},
            {TQuantity::EnergyDrawn, r.EnergyKWh},
            {TQuantity::DriverSpeed, r.Driver.VelDesired},
            {TQuantity::DriverAcceleration, r.Driver.AccDesired},
        };
        if (const TReal* bad = FirstNonFiniteOf(leading))
            return TNonFiniteReading{0, bad->first};
    }
    return std::nullopt;
}

std::optional<TBlowUpCause> LikelyBlowUpCause(const TConsist& consist, int lastSlot, int slot,
                                              double dt) {
    lastSlot = std::min(lastSlot, TConsist::Capacity - 1);
    if (slot >= 0 && slot <= lastSlot) {
        if (auto cause = CauseInVehicle(consist, slot, dt))
            return cause;
    }
    for (int k = 0; k <= lastSlot; ++k) {
        if (k == slot)
            continue;
        if (auto cause = CauseInVehicle(consist, k, dt))
            return cause;
    }
    return std::nullopt;
}

std::string DescribeBlowUp(const TBlowUp& blowUp) {
    const std::string quantity = QuantityWords(blowUp.Quantity);
    if (blowUp.Slot == TNonFiniteReading::NoVehicle)
        return "the bench's " + quantity + " is no longer a finite number";
    return "in the vehicle in " + SlotText(blowUp.Slot, blowUp.TypeName) + ", the " + quantity +
           " is no longer a finite number";
}

std::string DescribeBlowUpCause(const TBlowUp& blowUp) {
    if (!blowUp.Cause)
        return std::string();
    const TBlowUpCause& cause = *blowUp.Cause;
    const bool same = cause.Slot == blowUp.Slot;
    const std::string other = SlotText(cause.Slot, cause.TypeName);
    switch (cause.Kind) {
    case TBlowUpCauseKind::StiffLink:
        return StiffLinkText(blowUp, cause);
    case TBlowUpCauseKind::ValueOutOfRange: {
        const std::string figure =
            std::isfinite(cause.Value) ? cause.Key + "=" + Number(cause.Value) : cause.Key;
        return figure + " in " + (same ? "its file" : "the file of the vehicle in " + other) +
               " is too large for the model to compute with";
    }
    case TBlowUpCauseKind::NegativeDamping:
        return "the damping factor beta=" + Number(cause.Beta) + " of " +
               (same ? "its coupler" : "the coupler of the vehicle in " + other) + " at end " +
               std::to_string(cause.End) +
               " is negative, so the link gains energy instead of losing it";
    case TBlowUpCauseKind::LightVehicle:
        if (same)
            return "its mass of " + Number(cause.MassKg) + " kg is below 1 t" + KilogramsHint;
        return "the vehicle in " + other + " weighs " + Number(cause.MassKg) + " kg, below 1 t" +
               KilogramsHint;
    }
    return std::string();
}
