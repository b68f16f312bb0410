// Independent runs worked through side by side.
#include "worker_threads.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

// Spreads numbered items over threads that share one counter and one stop flag, joining them all
// before returning.
std::size_t MachineCores() {
    // hardware_concurrency returns 0 when the number cannot be determined.
    return std::max(1u, std::thread::hardware_concurrency());
}

void OnWorkerThreads(std::size_t count, std::size_t threads,
                     const std::function<bool(std::size_t item)>& work) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stopped{false};
    const auto worker = [&] {
        while (!stopped) {
            // The atomic increment gives each item to one thread; with 3 items and 2 threads, next
            // ends at 5 if nothing stops.
            const std::size_t item = next++;
            if (item >= count)
                return;
            // Items already under way in other threads still finish, since the flag is read only
            // between items.
            if (!work(item))
                stopped = true;
        }
    };
    std::vector<std::thread> workers;
    for (std::size_t i = 0; i < std::min(threads, count); ++i)
        workers.emplace_back(worker);
    for (std::thread& thread : workers)
        thread.join();
}
