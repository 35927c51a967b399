// pixmill convert: a texture taken from any container into another raw format, gamma space and
// container.
#include "Commands.h"

#include "BatchJobs.h"
#include "BatchReport.h"
#include "ConvertEstimate.h"
#include "FilterOptions.h"
#include "FormatNames.h"
#include "ImageOperationOptions.h"
#include "TextureOutput.h"

namespace Pixmill::Tool
{
namespace
{
using namespace Orv::DDS;

// Each entry gives an option's name, the placeholder for its value and its help text. A null
// placeholder goes with the switches that show no value, such as --all. A null text is followed by
// a function that builds it: --format joins a literal with ListRawFormatNames(), a run-time string
// that a constexpr table cannot hold, so the table stores only the function and the list is made
// when something calls it. Defaults quoted in the texts are words alone; nothing here sets them,
// so a changed default must be changed here as well.
constexpr FOptionSpec GOptions[] = {
    {"--format", "RAW", nullptr, [] { return "raw format of the output: " + ListRawFormatNames(); }},
    {"--gamma", "G",
     "gamma space of the output: Linear, sRGB or Pow22 (in DDS the last two BGRA8 only; Pow22 is written as sRGB)"},
    {"--to", "CONTAINER", nullptr, ToOptionHelp},
    {"--all", nullptr, "one-image containers: write every mip of every element, each to its own file"},
    {"--quality", "Q", "JPEG quality from 1 to 100 (default 90)"},
    {"--compression", "C", "EXR compression: none, rle, zips, zip (default) or piz"},
    {"--header", "H",
     "DDS header variant: auto (default), d3d9 (legacy only), d3d10 (extension) or legacy (see below)"},
    {"--output-dir", "DIR", "convert several inputs, each to DIR/<its name>"},
    {"-j", "N", "with several inputs: convert N at once, sharing the threads and --max-memory (default 1)"},
    {"--report", "FILE", "write one JSON line per input: input, output, status, seconds, error"},
    {"--mips", "[all|N]", "generate all mips (or N) from mip 0 in linear light, replacing any the input has"},
    {"--mip-filter", "F", "filter of --mips: kaiser (default), box, triangle, mitchell, catmull-rom, lanczos3, ..."},
    {"--alpha-coverage", "REF", "with --mips: keep the fraction of texels with alpha >= REF in every mip"},
    {"--normal-map", nullptr, "with --mips: renormalise filtered normals ([0,1] encoding, signed for float formats)"},
    {"--height-to-normal", "CH", "make a normal map from the height in CH: r, g, b, a or luminance"},
    {"--normal-strength", "S", "with --height-to-normal: height units per pixel for a stored 1 (default 2)"},
    {"--normal-convention", "C", "with --height-to-normal: opengl (green up, +Y; default) or direct3d (-Y)"},
    {"--height-edge", "E", "with --height-to-normal: beyond the edges clamp (default), wrap or mirror"},
    {"--invert-y", nullptr, "negate a normal map's green (the other convention): 1 - g, or -g if signed"},
    {"--reconstruct-z", nullptr, "rebuild a normal map's blue from red and green: sqrt(1 - x^2 - y^2)"},
    {"--swizzle", "RGBA", "output channels from r, g, b, a, 0, 1: bgra, rrr1, ... (stored values moved exactly)"},
    {"--premultiply", nullptr, "multiply colour by alpha (in linear light: sRGB colour is decoded first)"},
    {"--unpremultiply", nullptr, "divide colour by alpha (in linear light; colour where alpha is 0 is kept)"},
    {"--flip-horizontal", nullptr, "mirror every image left for right"},
    {"--flip-vertical", nullptr, "mirror every image top for bottom"},
    {"--mip-edge", "E", "beyond the edges while filtering: clamp (default), wrap (tiling) or mirror; ACROSS,DOWN"},
    {"--max-size", "N", "fit mip 0 so that its longest side is at most N pixels, the aspect kept"},
    {"--pow2", nullptr, "fit each side of mip 0 to the nearest power of two"},
    {"--multiple-of-4", nullptr, "fit each side of mip 0 to the nearest multiple of 4 (what block compression needs)"},
    {"--filter", "F", "filter that fits mip 0 to those sizes: mitchell (default), bilinear, box, lanczos3, ..."},
    {"--no-clamp", nullptr, NoClampHelp},
};

// Converts one input and returns false as soon as a step fails, so nothing is written for an input
// that could not be loaded or given an output. With -j several calls can be in flight at once: the
// options, requests and arguments are shared and come in as const references, while the texture,
// the container and the output path are locals of each call. Keep it that way when adding state.
bool ConvertOne(const FInputOutput& Pair, const FTextureOutputOptions& Options, const FMipRequest& Mips,
                const FImageOperationRequest& Operations, const FParsedArguments& Arguments)
{
    FTextureInput Input;
    // The callback is given the texture as its headers describe it and works out the cost of this
    // conversion from that, the output request and whether image operations will run. It has a
    // status of its own to fill, so an estimate can refuse an input with a reason. Anything added
    // to the conversion that needs much more memory has to be reflected in EstimateConvert too,
    // since the batch budget rests on that figure.
    if (!LoadTextureInput(Pair.Input, Input, [&](const FTexture& Headers, FStatus& Status) {
            return EstimateConvert(Pair, Options.Request, Headers, Status, Operations.Any());
        }))
    {
        return false;
    }
    // Only a starting value: ChooseOutputFile settles both the container and the path.
    EContainer Container = EContainer::DDS;
    std::string Output;
    // This has to follow the load, because the input's own container is one of the things the
    // choice is made from, and it is known only once the file has been opened.
    if (!ChooseOutputFile(Arguments, Pair, Input.Container, Container, Output))
    {
        return false;
    }
    // The path is handed over before any writing starts, so it has been noted whether or not the
    // write then succeeds.
    NoteReportedOutput(Output);
    // A new size for mip 0 makes the input's smaller mips useless, so a resize takes the
    // mip-building path even without --mips. For example, a 1024 x 1024 input with --max-size 512
    // has bWanted false, but its size changes, so it still goes to WriteTextureWithMips. The
    // input's shape is passed along because the limits alone do not say whether this image is
    // affected.
    if (Mips.bWanted || ChangesTheSize(Mips, Input.Shape))
    {
        // The operations travel with the mip request, since here they apply to mip 0 before the
        // chain is filtered from it; running them on the finished mips would give different
        // texels.
        return WriteTextureWithMips(Input, Output, Container, Options, Mips, Operations);
    }
    // Without a new chain the existing mips are kept, and operations, if there are any, are
    // applied to each mip written. With none asked for, the plain writer is used.
    return Operations.Any() ? WriteOperatedTexture(Input, Output, Container, Options, Operations)
                            : WriteTexture(Input, Output, Container, Options);
}

// Turns the arguments into input and output pairs and into option structures, then runs ConvertOne
// over the pairs. Every option is parsed before the first conversion begins, so a mistyped value
// stops the whole batch instead of failing once per input.
EExitCode RunConvert(const FParsedArguments& Arguments)
{
    std::vector<FInputOutput> Pairs;
    // Pairing chooses its own exit code, which is passed on unchanged; the option parsers below
    // only say yes or no, and a no becomes InputProblem.
    const EExitCode PairResult = PairInputsWithOutputs("convert", Arguments, Pairs);
    if (PairResult != EExitCode::Success)
    {
        return PairResult;
    }
    FTextureOutputOptions Options;
    FMipRequest Mips;
    FImageOperationRequest Operations;
    // The order matters: ParseOutputRequest fills Options.Request, and ParseImageOperations is
    // later handed that same request. The chain stops at the first parser that fails, so the later
    // structures may still hold their defaults at that point, which is harmless as the function
    // then returns.
    if (!ParseOutputRequest("convert", Arguments, Options.Request) ||
        !ParseImageFileOptions("convert", Arguments, Options) || !ParseMipRequest(Arguments, Mips) ||
        !ParseImageOperations(Arguments, Options.Request, Operations))
    {
        return EExitCode::InputProblem;
    }
    FBatchOptions Batch;
    if (!ParseBatchOptions("convert", Arguments, Batch))
    {
        return EExitCode::InputProblem;
    }
    // The lambda captures this function's locals by reference, so they must outlive every
    // conversion. That holds as long as MakeOutputsInParallel returns only after the last one has
    // finished; it could not be made to run on in the background without copying them.
    return MakeOutputsInParallel(Pairs, "converting", Batch, [&](const FInputOutput& Pair) {
        return ConvertOne(Pair, Options, Mips, Operations, Arguments);
    });
}
} // namespace

const FCommand& ConvertCommand()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference. The values are matched to members by position. The usage lines and the long
    // description are written by hand and do not follow from GOptions, so a new option has to be
    // added to the table and to these texts.
    static const FCommand Command = {
        "convert",
        "IN OUT [--format RAW] [--gamma G] [--to CONTAINER] [--all] [--header H]\n"
        "       [--mips [all|N] [--mip-filter F] [--alpha-coverage REF] [--normal-map]]\n"
        "       [--height-to-normal CH [--normal-strength S] [--normal-convention C] [--height-edge E]]\n"
        "       [--invert-y] [--reconstruct-z] [--mip-edge E] [--swizzle RGBA] [--premultiply|--unpremultiply] "
        "[--flip-horizontal]\n"
        "       [--flip-vertical] [--max-size N] [--pow2] [--multiple-of-4] [--filter F]\n"
        "       pixmill convert IN... --output-dir DIR [-j N] [--report FILE] [--to CONTAINER] [...]",
        "convert a texture to another raw format or container",
        "Reads a DDS, PNG, JPEG, TGA, BMP, Radiance HDR or OpenEXR file into images of the raw\n"
        "format that holds its pixels, converts them to the raw format and gamma space asked for,\n"
        "and writes them in the container named by --to or by OUT's extension.\n"
        "\n"
        "A DDS output keeps the input's shape (every mip of every element) in the DXGI format that\n"
        "stores the raw format. Without --format the source's raw format is kept, except that an\n"
        "sRGB grey image becomes BGRA8 sRGB and shared-exponent data RGBA32F (DDS has neither).\n"
        "Without --gamma, G8 is Linear, BGRA8 keeps an 8-bit source's gamma (and is sRGB for any\n"
        "other source), and the other formats are Linear; Pow22 is written as sRGB.\n"
        "\n"
        "The other containers hold one image: mip 0 of element 0 (depth slice 0 of a volume) is\n"
        "written, or with --all every mip of every element, to OUT-e<element>-m<mip>.<ext>\n"
        "(OUT-e<element>-m<mip>-z<slice>.<ext> for each slice of a volume). Without --format the\n"
        "nearest format the container holds is chosen: PNG keeps 8-bit sRGB and 16-bit data and\n"
        "takes float data as 16-bit; JPEG and TGA take 8-bit sRGB; HDR keeps shared exponents\n"
        "and encodes the rest from float; EXR keeps half and float and takes 8-bit data as half and\n"
        "16-bit data as float.\n"
        "\n"
        "--header legacy writes the legacy header alone wherever it can describe the file, for\n"
        "readers that know no extension header: cube maps with the cube-map caps and all six face\n"
        "bits, sRGB as the linear format with the sRGB pixel-format flag some texture tools write\n"
        "(noted: most readers ignore it). Arrays are refused, saying so. A file read with --lenient\n"
        "keeps its legacy pixel format and cube faces where the output format is unchanged.\n"
        "\n"
        "With --mips, mip 0 of every element (cube face, array element; a volume's depth halves\n"
        "too) is filtered in linear light into a chain down to 1x1, or N mips; mips the input\n"
        "already has are replaced.\n"
        "\n"
        "--height-to-normal, --invert-y, --reconstruct-z, --swizzle, --premultiply (or\n"
        "--unpremultiply), --flip-horizontal and --flip-vertical apply, in that order, to every\n"
        "mip of every element written, or with --mips to mip 0 before the chain is made from it.\n"
        "A normal map made from height is linear, in the four-channel kin of the source's format\n"
        "(or of --format's), n / 2 + 1/2 unless that is a float format, which stores n; --invert-y\n"
        "and --reconstruct-z read existing maps the same way. A swizzle moves stored values unchanged, widening a\n"
        "grey image to four channels first; alpha is multiplied or divided in linear light (an\n"
        "sRGB image's colour is decoded, multiplied and encoded again).\n"
        "\n"
        "--mip-edge says what the filters read beyond the edges: clamp, wrap for tiling\n"
        "textures, or mirror. --max-size N, --pow2 and --multiple-of-4 fit mip 0 of every element\n"
        "(in that order: the longest side first, then each side to the nearest power of two or\n"
        "multiple of 4, halfway going up, never beyond N) with --filter (Mitchell by default) in\n"
        "linear light, after the operations above; the chain is then made anew from it, with as\n"
        "many mips as the input had unless --mips says otherwise.\n"
        "\n"
        "With several inputs, -j N converts N of them at once in one process: they share the\n"
        "worker threads, and each input's estimated peak is reserved against --max-memory before\n"
        "its work starts (an input waits while the others in flight hold too much), so the batch\n"
        "stays within the budget. A failing input is reported and the others are done (exit 1);\n"
        "the library's own reasons are then left out of the messages.\n"
        "\n"
        "Block-compressed and other stored formats are decoded first; depth and stencil, video,\n"
        "palette and most typeless formats are refused. Each output is written whole or not at\n"
        "all; converting a file onto itself is safe.\n",
        GOptions,
        1,
        -1,
        RunConvert,
        true,
    };
    return Command;
}
} // namespace Pixmill::Tool
