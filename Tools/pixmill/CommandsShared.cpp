// Helpers shared by the commands: input/output pairing, output format choice, numbers.
#include "Commands.h"

#include "DDSDecode.h"

#include "FileIO.h"
#include "FormatNames.h"
#include "ImageContainers.h"
#include "Json.h"
#include "LegacyDdsOutput.h"
#include "Progress.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <set>
#include <sys/stat.h>

namespace Pixmill::Tool
{
namespace
{
// The DXGI format a --format word names when it is no raw format: "BC7", "bc1_unorm",
// "DXGI_FORMAT_R8G8_UNORM", or a legacy FourCC name ("DXT1", "ATI2"); UNKNOWN for none.
Orv::DDS::EDXGIFormat FindDXGIFormatName(const std::string& Word)
{
    // Upper-casing makes the match case-blind, since the names compared below are in capitals. The
    // cast to unsigned char matters because std::toupper is undefined for a negative char, which a
    // non-ASCII byte can be.
    std::string Name;
    for (const char Character : Word)
    {
        Name += static_cast<char>(std::toupper(static_cast<unsigned char>(Character)));
    }
    if (Name.rfind("DXGI_FORMAT_", 0) == 0)
    {
        Name.erase(0, 12);
    }
    // What the legacy header's FourCCs stand for (DXT2 and DXT4 are the premultiplied forms).
    static constexpr std::pair<const char*, const char*> FourCCs[] = {
        {"DXT1", "BC1"}, {"DXT2", "BC2"}, {"DXT3", "BC2"}, {"DXT4", "BC3"},
        {"DXT5", "BC3"}, {"ATI1", "BC4"}, {"ATI2", "BC5"},
    };
    // At most one entry applies, because no replacement is itself a key: "DXT5" becomes "BC3" and
    // passes the remaining entries unchanged.
    for (const auto& [FourCC, Block] : FourCCs)
    {
        Name = Name == FourCC ? std::string(Block) : Name;
    }
    // Searches by name instead of keeping a table: each code is cast and its library name
    // compared, whole or with "_UNORM" added. "dxt1" has become "BC1" by now and so finds
    // BC1_UNORM, while an sRGB form has to be spelled out. Codes whose name is "UNKNOWN" are
    // passed over, so that word never counts as a match.
    for (uint32 Code = 1; Code < 256; ++Code)
    {
        const auto Format = static_cast<Orv::DDS::EDXGIFormat>(Code);
        const std::string Known = Utf16ToUtf8(Orv::DDS::DXGIFormatGetName(Format));
        if (Known != "UNKNOWN" && (Known == Name || Known == Name + "_UNORM"))
        {
            return Format;
        }
    }
    return Orv::DDS::EDXGIFormat::UNKNOWN;
}
} // namespace

// Works in one of two modes. Without --output-dir the positionals must be exactly two, the input
// and then the output; with it every positional is an input and the output names are derived.
// OutPairs is emptied first, but can hold the earlier pairs when a name clash ends the call, so
// use it only on Success.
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
    // errno is meaningful only after a failed stat, which is why the message below tests bFound
    // before reading it.
    const bool bFound = stat(Directory.c_str(), &Status) == 0;
    if (!bFound || !S_ISDIR(Status.st_mode))
    {
        // A folder that is missing is told apart from a file in its place: neither is made.
        ReportProblem(Directory,
                      !bFound && errno == ENOENT ? "no such directory (--output-dir makes none)" : "not a directory");
        return EExitCode::InputProblem;
    }
    // Only base names are kept, so inputs from different folders can collide: a/x.png and b/x.png
    // both become DIR/x.png. With --to the extension goes too, and x.png then clashes with x.tga.
    // The set is checked while pairing, before any output is made, so one result cannot silently
    // replace another.
    std::set<std::string> Outputs;
    for (const std::string& Input : Words)
    {
        // Named as the output will be: --to gives every output its container's extension.
        std::string Output = Directory + "/" + Companion::BaseName(Input);
        EContainer To = EContainer::DDS;
        if (Arguments.Has("--to") && ParseContainerName(Arguments.Get("--to"), To))
        {
            Output = Companion::ReplaceExtension(Output, ContainerExtension(To));
        }
        if (!Outputs.insert(Output).second)
        {
            return ReportUsage(Command, "two inputs would both be written to " + Output);
        }
        OutPairs.push_back({Input, Output});
    }
    return EExitCode::Success;
}

// In JSON mode the entries gather in one writer and are printed once at the end, whereas text is
// printed as soon as each file is described. The array is opened only for two or more paths; a
// single path gives a bare object, even when it fails.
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
        // Called for its effect, with the result dropped: a problem left from before this file
        // must not turn up as its "error" text below.
        TakeLastProblem();
        const bool bOk = Describe(Paths[Index], bJson ? &Json : nullptr, Text);
        // The progress display is cleared before anything is printed for this file, so that the
        // two do not mix.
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
            // The separator goes before a block, not after it, and only once one has been printed.
            // A failed file therefore leaves no stray blank line, whether it comes first, last or
            // between others.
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

// A failing pair only worsens the status and the loop goes on, so the outputs of later pairs are
// still made. Make is expected to report its own problem, as nothing is reported here.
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
    // The seven characters removed include the comma and space, so "X, BGRE8, Y" becomes "X, Y".
    // If the name is absent or stands last in the list, the search finds nothing and the list is
    // returned whole.
    const size_t Found = Names.find("BGRE8, ");
    return Found == std::string::npos ? Names : Names.erase(Found, 7);
}

// Starts from a default request and fills in only the options given, so an unset field still tells
// later code that the choice is open. It stops at the first bad option, when fields parsed earlier
// may already be set; callers should drop the request on false.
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
            const std::string Choices = "choose one of " + ListWritableRawFormatNames() +
                                        (bImageFiles ? " (BGRE8 too, for Radiance HDR files only)" : "");
            // A DXGI name is known: say what pixmill does with it, which is more than "unknown".
            const Orv::DDS::EDXGIFormat Named = FindDXGIFormatName(Arguments.Get("--format"));
            Pixmill::Companion::FDDSDecodeTarget Target;
            if (Named != Orv::DDS::EDXGIFormat::UNKNOWN)
            {
                const std::string Name = Utf16ToUtf8(Orv::DDS::DXGIFormatGetName(Named));
                const bool bDecoded = Pixmill::Companion::GetDDSDecodeTarget(Named, Target);
                ReportProblem(Command, "'" + Arguments.Get("--format") + "' is DXGI format " + Name + " (" +
                                           std::to_string(static_cast<uint32>(Named)) + "), which pixmill " +
                                           (bDecoded ? "reads and decodes" : "knows") +
                                           " but --format does not write; " + Choices);
                return false;
            }
            ReportProblem(Command, "unknown format '" + Arguments.Get("--format") + "'; " + Choices);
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
    // Ten characters are enough for the largest uint32_t, 4294967295, and keep the sum below at
    // 9999999999 or less, far within 64 bits. Leading zeros count towards the ten. OutValue is
    // written only on success.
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
    // Written by length and not as a format string, so percent signs and zero bytes pass through
    // unchanged. No newline is added; the text must bring its own.
    std::fwrite(Text.data(), 1, Text.size(), stdout);
}
} // namespace Pixmill::Tool
