// Reading a characteristics file (".chk") into a vehicle, and preparing the loaded vehicle.
//
// The loader is one pass over the file. Each line is searched for section markers; a section
// takes its keys from the same line as key=value words, and a few sections read table rows
// from the lines that follow. A line holding "/" is a comment.
#include "mover.h"

#include "chk_read_log.h"

#include <cmath>
#include <utility>

namespace {

// Seen-set bits of the two sections every file must hold.
constexpr std::uint8_t SeenParam = 1;
// The bit values double as status codes. LoadChkFile negates the set of sections met, so "Param."
// alone gives -1 and "Dimensions:" alone gives -4; renumbering a bit changes the code a caller
// receives.
constexpr std::uint8_t SeenDimensions = 4;

// A plain substring test, so a marker counts wherever it stands in the line. "MotorParamTable:"
// does not trigger the "Param." section, because there "Param" is followed by a letter and not by
// the dot.
bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// --- key values ------------------------------------------------------------------------------

// One section line as the readers see it: its text, its line number in the file, and the log
// the keys found are recorded in (none for a plain load).
struct TChkLine {
    // Held by reference: a TChkLine may be used only while the string it was built from lives,
    // which in LoadChkFile is one turn of the reading loop.
    const std::string& Text;
    std::int32_t Number;
    TChkReadLog* Log;
};

using TReadKind = TChkKeyRead::TKind;

bool IsKeyNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Notes where the key was found and what was taken from there; nothing when it is absent.
void RecordKey(const TChkLine& line, const std::string& key, const std::string& word,
               TReadKind kind, bool required) {
    // The early return also protects the search below. For a key that is not in the text, find
    // gives npos, and the walk back would index far outside the string.
    if (line.Log == nullptr || word.empty())
        return;
    TChkKeyRead read;
    read.Line = line.Number;
    read.Key = key;
    read.Kind = kind;
    read.Required = required;
    read.Column = line.Text.find(key);
    // Walks back over name characters to see whether the key was found inside a longer word. With
    // key "D=" and word "D=0.2" found in "BCD=0.2", the walk stops before the B and Enclosing
    // becomes "BCD=0.2", while Word stays "D=0.2". When nothing precedes the key, the two are
    // equal.
    std::size_t start = read.Column;
    while (start > 0 && IsKeyNameCharacter(line.Text[start - 1]))
        --start;
    read.Word = word;
    read.Enclosing = line.Text.substr(start, read.Column - start) + word;
    line.Log->Keys.push_back(std::move(read));
}

// The one path from a section line to a value that also fills the log. The typed readers below
// differ in the kind and required mark they pass here and in the conversion they apply to the
// result.
std::string KeyValue(const TChkLine& line, const std::string& key, TReadKind kind = TReadKind::Word,
                     bool required = false) {
    const std::string word = ExtractKeyWord(line.Text, key);
    RecordKey(line, key, word, kind, required);
    return ExtractValue(word);
}

// Looks the key up without logging it, so a caller that tests first and then reads records the key
// once.
bool HasKey(const TChkLine& line, const std::string& key) {
    return !ExtractKeyWord(line.Text, key).empty();
}

// The strict conversion reports a missing or malformed number through ConversionError, not through
// its result. The section goes on reading its other keys, and LoadChkFile stops before the next
// line.
double RealRequired(const TChkLine& line, const std::string& key) {
    return TextToRealStrict(KeyValue(line, key, TReadKind::Real, true));
}

double Real(const TChkLine& line, const std::string& key) {
    return TextToReal(KeyValue(line, key, TReadKind::Real));
}

std::int32_t IntRequired(const TChkLine& line, const std::string& key) {
    return TextToIntStrict(KeyValue(line, key, TReadKind::Int, true));
}

std::int32_t Int(const TChkLine& line, const std::string& key) {
    return TextToInt(KeyValue(line, key, TReadKind::Int));
}

// A small integer keeps the low 8 bits of the conversion.
std::uint8_t SmallInt(const TChkLine& line, const std::string& key) {
    // For example 300 becomes 44 and -1 becomes 255; a "BCPN=-1" therefore reaches ReadCntrl as
    // 255 and is refused there as too large.
    return static_cast<std::uint8_t>(TextToInt(KeyValue(line, key, TReadKind::SmallInt)));
}

std::uint8_t SmallIntRequired(const TChkLine& line, const std::string& key) {
    return static_cast<std::uint8_t>(
        TextToIntStrict(KeyValue(line, key, TReadKind::SmallInt, true)));
}

// --- words -----------------------------------------------------------------------------------

TBrakeType ParseBrakeType(const std::string& word) {
    // The word parsers compare the whole word, case included, and raise no error for an unknown
    // one. Here an absent or unknown word gives OtherBrakeType, which PrepareVehicle takes as no
    // brake type being given.
    if (word == "Oerlikon")
        return TBrakeType::Oerlikon;
    if (word == "Knorr")
        return TBrakeType::Knorr;
    if (word == "WeLu")
        return TBrakeType::WeLu;
    return TBrakeType::OtherBrakeType;
}

TCouplerType ParseCouplerType(const std::string& word) {
    if (word == "Automatic")
        return TCouplerType::Automatic;
    if (word == "Screw")
        return TCouplerType::Screw;
    if (word == "Chain")
        return TCouplerType::Chain;
    if (word == "Bare")
        return TCouplerType::Bare;
    if (word == "Articulated")
        return TCouplerType::Articulated;
    // Also the result for an absent or misspelt "CType=". ReadBuffCoupl then decides through
    // IsRigid whether the spring and force figures are still required.
    return TCouplerType::NoCoupler;
}

TBrakeSystem ParseBrakeSystem(const std::string& word) {
    if (word == "Pneumatic")
        return TBrakeSystem::Pneumatic;
    if (word == "ElectroPneumatic")
        return TBrakeSystem::ElectroPneumatic;
    return TBrakeSystem::NoBrakeSystem;
}

TLocalBrake ParseLocalBrake(const std::string& word) {
    if (word == "ManualBrake")
        return TLocalBrake::ManualBrake;
    if (word == "PneumaticBrake")
        return TLocalBrake::PneumaticBrake;
    if (word == "HydraulicBrake")
        return TLocalBrake::HydraulicBrake;
    return TLocalBrake::NoLocalBrake;
}

TAutoRelayType ParseAutoRelayType(const std::string& word) {
    if (word == "Optional")
        return TAutoRelayType::Optional;
    if (word == "Yes")
        return TAutoRelayType::Yes;
    // This value also fixes the layout of the tables: with NoAutoRelay the motor and resistor rows
    // have no auto-switch column, with Optional or Yes they have one.
    return TAutoRelayType::NoAutoRelay;
}

TDynamicBrakeType ParseDynamicBrakeType(const std::string& word) {
    if (word == "Switch")
        return TDynamicBrakeType::Switch;
    if (word == "Reversal")
        return TDynamicBrakeType::Reversal;
    if (word == "Automatic")
        return TDynamicBrakeType::Automatic;
    return TDynamicBrakeType::NoDynamicBrake;
}

TRVentType ParseRVentType(const std::string& word) {
    if (word == "Automatic")
        return TRVentType::Automatic;
    if (word == "Yes")
        return TRVentType::Yes;
    return TRVentType::NoVent;
}

// --- the loader ------------------------------------------------------------------------------

class TChkLoader {
public:
    // Keeps references only, so the vehicle and the file must outlive the loader. The file is the
    // same object LoadChkFile reads its lines from: rows taken by a section are consumed, and the
    // main loop goes on behind them.
    TChkLoader(TMoverParameters& vehicle, TTextFile& file) : V(vehicle), File(file) {}

    // Processes every section marker of one line, in the fixed order of the sections.
    void ProcessLine(const TChkLine& line);

    std::uint8_t Seen = 0; // SeenParam and SeenDimensions once met

private:
    void ReadParam(const TChkLine& line);
    void ReadLoad(const TChkLine& line);
    void ReadDimensions(const TChkLine& line);
    void ReadWheels(const TChkLine& line);
    void ReadBrake(const TChkLine& line);
    void ReadBuffCoupl(const TChkLine& line, TBuffCoupl& coupler);
    void ReadCntrl(const TChkLine& line);
    void ReadLight(const TChkLine& line);
    void ReadClima(const TChkLine& line);
    void ReadPower(const TChkLine& line);
    void ReadEngine(const TChkLine& line);
    void ReadMotorParamTable();
    void ReadCircuit(const TChkLine& line);
    void ReadRList(const TChkLine& line);

    void ReadBrakePositionRow();

    // Table tokens: a token that is not a number ends the load with an input error; a number
    // asked for at the end of the file reads as 0.
    double TableReal();
    std::int32_t TableInt();
    std::uint8_t TableSmallInt() { return static_cast<std::uint8_t>(TableInt()); }

    TMoverParameters& V;
    TTextFile& File;
};

void TChkLoader::ProcessLine(const TChkLine& line) {
    // The tests are independent, so one line may hold several sections. ConversionError is not
    // looked at between them; it ends the load only once the whole line has been processed.
    if (Contains(line.Text, "Param.")) {
        Seen |= SeenParam;
        ReadParam(line);
    }
    if (Contains(line.Text, "Load:"))
        ReadLoad(line);
    if (Contains(line.Text, "Dimensions:")) {
        Seen |= SeenDimensions;
        ReadDimensions(line);
    }
    if (Contains(line.Text, "Wheels:"))
        ReadWheels(line);
    if (Contains(line.Text, "Brake:"))
        ReadBrake(line);
    // "BuffCoupl." does not match "BuffCoupl1." or "BuffCoupl2.", since a digit stands before the
    // dot there. The general form is read once, into end 1, and then copied to end 2.
    const bool bothEnds = Contains(line.Text, "BuffCoupl.");
    if (bothEnds || Contains(line.Text, "BuffCoupl1.")) {
        ReadBuffCoupl(line, V.Couplers[1]);
        if (bothEnds) {
            // One description for both ends, also when the type skipped the numbers.
            const TBuffCoupl& end1 = V.Couplers[1];
            TBuffCoupl& end2 = V.Couplers[2];
            // Copied field by field because a coupler also holds running state, such as its force
            // and a pending impact, which must stay with its own end. A new figure read by
            // ReadBuffCoupl has to be added to this list too.
            end2.kB = end1.kB;
            end2.kC = end1.kC;
            end2.beta = end1.beta;
            end2.DmaxB = end1.DmaxB;
            end2.FmaxB = end1.FmaxB;
            end2.DmaxC = end1.DmaxC;
            end2.FmaxC = end1.FmaxC;
            end2.CouplerType = end1.CouplerType;
        }
    }
    // Handled after the general form, so on a line holding both markers the figures read here for
    // end 2 win. The same goes for a later line of its own.
    if (Contains(line.Text, "BuffCoupl2."))
        ReadBuffCoupl(line, V.Couplers[2]);
    if (Contains(line.Text, "Cntrl."))
        ReadCntrl(line);
    if (Contains(line.Text, "Light:"))
        ReadLight(line);
    if (Contains(line.Text, "Clima:"))
        ReadClima(line);
    if (Contains(line.Text, "Power:"))
        ReadPower(line);
    if (Contains(line.Text, "Engine:"))
        ReadEngine(line);
    // Depends on values set earlier: the engine type from "Engine:", and SCPN and the auto relay
    // type from "Cntrl.". Those sections must come on an earlier line or on this one, where the
    // order of these tests puts them first.
    if (Contains(line.Text, "MotorParamTable:"))
        ReadMotorParamTable();
    if (Contains(line.Text, "Circuit:"))
        ReadCircuit(line);
    if (Contains(line.Text, "RList:"))
        ReadRList(line);
}

void TChkLoader::ReadParam(const TChkLine& line) {
    const std::string category = KeyValue(line, "Category=");
    // The codes are single bits, because the motion step tests them against the set of categories
    // a track carries. Code 1 also selects the gauge test there, so a new category needs a free
    // bit, not the next number.
    if (category == "train")
        V.Category = 1;
    else if (category == "auto")
        V.Category = 2;
    else if (category == "ship")
        V.Category = 4;
    else
        ConversionError = LoadStatus::UnknownCategory;
    // LoadChkFile sets the mass to 0 before reading and refuses the file at the end unless it has
    // become positive.
    V.Mass = RealRequired(line, "M=");
    // For example 120 km/h is stored as 33.3 m/s.
    V.Vmax = RealRequired(line, "Vmax=") / 3.6; // km/h to m/s
    V.PWR = Real(line, "PWR=");
    V.HeatingP = Real(line, "HeatingP=");
    V.LightP = Real(line, "LightP=");
    V.SandCap = Int(line, "SandCap=");
}

void TChkLoader::ReadLoad(const TChkLine& line) {
    V.LoadAccepted = KeyValue(line, "LoadAccepted=");
    // A vehicle that accepts no load needs no other load key. Once something is accepted, the
    // capacity and both transfer speeds become required.
    if (V.LoadAccepted.empty())
        return;
    V.MaxLoad = IntRequired(line, "MaxLoad=");
    V.LoadQuantity = KeyValue(line, "LoadQ=");
    V.OverLoadFactor = Real(line, "OverLoadFactor=");
    V.LoadSpeed = RealRequired(line, "LoadSpeed=");
    V.UnLoadSpeed = RealRequired(line, "UnLoadSpeed=");
}

void TChkLoader::ReadDimensions(const TChkLine& line) {
    V.Dim.L = RealRequired(line, "L=");
    V.Dim.H = RealRequired(line, "H=");
    V.Dim.W = RealRequired(line, "W=");
    V.Cx = Real(line, "Cx=");
    // A coefficient that reads as 0 is replaced, so a file cannot ask for a vehicle without air
    // drag by writing 0.
    if (V.Cx == 0.0)
        V.Cx = 0.3;
}

void TChkLoader::ReadWheels(const TChkLine& line) {
    V.WheelDiameter = RealRequired(line, "D=");
    V.Tw = RealRequired(line, "Tw=");
    V.AIM = Real(line, "AIM=");
    // Written as a negated comparison so that zero, negative values and NaN all end up as 1.0.
    if (!(V.AIM > 0.0))
        V.AIM = 1.0;
    V.AxleArrangement = KeyValue(line, "Axle=");
    // Letters count powered axles by their place in the alphabet (B = 2), digits count
    // unpowered ones; both counts are 8-bit.
    std::uint8_t powered = 0;
    // Holds only the unpowered axles despite its name; the total is formed after the loop.
    std::uint8_t all = 0;
    // "Bo'Bo'" gives B + B = 4 powered and no unpowered axles, 4 in all. "1'C1'" gives 3 powered
    // and 2 unpowered, 5 in all. Lowercase letters, apostrophes and the digit 0 add nothing, but
    // the "o" is kept in AxleArrangement, where PrepareVehicle looks for it.
    for (const char c : V.AxleArrangement) {
        if (c >= 'A' && c <= 'Z')
            powered = static_cast<std::uint8_t>(powered + (c - 'A' + 1));
        else if (c >= '1' && c <= '9')
            all = static_cast<std::uint8_t>(all + (c - '0'));
    }
    V.PoweredAxleCount = powered;
    V.AxleCount = static_cast<std::uint8_t>(powered + all);
    if (V.AxleCount == 0)
        ConversionError = LoadStatus::NoAxlesOrNoDimensions;
    V.BearingType = KeyValue(line, "BearingType=") == "Roll" ? 1 : 0;
    V.Ad = RealRequired(line, "Ad=");
    V.Bd = Real(line, "Bd=");
}

void TChkLoader::ReadBrake(const TChkLine& line) {
    V.BrakeType = ParseBrakeType(KeyValue(line, "BrakeType="));
    V.NBpA = SmallInt(line, "NBpA=");
    V.MBF = Real(line, "MBF=");
    V.MaxBP = Real(line, "MaxBP=");
    // Only a positive "MaxBP=" makes the cylinder keys matter. The cylinder count must then be at
    // least 1, and below that the dimensions are not read at all.
    if (V.MaxBP > 0.0) {
        V.BCN = IntRequired(line, "BCN=");
        if (V.BCN < 1) {
            ConversionError = LoadStatus::BrakeCylindersMissing;
        } else {
            V.BCR = RealRequired(line, "BCR=");
            V.BCD = Real(line, "BCD=");
            V.BCM = Real(line, "BCM=");
            // BCR enters as a radius. With BCR=0.2, BCM=5 and BCD=0.25 the area is 0.1257, the
            // force factor 628.3 and the volume 0.0314. PrepareVehicle uses the volume to fill the
            // auxiliary reservoir.
            V.BrakeForceFactor = 1000.0 * Pi * V.BCR * V.BCR * V.BCM;
            V.BrakeCylVolume = Pi * V.BCR * V.BCR * V.BCD;
        }
    } else {
        V.BrakeForceFactor = 0.0;
    }
    // Absent means the key word itself is missing; a key with an empty value reads 0.
    V.HiPP = HasKey(line, "HiPP=") ? Real(line, "HiPP=") : 0.5;
    // HiPP must be read first, because it caps this default and so keeps the span from going
    // negative. With both keys absent the values are 0.5 and 0.34, a span of 0.16; with "HiPP=0.3"
    // alone both are 0.3 and the span is 0.
    V.LoPP = HasKey(line, "LoPP=") ? Real(line, "LoPP=") : MinOf(0.34, V.HiPP);
    V.PipePressSpan = V.HiPP - V.LoPP;
    V.Vv = Real(line, "Vv=");
    V.MinCP = Real(line, "MinCP=");
    V.MaxCP = Real(line, "MaxCP=");
    V.CompressorSpeed = Real(line, "CompressorSpeed=");
}

void TChkLoader::ReadBuffCoupl(const TChkLine& line, TBuffCoupl& coupler) {
    coupler.CouplerType = ParseCouplerType(KeyValue(line, "CType="));
    // Rigid links carry no spring or force figures.
    if (coupler.IsRigid())
        return;
    coupler.kC = RealRequired(line, "kC=") * 1000.0; // kN/m to N/m
    coupler.DmaxC = RealRequired(line, "DmaxC=");
    coupler.FmaxC = RealRequired(line, "FmaxC=") * 1000.0; // kN to N
    coupler.kB = RealRequired(line, "kB=") * 1000.0;
    coupler.DmaxB = RealRequired(line, "DmaxB=");
    coupler.FmaxB = RealRequired(line, "FmaxB=") * 1000.0;
    coupler.beta = Real(line, "beta=");
}

void TChkLoader::ReadCntrl(const TChkLine& line) {
    V.BrakeSystem = ParseBrakeSystem(KeyValue(line, "BrakeSystem="));
    // The controller positions, delays and anti-slip type are looked up only for a vehicle with a
    // brake system, and the last two only when there is at least one position.
    if (V.BrakeSystem != TBrakeSystem::NoBrakeSystem) {
        V.BCPN = SmallInt(line, "BCPN=");
        if (V.BCPN > 0) {
            // Builds the keys "BDelay1=" to "BDelay4="; the array is indexed with the same
            // numbers, from 1.
            for (int i = 1; i <= 4; ++i) {
                const std::string key =
                    "BDelay" + TrimText(ByteToText(static_cast<std::uint8_t>(i)), 0) + "=";
                V.BDelay[i] = SmallInt(line, key);
            }
            // There is no fallback here: an absent or unknown word leaves ASBType as it was.
            const std::string antiSlip = KeyValue(line, "ASB=");
            if (antiSlip == "Manual")
                V.ASBType = TASBType::Manual;
            else if (antiSlip == "Automatic")
                V.ASBType = TASBType::Automatic;
        }
    }
    V.LocalBrake = ParseLocalBrake(KeyValue(line, "LocalBrake="));
    V.MCPN = SmallInt(line, "MCPN=");
    V.SCPN = SmallInt(line, "SCPN=");
    V.AutoRelayType = ParseAutoRelayType(KeyValue(line, "AutoRelay="));
    V.CoupledCtrl = KeyValue(line, "CoupledCtrl=") == "Yes";
    V.IniCDelay = Real(line, "IniCDelay=");
    V.SCDelay = Real(line, "SCDelay=");

    // The controllers index tables of fixed size: positions beyond them cannot be loaded.
    if (V.BCPN > TIndexedArray<TBrakePosRow, -1, 10>::LastIndex ||
        V.MCPN > TIndexedArray<TResistorStep, 0, 64>::LastIndex) {
        // Refused before any row is read, so the row loop below never starts with a position count
        // that the table cannot hold. That loop reads BCPN + 2 rows, for example 8 rows, -1 to 6,
        // for "BCPN=6".
        ConversionError = LoadStatus::TableOutOfRange;
        return;
    }
    // Positions -1..BCPN; a row whose position cannot be read ends the table and the load.
    if (V.BCPN > 0)
        for (int row = 0; row < V.BCPN + 2 && ConversionError == 0; ++row)
            ReadBrakePositionRow();
}

void TChkLoader::ReadBrakePositionRow() {
    // Each row names its own position, so rows may come in any order and a repeated position
    // overwrites the earlier one. A bad position is reported through ConversionError, which stops
    // the loop in ReadCntrl, while a bad number further along the row throws.
    const std::int32_t position = TextToIntStrict(File.ReadWord());
    if (ConversionError != 0)
        return;
    // Tested before the table is indexed, since the position comes straight from the file.
    if (!decltype(V.BrakePosTable)::Contains(position)) {
        ConversionError = LoadStatus::TableOutOfRange;
        return;
    }
    TBrakePosRow& row = V.BrakePosTable[position];
    row.PipePressTarget = TableReal();
    row.CylPressTarget = TableReal();
    row.FillRate = TableReal();
    row.BrakeMode = ParseBrakeSystem(File.ReadWord());
    // Drops whatever follows the brake mode, so the next row starts on a fresh line.
    File.SkipLine();
}

void TChkLoader::ReadEngine(const TChkLine& line) {
    // Stored before the keys are read because ReadMotorParamTable, called for this or a later
    // line, checks it.
    V.EngineType = ParseEngineType(KeyValue(line, "EngineType="));
    switch (V.EngineType) {
    case TEngineType::Dumb:
        V.Ftmax = RealRequired(line, "Ftmax=");
        break;
    case TEngineType::ElectricSeriesMotor: {
        V.Volt = Real(line, "Volt=");
        // "Trans=motor:wheel" teeth; a lone number is the wheel's.
        const std::string trans = KeyValue(line, "Trans=");
        const std::size_t colon = trans.find(':');
        // "17:70" gives 17 motor and 70 wheel teeth. A lone "70" gives 70 wheel teeth and 0 motor
        // teeth, which the ratio below treats as unknown.
        if (colon == std::string::npos) {
            V.TransWheelTeeth = static_cast<std::uint8_t>(TextToInt(trans));
            V.TransMotorTeeth = 0;
        } else {
            V.TransWheelTeeth = static_cast<std::uint8_t>(TextToInt(trans.substr(colon + 1)));
            V.TransMotorTeeth = static_cast<std::uint8_t>(TextToInt(trans.substr(0, colon)));
        }
        // "17:70" gives a ratio of about 4.12; the cast to double keeps the integer division from
        // cutting it to 4. Without motor teeth the ratio is 1.0, which also avoids a division by
        // zero. An absent "Trans=" leaves the ratio unchanged.
        if (!trans.empty())
            V.TransRatio = V.TransMotorTeeth > 0
                               ? static_cast<double>(V.TransWheelTeeth) / V.TransMotorTeeth
                               : 1.0;
        V.WindingRes = Real(line, "WindingRes=");
        if (V.WindingRes == 0.0)
            V.WindingRes = 0.01;
        V.nmax = RealRequired(line, "nmax=") / 60.0; // rev/min to rev/s
        V.DynamicBrakeType = ParseDynamicBrakeType(KeyValue(line, "DynamicBrakeType="));
        break;
    }
    default:
        // Reached for unknown words and also for names ParseEngineType does know, such as
        // DieselEngine or WheelsDriven. Those are accepted as the engine of a generator but not as
        // the vehicle's own.
        ConversionError = LoadStatus::UnsupportedEngine;
        break;
    }
}

void TChkLoader::ReadMotorParamTable() {
    if (V.EngineType != TEngineType::ElectricSeriesMotor) {
        ConversionError = LoadStatus::MotorTableWithoutSeriesMotor;
        return;
    }
    // SCPN is limited here and not in ReadCntrl, because it is the index into this table; without
    // a motor table a larger value is let through.
    if (V.SCPN > TIndexedArray<TMotorParam, 0, 8>::LastIndex) {
        ConversionError = LoadStatus::TableOutOfRange;
        return;
    }
    const bool withAutoSwitch = V.AutoRelayType != TAutoRelayType::NoAutoRelay;
    // The bound is inclusive: "SCPN=4" needs five rows, 0 to 4.
    for (int r = 0; r <= V.SCPN; ++r) {
        // The row number in the file is only a check. The values go to row r whatever it says, and
        // a mismatch ends the load after the table.
        if (TableInt() != r)
            ConversionError = LoadStatus::MotorTableIndex;
        TMotorParam& row = V.MotorParam[r];
        row.ForceFlux = TableReal();
        row.ForceSatCurrent = TableReal();
        row.EmfFlux = TableReal();
        row.EmfSatCurrent = TableReal();
        if (withAutoSwitch) {
            row.AutoSwitch = TableSmallInt();
            // Anything after the auto-switch column is dropped. Without that column the line is
            // not skipped, and reading goes on right behind the last number.
            File.SkipLine();
        } else {
            row.AutoSwitch = 0;
        }
    }
}

void TChkLoader::ReadCircuit(const TChkLine& line) {
    V.CircuitRes = Real(line, "CircuitRes=");
    // Only the low settings are required, since they are the ones put into force below.
    V.IminLo = IntRequired(line, "IminLo=");
    V.IminHi = Int(line, "IminHi=");
    V.ImaxLo = IntRequired(line, "ImaxLo=");
    V.ImaxHi = Int(line, "ImaxHi=");
    // The relays start at their low settings.
    V.IminActive = V.IminLo;
    V.ImaxActive = V.ImaxLo;
}

void TChkLoader::ReadRList(const TChkLine& line) {
    V.RVentType = ParseRVentType(KeyValue(line, "RVent="));
    if (V.RVentType != TRVentType::NoVent) {
        V.RVentnmax = RealRequired(line, "RVentnmax=") / 60.0; // rev/min to rev/s
        V.RVentCutOff = Real(line, "RVentCutOff=");
    }
    V.RListSize = SmallInt(line, "Size=");
    // Checked before the loop, because Size is the last row index and not the number of rows:
    // "Size=12" reads 13 rows, 0 to 12.
    if (V.RListSize > TIndexedArray<TResistorStep, 0, 64>::LastIndex) {
        ConversionError = LoadStatus::ResistorListTooLongOrNoParam;
        return;
    }
    // The auto relay type must already be known from "Cntrl."; if it came later, the rows would be
    // split by the wrong number of columns.
    const bool withAutoSwitch = V.AutoRelayType != TAutoRelayType::NoAutoRelay;
    for (int r = 0; r <= V.RListSize; ++r) {
        TResistorStep& row = V.RList[r];
        row.ControllerPos = TableSmallInt();
        row.R = TableReal();
        row.ParallelGroups = TableSmallInt();
        row.SeriesMotors = TableSmallInt();
        if (withAutoSwitch) {
            row.AutoSwitch = TableSmallInt();
            File.SkipLine();
        } else {
            row.AutoSwitch = 0;
        }
    }
}

double TChkLoader::TableReal() {
    const std::string token = File.ReadToken();
    if (token.empty())
        return 0.0;
    double value = 0.0;
    std::int32_t errorPosition = 0;
    // LoadChkFile does not catch this exception, so its caller has to. The vehicle is then left
    // partly filled, and no status code describes the failure.
    if (!ParseReal(token, value, errorPosition))
        throw TChkInputError(V.FileName, File.LineNumber(), token);
    return value;
}

std::int32_t TChkLoader::TableInt() {
    const std::string token = File.ReadToken();
    if (token.empty())
        return 0;
    std::int32_t value = 0;
    std::int32_t errorPosition = 0;
    if (!ParseInt(token, value, errorPosition))
        throw TChkInputError(V.FileName, File.LineNumber(), token);
    return value;
}

// --- power sources ---------------------------------------------------------------------------

// Reads the keys of one power source, whose SourceType is already set, with the key prefix of
// its line ("L", "AlterL", "H", "AlterH" or none).
void ReadPowerSourceKeys(const TChkLine& line, const std::string& prefix,
                         TPowerParameters& source) {
    const std::string P = prefix;
    // Says whether the electrical keys at the end apply. They are left out for Internal, Heater
    // and a steam cable, which therefore do not have to give a "MaxVoltage=".
    bool commonKeys = true;
    switch (source.SourceType) {
    case TPowerSource::NotDefined:
        // Also reached when a source is named by an unknown word, as ParsePowerSource maps it to
        // NotDefined. Such a source still has to give its maximum voltage.
        source.PowerType = ParsePowerType(KeyValue(line, P + "PowerType="));
        break;
    case TPowerSource::Internal:
    case TPowerSource::Heater:
        commonKeys = false;
        break;
    case TPowerSource::Transducer:
        source.TransducerInputV = RealRequired(line, P + "TransducerInputV=");
        break;
    case TPowerSource::Generator:
        source.GeneratorEngine = ParseEngineType(KeyValue(line, P + "GeneratorEngine="));
        break;
    case TPowerSource::Accu:
        source.Cap = Real(line, P + "Cap=");
        source.RechargeSource = ParsePowerSource(KeyValue(line, P + "RS="));
        break;
    case TPowerSource::CurrentCollector:
        // The collector keys carry no prefix.
        source.CollectorsNo = SmallIntRequired(line, "CollectorsNo=");
        source.MinH = RealRequired(line, "MinH=");
        source.MaxH = RealRequired(line, "MaxH=");
        source.CSW = RealRequired(line, "CSW=");
        break;
    case TPowerSource::PowerCable:
        source.PowerTrans = ParsePowerType(KeyValue(line, P + "PowerTrans="));
        if (source.PowerTrans == TPowerType::SteamPower) {
            source.SteamPress = Real(line, P + "SteamPress=");
            commonKeys = false;
        }
        break;
    }
    if (commonKeys) {
        // The prefix keeps two sources on one line apart: with "AlterL" the key looked up is
        // "AlterLMaxVoltage=".
        source.MaxVoltage = RealRequired(line, P + "MaxVoltage=");
        source.MaxCurrent = Real(line, P + "MaxCurrent=");
        source.IntR = Real(line, P + "IntR=");
    }
}

// A main source and its alternative on one line; the alternative is read only when the main
// source is named.
void ReadSourcePair(const TChkLine& line, const std::string& mainKey, const std::string& mainPrefix,
                    TPowerParameters& mainSource, const std::string& alterKey,
                    const std::string& alterPrefix, TPowerParameters& alterSource) {
    const std::string mainWord = KeyValue(line, mainKey);
    // The alternative source is left untouched on this path, even when the line names one.
    if (mainWord.empty()) {
        mainSource.SourceType = TPowerSource::NotDefined;
        return;
    }
    // Must be set before the call below, which chooses the keys to read by it.
    mainSource.SourceType = ParsePowerSource(mainWord);
    ReadPowerSourceKeys(line, mainPrefix, mainSource);

    const std::string alterWord = KeyValue(line, alterKey);
    if (alterWord.empty()) {
        alterSource.SourceType = TPowerSource::NotDefined;
        return;
    }
    alterSource.SourceType = ParsePowerSource(alterWord);
    ReadPowerSourceKeys(line, alterPrefix, alterSource);
}

void TChkLoader::ReadLight(const TChkLine& line) {
    ReadSourcePair(line, "Light=", "L", V.LightPowerSource, "AlterLight=", "AlterL",
                   V.AlterLightPowerSource);
}

void TChkLoader::ReadClima(const TChkLine& line) {
    ReadSourcePair(line, "Heating=", "H", V.HeatingPowerSource, "AlterHeating=", "AlterH",
                   V.AlterHeatPowerSource);
}

void TChkLoader::ReadPower(const TChkLine& line) {
    // The engine and system sources share the same unprefixed keys, so one line can describe only
    // one of them. The system source is read only when the engine source ends up NotDefined, by an
    // absent or an unknown word.
    const std::string engineWord = KeyValue(line, "EnginePower=");
    if (engineWord.empty()) {
        V.EnginePowerSource.SourceType = TPowerSource::NotDefined;
    } else {
        V.EnginePowerSource.SourceType = ParsePowerSource(engineWord);
        ReadPowerSourceKeys(line, "", V.EnginePowerSource);
        // A generator cannot be driven by the wheels it is meant to drive.
        if (V.EnginePowerSource.SourceType == TPowerSource::Generator &&
            V.EnginePowerSource.GeneratorEngine == TEngineType::WheelsDriven)
            ConversionError = LoadStatus::InconsistentPowerOrMass;
    }
    // A vehicle with its own engine source feeds its systems from it.
    if (V.EnginePowerSource.SourceType != TPowerSource::NotDefined) {
        V.SystemPowerSource.SourceType = TPowerSource::Internal;
        return;
    }
    const std::string systemWord = KeyValue(line, "SystemPower=");
    if (systemWord.empty()) {
        V.SystemPowerSource.SourceType = TPowerSource::NotDefined;
        return;
    }
    V.SystemPowerSource.SourceType = ParsePowerSource(systemWord);
    ReadPowerSourceKeys(line, "", V.SystemPowerSource);
}

} // namespace

// ---------------------------------------------------------------------------------------------

TEngineType ParseEngineType(const std::string& word) {
    if (word == "Dumb")
        return TEngineType::Dumb;
    if (word == "WheelsDriven")
        return TEngineType::WheelsDriven;
    if (word == "ElectricSeriesMotor")
        return TEngineType::ElectricSeriesMotor;
    if (word == "DieselEngine")
        return TEngineType::DieselEngine;
    if (word == "SteamEngine")
        return TEngineType::SteamEngine;
    // Unknown words give NoEngine, which ReadEngine refuses but a generator's "GeneratorEngine="
    // accepts.
    return TEngineType::NoEngine;
}

TPowerSource ParsePowerSource(const std::string& word) {
    if (word == "Internal")
        return TPowerSource::Internal;
    if (word == "Transducer")
        return TPowerSource::Transducer;
    if (word == "Generator")
        return TPowerSource::Generator;
    if (word == "Accu")
        return TPowerSource::Accu;
    if (word == "CurrentCollector")
        return TPowerSource::CurrentCollector;
    if (word == "PowerCable")
        return TPowerSource::PowerCable;
    if (word == "Heater")
        return TPowerSource::Heater;
    return TPowerSource::NotDefined;
}

TPowerType ParsePowerType(const std::string& word) {
    if (word == "BioPower")
        return TPowerType::BioPower;
    if (word == "MechPower")
        return TPowerType::MechPower;
    if (word == "ElectricPower")
        return TPowerType::ElectricPower;
    if (word == "SteamPower")
        return TPowerType::SteamPower;
    return TPowerType::NoPower;
}

bool TMoverParameters::LoadChkFile(const std::string& Dir, TChkReadLog* log) {
    if (log != nullptr)
        log->Keys.clear();
    LineCount = 0;
    // Cleared so that a vehicle loaded a second time cannot pass the mass check below with its old
    // mass.
    Mass = 0.0;
    // No separator is added, so Dir must end with one: "chk/" and type "abc" give "chk/abc.chk".
    FileName = Dir + TypeName + ".chk";

    TTextFile file;
    if (!file.Open(FileName)) {
        ConversionError = LoadStatus::CannotOpen;
        return false;
    }
    // Must be cleared before the loop, which stops on any non-zero value. The strict conversions
    // and the section readers report through this variable, and it lives outside the loader.
    ConversionError = 0;

    TChkLoader loader(*this, file);
    while (!file.AtEnd() && ConversionError == 0) {
        // Taken before the read, which moves the file on to the next line.
        const std::int32_t number = file.LineNumber();
        const std::string line = file.ReadLine();
        // Counts the lines read by this loop, comments included. Table rows taken by the sections
        // are not counted.
        ++LineCount;
        // A slash anywhere drops the whole line, also one that follows valid keys. Table rows
        // never pass this test, because the sections read them straight from the file.
        if (Contains(line, "/"))
            continue;
        loader.ProcessLine(TChkLine{line, number, log});
    }

    bool loaded = ConversionError == 0;
    // Both "Param." and "Dimensions:" are needed; the code tells which one was there.
    if (loaded && loader.Seen != (SeenParam | SeenDimensions)) {
        // With only "Param." met this is -1, with only "Dimensions:" -4. With neither it is 0, so
        // the return value, not the code, tells whether the load succeeded.
        ConversionError = -loader.Seen;
        loaded = false;
    }
    if (loaded && !(Mass > 0.0)) {
        ConversionError = LoadStatus::InconsistentPowerOrMass;
        loaded = false;
    }
    return loaded;
}

bool TMoverParameters::PrepareVehicle(bool BrakesCharged) {
    // A failed check does not stop the preparation; the vehicle is set up in full and the result
    // only reports the mismatch. For "Bo'Bo'" with 4 powered axles, resistor row 1 passes with 2
    // groups of 2 motors and fails with 1 group of 2. The file must be loaded first, as its
    // figures are used throughout.
    bool consistent = true;
    // Optional leaves the relay switched off at the start; only Yes turns it on.
    AutoRelayOn = AutoRelayType == TAutoRelayType::Yes;
    SandLevel = SandCap;
    // Individually driven axles ("Bo'Bo'"): the motors of the first resistor step must be
    // one per powered axle.
    if (AxleArrangement.find('o') != std::string::npos &&
        EngineType == TEngineType::ElectricSeriesMotor)
        consistent = RList[1].ParallelGroups * RList[1].SeriesMotors == PoweredAxleCount;
    // A substring test: kind "coal" is accepted by "coal,sand". An empty kind means there is
    // nothing to check, while a refused kind has its amount removed.
    if (!LoadKind.empty() && LoadAccepted.find(LoadKind) == std::string::npos) {
        LoadAmount = 0;
        consistent = false;
    }
    if (BrakeSystem == TBrakeSystem::NoBrakeSystem && BrakeType != TBrakeType::OtherBrakeType)
        consistent = false;

    if (BrakesCharged) {
        AuxReservoirAir = BrakeCylVolume * HiPP * 9.0;
        // Takes one random draw, and only for a charged vehicle. Adding or moving a draw shifts
        // the results of later ones, which the motion step relies on being in a fixed order.
        MainReservoirAir = (9.8 + RandomDraw()) * Vv * MinCP;
        PipePress = HiPP;
        LBP = 0;
    } else {
        AuxReservoirAir = 0.0;
        MainReservoirAir = 0.0;
        PipePress = 0.0;
        LBP = 10; // local brake fully applied
    }
    return consistent;
}

std::string LoadStatusMeaning(std::int32_t code) {
    // Positive codes come from the strict number conversions and give a character position; the
    // fixed statuses are handled by the switch.
    if (code > 0)
        return "a required number is missing or malformed (character " + std::to_string(code) +
               " of its value cannot be read)";
    switch (code) {
    // Meant for a load that returned false. A successful load leaves the same code, so this text
    // would be wrong for it.
    case LoadStatus::Success:
        return "the file has neither a \"Param.\" nor a \"Dimensions:\" line";
    case LoadStatus::NoAxlesOrNoDimensions:
        return "no axle is counted in \"Axle=\", or a \"Param.\" line has no \"Dimensions:\" line";
    case LoadStatus::MotorTableIndex:
        return "a motor table row carries an index other than its row number";
    case LoadStatus::MotorTableWithoutSeriesMotor:
        return "\"MotorParamTable:\" comes without an earlier \"EngineType=ElectricSeriesMotor\"";
    case LoadStatus::ResistorListTooLongOrNoParam:
        return "the resistor list \"Size=\" is above 64, or a \"Dimensions:\" line has no "
               "\"Param.\" line";
    case LoadStatus::BrakeCylindersMissing:
        return "\"MaxBP=\" is positive but \"BCN=\" is below 1 or missing";
    case LoadStatus::UnknownCategory:
        return "\"Category=\" is none of train, auto, ship";
    case LoadStatus::CannotOpen:
        return "the file cannot be opened";
    case LoadStatus::TableOutOfRange:
        return "a table does not fit: a brake position outside -1..10, \"BCPN=\" above 10, "
               "\"MCPN=\" above 64, or \"SCPN=\" above 8 with a motor table";
    case LoadStatus::UnsupportedEngine:
        return "\"EngineType=\" is neither Dumb nor ElectricSeriesMotor";
    case LoadStatus::InconsistentPowerOrMass:
        return "the engine power source is a Generator driven by WheelsDriven, or \"M=\" is not "
               "positive";
    default:
        return "unknown status code";
    }
}

std::string InconsistentVehicleMeaning() {
    // Names the three checks of PrepareVehicle, which returns one bool for all of them; a check
    // added there belongs in this text too.
    return "the file loads but the vehicle is inconsistent (the motors of resistor row 1 do not "
           "match the powered axles, the load kind is not accepted, or a brake type is given "
           "without a brake system)";
}
