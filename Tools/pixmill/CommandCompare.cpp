// pixmill compare: two textures of any containers, channel by channel, with cmp's exit status.
#include "Commands.h"

#include "ImageContainers.h"

#include "FormatNames.h"
#include "ImageCompare.h"
#include "Json.h"
#include "MemoryEstimate.h"
#include "TerminalText.h"
#include "TextureInput.h"
#include "TextureOutput.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace Pixmill::Tool
{
namespace
{
using Pixmill::Companion::ChooseComparedValues;
using Pixmill::Companion::CompareImages;
using Pixmill::Companion::EComparedValues;
using Pixmill::Companion::FComparison;
using Pixmill::Companion::FHeatMap;
using Pixmill::Companion::FPixelPlace;

constexpr FOptionSpec GOptions[] = {
    {"--tolerance", "T",
     "largest difference still counted as equal, a number or a fraction such as 1/255 (default 0: exactly equal)"},
    {"--diff", "OUT.png", "write a heat map of the differences of mip 0 of element 0"},
    {"--as-stored", nullptr, "compare values as stored even when the gamma spaces differ"},
    {"--json", nullptr, "print the figures as one JSON object"},
};

// Exit status as cmp gives it: 0 equal, 1 different, 2 trouble.
constexpr int ExitDiffer = 1;
// Also used for bad option values, so that 1 keeps the single meaning that the textures were
// compared and differ.
constexpr int ExitTrouble = 2;

constexpr const char* ChannelNames[] = {"R", "G", "B", "A"};
constexpr const char* JsonChannelNames[] = {"r", "g", "b", "a"};

// A decimal number, or a fraction of two ("1/255": one step of an 8-bit code).
bool ParseTolerance(const std::string& Text, double& OutValue)
{
    // Refuses an empty value and anything over 64 characters before parsing starts.
    if (Text.empty() || Text.size() > 64)
    {
        return false;
    }
    const auto Number = [](const std::string& Part, double& OutNumber) {
        char* End = nullptr;
        OutNumber = std::strtod(Part.c_str(), &End);
        // The number must take up the whole part, so "0.1x" fails, as do negative values,
        // infinities and NaN.
        return !Part.empty() && End == Part.c_str() + Part.size() && std::isfinite(OutNumber) && OutNumber >= 0.0;
    };
    const size_t Slash = Text.find('/');
    if (Slash == std::string::npos)
    {
        return Number(Text, OutValue);
    }
    double Divisor = 0.0;
    // Only the first slash divides, so "1/2/3" fails because "2/3" is not a number. "1/255" gives
    // about 0.00392157. A zero divisor is refused before the division.
    if (!Number(Text.substr(0, Slash), OutValue) || !Number(Text.substr(Slash + 1), Divisor) || Divisor == 0.0)
    {
        return false;
    }
    OutValue /= Divisor;
    // Two finite numbers can still overflow when divided, as 1e300/1e-300 does.
    return std::isfinite(OutValue);
}

std::string DescribeShape(const FTextureShape& Shape)
{
    std::string Text = DescribeSize(Shape.Width, Shape.Height, Shape.Depth);
    Text += ", " + std::to_string(Shape.NumMips) + (Shape.NumMips == 1 ? " mip" : " mips");
    Text += ", " + std::to_string(Shape.NumElements) + (Shape.NumElements == 1 ? " element" : " elements");
    return Text;
}

// Whether a texture is a cube map plays no part, so a cube map matches an array of six elements of
// the same size and mip count.
bool SameShape(const FTextureShape& A, const FTextureShape& B)
{
    return A.Width == B.Width && A.Height == B.Height && A.Depth == B.Depth && A.NumMips == B.NumMips &&
           A.NumElements == B.NumElements;
}

// Names the format of the source as the input describes it, not the form in which its values are
// compared.
std::string DescribeFormat(const FMipImageSource& Source)
{
    return RawFormatName(Source.Format) + " " + GammaSpaceName(Source.GammaSpace);
}

std::string FormatNumber(double Value)
{
    // Infinity is an ordinary result here: equal channels have no error and so an infinite PSNR,
    // and a NaN against a number differs by infinity.
    if (std::isinf(Value))
    {
        return "inf";
    }
    char Text[32];
    // Six significant digits, so 1/255 prints as 0.00392157. The longest result, such as
    // -1.79769e+308, fits easily in Text.
    std::snprintf(Text, sizeof(Text), "%.6g", Value);
    return Text;
}

std::string FormatColour(const FLinearColor& Color)
{
    return "(" + FormatNumber(Color.R) + ", " + FormatNumber(Color.G) + ", " + FormatNumber(Color.B) + ", " +
           FormatNumber(Color.A) + ")";
}

// Builds the report as one string, which the caller prints at once. NumMips and NumElements are
// what was really compared, which can be less than the shape of A when a one-image file was
// compared.
std::string FormatReport(const FTextureInput& A, const FTextureInput& B, EComparedValues Values, uint32 NumMips,
                         uint32 NumElements, double Tolerance, const FComparison& Result)
{
    // Paths are escaped because a file name may hold control characters that a terminal would act
    // on.
    std::string Text = EscapeForTerminal(A.Path) + " (" + DescribeFormat(A.Source) + ") against " +
                       EscapeForTerminal(B.Path) + " (" + DescribeFormat(B.Source) + ")\n";
    // Ten mips of six elements count as 60 images; the size given after it is that of mip 0.
    Text += "  Compared:  " + std::to_string(NumMips * NumElements) +
            (NumMips * NumElements == 1 ? " image" : " images") + " of " +
            DescribeSize(A.Shape.Width, A.Shape.Height, A.Shape.Depth) + ", " +
            (Values == EComparedValues::AsStored ? "values as stored" : "linear values") + "\n";
    char Line[160];
    // The widths match those of the rows below, so the heading and figures line up; change them
    // together.
    std::snprintf(Line, sizeof(Line), "  %-9s %16s %16s %12s\n", "Channel", "Max difference", "RMSE", "PSNR (dB)");
    Text += Line;
    for (int Index = 0; Index < 4; ++Index)
    {
        std::snprintf(Line, sizeof(Line), "  %-9s %16s %16s %12s\n", ChannelNames[Index],
                      FormatNumber(Result.MaxDifference[Index]).c_str(), FormatNumber(Result.Rmse(Index)).c_str(),
                      FormatNumber(Result.Psnr(Index)).c_str());
        Text += Line;
    }
    Text += "  Differing: " + std::to_string(Result.NumDifferingPixels) + " of " + std::to_string(Result.NumPixels) +
            " pixels by more than " + FormatNumber(Tolerance) + "\n";
    // Absent when the images are equal, so FirstDifference, FirstA and FirstB are read only under
    // this flag.
    if (Result.bHasFirstDifference)
    {
        const FPixelPlace& Place = Result.FirstDifference;
        Text += "  First:     element " + std::to_string(Place.Element) + ", mip " + std::to_string(Place.Mip) +
                ", pixel (" + std::to_string(Place.X) + ", " + std::to_string(Place.Y) +
                (A.Shape.Depth > 1 ? ", " + std::to_string(Place.Z) : std::string()) +
                "): " + FormatColour(Result.FirstA) + " against " + FormatColour(Result.FirstB) + "\n";
    }
    // Judged by the pixel count and not by the largest difference: with a tolerance of 0.01,
    // images at most 0.004 apart are equal although the table shows a difference.
    Text += Result.NumDifferingPixels == 0 ? "  Result:    equal\n" : "  Result:    different\n";
    return Text;
}

// Writes the colour as an array in the order R, G, B, A, inside an object the caller has opened.
void WriteColour(FJsonWriter& Json, const char* Name, const FLinearColor& Color)
{
    Json.Key(Name);
    Json.BeginArray();
    for (const float Value : {Color.R, Color.G, Color.B, Color.A})
    {
        Json.Float(static_cast<double>(Value));
    }
    Json.EndArray();
}

// Gives the same results as FormatReport under fixed keys. Paths go in without terminal escaping,
// since a program that reads them needs the real name.
std::string FormatJson(const FTextureInput& A, const FTextureInput& B, EComparedValues Values, uint32 NumMips,
                       uint32 NumElements, double Tolerance, const FComparison& Result)
{
    FJsonWriter Json;
    Json.BeginObject();
    for (const FTextureInput* Input : {&A, &B})
    {
        // Comparing addresses tells the two inputs apart, even when both were loaded from the same
        // path.
        Json.Key(Input == &A ? "a" : "b");
        Json.BeginObject();
        Json.Key("file").String(Input->Path);
        Json.Key("rawFormat").String(RawFormatName(Input->Source.Format));
        Json.Key("gamma").String(GammaSpaceName(Input->Source.GammaSpace));
        Json.EndObject();
    }
    Json.Key("values").String(Values == EComparedValues::AsStored ? "stored" : "linear");
    Json.Key("images").Unsigned(NumMips * NumElements);
    Json.Key("width").Unsigned(A.Shape.Width);
    Json.Key("height").Unsigned(A.Shape.Height);
    Json.Key("depth").Unsigned(A.Shape.Depth);
    Json.Key("channels");
    Json.BeginObject();
    for (int Index = 0; Index < 4; ++Index)
    {
        Json.Key(JsonChannelNames[Index]);
        Json.BeginObject();
        Json.Key("maxDifference").Float(Result.MaxDifference[Index]);
        Json.Key("rmse").Float(Result.Rmse(Index));
        Json.Key("psnr").Float(Result.Psnr(Index));
        Json.EndObject();
    }
    Json.EndObject();
    Json.Key("tolerance").Float(Tolerance);
    Json.Key("pixels").Integer(Result.NumPixels);
    Json.Key("differingPixels").Integer(Result.NumDifferingPixels);
    // The "first" key is missing when nothing differs, so a reader must allow for that.
    if (Result.bHasFirstDifference)
    {
        const FPixelPlace& Place = Result.FirstDifference;
        Json.Key("first");
        Json.BeginObject();
        Json.Key("element").Unsigned(Place.Element);
        Json.Key("mip").Unsigned(Place.Mip);
        Json.Key("x").Integer(Place.X);
        Json.Key("y").Integer(Place.Y);
        Json.Key("z").Integer(Place.Z);
        WriteColour(Json, "a", Result.FirstA);
        WriteColour(Json, "b", Result.FirstB);
        Json.EndObject();
    }
    // Uses the same test as the exit status, so the two cannot disagree.
    Json.Key("equal").Bool(Result.NumDifferingPixels == 0);
    Json.EndObject();
    return Json.GetText();
}

// The view points at the map's own pixels, four bytes each, so Map must outlive the call.
bool WriteHeatMap(const std::string& Path, FHeatMap& Map)
{
    return WritePngFile(Path, FImageView(Map.Pixels.data(), static_cast<int32>(Map.Width),
                                         static_cast<int32>(Map.Height), 1, ERawImageFormat::BGRA8, EGammaSpace::sRGB));
}

// "-", or a name of the file or pipe that standard output already is (/dev/stdout, /proc/self/fd/1):
// the heat map's bytes would be mixed into the printed figures.
bool IsStandardOutput(const std::string& Path)
{
    struct stat Target = {};
    struct stat Output = {};
    // The device and inode pair identifies a file whatever name leads to it. With "--diff out.txt
    // > out.txt" both sides are one regular file and the path is refused. A path that does not
    // exist yet fails stat and is accepted. Terminals and devices such as /dev/null are neither
    // regular files nor pipes, so they are let through.
    return Path == "-" || (stat(Path.c_str(), &Target) == 0 && fstat(STDOUT_FILENO, &Output) == 0 &&
                           (S_ISREG(Output.st_mode) || S_ISFIFO(Output.st_mode)) && Target.st_dev == Output.st_dev &&
                           Target.st_ino == Output.st_ino);
}

EExitCode RunCompare(const FParsedArguments& Arguments)
{
    double Tolerance = 0.0;
    // The options are checked before any input is loaded, so a mistake in them is reported without
    // the cost of reading two textures.
    if (Arguments.Has("--tolerance") && !ParseTolerance(Arguments.Get("--tolerance"), Tolerance))
    {
        ReportProblem("compare", "invalid --tolerance '" + Arguments.Get("--tolerance") +
                                     "'; give a number from 0, such as 0.004, or a fraction such as 1/255");
        // The cast is needed because this command returns the numbers cmp uses, in place of the
        // tool's own named codes.
        return static_cast<EExitCode>(ExitTrouble);
    }
    if (Arguments.Has("--diff") && IsStandardOutput(Arguments.Get("--diff")))
    {
        ReportProblem("compare", "--diff cannot write to standard output, which carries the figures");
        return static_cast<EExitCode>(ExitTrouble);
    }
    FTextureInput A;
    FTextureInput B;
    // B is not loaded if A fails, so one problem is reported at a time.
    if (!LoadTextureInput(Arguments.Positionals[0], A) || !LoadTextureInput(Arguments.Positionals[1], B))
    {
        return static_cast<EExitCode>(ExitTrouble);
    }

    // Every image when the shapes match; a one-image file against the first image of the other.
    uint32 NumMips = A.Shape.NumMips;
    // Taken from A, which is right for both inputs when the shapes match; the branch below lowers
    // both counts to 1 otherwise.
    uint32 NumElements = A.Shape.NumElements;
    if (!SameShape(A.Shape, B.Shape))
    {
        // A single 256x256 image can be compared with a 256x256 texture of nine mips, but two
        // textures with different mip counts and several images each cannot. Width, height and
        // depth have to agree in either case.
        const bool bOneAgainstFirst = (A.NumImages() == 1 || B.NumImages() == 1) && A.Shape.Width == B.Shape.Width &&
                                      A.Shape.Height == B.Shape.Height && A.Shape.Depth == B.Shape.Depth;
        if (!bOneAgainstFirst)
        {
            if (Arguments.Has("--json"))
            {
                // This object is smaller than the one FormatJson makes: "a" and "b" are plain
                // paths here, not objects, and there are no figures. "equal" appears in both
                // forms.
                FJsonWriter Json;
                Json.BeginObject();
                Json.Key("a").String(A.Path);
                Json.Key("b").String(B.Path);
                Json.Key("shapeA").String(DescribeShape(A.Shape));
                Json.Key("shapeB").String(DescribeShape(B.Shape));
                Json.Key("equal").Bool(false);
                Json.EndObject();
                PrintText(Json.GetText());
            }
            else
            {
                PrintText(EscapeForTerminal(A.Path) + " (" + DescribeShape(A.Shape) + ") and " +
                          EscapeForTerminal(B.Path) + " (" + DescribeShape(B.Shape) + ") differ in shape\n");
            }
            // A difference in shape is an answer and not trouble, so the status is 1. No heat map
            // is written in this case.
            return static_cast<EExitCode>(ExitDiffer);
        }
        // The input with more images is the one of which only a part is compared, so the note
        // names that one.
        const FTextureInput& Larger = A.NumImages() == 1 ? B : A;
        ReportNote(Larger.Path, "has " + DescribeShape(Larger.Shape) + "; comparing mip 0 of element 0");
        NumMips = 1;
        NumElements = 1;
    }

    // The choice is made once for the whole run, so all images add to figures of the same kind.
    // The size of 1 by 1 by 1 is a filler; only the format and gamma space come from the inputs.
    const EComparedValues Values =
        Arguments.Has("--as-stored") ? EComparedValues::AsStored
                                     : ChooseComparedValues(FImageInfo(1, 1, 1, A.Source.Format, A.Source.GammaSpace),
                                                            FImageInfo(1, 1, 1, B.Source.Format, B.Source.GammaSpace));
    const bool bHeatMap = Arguments.Has("--diff");
    if (bHeatMap)
    {
        // The per-pixel differences, the canvas and the encoded file, each at most four bytes a pixel.
        const uint64_t NumPixels = MultiplySaturating(MultiplySaturating(A.Shape.Width, A.Shape.Height), A.Shape.Depth);
        FMemoryEstimate Estimate;
        // Three buffers of four bytes make 12 bytes a pixel: 4096x4096 pixels need 201,326,592
        // bytes, or 192 MiB. It is checked before the comparison so that a refusal comes early.
        if (!CheckMemoryEstimate(Arguments.Get("--diff"), Estimate.Add(MultiplySaturating(NumPixels, 12))))
        {
            return static_cast<EExitCode>(ExitTrouble);
        }
    }
    // Gathers the figures of all images, so it is declared outside the loops and passed to every
    // call.
    FComparison Result;
    FHeatMap Map;
    // Kept outside the loops so that each image can use the same scratch again. A view may point
    // into its scratch, so it is good only until the next GetView with that scratch.
    FImage ScratchA;
    FImage ScratchB;
    // Elements are the outer loop and mips the inner one, so the first difference is the first in
    // that order: mip 3 of element 0 comes before mip 0 of element 1.
    for (uint32 Element = 0; Element < NumElements; ++Element)
    {
        for (uint32 Mip = 0; Mip < NumMips; ++Mip)
        {
            FImageView ImageA;
            FImageView ImageB;
            if (!A.GetView(Element, Mip, ScratchA, ImageA) || !B.GetView(Element, Mip, ScratchB, ImageB))
            {
                return static_cast<EExitCode>(ExitTrouble);
            }
            // Only the first image gets the map; the others pass null and add to the figures
            // alone.
            CompareImages(ImageA, ImageB, Values, Tolerance, Element, Mip, Result,
                          bHeatMap && Element == 0 && Mip == 0 ? &Map : nullptr);
        }
    }
    // Written before the figures are printed, so a map that cannot be written ends with status 2
    // and no report that looks complete. The file is written even when the images are equal.
    if (bHeatMap && !WriteHeatMap(Arguments.Get("--diff"), Map))
    {
        return static_cast<EExitCode>(ExitTrouble);
    }
    PrintText(Arguments.Has("--json") ? FormatJson(A, B, Values, NumMips, NumElements, Tolerance, Result)
                                      : FormatReport(A, B, Values, NumMips, NumElements, Tolerance, Result));
    return Result.NumDifferingPixels == 0 ? EExitCode::Success : static_cast<EExitCode>(ExitDiffer);
}
} // namespace

const FCommand& CompareCommand()
{
    // The containers listed come from the companion's table.
    static const std::string Description =
        std::string("Reads A and B (" + ListContainersInProse(false) +
                    ", in any pairing) and compares every mip of\n"
                    "every element when their shapes match, or a one-image file against mip 0 of element 0 of\n"
                    "the other. Values are compared as stored (8- and 16-bit channels as fractions of their\n"
                    "largest code, so one 8-bit step is 1/255; floats as they are) when both carry the same\n"
                    "gamma space or --as-stored is given (a legacy DDS header, for one, cannot say sRGB), and\n"
                    "as linear values otherwise. Per channel it prints the largest absolute difference, the\n"
                    "RMSE and the PSNR (peak 1), then the number of pixels that differ by more than the\n"
                    "tolerance in any channel and the first of them. Two NaNs are equal; a NaN against a\n"
                    "number differs by infinity. With --diff a heat map of mip 0 of element 0 is written as a\n"
                    "PNG: black where equal, dark red through yellow to white for the largest difference; the\n"
                    "slices of a volume are stacked top to bottom. --json prints the same figures as one JSON\n"
                    "object.\n"
                    "\n"
                    "Exit status as cmp gives it: 0 when equal within the tolerance, 1 when different (also\n"
                    "in shape), 2 when an input cannot be read or the command line is wrong.\n");
    // Holds the pointer from Description.c_str(), so Description has to be static as well and be
    // built first.
    static const FCommand Command = {
        "compare",
        "A B [--tolerance T] [--diff OUT.png] [--as-stored] [--json]",
        "compare two textures of any containers channel by channel",
        Description.c_str(),
        GOptions,
        2,
        2,
        RunCompare,
    };
    return Command;
}
} // namespace Pixmill::Tool
