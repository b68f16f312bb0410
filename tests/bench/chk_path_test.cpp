// Tests of the bench's splitting of a chosen path into directory, file part and type name.
#include "chk_path.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct TSplitCase {
    std::string Path;
    std::string FilePart;
    std::string Directory;
    std::string TypeName;
};

std::ostream& operator<<(std::ostream& out, const TSplitCase& c) { return out << '"' << c.Path << '"'; }

class ChkPathSplit : public testing::TestWithParam<TSplitCase> {};

TEST_P(ChkPathSplit, GivesFilePartDirectoryAndTypeName) {
    const TSplitCase& c = GetParam();
    const TChkPath parts = SplitChkPath(c.Path);
    EXPECT_EQ(parts.FilePart, c.FilePart);
    EXPECT_EQ(parts.Directory, c.Directory);
    EXPECT_EQ(parts.TypeName, c.TypeName);
    EXPECT_EQ(parts.Directory + parts.FilePart, c.Path);
}

// A directory name longer than 255 characters: the split ignores any such limit.
const std::string LongDirectory = "/" + std::string(300, 'd') + "/";

INSTANTIATE_TEST_SUITE_P(
    BenchCases, ChkPathSplit,
    testing::Values(
        // Backslash paths as typed in the other platform's convention.
        TSplitCase{"C:\\data\\types\\loco1.chk", "loco1.chk", "C:\\data\\types\\", "loco1"},
        TSplitCase{"C:\\x\\loco1.CHK", "loco1.CHK", "C:\\x\\", ""},
        TSplitCase{"C:\\x\\a.chk.chk", "a.chk.chk", "C:\\x\\", "a"},
        // The same with this platform's separator.
        TSplitCase{"/data/types/loco1.chk", "loco1.chk", "/data/types/", "loco1"},
        TSplitCase{"/x/loco1.CHK", "loco1.CHK", "/x/", ""},
        TSplitCase{"/x/a.chk.chk", "a.chk.chk", "/x/", "a"},
        // No separator at all: empty directory.
        TSplitCase{"loco1.chk", "loco1.chk", "", "loco1"},
        // A cancelled first dialog: everything empty.
        TSplitCase{"", "", "", ""},
        // The last separator decides, whichever kind it is.
        TSplitCase{"/data\\types/loco1.chk", "loco1.chk", "/data\\types/", "loco1"},
        TSplitCase{"C:/data\\loco1.chk", "loco1.chk", "C:/data\\", "loco1"},
        // ".chk" in the directory does not name a type; a path ending in a separator has none.
        TSplitCase{"/types.chk/loco1", "loco1", "/types.chk/", ""},
        TSplitCase{"/data/types/", "", "/data/types/", ""},
        // The type name ends at the first ".chk", wherever it stands in the file part.
        TSplitCase{"/x/loco1.chk.bak", "loco1.chk.bak", "/x/", "loco1"},
        TSplitCase{"/x/.chk", ".chk", "/x/", ""},
        TSplitCase{LongDirectory + "loco1.chk", "loco1.chk", LongDirectory, "loco1"}));

} // namespace
