// Several inputs made at once within one process (-j N): N lanes, each taking the next input,
// sharing the host's thread pool (the parallel jobs each input splits into run on the same
// workers) and the memory budget (each input's estimate is reserved before its work starts; an
// input waits while the reservations in flight would exceed the budget, so a batch stays within
// --max-memory).
#pragma once

#include "Commands.h"

#include <cstdint>
#include <functional>
#include <string>

namespace Pixmill::Tool
{
struct FBatchOptions
{
    // -j N: 1 (the default) to 256 inputs in flight.
    int NumJobs = 1;
    // --report FILE: one JSON object a line per input, in the order the inputs finish:
    // {"input": ..., "output": ..., "status": "ok" or "failed", "seconds": ..., "error": ...}
    // ("error" the problem's reason, null on success). Empty: no report.
    std::string ReportPath;
};

// -j and --report. Reports and returns false for a value it cannot take.
bool ParseBatchOptions(const char* Command, const FParsedArguments& Arguments, FBatchOptions& OutOptions);

// Make for every pair, NumJobs at a time (one at a time, in order, for 1), with one progress
// line, and the report when asked; the worse outcome of all (a report that cannot be written is
// a problem too). While lanes run, the library's log lines are not captured, so messages carry
// the companion's words alone.
EExitCode MakeOutputsInParallel(const std::vector<FInputOutput>& Pairs, const char* Verb, const FBatchOptions& Options,
                                const std::function<bool(const FInputOutput& Pair)>& Make);

// Called with an input's estimate once it is judged within the budget: while lanes run, waits
// until Bytes fit beside the reservations of the other inputs in flight (at once when none is)
// and holds them until the input is done. A later, larger estimate of the same input takes the
// difference without waiting. With --verbose a wait is noted. Does nothing outside a batch of
// several lanes.
void ReserveBatchMemory(uint64_t Bytes);
} // namespace Pixmill::Tool
