// Sizes as people write them, the default share of free memory, and the facts it comes from.
#include "MemoryBudget.h"

#include <gtest/gtest.h>

namespace
{
using namespace Pixmill::Companion;

// Checks how memory sizes are parsed and printed, how the text of meminfo, proc status and cgroup
// files becomes byte counts, and how a set of such facts becomes a default budget. The two tables
// feed parameterised tests, one instance a row, and the other tests use literals. Apart from the
// last test, inputs are fixed, so results do not depend on the machine. The last test changes the
// budget that GetMemoryBudget returns and leaves it at 1 byte for later tests in the same process.
struct FSizeCase
{
    const char* Text;
    bool bValid;
    // Compared only when bValid is true; refused rows hold 0 as a filler.
    uint64_t Bytes;
};

// Text, accepted, bytes (worked out by hand).
const FSizeCase GSizeCases[] = {
    {"0", true, 0},
    {"1048576", true, 1048576},
    {"4096B", true, 4096},
    {"512M", true, 536870912},
    {"512m", true, 536870912},
    {"2G", true, 2147483648},
    {"1.5GiB", true, 1610612736},
    {"1.5gib", true, 1610612736},
    {"64K", true, 65536},
    {"64KiB", true, 65536},
    {"100MB", true, 100000000},
    {"2GB", true, 2000000000},
    {"1T", true, 1099511627776},
    {"0.3K", true, 307}, // 307.2, the fraction of a byte dropped
    {".5M", true, 524288},
    {"16EiB", false, 0}, // no such unit
    {"18446744073709551615", true, 18446744073709551615ull},
    {"18446744073709551616", false, 0}, // one past 64 bits
    {"16777216T", false, 0},            // 2^64 bytes
    {"", false, 0},
    {"M", false, 0},
    {"1.", false, 0},
    {"1.5", false, 0}, // half a byte
    {"-1G", false, 0},
    {"1 G", false, 0},
    {"1GX", false, 0},
    {"1Gi", false, 0},
};

class MemorySizeParsing : public ::testing::TestWithParam<FSizeCase>
{
};

TEST_P(MemorySizeParsing, GivesTheExactByteCountOrRefuses)
{
    const FSizeCase& Case = GetParam();
    // A start value that no row expects, so the row "0" passes only if the parser really stores a
    // zero.
    uint64_t Bytes = 12345;
    EXPECT_EQ(ParseMemorySize(Case.Text, Bytes), Case.bValid) << Case.Text;
    if (Case.bValid)
    {
        EXPECT_EQ(Bytes, Case.Bytes) << Case.Text;
    }
}

// Instances are numbered, because texts such as "" or "1.5GiB" are not valid test names; the
// streamed Case.Text identifies a failing row.
INSTANTIATE_TEST_SUITE_P(Table, MemorySizeParsing, ::testing::ValuesIn(GSizeCases));

TEST(MemorySizeFormatting, RoundsDownToOneDecimalInTheLargestUnit)
{
    EXPECT_EQ(FormatMemorySize(0), "0 bytes");
    EXPECT_EQ(FormatMemorySize(1), "1 byte");
    EXPECT_EQ(FormatMemorySize(1023), "1023 bytes");
    EXPECT_EQ(FormatMemorySize(1024), "1.0 KiB");
    EXPECT_EQ(FormatMemorySize(1610612736), "1.5 GiB");
    // One byte short of 1 GiB is 1023.999 MiB; rounding to nearest would print 1024.0 MiB.
    EXPECT_EQ(FormatMemorySize(1073741823), "1023.9 MiB");
    EXPECT_EQ(FormatMemorySize(17179869184ull), "16.0 GiB");
    EXPECT_EQ(FormatMemorySize(UINT64_MAX), "15.9 EiB");
}

TEST(MemoryFacts, MeminfoAvailableIsReadInKibibytes)
{
    const char* Meminfo = "MemTotal:       16303200 kB\n"
                          "MemFree:          123456 kB\n"
                          "MemAvailable:    8000000 kB\n"
                          "Buffers:           1000 kB\n";
    // The file's kB means 1024 bytes. MemFree comes first with a smaller number, so reading the
    // wrong line would show.
    EXPECT_EQ(ParseMeminfoAvailable(Meminfo), 8000000ull * 1024);
    // A missing line gives 0, which the budget rows below treat as unknown rather than as no
    // memory.
    EXPECT_EQ(ParseMeminfoAvailable("MemTotal: 100 kB\n"), 0u);
    EXPECT_EQ(ParseMeminfoAvailable(""), 0u);
}

TEST(MemoryFacts, ProcStatusLines)
{
    const char* Status = "Name:\tpixmill\nVmPeak:\t  20000 kB\nVmSize:\t   12345 kB\nVmData:\t 678 kB\n";
    EXPECT_EQ(ParseProcKilobytes(Status, "VmSize:"), 12345u * 1024u);
    EXPECT_EQ(ParseProcKilobytes(Status, "VmData:"), 678u * 1024u);
    EXPECT_EQ(ParseProcKilobytes(Status, "VmSwap:"), 0u);
}

TEST(MemoryFacts, CgroupValuesKnowNoLimit)
{
    EXPECT_EQ(ParseCgroupMemoryValue("max\n"), UINT64_MAX);
    EXPECT_EQ(ParseCgroupMemoryValue("536870912\n"), 536870912u);
    // This is 2^63 - 4096, a number that parses well but has to count as no limit.
    EXPECT_EQ(ParseCgroupMemoryValue("9223372036854771712\n"), UINT64_MAX); // v1's "unlimited"
    EXPECT_EQ(ParseCgroupMemoryValue("garbage"), UINT64_MAX);
}

struct FBudgetCase
{
    const char* Name;
    // Members a row leaves out take their defaults, which have to mean no limit: the first row
    // still gets half of 8 GiB.
    FMemoryFacts Facts;
    uint64_t Budget;
};

constexpr uint64_t MiB = 1024 * 1024;
// The 64-bit type carries into the table, where 64 * GiB would overflow an int.
constexpr uint64_t GiB = 1024 * MiB;

// Facts (available, cgroup limit, cgroup usage), budget.
const FBudgetCase GBudgetCases[] = {
    {"HalfOfAvailable", {8 * GiB, UINT64_MAX, 0}, 4 * GiB},
    {"CgroupLeavesLess", {8 * GiB, 3 * GiB, 1 * GiB}, 1 * GiB},
    {"CgroupLeavesMore", {2 * GiB, 64 * GiB, 1 * GiB}, 1 * GiB},
    {"CgroupOnly", {0, 4 * GiB, 2 * GiB}, 1 * GiB},
    {"CgroupFull", {8 * GiB, 1 * GiB, 2 * GiB}, 64 * MiB},
    {"LittleFree", {100 * MiB, UINT64_MAX, 0}, 64 * MiB},
    {"NothingKnown", {0, UINT64_MAX, 0}, 1 * GiB},
    // Address-space limits (prlimit --as: limit, used) and data limits (prlimit --data: limit,
    // used): what they leave, whole, however little.
    {"AddressSpaceLeavesLess", {16 * GiB, UINT64_MAX, 0, 2560 * MiB, 512 * MiB}, 2 * GiB},
    {"AddressSpaceLeavesMore", {2 * GiB, UINT64_MAX, 0, 64 * GiB, 512 * MiB}, 1 * GiB},
    {"DataLeavesLess", {16 * GiB, UINT64_MAX, 0, UINT64_MAX, 0, 1 * GiB, 256 * MiB}, 768 * MiB},
    {"BothLimits", {16 * GiB, UINT64_MAX, 0, 3 * GiB, 1 * GiB, 4 * GiB, 1 * GiB}, 2 * GiB},
    {"AddressSpaceUsedUp", {16 * GiB, UINT64_MAX, 0, 1 * GiB, 1 * GiB}, 0},
    {"AddressSpaceWithNothingElseKnown", {0, UINT64_MAX, 0, 512 * MiB, 128 * MiB}, 384 * MiB},
    {"DataBelowTheFloor", {16 * GiB, UINT64_MAX, 0, UINT64_MAX, 0, 96 * MiB, 64 * MiB}, 32 * MiB},
};

class DefaultMemoryBudget : public ::testing::TestWithParam<FBudgetCase>
{
};

TEST_P(DefaultMemoryBudget, IsHalfOfWhatCanBeHad)
{
    // Half of the smaller of available and cgroup remainder, at least 64 MiB, is then capped by
    // what the address-space and data limits leave. BothLimits: half of 16 GiB is 8, the limits
    // leave 2 and 3, so 2 GiB.
    EXPECT_EQ(DefaultMemoryBudgetFrom(GetParam().Facts), GetParam().Budget);
}

INSTANTIATE_TEST_SUITE_P(Table, DefaultMemoryBudget, ::testing::ValuesIn(GBudgetCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(MemoryBudget, SetOverridesTheDefault)
{
    // Has to come before the first SetMemoryBudget, while the default still applies.
    EXPECT_GE(GetMemoryBudget(), 64 * MiB);
    SetMemoryBudget(512 * MiB);
    EXPECT_EQ(GetMemoryBudget(), 512 * MiB);
    SetMemoryBudget(0);
    // A budget of zero is stored as 1, so readers do not get 0 back.
    EXPECT_EQ(GetMemoryBudget(), 1u);
}
} // namespace
