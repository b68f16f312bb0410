// Numeric, flag and chance helpers, the random generator, and the text and number utilities.
#include "mctools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

TEST(NumericHelpers, MaxMinAndSign) {
    EXPECT_EQ(MaxOf(2.0, 2.0), 2.0);
    EXPECT_EQ(MinOf(2.0, 2.0), 2.0);
    EXPECT_EQ(MaxOf(-1.0, 3.0), 3.0);
    EXPECT_EQ(MinOf(-1.0, 3.0), -1.0);
    EXPECT_EQ(SignOf(0.0), 0);
    // Negative zero compares equal to zero, so its sign bit must not count.
    EXPECT_EQ(SignOf(-0.0), 0);
    // There is no dead band around zero: the tiniest positive number is already positive.
    EXPECT_EQ(SignOf(1e-300), 1);
    EXPECT_EQ(SignOf(-7.5), -1);
}

// The value masked has to equal the mask: 7 & 6 is 6, but 5 & 6 is only 4. An empty mask asks for
// nothing, so it is met by 0 as well.
TEST(FlagHelpers, HasFlagsNeedsEveryBitOfTheMask) {
    EXPECT_TRUE(HasFlags(0, 0));
    EXPECT_TRUE(HasFlags(0xFF, 0));
    EXPECT_TRUE(HasFlags(7, 6));
    EXPECT_FALSE(HasFlags(5, 6));
}

TEST(FlagHelpers, ChangeFlagsActsOnlyOnTheWholeGroup) {
    struct Case {
        std::uint8_t before;
        // A positive delta sets the bits of its value and a negative one clears the bits of its
        // magnitude, so 3 and -3 act on the same two bits, 1 and 2. The result tells whether
        // anything changed.
        std::int32_t delta;
        bool changed;
        std::uint8_t after;
    };
    const std::vector<Case> cases = {
        {1, 3, false, 1},       // bit 1 already set: the group is not added
        {0, 3, true, 3},        // neither bit set: both are added
        {3, -3, true, 0},       // both set: both are cleared
        {1, -3, false, 1},      // only one of them set: nothing is cleared
        {0, 128, true, 128},    // damage bit set once
        {128, 128, false, 128}, // a second time changes nothing
        {5, 0, false, 5},       // delta 0 never changes anything
    };
    for (const Case& c : cases) {
        // ChangeFlags alters its argument in place and the row is const, so each case works on a
        // copy.
        std::uint8_t flags = c.before;
        // The cast to int is for the message only: a stream prints a std::uint8_t as a character.
        EXPECT_EQ(ChangeFlags(flags, c.delta), c.changed) << int(c.before) << " " << c.delta;
        EXPECT_EQ(flags, c.after) << int(c.before) << " " << c.delta;
    }
}

TEST(ChanceTests, AtOrBelowTheThresholdNoNumberIsDrawn) {
    // The count is compared because an unneeded draw would shift the values that later events get
    // from the same sequence. Reaching the threshold exactly, as 1.0 does, still draws nothing.
    const std::uint64_t before = RandomDrawCount();
    EXPECT_FALSE(OverLimitChance(1.0, 1.0, 1.0));
    EXPECT_FALSE(DriverOverLimitChance(0.5, 1.0, 1.0));
    EXPECT_EQ(RandomDrawCount(), before);
}

TEST(ChanceTests, BeyondTheThresholdTheChanceFallsWithTheTest) {
    // test 2, threshold 1, probability 1: the event happens when the draw is below 0.5.
    {
        const TScriptedDraws draws{0.49, 0.51};
        EXPECT_TRUE(OverLimitChance(2.0, 1.0, 1.0));
        EXPECT_FALSE(OverLimitChance(2.0, 1.0, 1.0));
        // Two calls used two values, so each call beyond the threshold draws exactly once.
        EXPECT_EQ(draws.Remaining(), 0u);
    }
    {
        // 0.0 is the lowest value a draw can have. With probability 0 it still must not pass, so
        // the draw has to be strictly below the chance.
        const TScriptedDraws draws{0.0};
        EXPECT_FALSE(DriverOverLimitChance(2.0, 1.0, 0.0)); // probability 0: never
    }
}

TEST(RandomGenerator, SeededSequenceIsReproducibleAndInTheUnitInterval) {
    SetRandomSeed(DefaultRandomSeed);
    std::vector<double> first;
    for (int i = 0; i < 1000; ++i) {
        first.push_back(RandomDraw());
        ASSERT_GE(first.back(), 0.0);
        ASSERT_LT(first.back(), 1.0);
    }
    SetRandomSeed(DefaultRandomSeed);
    // Compared exactly: the same seed has to give the same doubles, bit for bit.
    for (double expected : first)
        ASSERT_EQ(RandomDraw(), expected);
    SetRandomSeed(12345);
    EXPECT_NE(RandomDraw(), first[0]);
}

TEST(RandomGenerator, EachThreadDrawsItsOwnSequence) {
    // A thread seeds and draws without moving the generator of another: two threads seeded
    // alike draw alike, interleaved as they may be, and this thread's next draw is untouched.
    SetRandomSeed(DefaultRandomSeed);
    RandomDraw();
    // The second draw is noted, then the seed is set again and one draw taken, so this value is
    // due next. If the threads below moved this thread's generator, the check after them would see
    // another number.
    const double mainSecond = RandomDraw();
    SetRandomSeed(DefaultRandomSeed);
    RandomDraw();
    std::vector<double> drawn[2];
    {
        // Each thread writes only to its own vector, and the vectors are read after both joins, so
        // they need no lock. They are declared outside this block and so outlive the threads that
        // hold references to them.
        std::vector<std::thread> threads;
        for (std::vector<double>& draws : drawn)
            threads.emplace_back([&draws] {
                SetRandomSeed(777);
                for (int i = 0; i < 2000; ++i)
                    draws.push_back(RandomDraw());
            });
        for (std::thread& thread : threads)
            thread.join();
    }
    EXPECT_EQ(drawn[0], drawn[1]);
    EXPECT_EQ(RandomDraw(), mainSecond);
    SetRandomSeed(777);
    EXPECT_EQ(RandomDraw(), drawn[0][0]);
}

TEST(RandomGenerator, FirstDrawOfTheDefaultSeedIsPlatformIndependent) {
    // mt19937 with seed 5489 starts 3499211612, 581869302; the 53-bit combination of their
    // high bits is fixed by the formula, whatever the standard library.
    SetRandomSeed(DefaultRandomSeed);
    // One draw uses two generator outputs. The first gives its upper 27 bits and the second its
    // upper 26; multiplying by 67108864, which is 2^26, puts them side by side, and dividing the
    // 53-bit number by 2^53 brings it below 1.
    const double expected =
        ((3499211612u >> 5) * 67108864.0 + (581869302u >> 6)) / 9007199254740992.0;
    EXPECT_EQ(RandomDraw(), expected);
}

TEST(RandomGenerator, ScriptsNestAndFallBackToTheGenerator) {
    SetRandomSeed(DefaultRandomSeed);
    const double generatorFirst = RandomDraw();
    SetRandomSeed(DefaultRandomSeed);
    {
        const TScriptedDraws outer{0.25};
        {
            const TScriptedDraws inner{0.75};
            // The newest script is used first. When it ends, the outer one carries on with its own
            // value, still unused.
            EXPECT_EQ(RandomDraw(), 0.75);
        }
        EXPECT_EQ(RandomDraw(), 0.25);
        // This is the generator's very first value, so the two scripted draws did not advance it.
        EXPECT_EQ(RandomDraw(), generatorFirst); // script used up: back to the generator
    }
}

// Whatever is drawn while a keeper lives, the generator, its count and a running script are
// as they were once it ends.
TEST(RandomGenerator, KeeperPutsTheWholeStateBack) {
    SetRandomSeed(DefaultRandomSeed);
    RandomDraw();
    const TScriptedDraws script{0.125, 0.375};
    EXPECT_EQ(RandomDraw(), 0.125);
    const std::uint64_t count = RandomDrawCount();
    {
        // Inside this block the draws use up the script, fall through to the generator and then
        // give it another seed. All three kinds of state have therefore changed by the time the
        // keeper ends.
        const TRandomStateKeeper keeper;
        EXPECT_EQ(RandomDraw(), 0.375);
        RandomDraw();
        SetRandomSeed(99);
        RandomDraw();
        EXPECT_NE(RandomDrawCount(), count);
    }
    EXPECT_EQ(RandomDrawCount(), count);
    EXPECT_EQ(RandomDraw(), 0.375);
    // The script is used up: the next draw is the generator's second since the seeding.
    const double next = RandomDraw();
    // Works out the expected value independently: seed again, drop the first draw, which was made
    // before the script began, and compare the second.
    SetRandomSeed(DefaultRandomSeed);
    RandomDraw();
    EXPECT_EQ(RandomDraw(), next);
}

TEST(TextUtilities, ExtractKeyWordFindsTheFirstOccurrenceAnywhere) {
    struct Case {
        std::string line, key, word;
    };
    // The result runs from the key to the next space or the end of the line and includes the key.
    // An absent key gives an empty text, while a key without a value gives the key alone, so the
    // two cases can be told apart here.
    const std::vector<Case> cases = {
        {"Param. Category=train M=80000", "M=", "M=80000"},
        {"Dimensions: L=20 H=4", "W=", ""},
        {"Light: AlterLight=Accu Light=Generator", "Light=", "Light=Accu"}, // inside a longer key
        {"Param. M=80\tVmax=100", "M=", "M=80\tVmax=100"},                  // a tab is no separator
        {"Param. M=80\tVmax=100", "Vmax=", "Vmax=100"},
        {"Engine: Trans=18:73", "Trans=", "Trans=18:73"},
        {"Cntrl. BCPN=", "BCPN=", "BCPN="},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExtractKeyWord(c.line, c.key), c.word) << c.line << " / " << c.key;
}

TEST(TextUtilities, ExtractKeyWordFindsKeysFarIntoALongLine) {
    // The key starts at index 7 + 300 + 1 = 308, past the 255 characters that a one-byte length or
    // index could reach.
    const std::string line = "Param. " + std::string(300, 'x') + " M=42000";
    EXPECT_EQ(ExtractKeyWord(line, "M="), "M=42000");
}

TEST(TextUtilities, ExtractValueCutsAfterTheFirstEquals) {
    EXPECT_EQ(ExtractValue("M=80000"), "80000");
    EXPECT_EQ(ExtractValue("Trans=18:73"), "18:73");
    EXPECT_EQ(ExtractValue("a=b=c"), "b=c");
    // Without an equals sign the whole text is the value. An absent key and an empty value both
    // come out empty, so the difference ExtractKeyWord makes is lost at this step.
    EXPECT_EQ(ExtractValue("word"), "word");
    EXPECT_EQ(ExtractValue("M="), "");
    EXPECT_EQ(ExtractValue(""), "");
}

TEST(TextUtilities, TrimTextModes) {
    // Mode 0 trims both ends, -1 the front and 1 the back. The 5 tried below leaves the text as it
    // is.
    EXPECT_EQ(TrimText("  a  ", 0), "a");
    EXPECT_EQ(TrimText("  a  ", -1), "a  ");
    EXPECT_EQ(TrimText("  a  ", 1), "  a");
    EXPECT_EQ(TrimText("  a  ", 5), "  a  ");
    EXPECT_EQ(TrimText("\ta\t", 0), "\ta\t"); // only spaces are removed
    EXPECT_EQ(TrimText("   ", 0), "");
}

TEST(TextUtilities, ByteToTextRightAlignsInTwoColumns) {
    EXPECT_EQ(ByteToText(3), " 3");
    EXPECT_EQ(ByteToText(12), "12");
    // Two columns are a minimum: a third digit widens the text and is not cut.
    EXPECT_EQ(ByteToText(255), "255");
    EXPECT_EQ(ByteToText(0), " 0");
}

TEST(NumberConversions, StrictIntegers) {
    struct Case {
        std::string text;
        std::int32_t value;
        std::int32_t error; // 0: well formed
    };
    // On failure the value is 0 and the error is the position, from 1, of the character that could
    // not be accepted. A text that ends too soon fails one past its end, as "0x" does at 3.
    // Numbers too large fail at the digit that overflows, the tenth in 2147483648. Hexadecimal
    // covers the whole 32-bit pattern, so $FFFFFFFF is -1 and no overflow. The lowest integer is
    // written as a difference because 2147483648 does not fit an int literal.
    const std::vector<Case> cases = {
        {"42", 42, 0},
        {"-7", -7, 0},
        {"+7", 7, 0},
        {"  12", 12, 0},
        {"$1F", 31, 0},
        {"x1f", 31, 0},
        {"X10", 16, 0},
        {"0x1F", 31, 0},
        {"0X10", 16, 0},
        {"$FFFFFFFF", -1, 0},
        {"2147483647", 2147483647, 0},
        {"-2147483648", -2147483647 - 1, 0},
        {"", 0, 1},
        {"-", 0, 2},
        {"80t", 0, 3},
        {"-$1F", 0, 2},
        {"12 ", 0, 3},
        {"1.5", 0, 2},
        {"2147483648", 0, 10},
        {"$100000000", 0, 10},
        {"0x", 0, 3},
    };
    for (const Case& c : cases) {
        // Cleared before each case, as a successful conversion leaves an old error in place.
        ConversionError = 0;
        EXPECT_EQ(TextToIntStrict(c.text), c.value) << '"' << c.text << '"';
        EXPECT_EQ(ConversionError, c.error) << '"' << c.text << '"';
    }
}

TEST(NumberConversions, StrictReals) {
    struct Case {
        std::string text;
        double value;
        std::int32_t error;
    };
    // Positions are counted as for integers: "1.2.3" fails at its second point, character 4, and
    // "1e+" one past its end. Hexadecimal is refused here, so "$10" fails at once. The tab in the
    // last case is the third character, which is where the loader's status 3 for such a line comes
    // from.
    const std::vector<Case> cases = {
        {"80000", 80000.0, 0}, {"12.", 12.0, 0},         {".5", 0.5, 0},
        {"-0.35", -0.35, 0},   {"+2", 2.0, 0},           {"1e-3", 0.001, 0},
        {"2.5E+2", 250.0, 0},  {"  3", 3.0, 0},          {"", 0.0, 1},
        {"-", 0.0, 2},         {"1e", 0.0, 3},           {"80t", 0.0, 3},
        {".", 0.0, 2},         {"1e+", 0.0, 4},          {"1.2.3", 0.0, 4},
        {"$10", 0.0, 1},       {"80\tVmax=100", 0.0, 3},
    };
    for (const Case& c : cases) {
        ConversionError = 0;
        EXPECT_DOUBLE_EQ(TextToRealStrict(c.text), c.value) << '"' << c.text << '"';
        EXPECT_EQ(ConversionError, c.error) << '"' << c.text << '"';
    }
}

TEST(NumberConversions, StrictConversionNeverClearsAnEarlierError) {
    // Because the error stays, several values can be converted in a row and checked once at the
    // end. The caller has to set it to 0 beforehand.
    ConversionError = 5;
    EXPECT_EQ(TextToIntStrict("3"), 3);
    EXPECT_EQ(TextToRealStrict("3.5"), 3.5);
    EXPECT_EQ(ConversionError, 5);
}

TEST(NumberConversions, TolerantConversionsLeaveTheErrorAlone) {
    ConversionError = 0;
    EXPECT_EQ(TextToInt(""), 0);
    EXPECT_EQ(TextToReal(""), 0.0);
    EXPECT_EQ(TextToInt("$1F"), 31);
    EXPECT_EQ(TextToReal("0.25"), 0.25);
    // The results are dropped on purpose, as only the error variable is of interest here.
    TextToInt("junk");
    TextToReal("junk");
    EXPECT_EQ(ConversionError, 0);
}

TEST(NumberConversions, HugeExponentsNeverGiveInfinity) {
    ConversionError = 0;
    // Too large a number is refused with an error and gives 0, so no infinity gets into later
    // arithmetic.
    EXPECT_EQ(TextToRealStrict("1e999"), 0.0);
    EXPECT_NE(ConversionError, 0);
    ConversionError = 0;
    EXPECT_EQ(TextToRealStrict("1e-999"), 0.0); // underflows to zero, a valid number
    EXPECT_EQ(ConversionError, 0);
}

TEST(NumberFormats, RealAutoWithTheDisplayWidth) {
    struct Case {
        double value;
        std::string text;
    };
    // Width 0 gives a field of 8 columns, which is a minimum: 1234567.8 takes nine and is not cut.
    // Values as small as 0.0001 switch to an exponent of four digits, while 0.00015 is still
    // written out. Zero uses the exponent form too, and negative zero loses its sign.
    const std::vector<Case> cases = {
        {1.5, "   1.500"},      {50.0, "    50.0"},       {120.0, "   120.0"},
        {-0.35, "  -0.350"},    {0.02, " 0.02000"},       {3000.0, "  3000.0"},
        {123456.7, "123456.7"}, {1234567.8, "1234567.8"}, {0.00005, " 5.0E-0005"},
        {0.0, " 0.0E+0000"},    {-0.0, " 0.0E+0000"},     {-0.000012, "-1.2E-0005"},
        {0.0001, " 1.0E-0004"}, {-10.0, "  -10.00"},      {99.99, "   100.0"},
        {0.125, "  0.1250"},    {2.5e36, " 2.5E+0036"},   {1e-300, " 1.0E-0300"},
        {0.00015, "0.0001500"}, {99.94, "    99.9"},      {0.9996, "   1.000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatRealAuto(0, c.value), c.text) << c.value;
}

TEST(NumberFormats, RealAutoRoundsHalvesAwayFromZero) {
    // 0.5 in the last place is exact in binary for these, so they are true ties.
    EXPECT_EQ(FormatRealAuto(0, 100.25), "   100.3");
    // The tie moves away from zero on the negative side too. Rounding halves to the even digit
    // would give 100.2 and -100.2 for this pair.
    EXPECT_EQ(FormatRealAuto(0, -100.25), "  -100.3");
    EXPECT_EQ(FormatRealAuto(0, 0.00015625), "0.0001563");
    // Rounding up may carry into a new integer digit.
    EXPECT_EQ(FormatRealAuto(0, 999.96), "  1000.0");
    // 1.005 is stored a little below the tie and rounds down.
    EXPECT_EQ(FormatRealAuto(0, 10.05), "   10.05");
}

TEST(NumberFormats, RealAutoWiderFieldsShowMoreDigits) {
    // Four more columns than the minimum bring two more decimals, 1.500 to 1.50000; the rest is
    // padding in front.
    EXPECT_EQ(FormatRealAuto(12, 1.5), "     1.50000");
    EXPECT_EQ(FormatRealAuto(12, 0.00005), " 5.000E-0005");
    EXPECT_EQ(FormatRealAuto(5, 1.5), "   1.500"); // widths below 8 count as 8
    const std::string widest = FormatRealAuto(255, 0.0002);
    EXPECT_EQ(widest.size(), 255u);
    EXPECT_EQ(widest.substr(widest.size() - 8), "00000000");
}

TEST(NumberFormats, NonFiniteValuesStillShowAsText) {
    EXPECT_EQ(FormatRealAuto(0, std::nan("")), "     Nan");
    EXPECT_EQ(FormatRealAuto(0, HUGE_VAL), "    +Inf");
    // The text is padded to 23 characters, the width of any other log number: 19 spaces and the
    // four of "-Inf".
    EXPECT_EQ(FormatLogReal(-HUGE_VAL), std::string(19, ' ') + "-Inf");
}

TEST(NumberFormats, Int3) {
    EXPECT_EQ(FormatInt3(0), "  0");
    EXPECT_EQ(FormatInt3(12), " 12");
    EXPECT_EQ(FormatInt3(-5), " -5");
    EXPECT_EQ(FormatInt3(1234), "1234");
    // The lowest integer has no positive counterpart in 32 bits, so a formatter that first negates
    // the value would fail on it.
    EXPECT_EQ(FormatInt3(-2147483647 - 1), "-2147483648");
}

TEST(NumberFormats, LogRealHasExactlyTwentyThreeCharacters) {
    struct Case {
        double value;
        std::string text;
    };
    // The 23 characters are a sign or space, one digit, the point, 14 decimals, the E, the
    // exponent's sign and its four digits. Rounding may carry through every digit:
    // -9.999999999999999 has 15 nines after the point, one more than fits, so it becomes -1 with
    // the exponent raised to 1.
    const std::vector<Case> cases = {
        {0.02, " 2.00000000000000E-0002"},       {0.0, " 0.00000000000000E+0000"},
        {0.2, " 2.00000000000000E-0001"},        {-1.0, "-1.00000000000000E+0000"},
        {123456.789, " 1.23456789000000E+0005"}, {1.0 / 3.0, " 3.33333333333333E-0001"},
        {2.0 / 3.0, " 6.66666666666667E-0001"},  {-9.999999999999999, "-1.00000000000000E+0001"},
        {1e-310, " 9.99999999999997E-0311"}, // subnormal: stored a little below
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatLogReal(c.value), c.text) << c.value;
        EXPECT_EQ(FormatLogReal(c.value).size(), 23u);
    }
}
