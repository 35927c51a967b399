// pixmill stats: linear minimum, maximum and average per channel of mip 0, and alpha presence.
#include "Commands.h"

#include "ImageContainers.h"

#include "FormatNames.h"
#include "MemoryEstimate.h"
#include "TextureInput.h"
#include "Json.h"
#include "TerminalText.h"

#include <cstdio>

namespace Pixmill::Tool
{
namespace
{
using namespace Orv::DDS;

// Measures mip 0 of every array element in linear values and reports it as text or JSON. For each
// file, the callback in RunStats loads the texture, checks the memory needed, fills one
// FElementStats per element and passes the list to FormatText or WriteJson. The memory check is
// split: EstimateStats is handed to the loader, while EstimateImageFileStats judges files other
// than DDS after loading. The input and its results are local to the callback, so nothing carries
// over from one file to the next.
constexpr FOptionSpec GOptions[] = {
    {"--json", nullptr, "print a JSON object per file (an array of them for several files)"},
};

// One array element's results, with all depth slices of a volume taken together. The colours have
// no initial values here; ComputeStats assigns all three before it stores the entry.
struct FElementStats
{
    uint32 Element = 0;
    FLinearColor Min;
    FLinearColor Max;
    FLinearColor Average;
    bool bHasAlpha = false;
};

// Index must be 0 to 3 and is not checked. The order R, G, B, A has to match both name tables
// below, which are read with the same index.
float Channel(const FLinearColor& Color, int Index)
{
    const float Values[] = {Color.R, Color.G, Color.B, Color.A};
    return Values[Index];
}

constexpr const char* ChannelNames[] = {"R", "G", "B", "A"};
// These are keys in the JSON output, so renaming one changes what scripts have to read.
constexpr const char* JsonChannelNames[] = {"r", "g", "b", "a"};

// Input and the copy of mip 0 that needs fixing. The minimum and maximum convert to linear floats
// a band at a time (a few hundred kilobytes a job), the average a row at a time: too little to
// count beside the image.
bool EstimateStats(const FTexture& In, FStatus& Status)
{
    FMemoryEstimate Estimate;
    return CheckMemoryEstimate(Estimate.Add(EstimateTextureWork(In, FTextureWork{})), Status);
}

// An image file is judged once decoded (its headers are not read apart): the image and the
// linear float image of its minimum and maximum.
bool EstimateImageFileStats(const FTextureInput& Input)
{
    FImage Unused;
    FImageView Decoded;
    // DDS input passes because EstimateStats covers it. A failed view passes too: ComputeStats
    // asks for the same view again and returns false there.
    if (Input.DDS != nullptr || !Input.GetView(0, 0, Unused, Decoded))
    {
        return true;
    }
    // For a 1024 x 1024 BGRA8 image this adds 4 MiB for the decoded pixels and 16 MiB for the
    // float copy, at 16 bytes a pixel.
    FMemoryEstimate Estimate;
    Estimate.Add(static_cast<uint64_t>(Decoded.GetImageSizeBytes()))
        .Add(ImageBytes(static_cast<uint64_t>(Decoded.SizeX), static_cast<uint64_t>(Decoded.SizeY),
                        static_cast<uint64_t>(Decoded.NumSlices), ERawImageFormat::RGBA32F));
    return CheckMemoryEstimate(Input.Path, Estimate);
}

// Entries are appended in element order. After a failure OutStats may hold the elements already
// measured, so a caller must not use it when this returns false.
bool ComputeStats(const FTextureInput& Input, std::vector<FElementStats>& OutStats)
{
    // Shared by all elements, so a view may only be used until the next GetView call, which is
    // given the same Scratch.
    FImage Scratch;
    for (uint32 Element = 0; Element < Input.Shape.NumElements; ++Element)
    {
        FImageView Image;
        if (!Input.GetView(Element, 0, Scratch, Image))
        {
            return false;
        }
        FElementStats Stats;
        Stats.Element = Element;
        FPixmill::ComputeChannelLinearMinMax(Image, Stats.Min, Stats.Max);
        Stats.Average = FPixmill::ComputeImageLinearAverage(Image);
        // This depends on the pixels, not the format: a format with an alpha channel whose pixels
        // are all opaque is reported as having no alpha.
        Stats.bHasAlpha = FPixmill::DetectAlphaChannel(Image);
        OutStats.push_back(Stats);
    }
    return true;
}

// A DDS file's format after the channel-order fixes; the codec's words for the others.
std::string StoredFormat(const FTextureInput& Input)
{
    // DDS is null for the other containers, so it has to be tested before it is read.
    return Input.DDS != nullptr ? DescribeDXGIFormat(Input.DDS->DXGIFormat) : Input.StoredAs;
}

std::string FormatText(const std::string& Path, const FTextureInput& Input, const std::vector<FElementStats>& Stats)
{
    // Only numbers and short fixed words are printed through this buffer. The path and format
    // names, whose length is not bounded here, are joined as strings instead.
    char Line[256];
    const FTextureShape& Shape = Input.Shape;
    // A file name can hold control characters that a terminal would act on, so the path is escaped
    // before it is shown.
    std::string Text = EscapeForTerminal(Path) + ": " + StoredFormat(Input) + " read as " +
                       RawFormatName(Input.Source.Format) + " " + GammaSpaceName(Input.Source.GammaSpace) + "\n";
    std::snprintf(Line, sizeof(Line), "  Mip 0: %u x %u x %u, %u element%s (linear values)\n", Shape.Width,
                  Shape.Height, Shape.Depth, Shape.NumElements, Shape.NumElements == 1 ? "" : "s");
    Text += Line;
    for (const FElementStats& Element : Stats)
    {
        std::snprintf(Line, sizeof(Line), "  Element %u: alpha %s\n", Element.Element,
                      Element.bHasAlpha ? "present (some pixels not opaque)" : "absent (all opaque)");
        Text += Line;
        std::snprintf(Line, sizeof(Line), "    %-7s %13s %13s %13s\n", "Channel", "Minimum", "Maximum", "Average");
        Text += Line;
        for (int Index = 0; Index < 4; ++Index)
        {
            // The widths repeat those of the heading line and must change with them. Six
            // significant digits fit the 13 columns even for "-1.23457e-05", which takes 12.
            std::snprintf(Line, sizeof(Line), "    %-7s %13.6g %13.6g %13.6g\n", ChannelNames[Index],
                          static_cast<double>(Channel(Element.Min, Index)),
                          static_cast<double>(Channel(Element.Max, Index)),
                          static_cast<double>(Channel(Element.Average, Index)));
            Text += Line;
        }
    }
    return Text;
}

void WriteColor(FJsonWriter& Json, const char* Name, const FLinearColor& Color)
{
    Json.Key(Name);
    Json.BeginObject();
    for (int Index = 0; Index < 4; ++Index)
    {
        // The value goes to the writer unrounded, unlike the six digits of the text output.
        Json.Key(JsonChannelNames[Index]).Float(static_cast<double>(Channel(Color, Index)));
    }
    Json.EndObject();
}

// Writes one complete object for one file and opens no array around it, so grouping several files
// is left to the caller.
void WriteJson(FJsonWriter& Json, const std::string& Path, const FTextureInput& Input,
               const std::vector<FElementStats>& Stats)
{
    Json.BeginObject();
    Json.Key("file").String(Path);
    // "formatCode" is written only for DDS and "container" only for the other files, while
    // "format" is in both; a reader has to allow for either key being absent.
    if (Input.DDS != nullptr)
    {
        Json.Key("format").String(Utf16ToUtf8(DXGIFormatGetName(Input.DDS->DXGIFormat)));
        Json.Key("formatCode").Unsigned(static_cast<uint32>(Input.DDS->DXGIFormat));
    }
    else
    {
        Json.Key("container").String(ContainerName(Input.Container));
        Json.Key("format").String(Input.StoredAs);
    }
    Json.Key("rawFormat").String(RawFormatName(Input.Source.Format));
    Json.Key("gamma").String(GammaSpaceName(Input.Source.GammaSpace));
    Json.Key("width").Unsigned(Input.Shape.Width);
    Json.Key("height").Unsigned(Input.Shape.Height);
    Json.Key("depth").Unsigned(Input.Shape.Depth);
    // This is an array even for a single element, so readers can handle every file the same way.
    Json.Key("elements");
    Json.BeginArray();
    for (const FElementStats& Element : Stats)
    {
        Json.BeginObject();
        Json.Key("element").Unsigned(Element.Element);
        Json.Key("alpha").Bool(Element.bHasAlpha);
        WriteColor(Json, "min", Element.Min);
        WriteColor(Json, "max", Element.Max);
        WriteColor(Json, "average", Element.Average);
        Json.EndObject();
    }
    Json.EndArray();
    Json.EndObject();
}

EExitCode RunStats(const FParsedArguments& Arguments)
{
    return DescribeEveryFile(Arguments, "measuring",
                             [](const std::string& Path, FJsonWriter* Json, std::string& OutText) {
                                 FTextureInput Input;
                                 std::vector<FElementStats> Stats;
                                 // The order matters: loading fills Input for the two calls after
                                 // it, and the memory check has to pass before ComputeStats starts
                                 // measuring. The first failure skips the rest, and no result is
                                 // written for that file.
                                 if (!LoadTextureInput(Path, Input, EstimateStats) || !EstimateImageFileStats(Input) ||
                                     !ComputeStats(Input, Stats))
                                 {
                                     return false;
                                 }
                                 // A null writer means text output; with a writer, OutText is left
                                 // as it was.
                                 if (Json != nullptr)
                                 {
                                     WriteJson(*Json, Path, Input, Stats);
                                 }
                                 else
                                 {
                                     OutText = FormatText(Path, Input, Stats);
                                 }
                                 return true;
                             });
}
} // namespace

const FCommand& StatsCommand()
{
    // The containers listed come from the companion's table.
    static const std::string Description =
        std::string("For mip 0 of every array element (all depth slices of a volume) of a DDS file, or the\n"
                    "image of a " +
                    ListContainersInProse(true) +
                    " file, prints the linear minimum, maximum and\n"
                    "average of the R, G, B and A channels, and whether any pixel is not fully opaque. Values\n"
                    "are linear: sRGB data is decoded first.\n");
    // Command keeps the pointer from Description.c_str(), so Description must be static too and be
    // built first. The limits 1 and -1 ask for at least one file with no upper bound. The output
    // flag keeps its default of false, so the help leaves out the paragraph on outputs.
    static const FCommand Command = {
        "stats",
        "FILE... [--json]",
        "show per-channel linear minimum, maximum and average, and alpha presence",
        Description.c_str(),
        GOptions,
        1,
        -1,
        RunStats,
    };
    return Command;
}
} // namespace Pixmill::Tool
