// pixmill assemble: a cube map, an array or a volume made from several images.
#include "Commands.h"

#include "BlockFormatOptions.h"

#include "FormatNames.h"
#include "TextureOutput.h"

#include <cstring>

namespace Pixmill::Tool
{
namespace
{
constexpr FOptionSpec GOptions[] = {
    {"--cube", nullptr, "make a cube map of six faces in the order +X -X +Y -Y +Z -Z (a cube array for 12, 18...)"},
    {"--array", nullptr, "make an array with one element per input"},
    {"--volume", nullptr, "make a volume with the inputs' slices stacked from front to back"},
    {"--output", "OUT.dds", "the DDS file to write (required)"},
    {"--format", "RAW", "raw format of the output (default: the inputs'), or a block format (see 'pixmill convert')"},
    {"--quality", "Q", "block formats: fastest, fast, normal (default) or best"},
    {"--bc-weights", "W", BlockWeightsHelp},
    {"--gamma", "G", GammaHelpForDDS},
    {"--header", "H", "header variant: auto (default), d3d9, d3d10 or legacy (as for 'pixmill convert')"},
};

enum class EAssembly
{
    Cube,
    Array,
    Volume,
};

struct FPart
{
    // Stays after its image is taken: Path is needed for messages, and the first part's Source for
    // the writer.
    FTextureInput Input;
    FImage Image; // mip 0 of element 0
};

// Counts the choices instead of stopping at the first, so that two of them together are refused
// like none at all. OutAssembly is meaningful only when this returns true.
bool ChooseAssembly(const FParsedArguments& Arguments, EAssembly& OutAssembly)
{
    int NumChosen = 0;
    for (const auto& [Name, Assembly] : {std::pair{"--cube", EAssembly::Cube}, std::pair{"--array", EAssembly::Array},
                                         std::pair{"--volume", EAssembly::Volume}})
    {
        if (Arguments.Has(Name))
        {
            OutAssembly = Assembly;
            ++NumChosen;
        }
    }
    return NumChosen == 1;
}

// Loads one input and leaves its first image in OutPart.Image, owned by the part, so that later
// steps need not ask the input again.
bool LoadPart(const std::string& Path, EAssembly Assembly, FPart& OutPart)
{
    if (!LoadTextureInput(Path, OutPart.Input))
    {
        return false;
    }
    const FTextureShape& Shape = OutPart.Input.Shape;
    // An array element or a cube face is a single slice, so an input with depth has a place only
    // in a volume.
    if (Shape.Depth > 1 && Assembly != EAssembly::Volume)
    {
        ReportProblem(Path, "is a volume; only --volume takes volumes as inputs");
        return false;
    }
    // Not an error: the other mips and elements are left out, and the note tells the user so.
    if (OutPart.Input.NumImages() > 1)
    {
        ReportNote(Path, "has " + std::to_string(Shape.NumMips) + (Shape.NumMips == 1 ? " mip and " : " mips and ") +
                             std::to_string(Shape.NumElements) + (Shape.NumElements == 1 ? " element" : " elements") +
                             "; taking mip 0 of element 0");
    }
    FImage Scratch;
    // The result points either at Scratch or at an image the input itself holds, and the two cases
    // below differ in who owns the pixels.
    const FImage* Image = OutPart.Input.GetImage(0, 0, Scratch);
    if (Image == nullptr)
    {
        return false;
    }
    if (Image == &Scratch)
    {
        // Scratch is local to this function, so its pixels are swapped into the part before it
        // goes away.
        OutPart.Image.Swap(Scratch);
    }
    else
    {
        // Takes the image from the input instead of copying it, which avoids holding the pixels
        // twice.
        OutPart.Image = OutPart.Input.TakeImage();
    }
    return true;
}

// Every part the size (and, without --format, the raw format and gamma) of the first.
bool CheckParts(const std::vector<FPart>& Parts, EAssembly Assembly, bool bFormatGiven)
{
    // Parts must not be empty.
    const FImage& First = Parts[0].Image;
    const std::string& FirstPath = Parts[0].Input.Path;
    // Testing the first face is enough, because the loop below holds every other face to the same
    // size.
    if (Assembly == EAssembly::Cube && First.SizeX != First.SizeY)
    {
        ReportProblem(FirstPath,
                      "a cube face must be square, and this image is " +
                          DescribeSize(static_cast<uint32>(First.SizeX), static_cast<uint32>(First.SizeY), 1));
        return false;
    }
    for (const FPart& Part : Parts)
    {
        const FImage& Image = Part.Image;
        // Slice counts are not compared: volumes of different depth can be stacked as long as
        // width and height agree.
        if (Image.SizeX != First.SizeX || Image.SizeY != First.SizeY)
        {
            ReportProblem(Part.Input.Path,
                          "is " + DescribeSize(static_cast<uint32>(Image.SizeX), static_cast<uint32>(Image.SizeY), 1) +
                              "; the first input (" + FirstPath + ") is " +
                              DescribeSize(static_cast<uint32>(First.SizeX), static_cast<uint32>(First.SizeY), 1));
            return false;
        }
        // Gamma space counts as much as raw format: without a given format, two inputs of the same
        // raw format are refused if one is Linear and the other sRGB.
        if (!bFormatGiven && (Image.Format != First.Format || Image.GammaSpace != First.GammaSpace))
        {
            ReportProblem(Part.Input.Path, "is " + RawFormatName(Image.Format) + " " +
                                               GammaSpaceName(Image.GammaSpace) + " and the first input (" + FirstPath +
                                               ") " + RawFormatName(First.Format) + " " +
                                               GammaSpaceName(First.GammaSpace) + "; give --format");
            return false;
        }
    }
    return true;
}

EExitCode RunAssemble(const FParsedArguments& Arguments)
{
    // Only a starting value; a run goes on only after ChooseAssembly has set it.
    EAssembly Assembly = EAssembly::Array;
    if (!ChooseAssembly(Arguments, Assembly))
    {
        return ReportUsage("assemble", "give one of --cube, --array and --volume");
    }
    if (!Arguments.Has("--output"))
    {
        return ReportUsage("assemble", "missing --output OUT.dds");
    }
    const std::vector<std::string>& Inputs = Arguments.Positionals;
    // 12 inputs leave no remainder and make two cubes, while 7 leave 1 and are refused. This is
    // checked before any file is read.
    if (Assembly == EAssembly::Cube && Inputs.size() % 6 != 0)
    {
        return ReportUsage("assemble", "--cube takes six faces (+X -X +Y -Y +Z -Z) per cube, and " +
                                           std::to_string(Inputs.size()) +
                                           (Inputs.size() == 1 ? " input was given" : " inputs were given"));
    }
    const std::string Output = Arguments.Get("--output");
    EContainer Container = EContainer::DDS;
    // A path for which ContainerFromExtension returns false is accepted and written as DDS; only a
    // recognised extension of another container is refused.
    if (ContainerFromExtension(Output, Container) && Container != EContainer::DDS)
    {
        ReportProblem(Output,
                      std::string("only DDS holds cube maps, arrays and volumes, not ") + ContainerName(Container));
        return EExitCode::InputProblem;
    }
    FTextureOutputOptions Options;
    if (!ParseOutputRequest("assemble", Arguments, Options.Request))
    {
        return EExitCode::InputProblem;
    }

    // All parts are held in memory together, because they are checked against the first before the
    // output is begun.
    std::vector<FPart> Parts(Inputs.size());
    for (size_t Index = 0; Index < Inputs.size(); ++Index)
    {
        if (!LoadPart(Inputs[Index], Assembly, Parts[Index]))
        {
            return EExitCode::InputProblem;
        }
    }
    if (!CheckParts(Parts, Assembly, Options.Request.Format.has_value()))
    {
        return EExitCode::InputProblem;
    }

    // CheckParts has shown that every part has this width and height, so the first can stand for
    // all.
    const FImage& First = Parts[0].Image;
    FTextureShape Shape;
    Shape.Width = static_cast<uint32>(First.SizeX);
    Shape.Height = static_cast<uint32>(First.SizeY);
    Shape.bCubemap = Assembly == EAssembly::Cube;
    if (Assembly == EAssembly::Volume)
    {
        Shape.Dimension = 3;
        // Cleared because the loop adds to it. Inputs of 1, 4 and 3 slices give a depth of 8.
        Shape.Depth = 0;
        for (const FPart& Part : Parts)
        {
            Shape.Depth += static_cast<uint32>(Part.Image.NumSlices);
        }
    }
    else
    {
        // Cube faces count as elements, so a cube array of two cubes has 12 elements, not 2.
        Shape.NumElements = static_cast<uint32>(Parts.size());
    }

    FTextureWriter Writer;
    // Has to come before Writer.Format() and Writer.GammaSpace() are asked for below, as the
    // output's format is chosen from the request and the first input's source.
    if (!Writer.Begin(Output, EContainer::DDS, Shape, Parts[0].Input.Source, Options))
    {
        return EExitCode::InputProblem;
    }
    if (Assembly != EAssembly::Volume)
    {
        // The element index is the position on the command line, which is what puts cube faces in
        // the order +X -X +Y -Y +Z -Z.
        for (size_t Index = 0; Index < Parts.size(); ++Index)
        {
            Writer.Add(static_cast<uint32>(Index), 0, Parts[Index].Image);
        }
        return Writer.Finish() ? EExitCode::Success : EExitCode::InputProblem;
    }

    // The slices are stacked in the output's format, each part converted on its own.
    FImage Volume(First.SizeX, First.SizeY, static_cast<int32>(Shape.Depth), Writer.Format(), Writer.GammaSpace());
    // Moves through the volume as parts are appended. The parts share width and height and are
    // converted to one format, and the depth is the sum of their slices, so their bytes fill the
    // volume exactly.
    uint8* Target = Volume.RawData.GetData();
    FImage Converted;
    for (const FPart& Part : Parts)
    {
        // Converted is used again for each part, so only one converted part exists at a time
        // beside the volume.
        Part.Image.CopyTo(Converted, Writer.Format(), Writer.GammaSpace());
        std::memcpy(Target, Converted.RawData.GetData(), static_cast<size_t>(Converted.RawData.Num()));
        Target += Converted.RawData.Num();
    }
    // A volume is one element with one mip, so it goes to the writer in a single call.
    Writer.Add(0, 0, Volume);
    return Writer.Finish() ? EExitCode::Success : EExitCode::InputProblem;
}
} // namespace

const FCommand& AssembleCommand()
{
    // Static because callers get a reference to it, which must stay valid after the return.
    static const FCommand Command = {
        "assemble",
        "--cube|--array|--volume IN... --output OUT.dds [--format RAW] [--gamma G] [--header H]",
        "make a cube map, an array or a volume from several images",
        "Reads each input (any container; of a file with several mips or elements, mip 0 of element\n"
        "0) and writes one DDS file with one mip: with --cube a cube map whose faces are the inputs\n"
        "in the order +X -X +Y -Y +Z -Z (every further six inputs another cube of a cube array),\n"
        "with --array an array of one element per input, with --volume a volume whose depth slices\n"
        "are the inputs' slices, first input in front. Every input must have the size of the first,\n"
        "cube faces must be square, and without --format every input must have the raw format and\n"
        "gamma space of the first. Format and gamma are chosen as for 'pixmill convert'.\n",
        GOptions,
        1,
        -1,
        RunAssemble,
    };
    return Command;
}
} // namespace Pixmill::Tool
