// pixmill preview: one mip (or a cube map's six faces as a cross) as an 8-bit sRGB PNG.
#include "Commands.h"

#include "FileIO.h"
#include "FormatNames.h"
#include "ImageContainers.h"
#include "MemoryEstimate.h"
#include "ReadingOptions.h"
#include "TextureInput.h"
#include "TextureOutput.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace Pixmill::Tool
{
namespace
{
using namespace Orv::DDS;

constexpr FOptionSpec GOptions[] = {
    {"--mip", "N", "mip level to show (default 0, the largest)"},
    {"--slice", "N", "array element, depth slice of a volume, or cube with --cross (default 0)"},
    {"--cross", nullptr, "lay a cube map's six faces out as a horizontal cross"},
    {"--opaque", nullptr, "ignore alpha: write every pixel fully opaque"},
};

// Where each face of a cube (+X, -X, +Y, -Y, +Z, -Z) sits in a cross four faces wide and three
// high, as (column, row):
//          +Y
//      -X  +Z  +X  -Z
//          -Y
constexpr uint32 CrossCells[6][2] = {{2, 1}, {0, 1}, {1, 0}, {1, 2}, {1, 1}, {3, 1}};

// A BGRA8 sRGB canvas with every pixel transparent black.
struct FCanvas
{
    uint32 Width = 0;
    uint32 Height = 0;
    std::vector<uint8_t> Pixels;

    FCanvas(uint32 InWidth, uint32 InHeight)
        : Width(InWidth), Height(InHeight), Pixels(static_cast<size_t>(InWidth) * InHeight * 4, 0)
    {
    }

    // Copies one slice of a BGRA8 image to (Left, Top).
    void Place(const FImageView& Slice, uint32 Left, uint32 Top, bool bOpaque)
    {
        const uint8* Source = static_cast<const uint8*>(Slice.RawData);
        for (int32 Y = 0; Y < Slice.SizeY; ++Y)
        {
            uint8_t* Target = &Pixels[((static_cast<size_t>(Top) + static_cast<size_t>(Y)) * Width + Left) * 4];
            for (int32 X = 0; X < Slice.SizeX; ++X, Source += 4, Target += 4)
            {
                std::memcpy(Target, Source, 3);
                Target[3] = bOpaque ? 255 : Source[3];
            }
        }
    }

    // The canvas as a PNG file (with the sRGB chunk), written whole or not at all.
    bool WritePng(const std::string& Path)
    {
        const FImageView View(Pixels.data(), static_cast<int32>(Width), static_cast<int32>(Height), 1,
                              ERawImageFormat::BGRA8, EGammaSpace::sRGB);
        return WritePngFile(Path, View);
    }
};

// The mip in 8-bit sRGB: HDR values above 1 are clamped by the encoding.
bool ReadDisplayImage(const FTextureInput& Input, uint32 Element, uint32 Level, FImage& OutImage)
{
    FImage Scratch;
    FImageView Image;
    if (!Input.GetView(Element, Level, Scratch, Image))
    {
        return false;
    }
    Image.CopyTo(OutImage, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    return true;
}

// Input, the copy of a mip that needs fixing, its conversion to 8-bit sRGB (with the
// conversion's temporary), and the 8-bit canvas, its PNG and the output file, each at most
// four bytes a pixel (a cross has twelve faces' cells).
bool EstimatePreview(const FTexture& In, bool bCross, FStatus& Status)
{
    FTextureWork Work;
    Work.Format = ERawImageFormat::BGRA8;
    Work.GammaSpace = EGammaSpace::sRGB;
    Work.bWhole = true;
    const Orv::DDS::FDDSMip& Largest = In.Mips.front();
    FMemoryEstimate Estimate;
    Estimate.Add(EstimateTextureWork(In, Work));
    const uint64_t CanvasBytes = MultiplySaturating(MultiplySaturating(Largest.Width, Largest.Height), bCross ? 48 : 4);
    Estimate.Add(MultiplySaturating(CanvasBytes, 3));
    return CheckMemoryEstimate(Estimate, Status);
}

bool ParseIndexOption(const FParsedArguments& Arguments, const char* Name, uint32& OutValue)
{
    OutValue = 0;
    if (Arguments.Has(Name) && !ParseNumber(Arguments.Get(Name), 0xFFFFFFFFu, OutValue))
    {
        ReportProblem("preview",
                      std::string("invalid ") + Name + " '" + Arguments.Get(Name) + "'; give a whole number from 0");
        return false;
    }
    return true;
}

// Reports "mip 7 does not exist (there are mips 0 to 6)" and returns true for a Value of Count or more.
bool OutOfRange(const std::string& Path, const char* What, uint32 Value, uint32 Count, const char* Unit)
{
    if (Value < Count)
    {
        return false;
    }
    const std::string Valid = Count == 1 ? std::string("there is only ") + Unit + " 0"
                                         : std::string("there are ") + Unit + "s 0 to " + std::to_string(Count - 1);
    ReportProblem(Path, std::string(What) + " " + std::to_string(Value) + " does not exist (" + Valid + ")");
    return true;
}

EExitCode RunPreview(const FParsedArguments& Arguments)
{
    const std::string& Path = Arguments.Positionals[0];
    const std::string& Output = Arguments.Positionals[1];
    EContainer Named = EContainer::PNG;
    if (ContainerFromExtension(Output, Named) && Named != EContainer::PNG)
    {
        // A PNG under another container's name would be misread by whatever opens it by name.
        ReportProblem(Output, std::string("the name says ") + ContainerName(Named) +
                                  ", but preview writes PNG; give the output a .png name");
        return EExitCode::InputProblem;
    }
    uint32 Level = 0;
    uint32 Slice = 0;
    if (!ParseIndexOption(Arguments, "--mip", Level) || !ParseIndexOption(Arguments, "--slice", Slice))
    {
        return EExitCode::InputProblem;
    }
    const bool bCross = Arguments.Has("--cross");
    const bool bOpaque = Arguments.Has("--opaque");

    FTextureInput Input;
    if (!LoadTextureInput(Path, Input, [&](const FTexture& Opened, FStatus& Status) {
            return EstimatePreview(Opened, bCross, Status);
        }))
    {
        return EExitCode::InputProblem;
    }
    ShowStoredBytesUnlessTold(Input.Source);
    const FTextureShape& Shape = Input.Shape;
    if (OutOfRange(Path, "mip", Level, Shape.NumMips, "mip"))
    {
        return EExitCode::InputProblem;
    }

    FImage Display;
    if (bCross)
    {
        if (!Shape.bCubemap)
        {
            ReportProblem(Path, "--cross needs a cube map, and this file is not one");
            return EExitCode::InputProblem;
        }
        if (OutOfRange(Path, "cube", Slice, Shape.NumElements / 6, "cube"))
        {
            return EExitCode::InputProblem;
        }
        std::optional<FCanvas> Canvas;
        for (uint32 Face = 0; Face < 6; ++Face)
        {
            if (!ReadDisplayImage(Input, Slice * 6 + Face, Level, Display))
            {
                return EExitCode::InputProblem;
            }
            const uint32 FaceSize = static_cast<uint32>(Display.SizeX);
            if (!Canvas.has_value())
            {
                Canvas.emplace(FaceSize * 4, FaceSize * 3);
            }
            Canvas->Place(Display, CrossCells[Face][0] * FaceSize, CrossCells[Face][1] * FaceSize, bOpaque);
        }
        return Canvas->WritePng(Output) ? EExitCode::Success : EExitCode::InputProblem;
    }
    else
    {
        // A volume's slices are depth slices of one element; an array's are its elements.
        const bool bVolume = Shape.Dimension == 3;
        const uint32 Element = bVolume ? 0 : Slice;
        if (!bVolume && OutOfRange(Path, "slice", Slice, Shape.NumElements, "array element"))
        {
            return EExitCode::InputProblem;
        }
        const uint32 Depth = std::max(Shape.Depth >> Level, 1u);
        if (bVolume && OutOfRange(Path, "slice", Slice, Depth, "depth slice"))
        {
            return EExitCode::InputProblem;
        }
        if (!ReadDisplayImage(Input, Element, Level, Display))
        {
            return EExitCode::InputProblem;
        }
        const FImageView View = Display.GetSlice(bVolume ? static_cast<int32>(Slice) : 0);
        FCanvas Canvas(static_cast<uint32>(View.SizeX), static_cast<uint32>(View.SizeY));
        Canvas.Place(View, 0, 0, bOpaque);
        return Canvas.WritePng(Output) ? EExitCode::Success : EExitCode::InputProblem;
    }
}
} // namespace

const FCommand& PreviewCommand()
{
    // The containers listed come from the companion's table.
    static const std::string Description =
        std::string("Converts one mip of one array element (or one depth slice of a volume) of a DDS file, or\n"
                    "the image of a " +
                    ListContainersInProse(true) +
                    " file, to 8-bit sRGB and writes it as a PNG\n"
                    "with alpha. 8-bit colour (UNORM, _SRGB) shows its stored bytes, as other viewers show it;\n"
                    "--input-gamma Linear takes the 8-bit colour of a file that does not record its gamma (a\n"
                    "legacy DDS header) as linear and encodes it as sRGB, which brightens it. HDR values are\n"
                    "clamped to the displayable range, other linear data is encoded as sRGB, and single-channel\n"
                    "formats show as grey (G8, G16) or red (R16F, R32F). With --cross the six faces of a cube\n"
                    "map are laid out as a horizontal cross: +Y above, then -X, +Z, +X, -Z, then -Y below;\n"
                    "empty cells are transparent.\n");
    static const FCommand Command = {
        "preview",
        "FILE OUT.png [--mip N] [--slice N] [--cross] [--opaque]",
        "write one mip as an 8-bit sRGB PNG",
        Description.c_str(),
        GOptions,
        2,
        2,
        RunPreview,
        true,
    };
    return Command;
}
} // namespace Pixmill::Tool
