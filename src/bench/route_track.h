// A track laid out by a route: sections of gradient, curvature, friction, supply and flags from
// a position on, speed limits and stop points handed to the driver as the built-in test track
// hands its own. Every vehicle gets the records of its own place.
#pragma once

#include "track.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The track from a position on, up to the next section.
struct TRouteSection {
    double FromX = 0.0;            // m: the section covers the places beyond this one
    double GradientPerMille = 0.0; // ‰, positive rising toward +X
    double Radius = 0.0;           // m, signed; 0 straight
    double Friction = 0.35;        // wheel-rail friction coefficient
    double Voltage = 3000.0;       // V of the supply line; 0 is a neutral section
    std::uint8_t TrackFlags = 0;   // as TTrackCondition::TrackFlags
};

struct TRoute {
    // In ascending order of FromX; before the first one the track is that of the test track:
    // level, straight, friction 0.35, 3000 V.
    std::vector<TRouteSection> Sections;
    // In ascending order, none overlapping another.
    std::vector<TSpeedLimitStretch> SpeedLimits;
    std::vector<double> StopPoints;   // m, ascending
    double AnnounceDistance = 615.0;  // m: a point is announced this far ahead of it
    double StopAgainDistance = 170.0; // m: standing this close before a stop, it is ordered again
    bool PerVehicle = true; // every vehicle its own records; false: the leading vehicle's serve
                            // all, as on the test track
};

// Why a route cannot be driven, or empty: points that lie closer together than the announce
// distance (the driver holds one speed point at a time, so a second announcement would replace
// the first before it is reached), or closer than that ahead of the start.
struct TRouteProblem {
    double X = 0.0; // m, the point refused
    std::string What;
};
std::optional<TRouteProblem> RouteProblem(const TRoute& route);

class TRouteTrack final : public TTrack {
public:
    // The route is taken as it is: RouteProblem tells first whether it can be driven.
    explicit TRouteTrack(TRoute route);

    void Reset(TTrackGeometry& geometry, TTrackCondition& condition,
               TSupplyLine& supply) const override;
    // Sets every record to the place x.
    void Survey(double x, TTrackGeometry& geometry, TTrackCondition& condition,
                TSupplyLine& supply) const override;
    TSpeedCommands CommandsFor(const TTrainOnTrack& train) const override;
    // The last stop point; without one, far beyond any run.
    double StopPointX() const override;
    double StandingSpeedKmh() const override { return TTestTrack::StandingKmh; }
    TTrackLayout Layout() const override;
    bool RecordsPerVehicle() const override { return Route.PerVehicle; }

    const TRoute& Definition() const { return Route; }
    // The section at x: the last whose FromX lies before x; the default one before them all.
    const TRouteSection& SectionAt(double x) const;

    // The length over which a gradient's drop is given, m, as on the test track.
    static constexpr double GradientLength = 10000.0;

private:
    // A command stored on every tick while the leading vehicle lies in (FromX, ToX).
    // Standing in (FromX, ToX) while obeying the train, the stop is ordered again.
    struct TStopAgain {
        double FromX, ToX; // m
    };
    // The limit in force at x, km/h; negative for none.
    double LimitAt(double x) const;

    TRoute Route;
    TRouteSection Default;
    std::vector<TCommandWindow> Windows;
    std::vector<TStopAgain> StopsAgain;
};
