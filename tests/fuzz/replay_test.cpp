// Replays, through the fuzz targets' own bodies, every input a target ever failed on (kept in
// fuzz/regressions/<target>/) and the seed corpus (fuzz/corpus/<target>/), so that what was
// found and fixed once stays fixed in every preset, the sanitizers' included.
#include "harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace {

struct TReplayCase {
    std::string Target; // chk_loader or full_path
    std::string Kind;   // regressions or corpus
    std::string Path;
};

std::vector<TReplayCase> CasesOf(const std::string& kind) {
    std::vector<TReplayCase> cases;
    for (const char* target : {"chk_loader", "full_path"}) {
        const std::filesystem::path dir = std::filesystem::path(QUORIND_FUZZ_DIR) / kind / target;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(dir, error))
            if (entry.is_regular_file())
                cases.push_back({target, kind, entry.path().string()});
    }
    std::sort(cases.begin(), cases.end(),
              [](const TReplayCase& a, const TReplayCase& b) { return a.Path < b.Path; });
    return cases;
}

std::vector<TReplayCase> AllCases() {
    std::vector<TReplayCase> cases = CasesOf("regressions");
    const std::vector<TReplayCase> corpus = CasesOf("corpus");
    cases.insert(cases.end(), corpus.begin(), corpus.end());
    return cases;
}

std::string InputBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A test name of letters, digits and underscores: the kind, the target and the file name.
std::string CaseName(const testing::TestParamInfo<TReplayCase>& info) {
    std::string name = info.param.Kind + "_" + info.param.Target + "_" +
                       std::filesystem::path(info.param.Path).filename().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

class FuzzReplay : public testing::TestWithParam<TReplayCase> {};

TEST_P(FuzzReplay, PassesItsTarget) {
    const TReplayCase& replay = GetParam();
    const std::string bytes = InputBytes(replay.Path);
    ASSERT_FALSE(bytes.empty()) << replay.Path << " cannot be read or is empty";
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    if (replay.Target == "chk_loader") {
        const TChkLoaderOutcome outcome = FuzzChkLoader(data, bytes.size());
        EXPECT_FALSE(outcome.Finding) << replay.Path << ": " << outcome.Finding.value_or("");
    } else {
        const TFullPathOutcome outcome = FuzzFullPath(data, bytes.size());
        EXPECT_FALSE(outcome.Finding) << replay.Path << ": " << outcome.Finding.value_or("");
        // A regression that once went non-finite is now stopped by the bench, not run on.
        if (replay.Path.find("/regressions/") != std::string::npos) {
            EXPECT_TRUE(outcome.Stopped) << replay.Path;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, FuzzReplay, testing::ValuesIn(AllCases()), CaseName);

// An open finding (fuzz/findings/full_path/) fails for its non-finite reading alone: with the
// run ended there, as the bench's own stop will end it, nothing else is wrong with it.
TEST(FuzzFindings, OpenFindingsFailOnlyForANonFiniteReading) {
    const std::filesystem::path dir =
        std::filesystem::path(QUORIND_FUZZ_DIR) / "findings" / "full_path";
    int findings = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        if (!entry.is_regular_file())
            continue;
        ++findings;
        SCOPED_TRACE(entry.path().string());
        const std::string bytes = InputBytes(entry.path().string());
        const TFullPathOutcome outcome =
            FuzzFullPath(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                         TNonFiniteReadings::EndRun);
        EXPECT_FALSE(outcome.Finding) << outcome.Finding.value_or("");
        EXPECT_TRUE(outcome.NonFinite || outcome.Stopped);
    }
    if (findings == 0)
        GTEST_SKIP() << "no open findings in " << dir;
}

// The seeds are the sample files, and each loads. Every scene made of them starts and runs its
// script with finite readings, and the scenes with a sample locomotive in control get the train
// moving, so that the fuzzer starts from a running train.
TEST(FuzzSeeds, SampleFilesLoadAndTheirScenesRun) {
    const std::vector<TReplayCase> corpus = CasesOf("corpus");
    int loaderSeeds = 0;
    int pathSeeds = 0;
    for (const TReplayCase& seed : corpus) {
        SCOPED_TRACE(seed.Path);
        const std::string bytes = InputBytes(seed.Path);
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        if (seed.Target == "chk_loader") {
            ++loaderSeeds;
            EXPECT_TRUE(FuzzChkLoader(data, bytes.size()).Load.Succeeded());
            continue;
        }
        ++pathSeeds;
        const TFullPathOutcome outcome = FuzzFullPath(data, bytes.size());
        EXPECT_TRUE(outcome.Started) << outcome.LoadMessage;
        EXPECT_FALSE(outcome.Stopped);
        EXPECT_FALSE(outcome.Finding);
        EXPECT_GT(outcome.Ticks, 0);
        const std::string name = std::filesystem::path(seed.Path).filename().string();
        const bool locomotiveDrives = name.find("-behind") != std::string::npos ||
                                      name == "e499-ai" || name == "e499-manual" ||
                                      name == "shunter-ai";
        if (locomotiveDrives) {
            EXPECT_GT(outcome.TopSpeedKmh, 5.0);
        }
    }
    EXPECT_GT(loaderSeeds, 0);
    EXPECT_GT(pathSeeds, 0);
}

} // namespace
