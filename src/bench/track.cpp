// The bench's built-in test track: its records, its curve profile and its speed commands.
#include "track.h"

#include <iterator>

namespace {

// The curve profile by the leading vehicle's position: each threshold that X exceeds
// overwrites the radius, so the last one exceeded decides; up to 200 m the radius stays as it
// was.
struct TCurveStretch {
    double FromX;  // m, the stretch begins beyond this position
    double Radius; // m, signed; 0 is straight
};
constexpr TCurveStretch CurveProfile[] = {
    {200.0, 1000.0},  {1000.0, -500.0}, {1500.0, 0.0},
    {2000.0, 1500.0}, {2200.0, 3000.0}, {2400.0, 0.0},
};

constexpr TCommandWindow CommandWindows[] = {
    // 60 km/h from the start, with no limit announced for 500 m; the limit lifted at 500 m.
    {-1.0, 5.0, TTestTrack::StartLimitKmh, -1.0, false, TTestTrack::StartLimitToX},
    {499.0, 505.0, -1.0, -1.0, true, 0.0},
    // A stop at 3600 m announced from 2985 m on; beyond 3600 m, stop here.
    {2985.0, 3005.0, -1.0, 0.0, false, TTestTrack::StopX},
    {TTestTrack::StopX, 3615.0, 0.0, 0.0, true, 0.0},
};
// Standing beyond this point while still obeying the train, the stop is ordered again.
constexpr double StopAgainFromX = 3430.0; // m

} // namespace

void AddWindowCommands(const TCommandWindow* windows, std::size_t count, const TTrainOnTrack& train,
                       TSpeedCommands& commands) {
    // The points a command refers to lie 2 m beside the track's axis.
    constexpr double CommandPointY = 2.0; // m
    const double x = train.Leading.X;
    for (std::size_t i = 0; i < count; ++i) {
        const TCommandWindow& window = windows[i];
        if (x > window.FromX && x < window.ToX)
            commands.Add(
                {window.VelOrdered, window.VelAtPoint,
                 window.AtOwnPlace ? train.Leading : TPosition{window.PointX, CommandPointY, 0.0}});
    }
}

void TTestTrack::Reset(TTrackGeometry& geometry, TTrackCondition& condition,
                       TSupplyLine& supply) const {
    // Level straight track, 10 km long; standard gauge for rail and road vehicles, friction
    // 0.35, no special flags, 120 km/h; a 3000 V supply line.
    geometry = TTrackGeometry{0.0, 10000.0, 0.0, 0.0};
    condition = TTrackCondition{1.435, 0.35, 3, 25, 0, 120.0};
    supply = TSupplyLine{3000.0, 0.0, 0.0, 0.0};
}

void TTestTrack::Survey(double x, TTrackGeometry& geometry, TTrackCondition& /*condition*/,
                        TSupplyLine& /*supply*/) const {
    for (const TCurveStretch& stretch : CurveProfile)
        if (x > stretch.FromX)
            geometry.Radius = stretch.Radius;
}

TTrackLayout TTestTrack::Layout() const {
    // The track, and so the first limit, begins at 0 m.
    return {{{0.0, StartLimitToX, StartLimitKmh}}, {StopX}};
}

TSpeedCommands TTestTrack::CommandsFor(const TTrainOnTrack& train) const {
    TSpeedCommands commands;
    AddWindowCommands(CommandWindows, std::size(CommandWindows), train, commands);
    const double x = train.Leading.X;
    if (x > StopAgainFromX && train.LeadingSpeedKmh < StandingKmh && train.DriverObeysTrain)
        commands.Add({0.0, 0.0, train.Leading});
    return commands;
}
