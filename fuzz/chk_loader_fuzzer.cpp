// libFuzzer target: any bytes as a characteristics file, loaded as the bench loads a vehicle.
// The load must neither crash nor let an exception out, and a failed load must say why.
#include "harness.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const TChkLoaderOutcome outcome = FuzzChkLoader(data, size);
    if (outcome.Finding) {
        std::fprintf(stderr, "chk_loader: %s\n", outcome.Finding->c_str());
        std::abort();
    }
    return 0;
}
