// The block-compressed output formats and the block encoders' options of the tool.
#include "BlockFormatOptions.h"

#include "BlockEncode.h"
#include "Diagnostics.h"
#include "StringConversion.h"

#include <cstdlib>
#include <strings.h>

namespace Pixmill::Tool
{
namespace
{
using Orv::DDS::EDXGIFormat;

// A short name, its linear code and its sRGB twin (UNKNOWN: none).
struct FBlockName
{
    const char* Short;
    EDXGIFormat Linear;
    EDXGIFormat SRGB;
};

// The position of a row is its family number, which GFullNames repeats as plain integers. A row
// inserted anywhere but at the end shifts the later families, and those numbers must change with
// it.
constexpr FBlockName GBlockNames[] = {
    {"BC1", EDXGIFormat::BC1_UNORM, EDXGIFormat::BC1_UNORM_SRGB},
    {"BC2", EDXGIFormat::BC2_UNORM, EDXGIFormat::BC2_UNORM_SRGB},
    {"BC3", EDXGIFormat::BC3_UNORM, EDXGIFormat::BC3_UNORM_SRGB},
    {"BC4", EDXGIFormat::BC4_UNORM, EDXGIFormat::UNKNOWN},
    {"BC5", EDXGIFormat::BC5_UNORM, EDXGIFormat::UNKNOWN},
    {"BC6H", EDXGIFormat::BC6H_UF16, EDXGIFormat::UNKNOWN},
    {"BC7", EDXGIFormat::BC7_UNORM, EDXGIFormat::BC7_UNORM_SRGB},
};

// The formats that can be named in full, each with the short name of its family.
struct FFullName
{
    EDXGIFormat Format;
    // Index into GBlockNames; 5, for example, is the BC6H row.
    int32 Family;
};

// The signed forms (BC4_SNORM, BC5_SNORM, BC6H_SF16) can be chosen only by full name, since a
// short name takes the Linear column of its row.
constexpr FFullName GFullNames[] = {
    {EDXGIFormat::BC1_UNORM, 0},      {EDXGIFormat::BC1_UNORM_SRGB, 0}, {EDXGIFormat::BC2_UNORM, 1},
    {EDXGIFormat::BC2_UNORM_SRGB, 1}, {EDXGIFormat::BC3_UNORM, 2},      {EDXGIFormat::BC3_UNORM_SRGB, 2},
    {EDXGIFormat::BC4_UNORM, 3},      {EDXGIFormat::BC4_SNORM, 3},      {EDXGIFormat::BC5_UNORM, 4},
    {EDXGIFormat::BC5_SNORM, 4},      {EDXGIFormat::BC6H_UF16, 5},      {EDXGIFormat::BC6H_SF16, 5},
    {EDXGIFormat::BC7_UNORM, 6},      {EDXGIFormat::BC7_UNORM_SRGB, 6},
};

std::string NameOf(EDXGIFormat Format)
{
    return Orv::Core::Utf16ToUtf8(Orv::DDS::DXGIFormatGetName(Format));
}

// Takes a preset name in any letter case, or exactly three numbers. OutWeights is written only on
// success, so a bad value leaves the caller's defaults as they were.
bool ParseWeights(const std::string& Text, Companion::FBlockChannelWeights& OutWeights)
{
    if (strcasecmp(Text.c_str(), "perceptual") == 0)
    {
        OutWeights = Companion::GPerceptualChannelWeights;
        return true;
    }
    if (strcasecmp(Text.c_str(), "uniform") == 0)
    {
        OutWeights = Companion::GUniformChannelWeights;
        return true;
    }
    float Values[3];
    const char* Cursor = Text.c_str();
    for (int32 Index = 0; Index < 3; ++Index)
    {
        char* End = nullptr;
        Values[Index] = std::strtof(Cursor, &End);
        // For "1,2,1" the first two numbers must stop at a comma and the third at the end of the
        // text, so "1,2" and "1,2,1,0" both fail.
        const char Expected = Index < 2 ? ',' : '\0';
        // The range test is written as a negation so that NaN, for which every comparison is
        // false, is refused as well.
        if (End == Cursor || *End != Expected || !(Values[Index] >= 0.0f && Values[Index] <= 1000.0f))
        {
            return false;
        }
        Cursor = End + 1;
    }
    // Each weight may be 0, but not all three together.
    if (!(Values[0] + Values[1] + Values[2] > 0.0f))
    {
        return false;
    }
    OutWeights = {Values[0], Values[1], Values[2]};
    return true;
}
} // namespace

// The return value says only whether Name is a block format; OutbOk says whether it can be used. A
// caller that gets false may try Name as another kind of format, while true with OutbOk false
// means the problem has already been reported.
bool ParseBlockFormat(const char* Command, const std::string& Name, FOutputRequest& OutRequest, bool& OutbOk)
{
    OutbOk = false;
    int32 Family = -1;
    EDXGIFormat Format = EDXGIFormat::UNKNOWN;
    for (int32 Index = 0; Index < static_cast<int32>(std::size(GBlockNames)); ++Index)
    {
        if (strcasecmp(Name.c_str(), GBlockNames[Index].Short) == 0)
        {
            Family = Index;
            Format = GBlockNames[Index].Linear;
        }
    }
    for (const FFullName& Full : GFullNames)
    {
        if (strcasecmp(Name.c_str(), NameOf(Full.Format).c_str()) == 0)
        {
            Family = Full.Family;
            Format = Full.Format;
        }
    }
    if (Family < 0)
    {
        return false;
    }
    const FBlockName& Names = GBlockNames[Family];
    // False for a family without an sRGB twin, because Format is a real code by now and the SRGB
    // column holds UNKNOWN.
    const bool bNamedSRGB = Format == Names.SRGB;
    if (OutRequest.GammaSpace.has_value())
    {
        // Any gamma space other than Linear counts as a wish for sRGB. "BC7" with sRGB becomes
        // BC7_UNORM_SRGB, "BC5" with sRGB is refused, and "BC7_UNORM_SRGB" with Linear is refused
        // as a contradiction.
        const bool bWantsSRGB = *OutRequest.GammaSpace != EGammaSpace::Linear;
        if (bWantsSRGB && Names.SRGB == EDXGIFormat::UNKNOWN)
        {
            ReportProblem(Command, NameOf(Format) + " has no sRGB form; give --gamma Linear or leave --gamma out");
            return true;
        }
        if (!bWantsSRGB && bNamedSRGB)
        {
            ReportProblem(Command, NameOf(Format) + " stores sRGB values; --gamma Linear contradicts it");
            return true;
        }
        if (bWantsSRGB && Format == Names.Linear)
        {
            Format = Names.SRGB;
        }
    }
    std::string Reason;
    Companion::FBlockEncodeSource Source;
    // Asked after the sRGB choice, so the check is made on the code that will be written. Source
    // itself is not used here; only the outcome and the reason matter.
    if (!Companion::GetBlockEncodeSource(Format, Source, &Reason))
    {
        ReportProblem(Command, Reason);
        return true;
    }
    OutRequest.DXGIFormat = Format;
    // The DXGI code now states both layout and gamma, so the separate raw format and gamma wishes
    // are cleared.
    OutRequest.Format.reset();
    OutRequest.GammaSpace.reset();
    OutbOk = true;
    return true;
}

bool IsBlockQuality(const std::string& Text)
{
    Companion::EBlockEncodeLevel Level;
    return Companion::ParseBlockEncodeLevel(Text, Level);
}

bool ParseBlockEncodeOptions(const char* Command, const FParsedArguments& Arguments)
{
    Companion::FBlockEncodeOptions Options;
    // A value that is not a level, such as the JPEG quality 90, is passed over here without a
    // report, and the default level stays.
    if (Arguments.Has("--quality") && IsBlockQuality(Arguments.Get("--quality")))
    {
        Companion::ParseBlockEncodeLevel(Arguments.Get("--quality"), Options.Level);
    }
    if (Arguments.Has("--bc-weights") && !ParseWeights(Arguments.Get("--bc-weights"), Options.Weights))
    {
        ReportProblem(Command, "invalid --bc-weights '" + Arguments.Get("--bc-weights") +
                                   "'; give three weights from 0 to 1000 as r,g,b (not all 0), or 'perceptual'");
        return false;
    }
    Options.bBC5NormalMapError = Arguments.Has("--normal-map");
    // Runs even when none of the options was given, so the defaults are installed then.
    Companion::InstallBlockEncodeHook(Options);
    return true;
}
} // namespace Pixmill::Tool
