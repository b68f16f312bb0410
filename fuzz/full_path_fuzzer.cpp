// libFuzzer target: a fuzzed vehicle file in a consist with sample vehicles, driven by a fuzzed
// control script (see harness.h for the input's layout). Every tick the readings must stay
// finite, or the bench must have stopped the run with its message.
//
// With QUORIND_FUZZ_NONFINITE=end-run in the environment a non-finite reading the bench lets
// pass ends that run instead of failing the input, and is reported on standard error as an
// open finding (see fuzz/findings/README.md); scripts/fuzz --nonfinite-ends-run sets it.
#include "harness.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

TNonFiniteReadings NonFiniteReadings = TNonFiniteReadings::Finding;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    const char* setting = std::getenv("QUORIND_FUZZ_NONFINITE");
    if (setting != nullptr && std::strcmp(setting, "end-run") == 0)
        NonFiniteReadings = TNonFiniteReadings::EndRun;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const TFullPathOutcome outcome = FuzzFullPath(data, size, NonFiniteReadings);
    if (outcome.NonFinite)
        std::fprintf(stderr, "full_path: open finding: %s\n", outcome.NonFinite->c_str());
    if (outcome.Finding) {
        std::fprintf(stderr, "full_path: %s\n", outcome.Finding->c_str());
        std::abort();
    }
    return 0;
}
