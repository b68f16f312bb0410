// Tests of the bench's splitting of a chosen path into directory, file part and type name.
#include "chk_path.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct TSplitCase {
    std::string Name;
    std::string Path;
    std::string FilePart;
    std::string Directory;
    std::string TypeName;
};

std::ostream& operator<<(std::ostream& out, const TSplitCase& c) {
    return out << c.Name;
}

class ChkPathSplit : public testing::TestWithParam<TSplitCase> {};

TEST_P(ChkPathSplit, GivesFilePartDirectoryAndTypeName) {
    const TSplitCase& c = GetParam();
    const TChkPath parts = SplitChkPath(c.Path);
    EXPECT_EQ(parts.FilePart, c.FilePart);
    EXPECT_EQ(parts.Directory, c.Directory);
    EXPECT_EQ(parts.TypeName, c.TypeName);
    EXPECT_EQ(parts.Directory + parts.FilePart, c.Path);
}

// A directory name longer than 255 characters: the split knows no such limit.
const std::string LongDirectory = "/" + std::string(300, 'd') + "/";

INSTANTIATE_TEST_SUITE_P(
    BenchCases, ChkPathSplit,
    testing::Values(
        // Backslash paths, as typed in the other platform's convention.
        TSplitCase{"Backslashes", "C:\\data\\types\\loco1.chk", "loco1.chk", "C:\\data\\types\\",
                   "loco1"},
        TSplitCase{"BackslashUpperCaseExtension", "C:\\x\\loco1.CHK", "loco1.CHK", "C:\\x\\", ""},
        TSplitCase{"BackslashDoubleExtension", "C:\\x\\a.chk.chk", "a.chk.chk", "C:\\x\\", "a"},
        // The same with this platform's separator.
        TSplitCase{"Slashes", "/data/types/loco1.chk", "loco1.chk", "/data/types/", "loco1"},
        TSplitCase{"SlashUpperCaseExtension", "/x/loco1.CHK", "loco1.CHK", "/x/", ""},
        TSplitCase{"SlashDoubleExtension", "/x/a.chk.chk", "a.chk.chk", "/x/", "a"},
        // No separator at all: an empty directory.
        TSplitCase{"NoSeparator", "loco1.chk", "loco1.chk", "", "loco1"},
        // A first dialog cancelled: everything empty.
        TSplitCase{"EmptyPath", "", "", "", ""},
        // The last separator decides, whichever kind it is.
        TSplitCase{"MixedLastSlash", "/data\\types/loco1.chk", "loco1.chk", "/data\\types/",
                   "loco1"},
        TSplitCase{"MixedLastBackslash", "C:/data\\loco1.chk", "loco1.chk", "C:/data\\", "loco1"},
        // ".chk" in the directory names no type; a path ending in a separator has none.
        TSplitCase{"ExtensionInDirectory", "/types.chk/loco1", "loco1", "/types.chk/", ""},
        TSplitCase{"TrailingSeparator", "/data/types/", "", "/data/types/", ""},
        // The type name ends at the first ".chk", wherever it stands in the file part.
        TSplitCase{"ExtensionNotAtTheEnd", "/x/loco1.chk.bak", "loco1.chk.bak", "/x/", "loco1"},
        TSplitCase{"ExtensionOnly", "/x/.chk", ".chk", "/x/", ""},
        TSplitCase{"SeparatorBeyondColumn255", LongDirectory + "loco1.chk", "loco1.chk",
                   LongDirectory, "loco1"}),
    [](const testing::TestParamInfo<TSplitCase>& info) { return info.param.Name; });

} // namespace
