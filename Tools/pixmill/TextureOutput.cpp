// Writing textures to DDS and to the one-image containers.
#include "TextureOutput.h"

#include "DDSFormatChoice.h"
#include "FileIO.h"
#include "FormatNames.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace Pixmill::Tool
{
namespace
{
using namespace Orv::DDS;

// DDS has no form for an sRGB grey image or for shared-exponent bytes: without --format such a
// source goes into the nearest format that keeps its values.
FMipImageSource DDSHeldSource(const std::string& Path, const FMipImageSource& Source, const FOutputRequest& Request)
{
    FMipImageSource Held = Source;
    if (Request.Format.has_value())
    {
        return Held;
    }
    if (Source.Format == ERawImageFormat::G8 && Source.GammaSpace != EGammaSpace::Linear)
    {
        ReportNote(Path, "DDS has no sRGB grey format; written as BGRA8 sRGB");
        Held.Format = ERawImageFormat::BGRA8;
    }
    else if (Source.Format == ERawImageFormat::BGRE8)
    {
        ReportNote(Path, "DDS has no shared-exponent format; written as RGBA32F");
        Held.Format = ERawImageFormat::RGBA32F;
    }
    return Held;
}

// The gamma of an output whose format was asked for without --gamma: what convert does for DDS.
EGammaSpace DefaultGamma(ERawImageFormat::Type Format, const FMipImageSource& Source)
{
    if (Pixmill::Companion::RawFormatCanCarryGamma(Format, EGammaSpace::sRGB))
    {
        const bool bEightBitSource = Pixmill::Companion::RawFormatCanCarryGamma(Source.Format, EGammaSpace::sRGB);
        return bEightBitSource ? Source.GammaSpace : EGammaSpace::sRGB;
    }
    return EGammaSpace::Linear;
}

bool ChooseImageFileOutput(const std::string& Path, EContainer Container, const FMipImageSource& Source,
                           const FOutputRequest& Request, FOutputChoice& OutChoice)
{
    if (!Request.Format.has_value() && !Request.GammaSpace.has_value())
    {
        if (StoredImageFileFormat(Container, Source.Format, Source.GammaSpace, OutChoice.Format, OutChoice.GammaSpace))
        {
            return true;
        }
        ReportProblem(Path, std::string(ContainerName(Container)) + " files cannot be written");
        return false;
    }
    OutChoice.Format = Request.Format.value_or(Source.Format);
    OutChoice.GammaSpace = Request.GammaSpace.value_or(DefaultGamma(OutChoice.Format, Source));
    if (!ImageFileHolds(Container, OutChoice.Format, OutChoice.GammaSpace))
    {
        ReportProblem(Path, std::string(ContainerName(Container)) + " cannot hold " + RawFormatName(OutChoice.Format) +
                                " " + GammaSpaceName(OutChoice.GammaSpace) + "; it holds " +
                                ListImageFileFormats(Container));
        return false;
    }
    return true;
}
} // namespace

bool ChooseOutputContainer(const FParsedArguments& Arguments, const std::string& Path, EContainer& OutContainer)
{
    if (Arguments.Has("--to"))
    {
        if (ParseContainerName(Arguments.Get("--to"), OutContainer))
        {
            return true;
        }
        ReportProblem(Path, "unknown container '" + Arguments.Get("--to") + "'; choose one of " + ListContainerNames());
        return false;
    }
    if (ContainerFromExtension(Path, OutContainer))
    {
        return true;
    }
    // A name without an extension ("-", /dev/stdout, a pipe) gets DDS, the container of textures.
    if (BaseName(Path).find('.') == std::string::npos)
    {
        OutContainer = EContainer::DDS;
        return true;
    }
    ReportProblem(Path, "cannot tell the container from the name; give --to with one of " + ListContainerNames());
    return false;
}

bool ChooseOutputFile(const FParsedArguments& Arguments, const FInputOutput& Pair, EContainer InputContainer,
                      EContainer& OutContainer, std::string& OutPath)
{
    OutContainer = InputContainer;
    OutPath = Pair.Output;
    if (!Arguments.Has("--output-dir"))
    {
        return ChooseOutputContainer(Arguments, Pair.Output, OutContainer);
    }
    if (Arguments.Has("--to"))
    {
        if (!ChooseOutputContainer(Arguments, Pair.Output, OutContainer))
        {
            return false;
        }
        OutPath = ReplaceExtension(Pair.Output, ContainerExtension(OutContainer));
    }
    return true;
}

std::string NameOfEachImage(const std::string& Path, uint32 Element, uint32 Mip, int32 Slice)
{
    const size_t Slash = Path.find_last_of('/');
    const size_t Dot = Path.find_last_of('.');
    const bool bHasExtension = Dot != std::string::npos && (Slash == std::string::npos || Dot > Slash + 1);
    const std::string Extension = bHasExtension ? Path.substr(Dot) : std::string();
    std::string Suffix = "-e" + std::to_string(Element) + "-m" + std::to_string(Mip);
    if (Slice >= 0)
    {
        Suffix += "-z" + std::to_string(Slice);
    }
    return ReplaceExtension(Path, Suffix + Extension);
}

bool ParseImageFileOptions(const char* Command, const FParsedArguments& Arguments, FTextureOutputOptions& InOutOptions)
{
    InOutOptions.bAll = Arguments.Has("--all");
    if (Arguments.Has("--quality"))
    {
        uint32 Quality = 0;
        if (!ParseNumber(Arguments.Get("--quality"), 100, Quality) || Quality == 0)
        {
            ReportProblem(Command,
                          "invalid --quality '" + Arguments.Get("--quality") + "'; give a number from 1 to 100");
            return false;
        }
        InOutOptions.FileOptions.JpegQuality = static_cast<int32>(Quality);
    }
    if (Arguments.Has("--compression"))
    {
        using Pixmill::Companion::EExrCompression;
        static constexpr std::pair<const char*, EExrCompression> Names[] = {
            {"none", EExrCompression::None}, {"rle", EExrCompression::RLE}, {"zips", EExrCompression::ZIPS},
            {"zip", EExrCompression::ZIP},   {"piz", EExrCompression::PIZ},
        };
        const std::string Name = Arguments.Get("--compression");
        const auto Found = std::find_if(std::begin(Names), std::end(Names),
                                        [&Name](const auto& Entry) { return Name == Entry.first; });
        if (Found == std::end(Names))
        {
            ReportProblem(Command, "unknown --compression '" + Name + "'; choose one of none, rle, zips, zip, piz");
            return false;
        }
        InOutOptions.FileOptions.ExrCompression = Found->second;
    }
    return true;
}

bool FTextureWriter::Begin(const std::string& InPath, EContainer InContainer, const FTextureShape& InShape,
                           const FMipImageSource& Source, const FTextureOutputOptions& InOptions)
{
    Path = InPath;
    Container = InContainer;
    Shape = InShape;
    Options = InOptions;
    if (Container != EContainer::DDS)
    {
        if (!ChooseImageFileOutput(Path, Container, Source, Options.Request, Choice))
        {
            return false;
        }
        const bool bMore = Shape.NumMips > 1 || Shape.NumElements > 1 || Shape.Depth > 1;
        if (bMore && !Options.bAll)
        {
            ReportNote(Path, std::string(ContainerName(Container)) + " holds one image: writing " +
                                 (Shape.Depth > 1 ? "depth slice 0 of " : "") +
                                 "mip 0 of element 0 (--all writes each)");
        }
        return true;
    }
    if (!ChooseOutput(Path, Options.Request, DDSHeldSource(Path, Source, Options.Request), Choice))
    {
        return false;
    }
    // Images already in the output format are written from where they are, the others converted
    // a band at a time (Add): all through write(2), without a mapping of the output.
    DDSOutput = std::make_unique<FDDSOutput>();
    return DDSOutput->Open(Path, Shape.Dimension, Shape.Width, Shape.Height, Shape.Depth, Shape.NumMips,
                           Shape.NumElements, Choice.DXGIFormat, Shape.bCubemap ? DDSFlagCubemap : 0,
                           Options.Request.Header, false, &Shape.Legacy);
}

bool FTextureWriter::Wants(uint32 Element, uint32 Mip) const
{
    return Container == EContainer::DDS || Options.bAll || (Element == 0 && Mip == 0);
}

bool FTextureWriter::Add(uint32 Element, uint32 Mip, const FImageView& Image)
{
    if (Container == EContainer::DDS)
    {
        if (Element * Shape.NumMips + Mip != NumAdded++)
        {
            ReportProblem(Path, "internal error: mips given out of file order");
            return false;
        }
        if (Image.Format == Choice.Format && Image.GammaSpace == Choice.GammaSpace)
        {
            if (!DDSOutput->WriteMip(Image))
            {
                DDSOutput->Finish(); // reports why the write failed, and leaves no file
                return false;
            }
            return true;
        }
        if (!DDSOutput->ConvertMip(Image, Choice.Format, Choice.GammaSpace))
        {
            DDSOutput->Finish(); // reports why the write failed, and leaves no file
            return false;
        }
        return true;
    }
    FImageView Output = Image;
    if (Image.Format != Choice.Format || Image.GammaSpace != Choice.GammaSpace)
    {
        Image.CopyTo(Converted, Choice.Format, Choice.GammaSpace);
        Output = FImageView(Converted);
    }
    if (!Options.bAll)
    {
        return WriteImageFile(Path, Output.GetSlice(0));
    }
    for (int32 Slice = 0; Slice < Output.NumSlices; ++Slice)
    {
        const std::string FilePath = NameOfEachImage(Path, Element, Mip, Shape.Dimension == 3 ? Slice : -1);
        if (!WriteImageFile(FilePath, Output.GetSlice(Slice)))
        {
            return false;
        }
    }
    return true;
}

bool FTextureWriter::Finish()
{
    return DDSOutput == nullptr || DDSOutput->Finish();
}

bool FTextureWriter::WriteImageFile(const std::string& FilePath, const FImageView& Slice)
{
    std::vector<uint8_t> Bytes;
    if (!EncodeImageFile(FilePath, Container, Slice, Options.FileOptions, Bytes))
    {
        return false;
    }
    std::string Reason;
    if (!WriteFileAtomically(FilePath, Bytes.data(), Bytes.size(), Reason))
    {
        ReportProblem(FilePath, Reason);
        return false;
    }
    return true;
}

bool WriteTexture(FTextureInput& Input, const std::string& Path, EContainer Container,
                  const FTextureOutputOptions& Options)
{
    FTextureWriter Writer;
    if (!Writer.Begin(Path, Container, Input.Shape, Input.Source, Options))
    {
        return false;
    }
    FImage Scratch;
    for (uint32 Element = 0; Element < Input.Shape.NumElements; ++Element)
    {
        for (uint32 Mip = 0; Mip < Input.Shape.NumMips; ++Mip)
        {
            if (!Writer.Wants(Element, Mip))
            {
                continue;
            }
            FImageView Image;
            if (!Input.GetView(Element, Mip, Scratch, Image) || !Writer.Add(Element, Mip, Image))
            {
                return false;
            }
        }
    }
    return Writer.Finish();
}
} // namespace Pixmill::Tool
