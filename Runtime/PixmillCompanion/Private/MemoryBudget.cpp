// Parsing sizes, reading the system's memory facts, and the process's memory budget.
#include "MemoryBudget.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <strings.h>
#include <sys/resource.h>

namespace Pixmill::Companion
{
namespace
{
// Exact products of a size and a unit need more than 64 bits on the way.
__extension__ typedef unsigned __int128 FUInt128;

constexpr uint64_t KiB = 1024;
constexpr uint64_t MiB = 1024 * KiB;
constexpr uint64_t GiB = 1024 * MiB;

struct FUnit
{
    const char* Name;
    uint64_t Multiplier;
};

// Longer names first, so that "KiB" is not taken for "K" followed by junk.
constexpr FUnit GUnits[] = {
    {"KiB", 1ull << 10}, {"MiB", 1ull << 20}, {"GiB", 1ull << 30},   {"TiB", 1ull << 40},
    {"KB", 1000ull},     {"MB", 1000000ull},  {"GB", 1000000000ull}, {"TB", 1000000000000ull},
    {"K", 1ull << 10},   {"M", 1ull << 20},   {"G", 1ull << 30},     {"T", 1ull << 40},
    {"B", 1ull},         {"", 1ull},
};

// The lengths are compared first, so a unit matches only as a whole and "K" cannot match the start
// of "KiB". The length bound on the comparison is needed because a string_view need not end in a
// null.
bool EqualsIgnoringCase(std::string_view A, std::string_view B)
{
    return A.size() == B.size() && strncasecmp(A.data(), B.data(), A.size()) == 0;
}

// Value * Multiplier + Fraction digits * Multiplier / 10^digits, exactly, without overflow.
bool Scale(uint64_t Whole, std::string_view FractionDigits, uint64_t Multiplier, uint64_t& OutBytes)
{
    // Tests the product by division before it is formed; the check for zero keeps the division
    // defined.
    if (Whole != 0 && Multiplier > UINT64_MAX / Whole)
    {
        return false;
    }
    uint64_t Bytes = Whole * Multiplier;
    // Long division of the fraction: each digit adds its share of the multiplier; the remainder
    // carries to the next digit, so that the result is the floor of the exact product.
    FUInt128 Part = 0;
    FUInt128 Denominator = 1;
    // Nineteen digits keep Part * Multiplier inside 128 bits; later ones are below a millionth of
    // a byte even in tebibytes.
    for (const char Digit : FractionDigits.substr(0, 19))
    {
        Part = Part * 10 + static_cast<unsigned>(Digit - '0');
        Denominator *= 10;
    }
    // The fraction's share in whole bytes, rounded down and smaller than Multiplier. For "1.5GiB",
    // Part is 5 and Denominator 10, giving 536870912 on top of the 1073741824 in Bytes. Without
    // fraction digits it is 0 / 1, so nothing is added.
    const FUInt128 Remainder = Part * Multiplier / Denominator;
    if (Remainder > UINT64_MAX - Bytes)
    {
        return false;
    }
    OutBytes = Bytes + static_cast<uint64_t>(Remainder);
    return true;
}

// A file that cannot be opened gives 0 with OutFound false, so callers must look at OutFound
// before they take the value for a limit or a usage.
uint64_t ReadValueFile(const std::string& Path, bool& OutFound)
{
    std::ifstream File(Path);
    OutFound = false;
    if (!File)
    {
        return 0;
    }
    std::stringstream Text;
    Text << File.rdbuf();
    OutFound = true;
    return ParseCgroupMemoryValue(Text.str());
}

// A file that cannot be opened reads as empty text, in which the key lookups of ParseProcKilobytes
// find nothing and return 0.
std::string ReadText(const char* Path)
{
    std::ifstream File(Path);
    std::stringstream Text;
    if (File)
    {
        Text << File.rdbuf();
    }
    return Text.str();
}

// The path of this process's cgroup under the unified hierarchy ("0::/some/group"), or of its
// memory controller under v1 ("4:memory:/some/group"); empty when there is none.
std::string OwnCgroupPath(bool bUnified)
{
    std::istringstream Lines(ReadText("/proc/self/cgroup"));
    std::string Line;
    while (std::getline(Lines, Line))
    {
        const size_t First = Line.find(':');
        const size_t Second = Line.find(':', First + 1);
        if (First == std::string::npos || Second == std::string::npos)
        {
            continue;
        }
        const std::string Controllers = Line.substr(First + 1, Second - First - 1);
        // The unified hierarchy is the line with an empty controller list. Under v1 one line may
        // list several controllers, so the list is wrapped in commas to match a whole name:
        // "cpu,memory" becomes ",cpu,memory," and contains ",memory,".
        if ((bUnified && Controllers.empty()) ||
            (!bUnified && ("," + Controllers + ",").find(",memory,") != std::string::npos))
        {
            // Everything after the second colon is the path, even if it holds further colons.
            return Line.substr(Second + 1);
        }
    }
    return std::string();
}

// Zero means that no budget has been set or worked out yet, so a real budget is stored as at least
// 1.
std::atomic<uint64_t> GBudget{0};
} // namespace

// Accepts digits, an optional point with digits, then a unit directly after them or none: "512",
// "1.5GiB" and ".5k" (512 bytes) parse, while "1.", "1 GiB" and an empty text do not. OutBytes is
// written only on success.
bool ParseMemorySize(std::string_view Text, uint64_t& OutBytes)
{
    size_t Index = 0;
    uint64_t Whole = 0;
    size_t NumWholeDigits = 0;
    while (Index < Text.size() && std::isdigit(static_cast<unsigned char>(Text[Index])))
    {
        const uint64_t Digit = static_cast<uint64_t>(Text[Index] - '0');
        // Rearranged from Whole * 10 + Digit > UINT64_MAX, so that the test itself cannot
        // overflow.
        if (Whole > (UINT64_MAX - Digit) / 10)
        {
            return false;
        }
        Whole = Whole * 10 + Digit;
        ++Index;
        ++NumWholeDigits;
    }
    std::string_view Fraction;
    if (Index < Text.size() && Text[Index] == '.')
    {
        const size_t FractionStart = ++Index;
        while (Index < Text.size() && std::isdigit(static_cast<unsigned char>(Text[Index])))
        {
            ++Index;
        }
        Fraction = Text.substr(FractionStart, Index - FractionStart);
        if (Fraction.empty())
        {
            return false;
        }
    }
    if (NumWholeDigits == 0 && Fraction.empty())
    {
        return false;
    }
    // All the rest of the text must be the unit, so trailing characters or spaces make the parse
    // fail.
    const std::string_view UnitText = Text.substr(Index);
    for (const FUnit& Unit : GUnits)
    {
        if (EqualsIgnoringCase(UnitText, Unit.Name))
        {
            // A fraction of a byte count written in bytes means nothing.
            if (Unit.Multiplier == 1 && !Fraction.empty())
            {
                return false;
            }
            return Scale(Whole, Fraction, Unit.Multiplier, OutBytes);
        }
    }
    return false;
}

// Rounds down to one decimal in the largest unit that gives at least 1: 1536 becomes "1.5 KiB",
// and 1048575 becomes "1023.9 KiB" rather than a misleading "1024.0 KiB".
std::string FormatMemorySize(uint64_t Bytes)
{
    static constexpr const char* Units[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    if (Bytes < KiB)
    {
        return std::to_string(Bytes) + (Bytes == 1 ? " byte" : " bytes");
    }
    int UnitIndex = 0;
    FUInt128 UnitBytes = KiB;
    while (UnitIndex + 1 < 6 && Bytes / UnitBytes >= 1024)
    {
        UnitBytes *= 1024;
        ++UnitIndex;
    }
    // Widened to 128 bits because ten times a large byte count does not fit in 64. Working in
    // tenths keeps floating point out of it.
    const uint64_t Tenths = static_cast<uint64_t>(static_cast<FUInt128>(Bytes) * 10 / UnitBytes);
    return std::to_string(Tenths / 10) + "." + std::to_string(Tenths % 10) + " " + Units[UnitIndex];
}

uint64_t ParseMeminfoAvailable(std::string_view MeminfoText)
{
    return ParseProcKilobytes(MeminfoText, "MemAvailable:");
}

// Finds the first line that starts with Key and returns its number in bytes: "MemAvailable:
// 16384 kB" gives 16777216. A missing key and a value of zero both return 0, so callers cannot
// tell them apart.
uint64_t ParseProcKilobytes(std::string_view MeminfoText, std::string_view Key)
{
    size_t Start = 0;
    while (Start < MeminfoText.size())
    {
        size_t End = MeminfoText.find('\n', Start);
        if (End == std::string_view::npos)
        {
            End = MeminfoText.size();
        }
        const std::string_view Line = MeminfoText.substr(Start, End - Start);
        if (Line.substr(0, Key.size()) == Key)
        {
            uint64_t Kilobytes = 0;
            bool bDigits = false;
            for (const char Character : Line.substr(Key.size()))
            {
                if (std::isdigit(static_cast<unsigned char>(Character)))
                {
                    Kilobytes = Kilobytes * 10 + static_cast<uint64_t>(Character - '0');
                    bDigits = true;
                }
                else if (bDigits)
                {
                    // Characters before the number are skipped; the first one after it ends the
                    // number, so the unit is never read as part of it.
                    break;
                }
            }
            // The kernel's "kB" is 1024 bytes.
            return Kilobytes * KiB;
        }
        Start = End + 1;
    }
    return 0;
}

// UINT64_MAX stands for "no limit" throughout the cgroup code. The word "max", an empty text and
// text with anything but digits all give it, so an unreadable limit does not shrink the budget.
uint64_t ParseCgroupMemoryValue(std::string_view Text)
{
    // The kernel ends these values with a newline, which would otherwise fail both the comparison
    // with "max" and the digit check.
    while (!Text.empty() && std::isspace(static_cast<unsigned char>(Text.back())))
    {
        Text.remove_suffix(1);
    }
    if (Text == "max" || Text.empty())
    {
        return UINT64_MAX;
    }
    uint64_t Value = 0;
    for (const char Character : Text)
    {
        if (!std::isdigit(static_cast<unsigned char>(Character)) || Value > UINT64_MAX / 10)
        {
            return UINT64_MAX;
        }
        Value = Value * 10 + static_cast<uint64_t>(Character - '0');
    }
    // cgroup v1 writes "no limit" as the largest page-aligned signed value.
    return Value >= (1ull << 62) ? UINT64_MAX : Value;
}

FMemoryFacts ReadMemoryFacts()
{
    FMemoryFacts Facts;
    Facts.MemAvailable = ParseMeminfoAvailable(ReadText("/proc/meminfo"));
    const std::string Status = ReadText("/proc/self/status");
    rlimit Limit = {};
    // Usage is read only where a finite limit exists; otherwise both fields keep the defaults of
    // FMemoryFacts.
    if (getrlimit(RLIMIT_AS, &Limit) == 0 && Limit.rlim_cur != RLIM_INFINITY)
    {
        Facts.AddressSpaceLimit = Limit.rlim_cur;
        Facts.AddressSpaceUsed = ParseProcKilobytes(Status, "VmSize:");
    }
    if (getrlimit(RLIMIT_DATA, &Limit) == 0 && Limit.rlim_cur != RLIM_INFINITY)
    {
        Facts.DataLimit = Limit.rlim_cur;
        Facts.DataUsed = ParseProcKilobytes(Status, "VmData:");
    }

    bool bFound = false;
    const std::string Unified = OwnCgroupPath(true);
    if (!Unified.empty())
    {
        // The root group's path is "/", which is dropped so that the file names below do not get a
        // double slash.
        const std::string Directory = "/sys/fs/cgroup" + (Unified == "/" ? std::string() : Unified);
        Facts.CgroupLimit = ReadValueFile(Directory + "/memory.max", bFound);
        // A finite unified limit settles the matter. Without one the v1 memory controller is
        // tried, since a system can mount both hierarchies.
        if (bFound && Facts.CgroupLimit != UINT64_MAX)
        {
            bool bUsage = false;
            const uint64_t Usage = ReadValueFile(Directory + "/memory.current", bUsage);
            // Unknown usage counts as 0, which leaves the whole limit as available.
            Facts.CgroupUsage = bUsage && Usage != UINT64_MAX ? Usage : 0;
            return Facts;
        }
    }
    const std::string Legacy = OwnCgroupPath(false);
    if (!Legacy.empty())
    {
        const std::string Directory = "/sys/fs/cgroup/memory" + (Legacy == "/" ? std::string() : Legacy);
        Facts.CgroupLimit = ReadValueFile(Directory + "/memory.limit_in_bytes", bFound);
        if (!bFound)
        {
            // The 0 returned for a missing file would otherwise count as a limit of no memory at
            // all.
            Facts.CgroupLimit = UINT64_MAX;
        }
        else if (Facts.CgroupLimit != UINT64_MAX)
        {
            bool bUsage = false;
            const uint64_t Usage = ReadValueFile(Directory + "/memory.usage_in_bytes", bUsage);
            Facts.CgroupUsage = bUsage && Usage != UINT64_MAX ? Usage : 0;
        }
    }
    return Facts;
}

// Takes half of what is available, but at least 64 MiB. With 8 GiB available and a cgroup limit of
// 4 GiB of which 1 GiB is used, 3 GiB are left and the budget is 1.5 GiB.
uint64_t DefaultMemoryBudgetFrom(const FMemoryFacts& Facts)
{
    uint64_t Available = Facts.MemAvailable;
    if (Facts.CgroupLimit != UINT64_MAX)
    {
        const uint64_t Left = Facts.CgroupLimit > Facts.CgroupUsage ? Facts.CgroupLimit - Facts.CgroupUsage : 0;
        // A MemAvailable of 0 means that it could not be read, so the cgroup's remainder then
        // stands alone instead of being beaten by the zero.
        Available = Available == 0 ? Left : std::min(Available, Left);
    }
    // The fixed 1 GiB is for when nothing is known. A cgroup that is full also makes Available 0,
    // but its limit is known, so it gets the 64 MiB floor instead.
    uint64_t Budget = Available == 0 && Facts.MemAvailable == 0 && Facts.CgroupLimit == UINT64_MAX
                          ? GiB
                          : std::max<uint64_t>(Available / 2, 64 * MiB);
    for (const auto& [Limit, Taken] :
         {std::pair(Facts.AddressSpaceLimit, Facts.AddressSpaceUsed), std::pair(Facts.DataLimit, Facts.DataUsed)})
    {
        if (Limit != UINT64_MAX)
        {
            // Applied after the floor, so a process limit can push the budget below 64 MiB, down
            // to 0 once the limit is used up.
            Budget = std::min(Budget, Limit > Taken ? Limit - Taken : 0);
        }
    }
    return Budget;
}

uint64_t GetMemoryBudget()
{
    uint64_t Budget = GBudget.load(std::memory_order_acquire);
    if (Budget == 0)
    {
        // Two threads may both read the facts; either answer is a fair one.
        uint64_t Expected = 0;
        // Stores only if the budget is still 0, so a value that SetMemoryBudget stored in the
        // meantime is kept. The load that follows returns whichever value won, which gives racing
        // threads the same answer unless the budget is set again. The minimum of 1 keeps a
        // computed 0 from reading as "not worked out yet" and causing the facts to be read on
        // every call.
        GBudget.compare_exchange_strong(Expected, std::max<uint64_t>(DefaultMemoryBudgetFrom(ReadMemoryFacts()), 1));
        Budget = GBudget.load(std::memory_order_acquire);
    }
    return Budget;
}

void SetMemoryBudget(uint64_t Bytes)
{
    // A request for 0 becomes 1 byte, because a stored 0 would make GetMemoryBudget compute the
    // default instead.
    GBudget.store(Bytes == 0 ? 1 : Bytes, std::memory_order_release);
}
} // namespace Pixmill::Companion
