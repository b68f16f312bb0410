// The curves command: the reference reader on good and bad texts, and "quorind-run curves" run
// as a program, its report and CSV held against the characteristics computed here.
#include "curve_reference.h"
#include "curves.h"
#include "run.h"
#include "run_process.h"

#include "characteristics.h"
#include "chk_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Reads the text through an in-memory stream, with no file involved. The name passed along is the
// one the reader puts in its errors, which is why the tests expect messages that begin with
// "ref.csv".
TReference Parse(const std::string& text) {
    std::istringstream in(text);
    return ParseCurveReference(in, "ref.csv");
}

// The report is compared as text, so expected numbers are rounded here to the decimals the report
// prints: Fixed(66.5, 1) gives "66.5" and Fixed(10.0, 0) gives "10".
std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// The plus flag in the format writes a sign on positive values too, as the deviation columns need:
// 1.44 with one decimal becomes "+1.4", and -5.0 becomes "-5.0".
std::string Signed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%+.*f", decimals, value);
    return text;
}

// The report line that begins with the label.
std::string ReportLine(const std::string& report, const std::string& label) {
    // The label must match from the first column, so leading spaces count as part of it. When
    // several lines share the beginning, the first one is returned.
    for (const std::string& line : Split(report, '\n'))
        if (line.compare(0, label.size(), label) == 0)
            return line;
    // No match gives an empty string. A search in it finds nothing, so a test that expects some
    // text fails, while a test that expects no such line compares with "".
    return {};
}

// The words of a line, split at runs of spaces.
std::vector<std::string> Words(const std::string& line) {
    // Stream extraction skips whitespace of whatever length, so the padding between report columns
    // yields no empty words and the word index equals the column index, as long as each column is
    // a single word.
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

} // namespace

// --- the reference reader -----------------------------------------------------------------------

TEST(CurveReference, TakesOnePointALineWithCommentsBlankLinesAndEitherSeparator) {
    const TReference reference = Parse("# E 499.0, published figures\r\n"
                                       "0, 212\r\n"
                                       "\r\n"
                                       "   # the hourly rating\n"
                                       "60.3\t140\n"
                                       "66.5 ,110.0\n"
                                       "  100   51.5  \n");
    ASSERT_FALSE(reference.Error.has_value()) << reference.Error->Text();
    ASSERT_EQ(reference.Points.size(), 4u);
    EXPECT_EQ(reference.Points[0].SpeedKmh, 0.0);
    EXPECT_EQ(reference.Points[0].ForceKn, 212.0);
    EXPECT_EQ(reference.Points[0].Line, 2);
    EXPECT_EQ(reference.Points[1].SpeedKmh, 60.3);
    EXPECT_EQ(reference.Points[1].ForceKn, 140.0);
    EXPECT_EQ(reference.Points[1].Line, 5);
    EXPECT_EQ(reference.Points[2].SpeedKmh, 66.5);
    EXPECT_EQ(reference.Points[2].ForceKn, 110.0);
    EXPECT_EQ(reference.Points[3].SpeedKmh, 100.0);
    EXPECT_EQ(reference.Points[3].ForceKn, 51.5);
    EXPECT_EQ(reference.Points[3].Line, 7);
}

TEST(CurveReference, NamesTheFileAndTheLineOfABadPoint) {
    struct TCase {
        std::string Text;
        int Line;
        std::string Says;
    };
    const TCase cases[] = {
        {"0, 212\n# fine\nten, 110\n", 3,
         "expected two numbers, speed km/h and force kN, found "
         "\"ten, 110\""},
        {"0, 212\n66.5\n", 2, "found \"66.5\""},
        {"0, 212, 3\n", 1, "found \"0, 212, 3\""},
        {"0 212 3\n", 1, "found \"0 212 3\""},
        {"0,\n", 1, "found \"0,\""},
        {"12kmh, 200\n", 1, "found \"12kmh, 200\""},
        {"inf, 200\n", 1, "found \"inf, 200\""},
        {"0, nan\n", 1, "found \"0, nan\""},
        {"0, 212\r\n-5, 200\r\n", 2, "the speed is negative (-5 km/h)"},
        {"5, -1\n", 1, "the force is negative (-1 kN)"},
    };
    for (const TCase& c : cases) {
        // The input goes into each failure message of this pass, since the assertions alone would
        // not tell which case failed.
        SCOPED_TRACE(c.Text);
        const TReference reference = Parse(c.Text);
        ASSERT_TRUE(reference.Error.has_value());
        EXPECT_TRUE(reference.Points.empty());
        EXPECT_EQ(reference.Error->Path, "ref.csv");
        EXPECT_EQ(reference.Error->Line, c.Line);
        const std::string text = reference.Error->Text();
        // Searching backwards from position 0 can match at the very start or not at all, so this
        // is a test of the prefix.
        EXPECT_EQ(text.rfind("ref.csv: line " + std::to_string(c.Line) + ": ", 0), 0u) << text;
        EXPECT_NE(text.find(c.Says), std::string::npos) << text;
    }
}

TEST(CurveReference, AFileWithoutPointsOrThatCannotBeOpenedIsAnErrorOfTheFile) {
    for (const std::string& text : {std::string(), std::string("# only a comment\n\n")}) {
        const TReference reference = Parse(text);
        ASSERT_TRUE(reference.Error.has_value());
        EXPECT_EQ(reference.Error->Line, 0);
        EXPECT_EQ(reference.Error->Text(), "ref.csv: holds no point (one a line: speed km/h, "
                                           "force kN)");
    }
    const TTempDir dir;
    const TReference missing = ReadCurveReference(dir.Dir() + "absent.csv");
    ASSERT_TRUE(missing.Error.has_value());
    EXPECT_EQ(missing.Error->Line, 0);
    // Holds the beginning of the message alone, so whatever follows "cannot be opened" is left
    // free.
    EXPECT_EQ(missing.Error->Text().rfind(dir.Dir() + "absent.csv: cannot be opened", 0), 0u);

    // The counterpart of the missing file: the same function, given the path of a file just
    // written, returns both points and no error.
    const TReference read = ReadCurveReference(dir.Write("ok.csv", "0,212\n66.5,110\n"));
    ASSERT_FALSE(read.Error.has_value());
    EXPECT_EQ(read.Points.size(), 2u);
}

// --- quorind-run curves -------------------------------------------------------------------------

namespace {

// The program is run in a temporary directory, so the sample paths have to be valid from there and
// not just from where the tests are started.
const std::string Loco = SampleVehicleDir() + "e499.chk";
const std::string Coach = SampleVehicleDir() + "coach_bm238.chk";

// The published points of the sample locomotive.
const std::string ReferenceText = "# speed km/h, force kN\n0, 212\n60.3, 140\n66.5, 110\n";
// These two lists repeat the points of ReferenceText in the same order. The tests pair them with
// probes by index, so a point added, removed or moved in one place must be changed in all three.
const std::vector<double> ReferenceSpeeds = {0.0, 60.3, 66.5};
const std::vector<double> ReferenceForces = {212.0, 140.0, 110.0};

// Computes the expected curves in this process, with the same library call for each train and
// voltage. Zero coaches means the locomotive alone: the coach path and count then stay at their
// defaults.
TCharacteristics Expected(int coaches, double voltage) {
    TCurveRequest request;
    request.VehiclePath = Loco;
    if (coaches > 0) {
        request.CoachPath = Coach;
        request.CoachCount = coaches;
    }
    request.Settings.SupplyVoltage = voltage;
    // The order of the probes fixes the indexes used below: Probes[0] is the continuous rating at
    // 66.5 km/h, and reference point k is Probes[k + 1], so 60.3 km/h is Probes[2]. 66.5 is in the
    // list twice on purpose, as the rating and as the last reference point.
    request.Settings.ProbeSpeedsKmh = {66.5};
    request.Settings.ProbeSpeedsKmh.insert(request.Settings.ProbeSpeedsKmh.end(),
                                           ReferenceSpeeds.begin(), ReferenceSpeeds.end());
    TCurveOutcome outcome = LoadAndComputeCharacteristics(request);
    // A fatal gtest assertion needs a function that returns void, so a failure is thrown instead;
    // the framework reports the exception as a failure.
    if (!outcome.Curves)
        throw std::runtime_error("the sample curves do not compute");
    return *outcome.Curves;
}

// The rows of the CSV by curve name, each a list of its fields.
std::map<std::string, std::vector<std::vector<std::string>>> CsvByCurve(const std::string& csv) {
    std::map<std::string, std::vector<std::vector<std::string>>> rows;
    const std::vector<std::string> lines = Split(csv, '\n');
    // Starts at 1 to pass over the header line.
    for (std::size_t k = 1; k < lines.size(); ++k) {
        if (lines[k].empty())
            continue;
        std::vector<std::string> fields = Split(lines[k], ',');
        // A trailing comma means that the last column is empty. The empty field is appended so
        // that such a row still has as many fields as the header has names: "a,b," becomes three
        // fields.
        if (lines[k].back() == ',')
            fields.emplace_back();
        // Rows are appended in file order within each curve. The tests rely on that when they take
        // row k as the one for speed k.
        rows[fields[0]].push_back(fields);
    }
    return rows;
}

// One run of the sample train's curves with a reference and a CSV, shared by the tests that
// judge it.
class CurvesCommand : public testing::Test {
protected:
    // Runs once before the first test of the suite. The reference has to be written before the
    // run, because the command line names it relative to the run's directory, and the CSV can be
    // read only after it.
    static void SetUpTestSuite() {
        Dir = std::make_unique<TTempDir>();
        Dir->Write("ref.csv", ReferenceText);
        Result = RunQuorindRun({"curves", Loco, "--coaches", "5", Coach, "--reference", "ref.csv",
                                "--csv", "curves.csv"},
                               Dir->Dir());
        Csv = FileBytes(Dir->Dir() + "curves.csv");
        // The command line above gives no voltage, so this comparison holds as long as the
        // program's default supply is 3000 V. The coach count must also stay equal to the one on
        // the command line.
        Curves = std::make_unique<TCharacteristics>(Expected(5, 3000.0));
    }
    // Static members would otherwise live until the process exits; the curves and the directory
    // are released as soon as the suite is done.
    static void TearDownTestSuite() {
        Curves.reset();
        Dir.reset();
    }
    // A fatal failure here keeps the test body from running. After a failed run, each test shows
    // the program's error output instead of a string of mismatches.
    void SetUp() override { ASSERT_EQ(Result.ExitStatus, RunDone) << Result.Err; }

    // Shared by the tests of the suite, which only read them, so their order does not matter. The
    // pointers let the objects be built when the suite starts and not during static
    // initialisation.
    static std::unique_ptr<TTempDir> Dir;
    static TProcessResult Result;
    static std::string Csv;
    static std::unique_ptr<TCharacteristics> Curves;
};

std::unique_ptr<TTempDir> CurvesCommand::Dir;
TProcessResult CurvesCommand::Result;
std::string CurvesCommand::Csv;
std::unique_ptr<TCharacteristics> CurvesCommand::Curves;

} // namespace

TEST_F(CurvesCommand, ReportsTheStartingEffortAndTheEffortAtTheContinuousRating) {
    EXPECT_TRUE(Result.Err.empty()) << Result.Err;
    const std::string starting = ReportLine(Result.Out, "starting tractive effort");
    const TRelayPoint& start = Curves->Starting;
    // Forces are computed in newtons and reported in kilonewtons with one decimal. The field is
    // written as a fixed 0, so the start is expected before any shunt step, whereas the rating
    // below takes its field from the computed step.
    EXPECT_NE(starting.find(Fixed(start.Point.ForceN / 1000.0, 1) + " kN on row " +
                            std::to_string(start.Step.Row) + " field 0"),
              std::string::npos)
        << starting;
    const std::string continuous = ReportLine(Result.Out, "effort at 66.5 km/h");
    const TRelayPoint& rating = Curves->Probes[0];
    EXPECT_NE(continuous.find(Fixed(rating.Point.ForceN / 1000.0, 1) + " kN on row " +
                              std::to_string(rating.Step.Row) + " field " +
                              std::to_string(rating.Step.ShuntStep)),
              std::string::npos)
        << continuous;
    EXPECT_NE(ReportLine(Result.Out, "train").find("e499 + 5 x coach_bm238"), std::string::npos);
}

TEST_F(CurvesCommand, ReportsTheBalancingSpeedsOfTheVehicleAndTheTrain) {
    ASSERT_EQ(Curves->TrainBalancing.size(), 4u);
    // The vehicle's and the train's lists run in parallel, so one index gives the same gradient in
    // both.
    for (std::size_t k = 0; k < Curves->TrainBalancing.size(); ++k) {
        const TBalancingSpeed& train = Curves->TrainBalancing[k];
        const TBalancingSpeed& own = Curves->VehicleBalancing[k];
        // A line such as "  10 per mille ..." splits into the gradient, "per" and "mille", so the
        // vehicle's speed is word 3.
        const std::vector<std::string> words =
            Words(ReportLine(Result.Out, "  " + Fixed(train.GradientPerMille, 0) + " per mille"));
        ASSERT_GE(words.size(), 5u);
        EXPECT_EQ(words[3], Fixed(*own.SpeedKmh, 1));
        const std::string trainSpeed = Fixed(*train.SpeedKmh, 1);
        // The train's speed normally follows as word 4. It may be word 5 when one more word stands
        // between the two speeds, so both places are accepted.
        EXPECT_TRUE(words[4] == trainSpeed || (words.size() > 5 && words[5] == trainSpeed))
            << ReportLine(Result.Out, "  " + Fixed(train.GradientPerMille, 0) + " per mille");
    }
}

TEST_F(CurvesCommand, ReportsTheDeviationAtEachReferencePoint) {
    for (std::size_t k = 0; k < ReferenceSpeeds.size(); ++k) {
        // The offset of one passes over the rating, which Expected puts before the reference
        // speeds.
        const double model = Curves->Probes[k + 1].Point.ForceN / 1000.0;
        const double deviation = model - ReferenceForces[k];
        // The speed column is right-aligned to 12 characters and the label must match from the
        // first column, so the padding is rebuilt: "60.3" has four characters and gets eight
        // spaces in front.
        const std::vector<std::string> words = Words(
            ReportLine(Result.Out, std::string(12 - Fixed(ReferenceSpeeds[k], 1).size(), ' ') +
                                       Fixed(ReferenceSpeeds[k], 1)));
        ASSERT_EQ(words.size(), 5u) << "reference point " << k;
        EXPECT_EQ(words[1], Fixed(ReferenceForces[k], 1));
        EXPECT_EQ(words[2], Fixed(model, 1));
        EXPECT_EQ(words[3], Signed(deviation, 1));
        // The percentage is relative to the published force, not the model's: a model of 141.4 kN
        // against 140 kN gives +1.4 kN and +1.0 %. The reference forces must therefore not be
        // zero.
        EXPECT_EQ(words[4], Signed(100.0 * deviation / ReferenceForces[k], 1));
    }
}

TEST_F(CurvesCommand, WritesEveryCurveToTheCsv) {
    ASSERT_FALSE(Csv.empty());
    EXPECT_EQ(Split(Csv, '\n').front(),
              "curve,row,controller,field,brake_position,speed_kmh,force_kn,motor_current_a,"
              "line_current_a,line_voltage_v,rim_power_kw,relay,protections,wheels_lock");
    const auto rows = CsvByCurve(Csv);
    const std::size_t speeds = Curves->SpeedsKmh.size();
    // Traction has one row for each curve at each speed, while the relay envelope is a single
    // curve. These two counts are fatal because the loops below index the rows. A curve name that
    // is absent makes at() throw, which also fails the test.
    ASSERT_EQ(rows.at("traction").size(), Curves->Traction.size() * speeds);
    ASSERT_EQ(rows.at("relay").size(), speeds);
    EXPECT_EQ(rows.at("adhesion dry").size(), speeds);
    EXPECT_EQ(rows.at("adhesion wet").size(), speeds);
    EXPECT_EQ(rows.at("resistance vehicle").size(), speeds);
    EXPECT_EQ(rows.at("resistance train").size(), speeds);
    EXPECT_EQ(rows.at("brake vehicle").size(), Curves->Brakes.size() * speeds);
    EXPECT_EQ(rows.at("brake train").size(), Curves->Brakes.size() * speeds);

    // The numbers read back exactly.
    for (std::size_t k = 0; k < speeds; ++k) {
        // Compared for exact equality, so the CSV must carry enough digits to restore each double,
        // unlike the report with its one decimal. The expected force is divided by 1000 here as
        // well, so that both sides have gone through the same rounding.
        const std::vector<std::string>& row = rows.at("relay")[k];
        ASSERT_EQ(row.size(), 14u);
        const TRelayPoint& relay = Curves->Relay[k];
        EXPECT_EQ(std::stoi(row[1]), relay.Step.Row);
        EXPECT_EQ(std::stoi(row[3]), relay.Step.ShuntStep);
        EXPECT_EQ(std::strtod(row[5].c_str(), nullptr), Curves->SpeedsKmh[k]);
        EXPECT_EQ(std::strtod(row[6].c_str(), nullptr), relay.Point.ForceN / 1000.0);
        EXPECT_EQ(std::strtod(row[7].c_str(), nullptr), relay.Point.MotorCurrentA);
        EXPECT_EQ(row[11], "held");
    }
    const TTractionCurve& first = Curves->Traction.front();
    // Every eleventh speed is enough of a sample. Since k stays below the number of speeds, these
    // rows all belong to the first traction curve, provided each curve is written over all speeds
    // before the next begins.
    for (std::size_t k = 0; k < speeds; k += 11) {
        const std::vector<std::string>& row = rows.at("traction")[k];
        EXPECT_EQ(std::stoi(row[1]), first.Row);
        EXPECT_EQ(std::strtod(row[6].c_str(), nullptr), first.Points[k].ForceN / 1000.0);
        EXPECT_EQ(std::strtod(row[10].c_str(), nullptr), first.Points[k].RimPowerW / 1000.0);
    }
    // Taken by place, as the last brake curve but one, so there must be at least two and their
    // order matters.
    const TBrakeCurve& fullService = Curves->Brakes[Curves->Brakes.size() - 2];
    // Counts the rows of this brake position and also serves as the index of the next speed. The
    // final check then proves that there was exactly one row for each speed.
    std::size_t found = 0;
    for (const std::vector<std::string>& row : rows.at("brake train")) {
        if (row[4] != std::to_string(fullService.Position))
            continue;
        EXPECT_EQ(std::strtod(row[6].c_str(), nullptr), fullService.Points[found].TrainN / 1000.0);
        ++found;
    }
    EXPECT_EQ(found, speeds);
}

// These tests have a suite name of their own because gtest does not allow TEST and TEST_F to share
// one. Each starts the program itself in a fresh directory.
TEST(CurvesCommandRun, TheVoltageChangesTheCurves) {
    const TTempDir dir;
    const TProcessResult result = RunQuorindRun({"curves", Loco, "--voltage", "2400"}, dir.Dir());
    ASSERT_EQ(result.ExitStatus, RunDone) << result.Err;
    const TCharacteristics curves = Expected(0, 2400.0);
    EXPECT_NE(ReportLine(result.Out, "e499").find("at 2400 V"), std::string::npos);
    EXPECT_NE(ReportLine(result.Out, "effort at 66.5 km/h")
                  .find(Fixed(curves.Probes[0].Point.ForceN / 1000.0, 1) + " kN"),
              std::string::npos);
    // Guards against an option that is accepted but has no effect: the matches above would mean
    // little if 2400 V and 3000 V gave the same force at 66.5 km/h.
    EXPECT_NE(curves.Probes[0].Point.ForceN, Expected(0, 3000.0).Probes[0].Point.ForceN);
}

TEST(CurvesCommandRun, ABadReferenceNamesTheFileAndLineAndWritesNothing) {
    const TTempDir dir;
    // A semicolon is not a separator, so the second line is bad although it holds two numbers.
    dir.Write("ref.csv", "0, 212\n60.3; 140\n");
    const TProcessResult result =
        RunQuorindRun({"curves", Loco, "--reference", "ref.csv", "--csv", "c.csv"}, dir.Dir());
    EXPECT_EQ(result.ExitStatus, RunFailed);
    // The whole error output is compared, so an additional message or a missing newline fails too.
    EXPECT_EQ(result.Err, "quorind-run: ref.csv: line 2: expected two numbers, speed km/h and "
                          "force kN, found \"60.3; 140\"\n");
    EXPECT_TRUE(result.Out.empty());
    // The CSV was asked for, but the bad reference has to stop the run before that file is
    // created.
    EXPECT_FALSE(std::filesystem::exists(dir.Dir() + "c.csv"));
}

TEST(CurvesCommandRun, AVehicleThatDoesNotLoadIsNamedAsCheckNamesIt) {
    const TTempDir dir;
    const TProcessResult result =
        RunQuorindRun({"curves", Loco, "--coaches", "2", "absent.chk"}, dir.Dir());
    EXPECT_EQ(result.ExitStatus, RunFailed);
    // The command line is well formed and the coach file is what fails, hence RunFailed and not
    // RunBadOptions. The file was never opened, so the line is 0.
    EXPECT_EQ(result.Err, "quorind-run: absent.chk: line 0: status -8: " +
                              LoadStatusMeaning(LoadStatus::CannotOpen) + "\n");
    EXPECT_TRUE(result.Out.empty());
}

TEST(CurvesCommandRun, BadOptionsEndWithStatus2) {
    const TTempDir dir;
    // Missing arguments, values that are not numbers, and values out of range: 31 coaches is over
    // the limit, and 0 V is refused although it is a number. The last three are refused for what
    // stands before "curves", be it an option or a vehicle.
    const std::vector<std::vector<std::string>> commandLines = {
        {"curves"},
        {"curves", Loco, "--coaches", "many", Coach},
        {"curves", Loco, "--coaches", "31", Coach},
        {"curves", Loco, "--coaches", "2"},
        {"curves", Loco, "--voltage", "0"},
        {"curves", Loco, "--voltage", "volts"},
        {"--manual", "curves", Loco},
        {"--seed", "3", "curves", Loco},
        {Loco, "curves", Loco},
    };
    for (const std::vector<std::string>& arguments : commandLines) {
        const TProcessResult result = RunQuorindRun(arguments, dir.Dir());
        // Rebuilds the command line for the failure messages, since the loop gives no other hint
        // of which case failed.
        std::string line;
        for (const std::string& argument : arguments)
            line += " " + argument;
        EXPECT_EQ(result.ExitStatus, RunBadOptions) << line;
        EXPECT_FALSE(result.Err.empty()) << line;
        EXPECT_TRUE(result.Out.empty()) << line;
    }
}

TEST(CurvesCommandRun, ACoachAloneHasResistanceAndBrakesButNoTraction) {
    const TTempDir dir;
    const TProcessResult result = RunQuorindRun({"curves", Coach}, dir.Dir());
    ASSERT_EQ(result.ExitStatus, RunDone) << result.Err;
    EXPECT_NE(ReportLine(result.Out, "traction").find("none"), std::string::npos);
    // An empty result means that the report has no such line at all, rather than a line showing
    // zero effort.
    EXPECT_EQ(ReportLine(result.Out, "starting tractive effort"), "");
    EXPECT_NE(result.Out.find("running resistance"), std::string::npos);
}

// --- quorind-run curves --plot
// --------------------------------------------------------------------

namespace {

// The sample train's curves drawn to a file by the program, on a machine without a display.
struct TCurvesPlotRun {
    // The whole run happens in the constructor, so a test has the result as soon as the object
    // exists. The constructor does not judge the exit status; each test has to check it before it
    // reads the file.
    explicit TCurvesPlotRun(const std::string& name) : Name(name) {
        Dir.Write("ref.csv", ReferenceText);
        // A named object, so it lasts to the end of the constructor and covers the run below. An
        // unnamed temporary would be gone before the program starts.
        const TNoDisplay noDisplay;
        Result = RunQuorindRun(
            {"curves", Loco, "--coaches", "5", Coach, "--reference", "ref.csv", "--plot", name},
            Dir.Dir());
    }
    std::string File() const { return FileBytes(Dir.Dir() + Name); }

    // Held as a member so that the directory lives as long as the object and the plot can still be
    // read after the run.
    TTempDir Dir;
    std::string Name;
    TProcessResult Result;
};

// A vehicle file's published figures travel beside it as <type>_reference.csv.
TEST(CurvesReference, TheFileBesideTheVehicleIsTakenWhenNoneIsNamed) {
    const TTempDir dir;
    const std::string vehicle = dir.Write("loco.chk", "Param. M=80000\n");
    // Has to be asked before the reference is written: the same path gives an empty result now and
    // the reference's path afterwards.
    EXPECT_EQ(ReferenceBeside(vehicle), "") << "no reference beside it yet";
    const std::string reference = dir.Write("loco_reference.csv", "0, 200\n");
    EXPECT_EQ(ReferenceBeside(vehicle), reference);
    // No file of this name was written, so the answer comes from the path and from the reference
    // existing beside it. The type is what stands before ".chk", even when more follows; the
    // upper-case ending in the next check gives no type.
    EXPECT_EQ(ReferenceBeside(dir.Dir() + "loco.chk.bak"), reference) << "the type names it";
    EXPECT_EQ(ReferenceBeside(dir.Dir() + "LOCO.CHK"), "") << "no type name, no reference";
    EXPECT_EQ(ReferenceBeside(SampleVehicleDir() + "e499.chk"),
              SampleVehicleDir() + "e499_reference.csv");
}

} // namespace

TEST(CurvesCommandPlot, PngIsAnImageOfThePlotsSizeWrittenWithoutADisplay) {
    const TCurvesPlotRun run("curves.png");
    ASSERT_EQ(run.Result.ExitStatus, RunDone) << run.Result.Err;
    EXPECT_EQ(run.Result.Err, "") << "the drawing keeps Qt's notices to itself";
    const std::string png = run.File();
    // A lower bound well above a nearly empty image, so that a plot with nothing drawn on it is
    // likely to be noticed without fixing the exact bytes.
    EXPECT_GT(png.size(), 20000u);
    EXPECT_EQ(PngSize(png), std::make_pair(std::uint32_t{1200}, std::uint32_t{1400}));
    // The plot changes nothing of the report.
    TTempDir plain;
    // The comparison run gets a directory of its own, so the file count below sees only what the
    // plotting run left.
    plain.Write("ref.csv", ReferenceText);
    const TProcessResult report = RunQuorindRun(
        {"curves", Loco, "--coaches", "5", Coach, "--reference", "ref.csv"}, plain.Dir());
    EXPECT_EQ(run.Result.Out, report.Out);
    // Only the plot is left in the directory: no temporary file stays behind.
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(run.Dir.Dir()))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 2u) << "ref.csv and curves.png";
}

TEST(CurvesCommandPlot, SvgHoldsThePanelTitlesAndTheLegendAsText) {
    // The upper-case ending is deliberate: the kind of plot is recognised whatever the case of its
    // suffix.
    const TCurvesPlotRun run("curves.SVG");
    ASSERT_EQ(run.Result.ExitStatus, RunDone) << run.Result.Err;
    const std::string svg = run.File();
    EXPECT_EQ(svg.compare(0, 5, "<?xml"), 0);
    // Each text is searched between ">" and "<", so it must be the whole content of an element.
    // Text drawn as outlines, or split over several elements, would not be found.
    for (const char* text :
         {"Tractive effort at the rim, adhesion and running resistance",
          "Brake force of each train-brake position, pipe and cylinders settled, dry rail",
          "relay automation (envelope)", "resistor rows and field steps", "adhesion 0.35, dry",
          "adhesion 0.20, wet", "resistance of the train", "train resistance + 10 per mille",
          "train resistance + 20 per mille", "balancing speeds", "reference points",
          "model at reference speeds", "brake 4, train", "speed (km/h)"})
        EXPECT_NE(svg.find(std::string(">") + text + "<"), std::string::npos) << text;
    // The deviation at the hourly rating, as the report gives it.
    const TCharacteristics curves = Expected(5, 3000.0);
    // Probes[2] is 60.3 km/h, the second reference point, published as 140 kN. A model of 133.0
    // kN, for example, would have to read "-5.0 %".
    const double model = curves.Probes[2].Point.ForceN / 1000.0;
    EXPECT_NE(svg.find("140 kN at 60.3 km/h: model " + Fixed(model, 1) + " kN, " +
                       Signed(100.0 * (model - 140.0) / 140.0, 1) + " %"),
              std::string::npos);
}

TEST(CurvesCommandPlot, PdfIsANonEmptyDocument) {
    const TCurvesPlotRun run("curves.pdf");
    ASSERT_EQ(run.Result.ExitStatus, RunDone) << run.Result.Err;
    const std::string pdf = run.File();
    // A PDF file begins with this marker, so the check shows that the format follows the suffix.
    EXPECT_EQ(pdf.compare(0, 5, "%PDF-"), 0);
    EXPECT_GT(pdf.size(), 10000u);
}

TEST(CurvesCommandPlot, APlotOfAnUnknownKindIsABadCommandLine) {
    // An unknown suffix, none at all, and a known one that is not at the end: the last suffix
    // decides.
    for (const char* name : {"curves.txt", "curves", "curves.png.bak"}) {
        SCOPED_TRACE(name);
        const TTempDir dir;
        const TProcessResult run =
            RunQuorindRun({"curves", Loco, "--csv", "c.csv", "--plot", name}, dir.Dir());
        EXPECT_EQ(run.ExitStatus, RunBadOptions);
        EXPECT_NE(run.Err.find("--plot: must end in .png, .svg or .pdf"), std::string::npos)
            << run.Err;
        EXPECT_TRUE(run.Out.empty());
        EXPECT_FALSE(std::filesystem::exists(dir.Dir() + name));
        // The CSV option is valid by itself, yet nothing may be written: the plot's name is judged
        // before any output.
        EXPECT_FALSE(std::filesystem::exists(dir.Dir() + "c.csv"));
    }
}

TEST(CurvesCommandPlot, AnOutputOnAnInputFileIsABadCommandLine) {
    const TTempDir dir;
    // The reference is given a .pdf name so that it passes the check of the plot's suffix. What
    // remains to be refused is that the plot would overwrite the file being read.
    const std::string reference = dir.Write("ref.pdf", ReferenceText);
    const TProcessResult run =
        RunQuorindRun({"curves", Loco, "--reference", "ref.pdf", "--plot", "ref.pdf"}, dir.Dir());
    EXPECT_EQ(run.ExitStatus, RunBadOptions);
    EXPECT_NE(run.Err.find("ref.pdf"), std::string::npos) << run.Err;
    EXPECT_EQ(FileBytes(reference), ReferenceText);
}

TEST(CurvesCommandPlot, APlotThatCannotBeCreatedLeavesTheCsvAsItWas) {
    const TTempDir dir;
    // Old content makes a CSV that was emptied or replaced show up, which a check that the file
    // exists would miss.
    dir.Write("c.csv", "old\n");
    // The directory "missing" does not exist, so the plot cannot be created. That must be found
    // out before the CSV is replaced, although the CSV comes first on the command line.
    const TProcessResult run =
        RunQuorindRun({"curves", Loco, "--csv", "c.csv", "--plot", "missing/p.png"}, dir.Dir());
    EXPECT_EQ(run.ExitStatus, RunFailed);
    EXPECT_NE(run.Err.find("cannot create the curves plot \"missing/p.png\""), std::string::npos)
        << run.Err;
    EXPECT_TRUE(run.Out.empty());
    EXPECT_EQ(FileBytes(dir.Dir() + "c.csv"), "old\n");
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Dir()))
        files += entry.is_regular_file() ? 1 : 0;
    // The old CSV is the one file left, so a failed run leaves no temporary file either.
    EXPECT_EQ(files, 1u);
}
