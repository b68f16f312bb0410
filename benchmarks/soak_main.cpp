// quorind_soak: the sample locomotive and 30 sample coaches driven for hours of simulated time
// by random operator inputs and "AI" presses, checked after every tick, with the process's
// memory reported per simulated hour. Run by hand (see the README); not part of CI.
//
//   quorind_soak [--hours H] [--seed N] [--log PATH]
//
// Exit status 0 when every check held, 1 when one failed (the message says which, where and
// when) or a sample file does not load, 2 for bad options.
#include "soak.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Returns the bad-options exit status itself, so main can end with "return Usage(...)". The text
// goes to stderr, which keeps it out of a redirected report table.
int Usage(const std::string& problem) {
    std::fprintf(stderr,
                 "quorind_soak: %s\n"
                 "usage: quorind_soak [--hours H] [--seed N] [--log PATH]\n"
                 "  --hours H   simulated hours, a whole number from 1 to 1000 (default 4)\n"
                 "  --seed N    seed of the operator's and the model's random draws, 0 to "
                 "4294967295 (default 1)\n"
                 "  --log PATH  keep the bench log there (default /dev/null: about 22 MB a "
                 "simulated hour)\n",
                 problem.c_str());
    return 2;
}

// A whole decimal number within [low, high]; false otherwise.
bool ParseWhole(const std::string& text, unsigned long long low, unsigned long long high,
                unsigned long long& value) {
    // Ten characters are enough for 4294967295, and even 9999999999 fits in unsigned long long, so
    // the sum below cannot overflow. Leading zeros count toward the ten. Empty text must fail
    // here, or it would pass as 0 where low is 0.
    if (text.empty() || text.size() > 10)
        return false;
    value = 0;
    for (const char c : text) {
        // Signs, spaces and decimal points fail too. value may then hold the digits read so far,
        // so callers use it only after true.
        if (c < '0' || c > '9')
            return false;
        // "42" gives 0 * 10 + 4 = 4, then 4 * 10 + 2 = 42.
        value = value * 10 + static_cast<unsigned long long>(c - '0');
    }
    return value >= low && value <= high;
}

} // namespace

int main(int argc, char** argv) {
    TSoakSettings settings;
    unsigned long long hours = 4;
    // Options come in pairs: each pass takes a name and, through the ++i below, its value. A
    // repeated option overrides the earlier one.
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // A last argument without a partner is an error either way; the test only picks the
        // message.
        if (i + 1 >= argc)
            return Usage(option == "--hours" || option == "--seed" || option == "--log"
                             ? option + " needs a value"
                             : "unknown option " + option);
        // Whatever follows is taken as the value, even another option's name: "--log --seed" logs
        // to a file called "--seed".
        const std::string value = argv[++i];
        unsigned long long number = 0;
        if (option == "--hours") {
            if (!ParseWhole(value, 1, 1000, hours))
                return Usage("--hours wants a whole number from 1 to 1000, not '" + value + "'");
        } else if (option == "--seed") {
            if (!ParseWhole(value, 0, 4294967295ULL, number))
                return Usage("--seed wants a whole number from 0 to 4294967295, not '" + value +
                             "'");
            // The range check above makes this narrowing lossless.
            settings.Seed = static_cast<std::uint32_t>(number);
        } else if (option == "--log") {
            if (value.empty())
                return Usage("--log wants a path");
            settings.LogPath = value;
        } else {
            return Usage("unknown option " + option);
        }
    }
    // Converted after the loop so that the default takes the same path: 4 hours become 14400 s.
    settings.SimSeconds = static_cast<double>(hours) * 3600.0;

    std::printf("soak: e499 + %d x coach_bm238, seed %u, %llu h of simulated time\n",
                settings.Coaches, settings.Seed, hours);
    std::printf("%5s %10s %10s %12s %10s %6s %10s %8s\n", "hour", "ticks", "formation", "front_m",
                "speed_kmh", "driver", "rss_kib", "wall_s");
    // Redirected output is usually buffered in blocks; flushing shows the header before the first
    // simulated hour is done.
    std::fflush(stdout);
    const auto started = std::chrono::steady_clock::now();
    // The callback runs inside RunSoak, so the captured reference to started stays valid.
    const TSoakReport report = RunSoak(settings, [&started](const TSoakProgress& progress) {
        // Measured from the start of the soak, so the column is cumulative.
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - started;
        std::printf("%5.0f %10lld %10d %12.1f %10.2f %6s %10lld %8.1f\n", progress.SimTime / 3600.0,
                    static_cast<long long>(progress.Ticks), progress.Formations, progress.FrontX,
                    progress.SpeedKmh, progress.AutoDrive ? "AI" : "hand",
                    static_cast<long long>(progress.ResidentKiB), wall.count());
        std::fflush(stdout);
    });

    // Tested first, since a soak that could not form its consist has no verdict to print.
    if (!report.SetupError.empty()) {
        std::fprintf(stderr, "soak: a sample vehicle does not load: %s\n",
                     report.SetupError.c_str());
        return 1;
    }
    // Printed before the verdict, so a failed run also shows its totals, the failing tick
    // included.
    std::printf("soak: %lld ticks, %d formations, %lld operator presses, %lld AI presses; top "
                "speed %.1f km/h, %.0f m travelled; %d derailments, %d coupler breaks, %d "
                "overload trips\n",
                static_cast<long long>(report.Ticks), report.Formations,
                static_cast<long long>(report.OperatorPresses),
                static_cast<long long>(report.AIPresses), report.TopSpeedKmh, report.Travelled,
                report.Derailments, report.CouplerBreaks, report.OverloadTrips);
    if (report.Violation) {
        std::printf("soak: FAILED at %s\n", report.Violation->c_str());
        return 1;
    }
    std::printf("soak: every check held\n");
    return 0;
}
