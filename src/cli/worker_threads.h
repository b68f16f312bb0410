// Independent runs worked through side by side: the runs of a batch or of a comparison.
#pragma once

#include <cstddef>
#include <functional>

// The number of threads a machine runs at once: std::thread::hardware_concurrency, at least 1.
std::size_t MachineCores();

// Works through the items 0..count-1 on up to threads threads (never more than there are
// items): each thread takes the next item not yet taken, until none is left or its work returns
// false (a stop was asked). Returns once every thread has ended. The work of each item must
// share no mutable state with the others but what it guards itself.
void OnWorkerThreads(std::size_t count, std::size_t threads,
                     const std::function<bool(std::size_t item)>& work);
