// Construction of a vehicle: the defaults that precede loading its characteristics file.
#include "mover.h"

TChkInputError::TChkInputError(const std::string& fileName, std::int32_t line,
                               const std::string& token)
    : std::runtime_error(fileName + ": line " + std::to_string(line) + ": '" + token +
                         "' is not a number"),
      FileName(fileName), Line(line), Token(token) {}

void TMoverParameters::Create(const TPosition& APosition, const TOrientation& AOrientation,
                              double ASpeedKmh, const std::string& ATypeName,
                              const std::string& AName, std::int32_t ALoad,
                              const std::string& ALoadKind, std::int32_t ACabSide) {
    Category = 1;
    WheelDiameter = 1.0;
    TransRatio = 1.0;
    for (int end = 1; end <= 2; ++end) {
        TBuffCoupl& coupler = Couplers[end];
        coupler.kB = 1.0;
        coupler.kC = 1.0;
        coupler.DmaxB = 0.1;
        coupler.FmaxB = 1000.0;
        coupler.DmaxC = 0.1;
        coupler.FmaxC = 1000.0;
        coupler.CouplerType = TCouplerType::NoCoupler;
    }
    // The heating and lighting sources start with a small internal resistance; the engine and
    // system sources stay all zero.
    HeatingPowerSource.IntR = 0.001;
    AlterHeatPowerSource.IntR = 0.001;
    LightPowerSource.IntR = 0.001;
    AlterLightPowerSource.IntR = 0.001;
    TypeName = ATypeName;
    BCM = 1.0;
    Loc = APosition;
    Rot = AOrientation;
    CabSide = ACabSide;
    SpeedKmh = ASpeedKmh < 0.0 ? -ASpeedKmh : ASpeedKmh;
    Velocity = ASpeedKmh / 3.6;
    CurrentGeometry = TTrackGeometry{0.0, 100.0, 0.0, 0.0};
    // Gauge and categories are copied before the file is read (Tw 0, Category 1); the first
    // motion step replaces the copy.
    CurrentCondition = TTrackCondition{Tw, 0.15, Category, 20, 0, 100.0};
    CurrentSupply = TSupplyLine{0.0, 0.0, -1.0, 0.0};
    CommandSlot = TCommand{};
    LoadKind = ALoadKind;
    LoadAmount = ALoad;
    Name = AName;
}
