// A track laid out by a route: its records by place and its speed commands.
#include "route_track.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

namespace {

// As on the test track: a command at a point is stored over 20 m from its announcement, a
// change on arrival over the first metres.
constexpr double AnnounceWindow = 20.0; // m
constexpr double LimitWindowBefore = 1.0;
constexpr double LimitWindowAfter = 5.0;
constexpr double StopWindow = 15.0;
constexpr double Far = std::numeric_limits<double>::infinity();

std::string Metres(double x) {
    char text[32];
    std::snprintf(text, sizeof text, "%g m", x);
    return text;
}

// A place where the driver is handed a speed point or a change.
struct TPoint {
    double X;
    std::string What;
    bool Announced; // the driver hears of it AnnounceDistance ahead
};

std::vector<TPoint> Points(const TRoute& route) {
    std::vector<TPoint> points;
    for (std::size_t i = 0; i < route.SpeedLimits.size(); ++i) {
        const TSpeedLimitStretch& limit = route.SpeedLimits[i];
        char what[96];
        std::snprintf(what, sizeof what, "the start of the %g km/h limit", limit.LimitKmh);
        points.push_back({limit.FromX, what, limit.FromX > 0.0});
        std::snprintf(what, sizeof what, "the end of the %g km/h limit", limit.LimitKmh);
        points.push_back({limit.ToX, what, false});
    }
    for (const double stop : route.StopPoints)
        points.push_back({stop, "the stop point at " + Metres(stop), true});
    std::stable_sort(points.begin(), points.end(),
                     [](const TPoint& a, const TPoint& b) { return a.X < b.X; });
    return points;
}

} // namespace

std::optional<TRouteProblem> RouteProblem(const TRoute& route) {
    const std::vector<TPoint> points = Points(route);
    const double announce = route.AnnounceDistance;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const TPoint& point = points[i];
        if (!point.Announced)
            continue;
        if (point.X < announce)
            return TRouteProblem{point.X,
                                 point.What + " lies " + Metres(point.X) +
                                     " ahead of the start, closer than the announce distance of " +
                                     Metres(announce) + ": the driver would hear of it too late"};
        if (i > 0 && point.X - points[i - 1].X < announce)
            return TRouteProblem{
                point.X,
                point.What + " lies " + Metres(point.X - points[i - 1].X) + " beyond " +
                    points[i - 1].What + ", closer than the announce distance of " +
                    Metres(announce) +
                    ": the driver holds one speed point at a time, so it would be announced "
                    "before the one ahead of it is reached"};
    }
    return std::nullopt;
}

TRouteTrack::TRouteTrack(TRoute route) : Route(std::move(route)) {
    // The commands by place, as the test track gives its own: a limit that begins at the start
    // or behind it is ordered at the start with its end as the point; one further on is
    // announced, then ordered on arrival; its end lifts it (or sets the next one) at the
    // vehicle's own place. A stop is announced, then ordered on arrival, and ordered again to
    // a train standing short of it.
    for (const TSpeedLimitStretch& limit : Route.SpeedLimits) {
        if (limit.FromX > 0.0) {
            const double announceX = limit.FromX - Route.AnnounceDistance;
            Windows.push_back({announceX, announceX + AnnounceWindow, LimitAt(announceX),
                               limit.LimitKmh, false, limit.FromX});
        }
        const double from = std::max(limit.FromX, 0.0);
        Windows.push_back({from - LimitWindowBefore, from + LimitWindowAfter, limit.LimitKmh, -1.0,
                           false, limit.ToX});
        Windows.push_back({limit.ToX - LimitWindowBefore, limit.ToX + LimitWindowAfter,
                           LimitAt(limit.ToX), -1.0, true, 0.0});
    }
    for (std::size_t i = 0; i < Route.StopPoints.size(); ++i) {
        const double stop = Route.StopPoints[i];
        const double announceX = stop - Route.AnnounceDistance;
        Windows.push_back(
            {announceX, announceX + AnnounceWindow, LimitAt(announceX), 0.0, false, stop});
        Windows.push_back({stop, stop + StopWindow, 0.0, 0.0, true, 0.0});
        const double until = i + 1 < Route.StopPoints.size()
                                 ? Route.StopPoints[i + 1] - Route.AnnounceDistance
                                 : Far;
        StopsAgain.push_back({stop - Route.StopAgainDistance, until});
    }
    std::stable_sort(
        Windows.begin(), Windows.end(),
        [](const TCommandWindow& a, const TCommandWindow& b) { return a.FromX < b.FromX; });
}

double TRouteTrack::LimitAt(double x) const {
    for (const TSpeedLimitStretch& limit : Route.SpeedLimits)
        if (x >= limit.FromX && x < limit.ToX)
            return limit.LimitKmh;
    return -1.0;
}

const TRouteSection& TRouteTrack::SectionAt(double x) const {
    const auto beyond = std::lower_bound(
        Route.Sections.begin(), Route.Sections.end(), x,
        [](const TRouteSection& section, double place) { return section.FromX < place; });
    return beyond == Route.Sections.begin() ? Default : *(beyond - 1);
}

void TRouteTrack::Reset(TTrackGeometry& geometry, TTrackCondition& condition,
                        TSupplyLine& supply) const {
    TTestTrack().Reset(geometry, condition, supply);
    Survey(0.0, geometry, condition, supply);
}

void TRouteTrack::Survey(double x, TTrackGeometry& geometry, TTrackCondition& condition,
                         TSupplyLine& supply) const {
    const TRouteSection& section = SectionAt(x);
    geometry.Radius = section.Radius;
    geometry.Length = GradientLength;
    // Height lost toward +X: a rising gradient loses none, it gains.
    geometry.Drop = -section.GradientPerMille / 1000.0 * GradientLength;
    geometry.Cant = 0.0;
    condition.Friction = section.Friction;
    condition.TrackFlags = section.TrackFlags;
    supply.Voltage = section.Voltage;
}

TSpeedCommands TRouteTrack::CommandsFor(const TTrainOnTrack& train) const {
    TSpeedCommands commands;
    AddWindowCommands(Windows.data(), Windows.size(), train, commands);
    const double x = train.Leading.X;
    if (train.LeadingSpeedKmh < StandingSpeedKmh() && train.DriverObeysTrain)
        for (const TStopAgain& again : StopsAgain)
            if (x > again.FromX && x < again.ToX)
                commands.Add({0.0, 0.0, train.Leading});
    return commands;
}

double TRouteTrack::StopPointX() const {
    return Route.StopPoints.empty() ? Far : Route.StopPoints.back();
}

TTrackLayout TRouteTrack::Layout() const {
    return {Route.SpeedLimits, Route.StopPoints};
}
