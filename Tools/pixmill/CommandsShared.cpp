// Helpers shared by the commands: input/output pairing, output format choice, numbers.
#include "Commands.h"

#include "FileIO.h"
#include "FormatNames.h"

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
        const std::string Output = Directory + "/" + BaseName(Input);
        if (!Outputs.insert(Output).second)
        {
            return ReportUsage(Command, "two inputs would both be written to " + Output);
        }
        OutPairs.push_back({Input, Output});
    }
    return EExitCode::Success;
}

bool ParseOutputRequest(const char* Command, const FParsedArguments& Arguments, FOutputRequest& OutRequest)
{
    OutRequest = FOutputRequest();
    if (Arguments.Has("--format"))
    {
        ERawImageFormat::Type Format = ERawImageFormat::Invalid;
        if (!ParseRawFormat(Arguments.Get("--format"), Format))
        {
            ReportProblem(Command, "unknown format '" + Arguments.Get("--format") + "'; choose one of " +
                                       ListRawFormatNames());
            return false;
        }
        OutRequest.Format = Format;
    }
    if (Arguments.Has("--gamma"))
    {
        EGammaSpace Gamma = EGammaSpace::Linear;
        if (!ParseGammaSpace(Arguments.Get("--gamma"), Gamma))
        {
            ReportProblem(Command, "unknown gamma space '" + Arguments.Get("--gamma") +
                                       "'; choose one of Linear, sRGB, Pow22");
            return false;
        }
        OutRequest.GammaSpace = Gamma;
    }
    if (Arguments.Has("--header") && !ParseHeaderVersion(Arguments.Get("--header"), OutRequest.Header))
    {
        ReportProblem(Command, "unknown header variant '" + Arguments.Get("--header") +
                                   "'; choose one of auto, d3d9, d3d10");
        return false;
    }
    return true;
}

bool ChooseOutput(const std::string& Subject, const FOutputRequest& Request, const FMipImageSource& Source,
                  FOutputChoice& OutChoice)
{
    OutChoice.Format = Request.Format.value_or(Source.Format);
    if (Request.GammaSpace.has_value())
    {
        OutChoice.GammaSpace = *Request.GammaSpace;
    }
    else if (OutChoice.Format == ERawImageFormat::BGRA8)
    {
        const bool bEightBitSource = Source.Format == ERawImageFormat::BGRA8 || Source.Format == ERawImageFormat::G8;
        OutChoice.GammaSpace = bEightBitSource ? Source.GammaSpace : EGammaSpace::sRGB;
    }
    else
    {
        OutChoice.GammaSpace = EGammaSpace::Linear;
    }
    if (OutChoice.GammaSpace == EGammaSpace::Pow22 && OutChoice.Format == ERawImageFormat::BGRA8)
    {
        // A linear or sRGB source has no 2.2-power encoding to keep, and DDS has no form for
        // one: the library encodes such a request with the sRGB curve, and says so.
        ReportNote(Subject, "Pow22 is written as sRGB (DDS has no 2.2-power form)");
        OutChoice.GammaSpace = EGammaSpace::sRGB;
    }
    return ChooseOutputFormat(Subject, OutChoice.Format, OutChoice.GammaSpace, OutChoice.DXGIFormat);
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
