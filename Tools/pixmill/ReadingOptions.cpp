// --lenient and --input-gamma: parsed once per command, consulted wherever an input is read.
#include "ReadingOptions.h"

#include "DdsFiles.h"
#include "DdsInput.h"
#include "Diagnostics.h"
#include "FormatNames.h"

namespace Pixmill::Tool
{
namespace
{
using namespace Orv::DDS;

FReadingOptions GReadingOptions;

bool IsEightBitColour(ERawImageFormat::Type Format)
{
    return Format == ERawImageFormat::G8 || Format == ERawImageFormat::BGRA8;
}
} // namespace

EExitCode ApplyReadingOptions(const char* Command, const FParsedArguments& Arguments)
{
    GReadingOptions = FReadingOptions();
    GReadingOptions.bLenient = Arguments.Has("--lenient");
    if (Arguments.Has("--input-gamma"))
    {
        EGammaSpace Gamma = EGammaSpace::Linear;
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

bool DDSFileRecordsGamma(const FDDSFile& File)
{
    return (File.Flags & DDSFlagLegacyHeader) == 0 && DXGIFormatHasLinearAndSRGBForm(File.DXGIFormat);
}

void ApplyReadingChoices(const std::string& Path, const FDDSInput& In, const FDDSFile& File,
                         Pixmill::Companion::FMipImageSource& InOutSource)
{
    using Pixmill::Companion::EDDSHint;
    if (In.Lenient.Has(EDDSHint::LuminanceAlpha) && File.DXGIFormat == EDXGIFormat::R8G8_UNORM)
    {
        InOutSource.Format = ERawImageFormat::BGRA8;
        InOutSource.Method = Pixmill::Companion::EMipImageMethod::LuminanceAlpha;
        InOutSource.Note.clear();
    }
    if (!IsEightBitColour(InOutSource.Format))
    {
        if (GReadingOptions.InputGamma.has_value())
        {
            ReportNote(Path, "--input-gamma applies to 8-bit colour; " + DescribeDXGIFormat(File.DXGIFormat) +
                                 " is read as " + RawFormatName(InOutSource.Format) + " Linear");
        }
        return;
    }
    if (DDSFileRecordsGamma(File))
    {
        if (GReadingOptions.InputGamma.has_value() && *GReadingOptions.InputGamma != InOutSource.GammaSpace)
        {
            ReportNote(Path, DescribeDXGIFormat(File.DXGIFormat) + " records its gamma (" +
                                 GammaSpaceName(InOutSource.GammaSpace) + "); --input-gamma is not applied");
        }
        return;
    }
    if (GReadingOptions.InputGamma.has_value())
    {
        InOutSource.GammaSpace = *GReadingOptions.InputGamma;
    }
    else if (In.Lenient.Has(EDDSHint::SRGBFlag))
    {
        InOutSource.GammaSpace = EGammaSpace::sRGB;
    }
}

void ApplyInputGammaToImage(const std::string& Path, Pixmill::Companion::EImageContainer Container, FImage& Image)
{
    using Pixmill::Companion::EImageContainer;
    if (!GReadingOptions.InputGamma.has_value())
    {
        return;
    }
    if ((Container == EImageContainer::TGA || Container == EImageContainer::BMP) && IsEightBitColour(Image.Format))
    {
        Image.GammaSpace = *GReadingOptions.InputGamma;
        return;
    }
    ReportNote(Path, "--input-gamma applies to 8-bit colour in DDS, TGA and BMP files; this one is read as " +
                         RawFormatName(Image.Format) + " " + GammaSpaceName(Image.GammaSpace));
}

bool PrepareInputMipImages(const std::string& Path, const FDDSInput& In, FDDSFile& File,
                           Pixmill::Companion::FMipImageSource& OutSource)
{
    if (!PrepareMipImages(Path, File, OutSource))
    {
        return false;
    }
    ApplyReadingChoices(Path, In, File, OutSource);
    return true;
}

void ShowStoredBytesUnlessTold(Pixmill::Companion::FMipImageSource& InOutSource)
{
    if (!GReadingOptions.InputGamma.has_value() && IsEightBitColour(InOutSource.Format))
    {
        InOutSource.GammaSpace = EGammaSpace::sRGB;
    }
}
} // namespace Pixmill::Tool
