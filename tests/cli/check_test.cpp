// Tests of the headless validator on small inline characteristics files, and of the quorind-run
// executable on the sample files and on bad command lines.
#include "check.h"

#include "chk_fixture.h"
#include "mover.h"
#include "run_process.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// The smallest file that loads: one "Param." and one "Dimensions:" line.
const std::string MinimalChk = "Param. Category=train M=40000 Vmax=80\n"
                               "Dimensions: L=14 H=4 W=3\n";

// The validator's line for one path, and whether it passed.
struct TCheckResult {
    // False until the validator says otherwise, so a result that was never filled in cannot look
    // like a pass.
    bool Passed = false;
    // The validator's own count, kept beside the printed text so that tests can hold the two
    // against each other.
    std::size_t Warnings = 0;
    std::string Output;
};

// Runs the validator with a string stream in place of the console and gathers the outcome and
// everything printed. The tests below compare the whole output where they can, so an extra or
// missing warning fails them as well as a wrong outcome.
TCheckResult Check(const std::string& path) {
    std::ostringstream out;
    TCheckResult result;
    const TCheckOutcome outcome = CheckChkFile(path, out);
    result.Passed = outcome.Passed;
    result.Warnings = outcome.Warnings;
    result.Output = out.str();
    return result;
}

std::string StatusLine(const std::string& path, std::int32_t lines, std::int32_t status) {
    return path + ": line " + std::to_string(lines) + ": status " + std::to_string(status) + ": " +
           LoadStatusMeaning(status) + "\n";
}

// The lines of a text, each without its line end.
std::vector<std::string> Lines(const std::string& text) {
    // std::getline drops the "\n" and gives no empty item after a final one, so "a\nb\n" yields
    // two lines and an empty text yields none. A "\r" would stay at the end of its line.
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// The outcome line of a path whose file read cannot be opened, and why.
std::string CannotOpenLine(const std::string& path, const std::string& fileRead,
                           const std::string& why) {
    // The line is 0 because no line was read. The path given and the file read are separate
    // parameters, since the second is derived from the first and can be another file.
    return path + ": line 0: status -8: the file cannot be opened: \"" + fileRead + "\": " + why +
           "\n";
}

// The warning line of a path that names another file than the one read.
std::string FileReadWarning(const std::string& path, const std::string& fileRead,
                            const std::string& why) {
    // Carries no line number, unlike the warnings about figures, because it concerns the file name
    // and not the content.
    return path + ": warning: the file read is \"" + fileRead + "\": " + why + "\n";
}

// compare takes at most prefix.size() characters from the start, so a text shorter than the prefix
// compares unequal and gives false without any length check.
bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The type name "loco1" is the file name without its directory and ".chk". Comparing the whole
// output also shows that the minimal file raises no warning, which lets the other tests add one
// bad line to it and expect warnings about that line alone.
TEST(CheckChkFile, ReportsOkWithTheTypeNameOfTheFile) {
    const TTempDir dir;
    const std::string path = dir.Write("loco1.chk", MinimalChk);
    const TCheckResult result = Check(path);
    EXPECT_TRUE(result.Passed);
    EXPECT_EQ(result.Output, "OK " + path + " loco1\n");
}

// The path is only put together and never written. Dir() ends with a separator, so a file name can
// be appended to it directly.
TEST(CheckChkFile, ReportsAMissingFileAsStatusMinus8AtLine0) {
    const TTempDir dir;
    const std::string path = dir.Dir() + "absent.chk";
    const TCheckResult result = Check(path);
    EXPECT_FALSE(result.Passed);
    EXPECT_EQ(result.Output, CannotOpenLine(path, path, "no such file"));
}

// The path is split as the bench splits a chosen path: the type name ends at the first ".chk"
// of the file part, and without ".chk" there is no type name, so ".chk" is opened. The check
// says which file it read.
TEST(CheckChkFile, FollowsTheBenchRulesForTheTypeName) {
    // The contents are chosen to tell which file was read: loco1.txt and loco1.CHK would load if
    // they were opened, while a.chk.chk holds text that is no characteristics file, so its pass
    // can only come from a.chk.
    const TTempDir dir;
    const std::string noExtension = dir.Write("loco1.txt", MinimalChk);
    const std::string upperCase = dir.Write("loco1.CHK", MinimalChk);
    dir.Write("a.chk", MinimalChk);
    const std::string doubled = dir.Write("a.chk.chk", "not a characteristics file\x1a");

    // One reason serves both names: the search for ".chk" is case-sensitive, so "loco1.CHK" has no
    // type name just as "loco1.txt" has none. Both checks then look for a file called ".chk",
    // which this directory does not hold.
    const std::string noTypeName = "the file name holds no lower-case \".chk\", so the type name "
                                   "is empty";
    EXPECT_EQ(Check(noExtension).Output,
              FileReadWarning(noExtension, dir.Dir() + ".chk", noTypeName) +
                  CannotOpenLine(noExtension, dir.Dir() + ".chk", "no such file"));
    EXPECT_EQ(Check(upperCase).Output,
              FileReadWarning(upperCase, dir.Dir() + ".chk", noTypeName) +
                  CannotOpenLine(upperCase, dir.Dir() + ".chk", "no such file"));
    // "a.chk.chk" is cut at its first ".chk", leaving the type name "a" and the file a.chk. The
    // outcome line still names the path that was given, so the warning before it is the one place
    // that tells which file was read.
    const TCheckResult viaFirstExtension = Check(doubled);
    EXPECT_TRUE(viaFirstExtension.Passed);
    EXPECT_EQ(viaFirstExtension.Output,
              FileReadWarning(doubled, dir.Dir() + "a.chk",
                              "the type name is the file name up to its first \".chk\"") +
                  "OK " + doubled + " a\n");
}

// What a test directory holds under one name.
struct TEntry {
    // Kinds of entry that answer an open in different ways; a test picks one to get the matching
    // reason in the message.
    enum class TKind : std::uint8_t { File, Directory, Fifo, Link };
    std::string Name;
    TKind Kind = TKind::File;
    std::string Content; // a file's bytes, or a link's target
};

// Makes one entry in the test's directory. It returns void because gtest's ASSERT macros leave the
// function with a plain return; a failure here is recorded but ends only this helper, and the
// calling test goes on.
void Create(const TTempDir& dir, const TEntry& entry) {
    const std::string path = dir.Dir() + entry.Name;
    switch (entry.Kind) {
    case TEntry::TKind::File:
        dir.Write(entry.Name, entry.Content);
        break;
    case TEntry::TKind::Directory:
        std::filesystem::create_directory(path);
        break;
    case TEntry::TKind::Fifo:
        // Mode 0600 lets the owner read and write, so a refusal to read the pipe comes from its
        // kind and not from its permissions.
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        break;
    case TEntry::TKind::Link:
        // The target is stored as written and resolved from the link's own directory, so
        // "e499.chk" means the neighbour in the same directory. It need not exist, which is how
        // the broken link is made.
        std::filesystem::create_symlink(entry.Content, path);
        break;
    }
}

// One directory, one name to check and the output wanted. The directory is new for each run, so
// the table cannot hold real paths and uses placeholders that the test fills in.
struct TNameCase {
    std::string Name;
    // Created in this order before the check; an empty list leaves the directory empty, as the
    // Missing case needs.
    std::vector<TEntry> Entries;
    std::string Checked;  // the name given to the check
    std::string Expected; // the whole output; "@" stands for the path, "%" for its directory
    bool Passed;
};

// gtest prints a parameter through this operator. Without it a failure would show the raw bytes of
// the struct instead of the name of the case.
std::ostream& operator<<(std::ostream& out, const TNameCase& c) {
    return out << c.Name;
}

// Carries only the parameter; each test makes its own directory, so no case can see the files of
// another.
class CheckFileNames : public testing::TestWithParam<TNameCase> {};

TEST_P(CheckFileNames, SayWhichFileWasReadAndWhyItCannotBeOpened) {
    const TNameCase& c = GetParam();
    const TTempDir dir;
    for (const TEntry& entry : c.Entries)
        Create(dir, entry);
    const std::string path = dir.Dir() + c.Checked;
    const TCheckResult result = Check(path);
    std::string expected;
    // Goes through the template once and copies what it inserts without looking at it again, so an
    // "@" or "%" inside the real path does no harm. For instance "\"%.chk\"" becomes the directory
    // followed by ".chk", in quotes.
    for (const char ch : c.Expected)
        expected += ch == '@' ? path : ch == '%' ? dir.Dir() : std::string(1, ch);
    EXPECT_EQ(result.Output, expected);
    EXPECT_EQ(result.Passed, c.Passed);
}

// The part of the line after "@: ". Only cases whose file is e499.chk can use it, as the name is
// written into the text.
const std::string UpToFirstChk =
    "warning: the file read is \"%e499.chk\": the type name is the file name up to its first "
    "\".chk\"\n";
// Here the file read is always ".chk" in the directory of the path given, whatever the name that
// was checked.
const std::string NoTypeName = "warning: the file read is \"%.chk\": the file name holds no "
                               "lower-case \".chk\", so the type name is empty\n";

// OtherExtensionBesideADotChk ends in "OK @ " with nothing behind the space, since the type name
// is empty even though the file loads. Opening a FIFO for reading normally waits for a writer, so
// a check that opened the pipe would hang instead of printing its line; the kind has to be found
// out first. In the two link cases the name of the link counts: alias.chk loads the content of
// e499.chk but reports the type "alias", with no warning, and a link to nothing is told apart from
// a missing file.
INSTANTIATE_TEST_SUITE_P(
    HostileNames, CheckFileNames,
    testing::Values(
        // A backup loads the file it was copied from, whatever it holds itself.
        TNameCase{"Backup",
                  {{"e499.chk", TEntry::TKind::File, MinimalChk},
                   {"e499.chk.bak", TEntry::TKind::File, "not a characteristics file"}},
                  "e499.chk.bak",
                  "@: " + UpToFirstChk + "OK @ e499\n",
                  true},
        TNameCase{"BackupWithoutItsFile",
                  {{"e499.chk.bak", TEntry::TKind::File, MinimalChk}},
                  "e499.chk.bak",
                  "@: " + UpToFirstChk +
                      "@: line 0: status -8: the file cannot be opened: \"%e499.chk\": no such "
                      "file\n",
                  false},
        // Without ".chk" in the name the type name is empty and ".chk" is what is opened:
        // the file given, readable as it is, is never read.
        TNameCase{"OtherExtension",
                  {{"shunter.txt", TEntry::TKind::File, MinimalChk}},
                  "shunter.txt",
                  "@: " + NoTypeName +
                      "@: line 0: status -8: the file cannot be opened: \"%.chk\": no such file\n",
                  false},
        TNameCase{"OtherExtensionBesideADotChk",
                  {{"shunter.txt", TEntry::TKind::File, "not a characteristics file"},
                   {".chk", TEntry::TKind::File, MinimalChk}},
                  "shunter.txt",
                  "@: " + NoTypeName + "OK @ \n",
                  true},
        TNameCase{"UpperCaseExtension",
                  {{"UPPER.CHK", TEntry::TKind::File, MinimalChk}},
                  "UPPER.CHK",
                  "@: " + NoTypeName +
                      "@: line 0: status -8: the file cannot be opened: \"%.chk\": no such file\n",
                  false},
        TNameCase{"Missing",
                  {},
                  "absent.chk",
                  "@: line 0: status -8: the file cannot be opened: \"@\": no such file\n",
                  false},
        TNameCase{"Directory",
                  {{"folder.chk", TEntry::TKind::Directory, ""}},
                  "folder.chk",
                  "@: line 0: status -8: the file cannot be opened: \"@\": is a directory\n",
                  false},
        TNameCase{"Fifo",
                  {{"pipe.chk", TEntry::TKind::Fifo, ""}},
                  "pipe.chk",
                  "@: line 0: status -8: the file cannot be opened: \"@\": not a regular file\n",
                  false},
        TNameCase{"BrokenLink",
                  {{"link.chk", TEntry::TKind::Link, "nowhere.chk"}},
                  "link.chk",
                  "@: line 0: status -8: the file cannot be opened: \"@\": is a broken symbolic "
                  "link\n",
                  false},
        // A link names its own type: the file it leads to is read under the link's name.
        TNameCase{"LinkToAFile",
                  {{"e499.chk", TEntry::TKind::File, MinimalChk},
                   {"alias.chk", TEntry::TKind::Link, "e499.chk"}},
                  "alias.chk",
                  "OK @ alias\n",
                  true}),
    [](const testing::TestParamInfo<TNameCase>& info) { return info.param.Name; });

TEST(CheckChkFile, SaysWhenTheSystemRefusesToOpenTheFile) {
    // Permission bits do not stop the superuser, for whom the file would open and the expected
    // refusal would not come.
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser reads every file";
    const TTempDir dir;
    const std::string path = dir.Write("locked.chk", MinimalChk);
    // The permissions go only after the file is written, since the write itself needs them. The
    // file exists and is a regular one, so the reason must come from the system's error and not
    // from the checks on its kind.
    std::filesystem::permissions(path, std::filesystem::perms::none);
    EXPECT_EQ(Check(path).Output, CannotOpenLine(path, path, std::strerror(EACCES)));
}

// A file that the loader refuses, with the code and the count it must report. The code is not
// always negative: a file of comments gives 0 and a malformed mass gives 3, so Passed cannot be
// told from the sign.
struct TRefusalCase {
    std::string Name;
    std::string Text;
    std::int32_t Status;
    // How many lines had been read when the load ended, which need not be the line at fault.
    // NoDimensions gives 2 because the blank second line counts too.
    std::int32_t Lines;
};

std::ostream& operator<<(std::ostream& out, const TRefusalCase& c) {
    return out << c.Name;
}

class CheckLoaderRefusal : public testing::TestWithParam<TRefusalCase> {};

// The refusal must be the whole output. For ZeroMass this means that M=0 brings the status alone,
// without the warning about a mass below 1 t that a vehicle which loads would get.
TEST_P(CheckLoaderRefusal, PrintsStatusLinesReadAndMeaning) {
    const TRefusalCase& c = GetParam();
    const TTempDir dir;
    const std::string path = dir.Write("loco1.chk", c.Text);
    const TCheckResult result = Check(path);
    EXPECT_FALSE(result.Passed);
    EXPECT_EQ(result.Output, StatusLine(path, c.Lines, c.Status));
}

INSTANTIATE_TEST_SUITE_P(
    StatusCodes, CheckLoaderRefusal,
    testing::Values(
        TRefusalCase{"CommentsOnly", "// one\n// two\n// three\n", 0, 3},
        TRefusalCase{"MalformedMass", "Param. Category=train M=80t Vmax=80\nDimensions: L=14\n", 3,
                     1},
        TRefusalCase{"NoDimensions", "Param. Category=train M=40000 Vmax=80\n\n", -1, 2},
        TRefusalCase{"NoParam", "// dimensions only\nDimensions: L=14 H=4 W=3\n", -4, 2},
        TRefusalCase{"UnknownCategory", "Param. Category=bus M=40000 Vmax=80\n" + MinimalChk, -7,
                     1},
        TRefusalCase{"UnsupportedEngine", MinimalChk + "Engine: EngineType=DieselEngine\n", -13, 3},
        TRefusalCase{"ZeroMass", "Param. Category=train M=0 Vmax=80\nDimensions: L=14 H=4 W=3\n",
                     -666, 2}),
    [](const testing::TestParamInfo<TRefusalCase>& info) { return info.param.Name; });

// A table row with a token that must be a number and is not. Such a file gets a message of its
// own, with the token in place of a status.
struct TInputErrorCase {
    std::string Name;
    std::string Text;
    std::int32_t Line; // physical line of the file holding the token
    std::string Token;
};

std::ostream& operator<<(std::ostream& out, const TInputErrorCase& c) {
    return out << c.Name;
}

class CheckInputError : public testing::TestWithParam<TInputErrorCase> {};

// The output is one line with the token in single quotes and no status, so StatusLine cannot build
// it. The token must appear exactly as in the file: "2,5" whole, not cut at the comma.
TEST_P(CheckInputError, NamesTheTokenAndItsLine) {
    const TInputErrorCase& c = GetParam();
    const TTempDir dir;
    const std::string path = dir.Write("loco1.chk", c.Text);
    const TCheckResult result = Check(path);
    EXPECT_FALSE(result.Passed);
    EXPECT_EQ(result.Output,
              path + ": line " + std::to_string(c.Line) + ": '" + c.Token + "' is not a number\n");
}

INSTANTIATE_TEST_SUITE_P(TableTokens, CheckInputError,
                         testing::Values(TInputErrorCase{"BrakePositionRow",
                                                         "// brake table\n" + MinimalChk +
                                                             "Cntrl. BrakeSystem=Pneumatic BCPN=1\n"
                                                             "-1 0.5 -1 2.0 Pneumatic\n"
                                                             "0 0.5 -1 fast Pneumatic\n"
                                                             "1 0.45 -1 1.5 Pneumatic\n",
                                                         6, "fast"},
                                         TInputErrorCase{"ResistorRow",
                                                         MinimalChk + "RList: Size=1\n"
                                                                      "0 0 0 0\n"
                                                                      "1 2,5 1 4\n",
                                                         5, "2,5"}),
                         [](const testing::TestParamInfo<TInputErrorCase>& info) {
                             return info.param.Name;
                         });

// A buffers-and-coupler line with the given buffer and coupler springs (kN/m) and damping.
std::string BuffCoupl(const std::string& kB, const std::string& kC, const std::string& beta) {
    // The arguments come buffer first, while the text puts the coupler's kC first, so two swapped
    // arguments would still give a valid line. They are strings because the warnings quote a
    // figure as written in the file. The fixed forces, 850 for the coupler and 1000 for the
    // buffer, add up to the 1850 kN named in the expected warnings.
    return "BuffCoupl. CType=Screw kC=" + kC + " DmaxC=0.1 FmaxC=850 kB=" + kB +
           " DmaxB=0.1 FmaxB=1000 beta=" + beta + "\n";
}

// Replaces every "@" of the expected output by the path checked.
std::string WithPath(const std::string& expected, const std::string& path) {
    // Builds a new string instead of replacing in place, so an "@" that is part of the path is not
    // expanded again.
    std::string text;
    for (const char c : expected)
        text += c == '@' ? path : std::string(1, c);
    return text;
}

// A file that may load and still draw warnings. Passed is given apart from the text, because
// warnings alone leave it true while a refusal after them makes it false.
struct TWarningCase {
    std::string Name;
    std::string Text;     // of loco1.chk
    std::string Expected; // the whole output, "@" standing for the path
    bool Passed;
};

std::ostream& operator<<(std::ostream& out, const TWarningCase& c) {
    return out << c.Name;
}

class CheckWarnings : public testing::TestWithParam<TWarningCase> {};

// Compares the full output, so the order of the warnings counts as well as their text, and the
// outcome must come last.
TEST_P(CheckWarnings, PrintsTheWarningsBeforeTheOutcome) {
    const TWarningCase& c = GetParam();
    const TTempDir dir;
    const std::string path = dir.Write("loco1.chk", c.Text);
    const TCheckResult result = Check(path);
    EXPECT_EQ(result.Output, WithPath(c.Expected, path));
    EXPECT_EQ(result.Passed, c.Passed);
    // Counts the warnings a second time from the printed lines, so that a warning printed without
    // being counted, or counted without being printed, is caught in every case of the table.
    std::size_t warnings = 0;
    for (const std::string& line : Lines(result.Output))
        warnings += line.find(": warning: ") != std::string::npos ? 1 : 0;
    EXPECT_EQ(result.Warnings, warnings);
}

INSTANTIATE_TEST_SUITE_P(
    HostileInput, CheckWarnings,
    testing::Values(
        // The key search finds "M=" inside "BCM=": the vehicle weighs 3 kg, and such a light
        // vehicle cannot hold a real coupler.
        TWarningCase{"MassFromInsideBCM",
                     "Param. Category=train BCM=3.0 Vmax=80\n"
                     "Dimensions: L=14 H=4 W=3\n" +
                         BuffCoupl("5000", "3000", "0.3"),
                     "@: line 1: warning: \"M=\" was read from inside \"BCM=3.0\"\n"
                     "@: line 1: warning: \"M=3.0\" is below 1 t (M= is in kilograms)\n"
                     "@: line 3: warning: the link swings up at 0.02 s steps in a train of "
                     "vehicles like this one (3 kg, beta=0.3, FmaxB+FmaxC=1850 kN) whatever its "
                     "springs: the damping is too strong for the mass\n"
                     "OK @ loco1\n",
                     true},
        // The first match wins, also when the real key follows.
        TWarningCase{"MassFromInsideBCMBeforeTheRealOne",
                     "Param. Category=train BCM=3.0 M=40000 Vmax=80\nDimensions: L=14 H=4 W=3\n",
                     "@: line 1: warning: \"M=\" was read from inside \"BCM=3.0\"\n"
                     "@: line 1: warning: \"M=3.0\" is below 1 t (M= is in kilograms)\n"
                     "OK @ loco1\n",
                     true},
        TWarningCase{"WheelDiameterFromInsideBCD",
                     MinimalChk + "Wheels: BCD=0.15 D=1 Tw=1.435 Axle=2 Ad=1\n",
                     "@: line 3: warning: \"D=\" was read from inside \"BCD=0.15\"\n"
                     "@: line 3: warning: \"D=0.15\" is outside 0.2..3 m (D= is in metres)\n"
                     "OK @ loco1\n",
                     true},
        // The alternative named first: the main source and two of its figures come from it.
        TWarningCase{
            "MainLightFromTheAlternative",
            MinimalChk +
                "Light: AlterLight=Accu AlterLCap=350 AlterLMaxVoltage=24 Light=Generator\n",
            "@: line 3: warning: \"Light=\" was read from inside \"AlterLight=Accu\"\n"
            "@: line 3: warning: \"LCap=\" was read from inside \"AlterLCap=350\"\n"
            "@: line 3: warning: \"LMaxVoltage=\" was read from inside "
            "\"AlterLMaxVoltage=24\"\n"
            "OK @ loco1\n",
            true},
        TWarningCase{"FiguresInTheWrongUnits",
                     "Param. Category=train M=82 Vmax=1200\n"
                     "Dimensions: L=15740 H=4.5 W=2.95\n"
                     "Wheels: D=1250 Tw=1.435 Axle=Bo'Bo' Ad=3\n",
                     "@: line 1: warning: \"M=82\" is below 1 t (M= is in kilograms)\n"
                     "@: line 1: warning: \"Vmax=1200\" is above 600 km/h (Vmax= is in km/h)\n"
                     "@: line 2: warning: \"L=15740\" is above 100 m (L= is in metres)\n"
                     "@: line 3: warning: \"D=1250\" is outside 0.2..3 m (D= is in metres)\n"
                     "OK @ loco1\n",
                     true},
        TWarningCase{"TooSmallFigures",
                     "Param. Category=train M=40000 Vmax=0\nDimensions: L=0.5 H=4 W=3\n"
                     "Wheels: D=0.1 Tw=1.435 Axle=2 Ad=1\n",
                     "@: line 1: warning: \"Vmax=0\" is not above 0 km/h\n"
                     "@: line 2: warning: \"L=0.5\" is below 1 m\n"
                     "@: line 3: warning: \"D=0.1\" is outside 0.2..3 m (D= is in metres)\n"
                     "OK @ loco1\n",
                     true},
        TWarningCase{"NegativeFigures",
                     "Param. Category=train M=40000 Vmax=80\nDimensions: L=14 H=-4 W=3\n"
                     "Brake: NBpA=4 MBF=-20 MaxBP=0.38 BCN=2 BCR=0.2 BCD=0.15 BCM=3.4 HiPP=0.5 "
                     "LoPP=-0.35\n" +
                         BuffCoupl("5000", "-3000", "-0.3"),
                     "@: line 2: warning: \"H=-4\" is negative, and a height cannot be\n"
                     "@: line 3: warning: \"MBF=-20\" is negative, and a brake force cannot be\n"
                     "@: line 3: warning: \"LoPP=-0.35\" is negative, and a pressure cannot be\n"
                     "@: line 4: warning: \"kC=-3000\" is negative, and a spring stiffness "
                     "cannot be\n"
                     "@: line 4: warning: \"beta=-0.3\" is negative, and a damping factor cannot "
                     "be\n"
                     "@: line 4: warning: the link swings up at 0.02 s steps in a train of "
                     "vehicles like this one (40 t, beta=-0.3, FmaxB+FmaxC=1850 kN) whatever its "
                     "springs: a negative damping feeds every swing\n"
                     "OK @ loco1\n",
                     true},
        TWarningCase{"BetaAboveOne", MinimalChk + BuffCoupl("5000", "3000", "1.5"),
                     "@: line 3: warning: \"beta=1.5\" is above 1: beta is also the share of "
                     "energy an impact takes away\n"
                     "@: line 3: warning: the link swings up at 0.02 s steps in a train of "
                     "vehicles like this one (40 t, beta=1.5, FmaxB+FmaxC=1850 kN) whatever its "
                     "springs: the damping is too strong for the mass\n"
                     "OK @ loco1\n",
                     true},
        // A tolerant number that is none reads as 0; a required one stops the load (the status
        // says so).
        TWarningCase{"DecimalCommas",
                     "Param. Category=train M=40000 Vmax=80\nDimensions: L=14 H=4 W=3 Cx=0,3\n"
                     "Brake: NBpA=4 MBF=2,5\n",
                     "@: line 2: warning: \"Cx=0,3\": '0,3' is not a number and reads as 0\n"
                     "@: line 3: warning: \"MBF=2,5\": '2,5' is not a number and reads as 0\n"
                     "OK @ loco1\n",
                     true},
        // An 8-bit figure keeps its low 8 bits; the warnings on how keys were read come also
        // before a refusal.
        TWarningCase{"EightBitFigures", MinimalChk + "Brake: NBpA=260\nCntrl. MCPN=-1\n",
                     "@: line 3: warning: \"NBpA=260\": 260 does not fit 0..255 and reads as 4\n"
                     "@: line 4: warning: \"MCPN=-1\": -1 does not fit 0..255 and reads as 255\n" +
                         StatusLine("@", 4, -9),
                     false},
        TWarningCase{"KeyInsideAKeyBeforeARefusal",
                     "Param. Category=train BCM=3.0 M=40000 Vmax=80\nDimensions: L=14 H=4 W=3\n"
                     "Engine: EngineType=DieselEngine\n",
                     "@: line 1: warning: \"M=\" was read from inside \"BCM=3.0\"\n" +
                         StatusLine("@", 3, -13),
                     false},
        // Lines count as an editor counts them: the brake position rows included.
        TWarningCase{"StiffBuffersAfterATable",
                     MinimalChk +
                         "Cntrl. BrakeSystem=Pneumatic BCPN=1\n"
                         "-1 0.5 -1 2.0 Pneumatic\n"
                         "0 0.5 -1 1.5 Pneumatic\n"
                         "1 0.45 -1 1.5 Pneumatic\n" +
                         BuffCoupl("60000", "3000", "0.3"),
                     "@: line 7: warning: the buffer spring, 60000 kN/m, swings up at 0.02 s "
                     "steps in a train of vehicles like this one (40 t, beta=0.3, "
                     "FmaxB+FmaxC=1850 kN); it holds up to about 19800 kN/m\n"
                     "OK @ loco1\n",
                     true},
        TWarningCase{"UndampedLink", MinimalChk + BuffCoupl("5000", "3000", "0"),
                     "@: line 3: warning: the coupler spring, 3000 kN/m, swings up at 0.02 s "
                     "steps in a train of vehicles like this one (40 t, beta=0, "
                     "FmaxB+FmaxC=1850 kN); it holds up to about 1.16 kN/m\n"
                     "@: line 3: warning: the buffer spring, 5000 kN/m, swings up at 0.02 s steps "
                     "in a train of vehicles like this one (40 t, beta=0, FmaxB+FmaxC=1850 kN); "
                     "it holds up to about 1.16 kN/m\n"
                     "OK @ loco1\n",
                     true},
        // The two ends meet in a train of such vehicles: the link takes their mean.
        TWarningCase{"OneStiffEnd",
                     MinimalChk +
                         "BuffCoupl1. CType=Screw kC=3000 DmaxC=0.1 FmaxC=850 kB=5000 DmaxB=0.1 "
                         "FmaxB=1000 beta=0.3\n"
                         "BuffCoupl2. CType=Screw kC=3000 DmaxC=0.1 FmaxC=850 kB=50000 DmaxB=0.1 "
                         "FmaxB=1000 beta=0.3\n",
                     "@: line 4: warning: the buffer spring, 27500 kN/m, swings up at 0.02 s "
                     "steps in a train of vehicles like this one (40 t, beta=0.3, "
                     "FmaxB+FmaxC=1850 kN); it holds up to about 19800 kN/m\n"
                     "OK @ loco1\n",
                     true},
        // The sample coach's link, and a rigid link that carries no spring at all.
        TWarningCase{"SampleCoachLink", MinimalChk + BuffCoupl("5000", "3000", "0.3"),
                     "OK @ loco1\n", true},
        TWarningCase{"RigidLink", MinimalChk + "BuffCoupl. CType=Articulated beta=0\n",
                     "OK @ loco1\n", true}),
    [](const testing::TestParamInfo<TWarningCase>& info) { return info.param.Name; });

// A Bo'Bo' series-motor locomotive whose first resistor row connects groups x motors.
std::string BoBoLocomotive(int groups, int motors) {
    // The motors connected are groups x motors, to be matched with the four powered axles of
    // Bo'Bo': 2 x 2 = 4 fits and 1 x 2 = 2 does not. Everything else is the same in both uses, so
    // the product alone decides the outcome.
    return MinimalChk +
           "Wheels: D=1.25 Tw=1.435 Axle=Bo'Bo' Ad=3\n"
           "Cntrl. MCPN=1 AutoRelay=Yes\n"
           "Engine: EngineType=ElectricSeriesMotor nmax=1200\n"
           "RList: Size=1\n"
           "0 5.0 0 0 0\n"
           "1 5.0 " +
           std::to_string(groups) + " " + std::to_string(motors) + " 1\n";
}

TEST(CheckChkFile, ReportsAVehicleThatPrepareVehicleRefusesAsInconsistent) {
    // Each text is paired with the line count to be reported. For the locomotive 6 is MinimalChk's
    // two lines with Wheels, Cntrl., Engine and RList; the two resistor rows are not in this
    // count, unlike the line numbers given for a bad token.
    const std::vector<std::pair<std::string, std::int32_t>> inconsistent = {
        {BoBoLocomotive(1, 2), 6},                       // 2 motors for 4 powered axles
        {MinimalChk + "Brake: BrakeType=Oerlikon\n", 3}, // brake type, no brake system
    };
    for (const auto& [text, lines] : inconsistent) {
        // Adds the text of the file to any failure below, as both rounds of the loop share the
        // same assertions.
        SCOPED_TRACE(text);
        const TTempDir dir;
        const std::string path = dir.Write("loco1.chk", text);
        const TCheckResult result = Check(path);
        EXPECT_FALSE(result.Passed);
        // These vehicles get past the loader, so the status is 0 and the words after it mark the
        // failure. Only the text up to the opening bracket is compared, and below it the closing
        // one; the reason between them may change its wording freely.
        EXPECT_TRUE(StartsWith(result.Output,
                               path + ": line " + std::to_string(lines) +
                                   ": status 0: the file loads but the vehicle is inconsistent ("))
            << result.Output;
        EXPECT_EQ(result.Output.substr(result.Output.size() - 2), ")\n");
    }
}

// The counterpart of the refused locomotive: 2 groups of 2 motors give one for each of the four
// powered axles, and the same file then loads without a single warning.
TEST(CheckChkFile, AcceptsABoBoLocomotiveWithOneMotorPerPoweredAxle) {
    const TTempDir dir;
    const std::string path = dir.Write("loco1.chk", BoBoLocomotive(2, 2));
    EXPECT_EQ(Check(path).Output, "OK " + path + " loco1\n");
}

// The results are joined into one exit code, while each path still gets its own line.
TEST(CheckChkFiles, ChecksEveryFileInOrderAndFailsWhenAnyFails) {
    const TTempDir dir;
    const std::string good = dir.Write("good.chk", MinimalChk);
    const std::string missing = dir.Dir() + "missing.chk";

    std::ostringstream allGood;
    // The same path twice must give two lines: repeated paths are not merged.
    EXPECT_EQ(CheckChkFiles({good, good}, allGood), CheckAllLoaded);
    EXPECT_EQ(allGood.str(), "OK " + good + " good\nOK " + good + " good\n");

    std::ostringstream oneBad;
    // The missing file stands in the middle, so the line for the last file shows that a failure
    // does not end the loop, and the result shows that a later success does not hide it.
    EXPECT_EQ(CheckChkFiles({good, missing, good}, oneBad), CheckSomeFailed);
    EXPECT_EQ(oneBad.str(), "OK " + good + " good\n" +
                                CannotOpenLine(missing, missing, "no such file") + "OK " + good +
                                " good\n");
}

// Whatever a path holds, the validator writes its warnings, then exactly one line about the
// outcome, and returns.
void ExpectOneOutcomeLineAbout(const std::string& path, const TCheckResult& result) {
    // The checks up to the line count are ASSERTs because the rest relies on them: back() on an
    // empty string or vector is undefined. An ASSERT leaves only this helper, so a caller that
    // wants to stop must ask HasFailure.
    ASSERT_FALSE(result.Output.empty());
    ASSERT_EQ(result.Output.back(), '\n') << result.Output;
    const std::vector<std::string> lines = Lines(result.Output);
    // One line for each counted warning and one for the outcome: with 2 warnings there must be
    // exactly 3 lines. Output that is cut short and output with a stray line both fail here.
    ASSERT_EQ(lines.size(), result.Warnings + 1) << result.Output;
    // Visits all but the last line. Writing i + 1 < size() avoids size() - 1, which would wrap
    // round to a huge number for an empty vector.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        EXPECT_TRUE(StartsWith(lines[i], path + ": ")) << lines[i];
        EXPECT_NE(lines[i].find(": warning: "), std::string::npos) << lines[i];
    }
    // The last line has to agree with Passed: "OK", the path and a space before the type name, or
    // the path with a line number. The reason for a failure is left open, since random files can
    // fail in many ways.
    if (result.Passed)
        EXPECT_TRUE(StartsWith(lines.back(), "OK " + path + " ")) << result.Output;
    else
        EXPECT_TRUE(StartsWith(lines.back(), path + ": line ")) << result.Output;
}

TEST(CheckChkFile, ReportsADirectoryNamedLikeAFileWithoutCrashing) {
    const TTempDir dir;
    const std::string path = dir.Dir() + "folder.chk";
    std::filesystem::create_directory(path);
    // Listing a directory as a file must end in a normal report: the path exists and its name is
    // well formed, so only its kind can give it away before any reading starts.
    const TCheckResult result = Check(path);
    EXPECT_FALSE(result.Passed);
    EXPECT_EQ(result.Output, CannotOpenLine(path, path, "is a directory"));
}

// Files stitched from section markers, keys, numbers, line ends and random bytes, with a fixed
// seed: the loader and the validator must survive every one of them.
TEST(CheckChkFile, WritesWarningsAndOneOutcomeLineForAnyBytes) {
    // Keys such as "BCPN=" and "Size=" have no value of their own, so whatever piece comes next
    // becomes it: a number, another key or a line end. The numbers include 256, one past an 8-bit
    // figure, and 1e400, beyond the range of a double. The NUL is built with std::string(1, '\0')
    // because a literal would end at it and give an empty piece.
    const std::vector<std::string> pieces = {"Param. ",
                                             "Load: ",
                                             "Dimensions: ",
                                             "Wheels: ",
                                             "Brake: ",
                                             "BuffCoupl. ",
                                             "Cntrl. ",
                                             "Light: ",
                                             "Power: ",
                                             "Engine: ",
                                             "MotorParamTable:",
                                             "Circuit: ",
                                             "RList: ",
                                             "Category=train ",
                                             "M=40000 ",
                                             "Vmax=80 ",
                                             "L=14 H=4 W=3 ",
                                             "D=1 Tw=1.435 Ad=1 ",
                                             "Axle=Bo'Bo' ",
                                             "BrakeSystem=Pneumatic ",
                                             "BrakeType=Oerlikon ",
                                             "BCPN=",
                                             "MCPN=",
                                             "SCPN=",
                                             "Size=",
                                             "EngineType=ElectricSeriesMotor ",
                                             "nmax=1000 ",
                                             "AutoRelay=Yes ",
                                             "MaxBP=0.4 ",
                                             "BCN=",
                                             "LoadAccepted=x ",
                                             "EnginePower=Generator ",
                                             "MaxVoltage=",
                                             "\n",
                                             "\r\n",
                                             "\r",
                                             "\t",
                                             " ",
                                             "-1",
                                             "0",
                                             "1",
                                             "9",
                                             "11",
                                             "65",
                                             "256",
                                             "1e400",
                                             "$FF",
                                             "x",
                                             ":",
                                             "=",
                                             "/",
                                             "\x1a",
                                             std::string(1, '\0'),
                                             "abc"};
    // The C++ standard fixes the output of mt19937 for a seed. The draws are cut down with % and
    // not through a library distribution, whose results may differ between implementations, so the
    // files are the same everywhere.
    std::mt19937 generator(20240611);
    const TTempDir dir;
    // Each round overwrites fuzz.chk, so the directory never holds more than one file.
    for (int file = 0; file < 3000; ++file) {
        std::string text;
        // From 0 to 59 pieces, so empty files are tried as well.
        const unsigned length = generator() % 60;
        // About one piece in eight is a single random byte, the low 8 bits of a draw; the others
        // come from the list, which keeps enough structure for the text to reach the parsers of
        // the sections. Adding or reordering pieces changes all the files that follow from the
        // seed.
        for (unsigned i = 0; i < length; ++i)
            text += generator() % 8 == 0 ? std::string(1, static_cast<char>(generator()))
                                         : pieces[generator() % pieces.size()];
        const std::string path = dir.Write("fuzz.chk", text);
        // Prints the text with its control bytes escaped, so a failing file can be rebuilt from
        // the log after later rounds have overwritten it.
        SCOPED_TRACE(testing::PrintToString(text));
        ExpectOneOutcomeLineAbout(path, Check(path));
        // Ends the loop at the first bad file: the helper's ASSERT does not stop this test, and
        // the same fault could otherwise be reported for thousands of files.
        if (HasFailure())
            break;
    }
}

// --- the executable ----------------------------------------------------------------------------

TProcessResult RunInTempDir(const std::vector<std::string>& arguments) {
    // Gives the program a new directory of its own. Files that a test has made elsewhere must
    // therefore be passed with their full path, and a bare name such as "x.chk" finds nothing.
    const TTempDir dir;
    return RunQuorindRun(arguments, dir.Dir());
}

std::vector<std::string> SampleFiles() {
    std::vector<std::string> paths;
    // Takes the top level only and just the lower-case ".chk". The order of a directory_iterator
    // is unspecified, so callers have to build what they expect from this same list.
    for (const auto& entry : std::filesystem::directory_iterator(SampleVehicleDir()))
        if (entry.path().extension() == ".chk")
            paths.push_back(entry.path().string());
    return paths;
}

TEST(QuorindRun, ChecksEverySampleFileAndExitsWithZero) {
    const std::vector<std::string> samples = SampleFiles();
    // Guards against a wrong or empty sample directory, with which the rest would compare next to
    // nothing. It is an ASSERT so that the program is not started for it.
    ASSERT_GE(samples.size(), 4u);
    std::vector<std::string> arguments = {"--check"};
    arguments.insert(arguments.end(), samples.begin(), samples.end());
    const TProcessResult run = RunInTempDir(arguments);
    EXPECT_EQ(run.ExitStatus, 0) << run.Err;
    std::string expected;
    // stem() drops only the last extension, so it matches the type name as long as no sample has a
    // second ".chk" in its name. The comparison also demands that the samples load without
    // warnings.
    for (const std::string& path : samples)
        expected += "OK " + path + " " + std::filesystem::path(path).stem().string() + "\n";
    EXPECT_EQ(run.Out, expected);
    EXPECT_EQ(run.Err, "");
}

// Status 1 means that the program ran and a file failed, as opposed to 2 for a command line it
// does not accept. The report goes to the standard output in both the good and the bad case.
TEST(QuorindRun, ExitsWithOneWhenAFileFails) {
    const TTempDir dir;
    const std::string missing = dir.Dir() + "missing.chk";
    const TProcessResult run = RunInTempDir({"--check", missing});
    EXPECT_EQ(run.ExitStatus, 1);
    EXPECT_EQ(run.Out, CannotOpenLine(missing, missing, "no such file"));
}

TEST(QuorindRun, ExitsWithTwoOnBadOptions) {
    // x.chk does not exist, and yet the status is 2 and not 1: a bad option takes precedence over
    // the outcome of the files. The message must name the option at fault.
    const TProcessResult unknown = RunInTempDir({"--check", "x.chk", "--frobnicate"});
    EXPECT_EQ(unknown.ExitStatus, 2);
    EXPECT_NE(unknown.Err.find("--frobnicate"), std::string::npos) << unknown.Err;

    // --check needs at least one path; an empty list is an error and does not count as a check
    // that passed.
    const TProcessResult noFiles = RunInTempDir({"--check"});
    EXPECT_EQ(noFiles.ExitStatus, 2);
    EXPECT_NE(noFiles.Err.find("--check"), std::string::npos) << noFiles.Err;

    // A check is no run: the options of a run do not go with it.
    const TProcessResult withRunOption = RunInTempDir({"--seconds", "5", "--check", "x.chk"});
    EXPECT_EQ(withRunOption.ExitStatus, 2);
    EXPECT_NE(withRunOption.Err.find("--seconds"), std::string::npos) << withRunOption.Err;
}

TEST(QuorindRun, WarnsWithoutFailingUnlessStrict) {
    const TTempDir dir;
    // This file loads but draws two warnings: the mass is read as 3.0 from inside "BCM=3.0", and
    // that figure is then below 1 t.
    const std::string light = dir.Write(
        "light.chk", "Param. Category=train BCM=3.0 M=40000 Vmax=80\nDimensions: L=14 H=4 W=3\n");
    const std::string good = dir.Write("good.chk", MinimalChk);
    // Shared by the lenient and the strict run, because --strict changes the exit status and
    // nothing of what is printed: the file with warnings keeps its "OK" line. The file without
    // warnings comes second, to show that the check goes on after the warnings.
    const std::string expected = light +
                                 ": line 1: warning: \"M=\" was read from inside "
                                 "\"BCM=3.0\"\n" +
                                 light +
                                 ": line 1: warning: \"M=3.0\" is below 1 t (M= is in "
                                 "kilograms)\n" +
                                 "OK " + light + " light\nOK " + good + " good\n";

    const TProcessResult lenient = RunInTempDir({"--check", light, good});
    EXPECT_EQ(lenient.ExitStatus, 0) << lenient.Err;
    EXPECT_EQ(lenient.Out, expected);
    EXPECT_EQ(lenient.Err, "");

    // With --strict the two warnings are enough for status 1, although both files load.
    const TProcessResult strict = RunInTempDir({"--strict", "--check", light, good});
    EXPECT_EQ(strict.ExitStatus, 1) << strict.Err;
    EXPECT_EQ(strict.Out, expected);

    // --strict may stand before --check or after the paths, where it must not be taken for another
    // file. Without warnings it leaves the status at 0.
    const TProcessResult strictClean = RunInTempDir({"--check", good, "--strict"});
    EXPECT_EQ(strictClean.ExitStatus, 0) << strictClean.Err;
    EXPECT_EQ(strictClean.Out, "OK " + good + " good\n");
}

// A run has no warnings of the validator to judge, so --strict with run options is a bad command
// line, and the message points to the option it belongs with.
TEST(QuorindRun, StrictGoesWithCheckOnly) {
    const TProcessResult run = RunInTempDir({"--strict", "--seconds", "5"});
    EXPECT_EQ(run.ExitStatus, 2);
    EXPECT_NE(run.Err.find("--check"), std::string::npos) << run.Err;
}

TEST(QuorindRun, HelpDescribesTheToolAndExitsWithZero) {
    // Help is a request that succeeds, so it gives status 0 and goes to the standard output, where
    // the text is looked for. Only its opening words and the two check options are pinned, which
    // leaves the rest free to change.
    const TProcessResult run = RunInTempDir({"--help"});
    EXPECT_EQ(run.ExitStatus, 0);
    EXPECT_TRUE(StartsWith(run.Out, "Quorind headless runner: ")) << run.Out;
    EXPECT_NE(run.Out.find("--check"), std::string::npos);
    EXPECT_NE(run.Out.find("--strict"), std::string::npos);
}

} // namespace
