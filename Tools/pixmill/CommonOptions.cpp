// Setting the process-wide state that the common options choose.
#include "CommonOptions.h"

#include "InputFile.h"
#include "ReadingOptions.h"
#include "ProtectedFiles.h"
#include "MemoryBudget.h"

#include <cctype>

namespace Pixmill::Tool
{
namespace
{
// "10", "0.5", "2.25": whole and fractional seconds to milliseconds, at most a day.
bool ParseSeconds(const std::string& Text, int& OutMilliseconds)
{
    // Holds whole seconds until the multiplication by 1000 below. Testing the limit after every
    // digit also keeps a long run of digits from overflowing.
    long long Milliseconds = 0;
    size_t Index = 0;
    size_t NumDigits = 0;
    for (; Index < Text.size() && std::isdigit(static_cast<unsigned char>(Text[Index])); ++Index, ++NumDigits)
    {
        Milliseconds = Milliseconds * 10 + (Text[Index] - '0');
        if (Milliseconds > 86400)
        {
            return false;
        }
    }
    Milliseconds *= 1000;
    if (Index < Text.size() && Text[Index] == '.')
    {
        // Each fractional digit is worth a tenth of the one before: "2.25" gives 2000 + 2 * 100 +
        // 5 * 10 = 2250. After three digits Scale is 0, so further digits are accepted but add
        // nothing, and "1.2345" gives 1234.
        long long Scale = 100;
        for (++Index; Index < Text.size() && std::isdigit(static_cast<unsigned char>(Text[Index]));
             ++Index, ++NumDigits)
        {
            Milliseconds += (Text[Index] - '0') * Scale;
            Scale /= 10;
        }
    }
    // Leftover text such as the "s" of "10s" or a leading minus sign fails here. The digit count
    // rejects an empty text and a lone ".", while "5." and ".5" both pass.
    if (Index != Text.size() || NumDigits == 0)
    {
        return false;
    }
    OutMilliseconds = static_cast<int>(Milliseconds);
    return true;
}
} // namespace

EExitCode ApplyCommonOptions(const FCommand& Command, const FParsedArguments& Arguments)
{
    const std::vector<std::string>& Words = Arguments.Positionals;
    const bool bLastIsOutput = Command.bLastPositionalIsOutput && !Arguments.Has("--output-dir");
    size_t NumStandardInputs = 0;
    // The last word is skipped when it names the output; with --output-dir all the words are
    // inputs. The 1 is added to Index because subtracting it from the unsigned size would wrap
    // round when there are no words.
    for (size_t Index = 0; Index + (bLastIsOutput ? 1 : 0) < Words.size(); ++Index)
    {
        Pixmill::Companion::ProtectFile(Words[Index]);
        NumStandardInputs += Words[Index] == "-" ? 1u : 0u;
    }
    // A second read of standard input would find it used up (or, redirected from a file, read
    // the same bytes again), so it stands for one input only.
    if (NumStandardInputs > 1)
    {
        return ReportUsage(Command.Name, "'-' (standard input) can be given as one input only");
    }
    Pixmill::Companion::AllowReplacingProtectedFiles(Arguments.Has("--overwrite"));

    // Tested before either level is set, so a contradictory pair changes neither. The options are
    // applied one after another, however: a bad --timeout is reported after the output level and
    // memory budget have taken effect, so a caller must stop on any code but Success.
    if (Arguments.Has("--quiet") && Arguments.Has("--verbose"))
    {
        return ReportUsage(Command.Name, "--quiet and --verbose cannot be given together");
    }
    SetVerbose(Arguments.Has("--verbose"));
    SetQuiet(Arguments.Has("--quiet"));
    if (Arguments.Has("--max-memory"))
    {
        uint64_t Bytes = 0;
        if (!Pixmill::Companion::ParseMemorySize(Arguments.Get("--max-memory"), Bytes) || Bytes == 0)
        {
            return ReportUsage(Command.Name, "invalid --max-memory '" + Arguments.Get("--max-memory") +
                                                 "'; give a size such as 512M, 2G or 1.5GiB");
        }
        Pixmill::Companion::SetMemoryBudget(Bytes);
    }
    if (Arguments.Has("--timeout"))
    {
        int Milliseconds = 0;
        if (!ParseSeconds(Arguments.Get("--timeout"), Milliseconds))
        {
            return ReportUsage(Command.Name, "invalid --timeout '" + Arguments.Get("--timeout") +
                                                 "'; give seconds, such as 10 or 0.5");
        }
        Pixmill::Companion::SetReadTimeout(Milliseconds);
    }
    return ApplyReadingOptions(Command.Name, Arguments);
}
} // namespace Pixmill::Tool
