// Reading characteristics text files: line ends, the end-of-file mark, words and tokens, and
// why a path cannot be opened.
#include "chk_fixture.h"
#include "mctools.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

// Writes the bytes to a temporary file and collects ReadLine results until AtEnd. The directory is
// declared before the reader, so it is destroyed after it.
std::vector<std::string> LinesOf(const std::string& bytes) {
    const TTempDir dir;
    TTextFile file;
    // EXPECT rather than ASSERT: a failing ASSERT returns without a value, which does not compile
    // in a function that returns a vector.
    EXPECT_TRUE(file.Open(dir.Write("lines.txt", bytes)));
    std::vector<std::string> lines;
    while (!file.AtEnd())
        lines.push_back(file.ReadLine());
    return lines;
}

} // namespace

TEST(TextFile, LinesEndAtCrLfCrOrLf) {
    using Lines = std::vector<std::string>;
    EXPECT_EQ(LinesOf("a\r\nb\r\n"), (Lines{"a", "b"}));
    EXPECT_EQ(LinesOf("a\rb\r"), (Lines{"a", "b"}));
    EXPECT_EQ(LinesOf("a\nb\n"), (Lines{"a", "b"}));
    // CR LF counts as one end, so exactly one empty line lies between a and b; the last line needs
    // no end.
    EXPECT_EQ(LinesOf("a\n\r\nb"), (Lines{"a", "", "b"}));
    EXPECT_EQ(LinesOf("last line without end"), (Lines{"last line without end"}));
    // An empty file has no lines at all, not one empty line.
    EXPECT_EQ(LinesOf(""), Lines{});
}

TEST(TextFile, EndOfFileMarkEndsTheFile) {
    using Lines = std::vector<std::string>;
    // Text before the mark on the same line still counts, so b is returned and the rest is
    // dropped.
    EXPECT_EQ(LinesOf("a\r\nb\x1a\r\nignored\r\n"), (Lines{"a", "b"}));
    EXPECT_EQ(LinesOf(std::string("\x1a") + "x"), Lines{});
}

TEST(TextFile, BinaryBytesAreReadAsTheyAre) {
    // The explicit length keeps the embedded zero byte, at which a plain C string would be cut:
    // four data bytes plus CR LF make 6.
    const std::string bytes("\xff\xfe\x00z\r\n", 6);
    const std::vector<std::string> lines = LinesOf(bytes);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], std::string("\xff\xfe\x00z", 4));
}

TEST(TextFile, MissingFileOrDirectoryDoesNotOpen) {
    TTextFile file;
    EXPECT_FALSE(file.Open("/nonexistent/dir/file.chk"));
    const TTempDir dir;
    EXPECT_FALSE(file.Open(dir.Dir()));
    EXPECT_FALSE(file.Open(dir.Dir() + "."));
}

TEST(TextFile, ReadWordSkipsBlanksAndStopsBeforeTheLineEnd) {
    const TTempDir dir;
    TTextFile file;
    ASSERT_TRUE(file.Open(dir.Write("words.txt", "  -1 0.5\r\n\r\n\t+x/y,\"z\" Pneu\tmatic\r\n")));
    EXPECT_EQ(file.ReadWord(), "-1");
    EXPECT_EQ(file.ReadWord(), "0.5");
    // Repeating ReadWord here would not advance; SkipLine has to move to the next line.
    EXPECT_EQ(file.ReadWord(), ""); // at the line end, which stays unread
    EXPECT_TRUE(file.AtEndOfLine());
    file.SkipLine();
    EXPECT_EQ(file.ReadWord(), ""); // an empty line gives the empty word
    file.SkipLine();
    EXPECT_EQ(file.ReadWord(), "xyz"); // dropped characters do not end the word
    EXPECT_EQ(file.ReadWord(), "Pneu");
    EXPECT_EQ(file.ReadWord(), "matic");
}

TEST(TextFile, ReadTokenRunsOverLineEndsAndCountsLines) {
    const TTempDir dir;
    TTextFile file;
    ASSERT_TRUE(file.Open(dir.Write("tokens.txt", "1 2.5\r\n\r\n  -3\tabc\n4")));
    EXPECT_EQ(file.ReadToken(), "1");
    EXPECT_EQ(file.LineNumber(), 1);
    EXPECT_EQ(file.ReadToken(), "2.5");
    EXPECT_EQ(file.ReadToken(), "-3");
    EXPECT_EQ(file.LineNumber(), 3);
    EXPECT_EQ(file.ReadToken(), "abc");
    EXPECT_EQ(file.ReadToken(), "4");
    EXPECT_EQ(file.LineNumber(), 4);
    // Blank lines are passed over, so here the empty token marks the end of the file, unlike
    // ReadWord's empty word.
    EXPECT_EQ(file.ReadToken(), ""); // at the end of the file
    EXPECT_TRUE(file.AtEnd());
}

TEST(TextFile, WhyCannotOpenNamesTheReasonOpenRefusesFor) {
    const TTempDir dir;
    const std::string file = dir.Write("a.chk", "Param.\n");
    const std::string pipe = dir.Dir() + "pipe.chk";
    // Opening a pipe for reading normally blocks until a writer appears, so Open must refuse it
    // without waiting.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string link = dir.Dir() + "link.chk";
    std::filesystem::create_symlink("nowhere.chk", link);
    // Uses a regular file as a directory; the expected reason is the same as for an absent file.
    const std::string throughAFile = file + "/b.chk";

    const std::vector<std::pair<std::string, std::string>> cases = {
        {dir.Dir() + "absent.chk", "no such file"},
        {dir.Dir(), "is a directory"},
        {pipe, "not a regular file"},
        {link, "is a broken symbolic link"},
        {throughAFile, "no such file"},
    };
    for (const auto& [path, why] : cases) {
        TTextFile text;
        EXPECT_FALSE(text.Open(path)) << path;
        EXPECT_EQ(WhyCannotOpen(path), why) << path;
    }
    TTextFile text;
    EXPECT_TRUE(text.Open(file));
    // An empty reason means that the path can be opened.
    EXPECT_EQ(WhyCannotOpen(file), "");
}
