// The train record the automatic driver runs: the train's name and the highest speed it may
// run at, the seed of a timetable.
#pragma once

#include <memory>
#include <string>

class TTrainParameters {
public:
    // --- set by Create --------------------------------------------------------------------------
    std::string TrainTitle; // name of the train
    double TrainVmax = 0.0; // km/h, highest speed of the train

    // Sets the train's name and speed limit (km/h).
    void Create(const std::string& ATitle, double ATrainVmax);

    // Weight of the train's speed limit for the driver; a value above 0 makes the driver keep
    // to TrainVmax. Always 1.0: every train keeps to its limit.
    double LimitFactor() const;
};

// The holder of the train record (the bench's variable). The driver keeps a pointer to the
// holder, never to the record, and looks the record up at each use.
using TTrainSlot = std::unique_ptr<TTrainParameters>;
