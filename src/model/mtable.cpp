// The train record the automatic driver runs.
#include "mtable.h"

void TTrainParameters::Create(const std::string& ATitle, double ATrainVmax) {
    TrainTitle = ATitle;
    TrainVmax = ATrainVmax;
}

double TTrainParameters::LimitFactor() const {
    return 1.0;
}
