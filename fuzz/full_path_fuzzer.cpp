// libFuzzer target: a fuzzed vehicle file in a consist with sample vehicles, driven by a fuzzed
// control script (see harness.h for the input's layout). Every tick the readings must stay
// finite, or the bench must have stopped the run with its message.
#include "harness.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const TFullPathOutcome outcome = FuzzFullPath(data, size);
    if (outcome.Finding) {
        std::fprintf(stderr, "full_path: %s\n", outcome.Finding->c_str());
        std::abort();
    }
    return 0;
}
