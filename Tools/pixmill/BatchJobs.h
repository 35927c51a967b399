// Several inputs made at once within one process (-j N): N lanes, each taking the next input,
// sharing the host's thread pool (the parallel jobs each input splits into run on the same
// workers) and the memory budget (each input's estimate is reserved before its work starts; an
// input waits while the reservations in flight would exceed the budget, so a batch stays within
// --max-memory).
#pragma once

#include "Commands.h"

#include <cstdint>
#include <functional>

namespace Pixmill::Tool
{
// -j N: 1 (the default) to 256 inputs in flight. Reports and returns false for another value.
bool ParseBatchJobs(const char* Command, const FParsedArguments& Arguments, int& OutJobs);

// Make for every pair, NumJobs at a time (one at a time, in order, for 1), with one progress
// line; the worse outcome of all. While lanes run, the library's log lines are not captured, so
// messages carry the companion's words alone.
EExitCode MakeOutputsInParallel(const std::vector<FInputOutput>& Pairs, const char* Verb, int NumJobs,
                                const std::function<bool(const FInputOutput& Pair)>& Make);

// Called with an input's estimate once it is judged within the budget: while lanes run, waits
// until Bytes fit beside the reservations of the other inputs in flight (at once when none is)
// and holds them until the input is done. A later, larger estimate of the same input takes the
// difference without waiting. With --verbose a wait is noted. Does nothing outside a batch of
// several lanes.
void ReserveBatchMemory(uint64_t Bytes);
} // namespace Pixmill::Tool
