// How much memory one piece of work may take: sizes as a person writes them ("512M", "1.5GiB"),
// the default share of the machine's available memory, and the budget in force for the process.
// Code that estimates its peak takes the budget as a plain byte count.
#pragma once

#include "CompanionApi.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Pixmill::Companion
{
// A byte count: plain digits ("1048576", or with a "B"), or a number with an optional fraction
// followed by a unit in any letter case: K, M, G, T and KiB, MiB, GiB, TiB are powers of 1024;
// KB, MB, GB, TB are powers of 1000. A fraction of a byte is dropped ("1.5K" is 1536, "0.3K"
// is 307). False for anything else, and for a value that does not fit 64 bits.
PIXMILL_COMPANION_API bool ParseMemorySize(std::string_view Text, uint64_t& OutBytes);

// "512 bytes", "1.5 KiB", "16.0 GiB": one decimal, rounded down, in the largest unit that keeps
// the number at least 1.
PIXMILL_COMPANION_API std::string FormatMemorySize(uint64_t Bytes);

// What the system says about free memory. Zero means "not known"; a limit of UINT64_MAX means
// "no limit".
struct FMemoryFacts
{
    uint64_t MemAvailable = 0;         // /proc/meminfo MemAvailable
    uint64_t CgroupLimit = UINT64_MAX; // memory.max (v2) or memory.limit_in_bytes (v1)
    uint64_t CgroupUsage = 0;          // memory.current (v2) or memory.usage_in_bytes (v1)
    // This process's own limits (soft, as getrlimit gives them) and what it already uses of each.
    uint64_t AddressSpaceLimit = UINT64_MAX; // RLIMIT_AS
    uint64_t AddressSpaceUsed = 0;           // /proc/self/status VmSize
    uint64_t DataLimit = UINT64_MAX;         // RLIMIT_DATA
    uint64_t DataUsed = 0;                   // /proc/self/status VmData
};

// MemAvailable from the text of /proc/meminfo, in bytes; 0 when the line is missing.
PIXMILL_COMPANION_API uint64_t ParseMeminfoAvailable(std::string_view MeminfoText);
// The value of a "Key:   N kB" line of /proc/meminfo or /proc/self/status (Key with its colon,
// "VmSize:"), in bytes; 0 when the line is missing.
PIXMILL_COMPANION_API uint64_t ParseProcKilobytes(std::string_view Text, std::string_view Key);
// A cgroup memory limit file: "max" (or a v1 value beyond any real memory) is no limit.
PIXMILL_COMPANION_API uint64_t ParseCgroupMemoryValue(std::string_view Text);

// The facts of this process: /proc/meminfo, the memory controller of its own cgroup, its
// address-space and data limits and /proc/self/status.
PIXMILL_COMPANION_API FMemoryFacts ReadMemoryFacts();

// Half of what can be had: the smaller of MemAvailable and what the cgroup limit leaves. One
// command gets a fair share, so that a second program (or a second pixmill) still fits beside
// it; at least 64 MiB, and 1 GiB when nothing is known. An address-space or data limit is the
// process's own, shared with nobody: what it leaves caps that budget whole, however little it is
// (`prlimit --as` otherwise let work start that could only end in an allocation failure). The
// estimates' margin covers the worker threads' stacks.
PIXMILL_COMPANION_API uint64_t DefaultMemoryBudgetFrom(const FMemoryFacts& Facts);

// The budget in force: the last SetMemoryBudget, or else DefaultMemoryBudgetFrom(ReadMemoryFacts())
// read once. Safe from any thread. A budget of 0 is taken as 1 byte: nothing fits.
PIXMILL_COMPANION_API uint64_t GetMemoryBudget();
PIXMILL_COMPANION_API void SetMemoryBudget(uint64_t Bytes);
} // namespace Pixmill::Companion
