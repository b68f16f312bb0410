// The track the bench runs its consist on: what lies under the train at a position, which
// speed commands the leading vehicle is handed where, and where the track asks for a stop.
// The built-in test track is one such track; others plug in through the same interface.
#pragma once

#include "mover.h"

#include <array>
#include <cstddef>
#include <vector>

// One "SetVelocity" command for the leading vehicle's command slot.
struct TSpeedCommand {
    double VelOrdered = 0.0; // km/h, the speed ordered from now on; negative: no limit
    double VelAtPoint = 0.0; // km/h, the speed to have at Location; negative: no limit
    TPosition Location;      // m, the point the command refers to
};

// The commands a track hands out in one tick, in the order they are to be stored.
struct TSpeedCommands {
    static constexpr std::size_t Capacity = 4;
    std::array<TSpeedCommand, Capacity> Items{};
    std::size_t Count = 0;

    void Add(const TSpeedCommand& command) {
        if (Count < Capacity)
            Items[Count++] = command;
    }
};

// A stretch of track with a speed limit, as a chart or a report shows it.
struct TSpeedLimitStretch {
    double FromX = 0.0;    // m, the limit holds from here on
    double ToX = 0.0;      // m, up to here
    double LimitKmh = 0.0; // km/h
};

// What a track tells a reader about its signs: its speed limits and its stop points, by the
// leading vehicle's position.
struct TTrackLayout {
    std::vector<TSpeedLimitStretch> SpeedLimits; // in track order
    std::vector<double> StopPoints;              // m, in track order
};

// A speed command a track stores on every tick while the leading vehicle lies in the open
// interval (FromX, ToX): at the vehicle's own place when AtOwnPlace, otherwise at the point
// (PointX, 2 m, 0).
struct TCommandWindow {
    double FromX, ToX;             // m
    double VelOrdered, VelAtPoint; // km/h, negative: no limit
    bool AtOwnPlace;
    double PointX; // m
};

// What a track sees of the train after the tick's move when it decides on its commands.
struct TTrainOnTrack {
    TPosition Leading;             // m, the leading vehicle's place
    double LeadingSpeedKmh = 0.0;  // km/h, absolute, as its force step found it
    bool DriverObeysTrain = false; // the driver's current order is to obey the train
};

// Adds to commands, in order, the command of every window the leading vehicle lies in.
void AddWindowCommands(const TCommandWindow* windows, std::size_t count, const TTrainOnTrack& train,
                       TSpeedCommands& commands);

class TTrack {
public:
    virtual ~TTrack() = default;

    // The records under the train before the first tick.
    virtual void Reset(TTrackGeometry& geometry, TTrackCondition& condition,
                       TSupplyLine& supply) const = 0;
    // Before the vehicles move: brings the records up to the leading vehicle's position x (m),
    // the end of the last tick. A track may leave a record as it was.
    virtual void Survey(double x, TTrackGeometry& geometry, TTrackCondition& condition,
                        TSupplyLine& supply) const = 0;
    // After the vehicles have moved: the speed commands for the leading vehicle.
    virtual TSpeedCommands CommandsFor(const TTrainOnTrack& train) const = 0;

    // m, where the track's last command asks the train to stop.
    virtual double StopPointX() const = 0;
    // km/h: below this speed the train counts as standing.
    virtual double StandingSpeedKmh() const = 0;
    // Its speed limits and stops; a track that announces no limits has only its stop point.
    virtual TTrackLayout Layout() const { return {{}, {StopPointX()}}; }

    // True when every vehicle gets the records of its own place: the bench then surveys each
    // vehicle with Survey at its own position and hands each its own set. False (the built-in
    // track): one set, surveyed at the leading vehicle, serves the whole consist.
    virtual bool RecordsPerVehicle() const { return false; }
};

// The bench's built-in test track: level, straight but for a curve profile set from the
// leading vehicle's position and shared by the whole consist, standard gauge, friction 0.35, a
// 3000 V line; 60 km/h for the first 500 m, then free running up to a stop at 3600 m.
class TTestTrack final : public TTrack {
public:
    void Reset(TTrackGeometry& geometry, TTrackCondition& condition,
               TSupplyLine& supply) const override;
    void Survey(double x, TTrackGeometry& geometry, TTrackCondition& condition,
                TSupplyLine& supply) const override;
    TSpeedCommands CommandsFor(const TTrainOnTrack& train) const override;
    double StopPointX() const override { return StopX; }
    double StandingSpeedKmh() const override { return StandingKmh; }
    TTrackLayout Layout() const override;

    static constexpr double StartLimitKmh = 60.0;  // km/h, from the start
    static constexpr double StartLimitToX = 500.0; // m, where that limit is lifted
    static constexpr double StopX = 3600.0;        // m
    static constexpr double StandingKmh = 0.01;    // km/h
};
