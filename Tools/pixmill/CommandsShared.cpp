// Helpers shared by the commands: input/output pairing, output format choice, numbers.
#include "Commands.h"

#include "FileIO.h"
#include "FormatNames.h"
#include "Json.h"
#include "LegacyDdsOutput.h"
#include "Progress.h"

#include <cstdio>
#include <set>
#include <sys/stat.h>

namespace Pixmill::Tool
{
EExitCode PairInputsWithOutputs(const char* Command, const FParsedArguments& Arguments,
                                std::vector<FInputOutput>& OutPairs)
{
    OutPairs.clear();
    const std::vector<std::string>& Words = Arguments.Positionals;
    if (!Arguments.Has("--output-dir"))
    {
        if (Words.size() != 2)
        {
            return ReportUsage(Command, Words.size() < 2 ? "missing output file operand"
                                                         : "several inputs need --output-dir DIR");
        }
        OutPairs.push_back({Words[0], Words[1]});
        return EExitCode::Success;
    }

    const std::string Directory = Arguments.Get("--output-dir");
    struct stat Status = {};
    if (stat(Directory.c_str(), &Status) != 0 || !S_ISDIR(Status.st_mode))
    {
        ReportProblem(Directory, "not a directory");
        return EExitCode::InputProblem;
    }
    std::set<std::string> Outputs;
    for (const std::string& Input : Words)
    {
        const std::string Output = Directory + "/" + Companion::BaseName(Input);
        if (!Outputs.insert(Output).second)
        {
            return ReportUsage(Command, "two inputs would both be written to " + Output);
        }
        OutPairs.push_back({Input, Output});
    }
    return EExitCode::Success;
}

EExitCode DescribeEveryFile(const FParsedArguments& Arguments, const char* Verb, const FDescribeFile& Describe)
{
    const std::vector<std::string>& Paths = Arguments.Positionals;
    const bool bJson = Arguments.Has("--json");
    const bool bJsonArray = bJson && Paths.size() > 1;
    FJsonWriter Json;
    if (bJsonArray)
    {
        Json.BeginArray();
    }
    EExitCode Result = EExitCode::Success;
    bool bPrinted = false;
    FProgress Progress(static_cast<int>(Paths.size()), Verb);
    for (size_t Index = 0; Index < Paths.size(); ++Index)
    {
        Progress.Begin(static_cast<int>(Index), Paths[Index]);
        std::string Text;
        TakeLastProblem();
        const bool bOk = Describe(Paths[Index], bJson ? &Json : nullptr, Text);
        Progress.Clear();
        if (!bOk)
        {
            Result = Worse(Result, EExitCode::InputProblem);
            if (bJson)
            {
                // Every input has its entry, so that a reader of the array can tell what failed.
                Json.BeginObject();
                Json.Key("file").String(Paths[Index]);
                Json.Key("error").String(TakeLastProblem());
                Json.EndObject();
            }
        }
        else if (!bJson)
        {
            PrintText((bPrinted ? "\n" : "") + Text);
            bPrinted = true;
        }
    }
    if (bJsonArray)
    {
        Json.EndArray();
    }
    if (bJson)
    {
        PrintText(Json.GetText());
    }
    return Result;
}

EExitCode MakeEveryOutput(const std::vector<FInputOutput>& Pairs, const char* Verb,
                          const std::function<bool(const FInputOutput& Pair)>& Make)
{
    EExitCode Result = EExitCode::Success;
    FProgress Progress(static_cast<int>(Pairs.size()), Verb);
    for (size_t Index = 0; Index < Pairs.size(); ++Index)
    {
        Progress.Begin(static_cast<int>(Index), Pairs[Index].Input);
        const bool bOk = Make(Pairs[Index]);
        Progress.Clear();
        if (!bOk)
        {
            Result = Worse(Result, EExitCode::InputProblem);
        }
    }
    return Result;
}

std::string ListWritableRawFormatNames()
{
    std::string Names = ListRawFormatNames();
    const size_t Found = Names.find("BGRE8, ");
    return Found == std::string::npos ? Names : Names.erase(Found, 7);
}

bool ParseOutputRequest(const char* Command, const FParsedArguments& Arguments, FOutputRequest& OutRequest)
{
    OutRequest = FOutputRequest();
    if (Arguments.Has("--format"))
    {
        ERawImageFormat::Type Format = ERawImageFormat::Invalid;
        if (!ParseRawFormat(Arguments.Get("--format"), Format))
        {
            // BGRE8 is listed only where something can store it: no DDS format holds shared exponents.
            const bool bImageFiles = std::string_view(Command) == "convert";
            ReportProblem(Command, "unknown format '" + Arguments.Get("--format") + "'; choose one of " +
                                       ListWritableRawFormatNames() +
                                       (bImageFiles ? " (BGRE8 too, for Radiance HDR files only)" : ""));
            return false;
        }
        OutRequest.Format = Format;
    }
    if (Arguments.Has("--gamma"))
    {
        EGammaSpace Gamma = EGammaSpace::Linear;
        if (!ParseGammaSpace(Arguments.Get("--gamma"), Gamma))
        {
            ReportProblem(Command,
                          "unknown gamma space '" + Arguments.Get("--gamma") + "'; choose one of Linear, sRGB, Pow22");
            return false;
        }
        OutRequest.GammaSpace = Gamma;
    }
    if (Arguments.Has("--header") && !ParseHeaderChoice(Arguments.Get("--header"), OutRequest.Header))
    {
        ReportProblem(Command, "unknown header variant '" + Arguments.Get("--header") +
                                   "'; choose one of auto, d3d9, d3d10, legacy");
        return false;
    }
    return true;
}

bool ParseNumber(const std::string& Text, uint32_t Max, uint32_t& OutValue)
{
    if (Text.empty() || Text.size() > 10)
    {
        return false;
    }
    uint64_t Value = 0;
    for (const char Character : Text)
    {
        if (Character < '0' || Character > '9')
        {
            return false;
        }
        Value = Value * 10 + static_cast<uint64_t>(Character - '0');
    }
    if (Value > Max)
    {
        return false;
    }
    OutValue = static_cast<uint32_t>(Value);
    return true;
}

void PrintText(const std::string& Text)
{
    std::fwrite(Text.data(), 1, Text.size(), stdout);
}
} // namespace Pixmill::Tool
