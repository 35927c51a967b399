// --lenient and --input-gamma: parsed once per command, consulted wherever an input is read.
#include "ReadingOptions.h"

#include "Diagnostics.h"
#include "FormatNames.h"

namespace Pixmill::Tool
{
namespace
{
FReadingOptions GReadingOptions;

bool IsEightBitColour(ERawImageFormat::Type Format)
{
    return Format == ERawImageFormat::G8 || Format == ERawImageFormat::BGRA8;
}
} // namespace

EExitCode ApplyReadingOptions(const char* Command, const FParsedArguments& Arguments)
{
    // Starting from defaults drops whatever an earlier call stored, so an option absent from
    // Arguments cannot linger.
    GReadingOptions = FReadingOptions();
    GReadingOptions.bLenient = Arguments.Has("--lenient");
    if (Arguments.Has("--input-gamma"))
    {
        EGammaSpace Gamma = EGammaSpace::Linear;
        // Pow22 is a gamma space that ParseGammaSpace can yield but this option does not accept,
        // hence the second test. On this path InputGamma stays empty, although bLenient has
        // already been stored.
        if (!ParseGammaSpace(Arguments.Get("--input-gamma"), Gamma) || Gamma == EGammaSpace::Pow22)
        {
            return ReportUsage(Command,
                               "invalid --input-gamma '" + Arguments.Get("--input-gamma") + "'; choose sRGB or Linear");
        }
        GReadingOptions.InputGamma = Gamma;
    }
    return EExitCode::Success;
}

const FReadingOptions& GetReadingOptions()
{
    return GReadingOptions;
}

Pixmill::Companion::FTextureReadOptions TextureReadOptions()
{
    Pixmill::Companion::FTextureReadOptions Options;
    Options.bLenient = GReadingOptions.bLenient;
    Options.InputGamma = GReadingOptions.InputGamma;
    Options.InputGammaName = "--input-gamma";
    Options.LenientName = "--lenient";
    return Options;
}

void ShowStoredBytesUnlessTold(Pixmill::Companion::FMipImageSource& InOutSource)
{
    // An empty InputGamma means the option was not given, which differs from an explicit Linear:
    // that choice is kept even for G8 and BGRA8. Sources in other formats keep the gamma they came
    // with.
    if (!GReadingOptions.InputGamma.has_value() && IsEightBitColour(InOutSource.Format))
    {
        InOutSource.GammaSpace = EGammaSpace::sRGB;
    }
}
} // namespace Pixmill::Tool
