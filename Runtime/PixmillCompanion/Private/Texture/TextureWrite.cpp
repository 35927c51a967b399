// Writing textures: the choice of the output format, the whole shape into a DDS file, or one
// image per sink for the one-image containers.
#include "TexturePrivate.h"

#include "DDSDescriptions.h"
#include "DDSFormatChoice.h"
#include "DDSLayout.h"
#include "RawFormatNames.h"

#include <atomic>
#include <mutex>

namespace Pixmill::Companion
{
namespace
{
using namespace Orv::DDS;

// Guards GHook. The hook is copied in and out under the lock, so its functions are called without
// the lock held.
std::mutex GHookMutex;
FBlockEncodeHook GHook;

// DDS has no form for an sRGB grey image or for shared-exponent bytes: without a requested format
// such a source goes into the nearest format that keeps its values.
FMipImageSource DDSHeldSource(const FMipImageSource& Source, const FTextureRequest& Request, FStatus& Status)
{
    // Only the description changes here, not the pixels. The format chosen from it then differs
    // from the image's own, which makes Add convert the image.
    FMipImageSource Held = Source;
    if (Request.Format.has_value())
    {
        return Held;
    }
    if (Source.Format == ERawImageFormat::G8 && Source.GammaSpace != EGammaSpace::Linear)
    {
        Status.Note("DDS has no sRGB grey format; written as BGRA8 sRGB");
        Held.Format = ERawImageFormat::BGRA8;
    }
    else if (Source.Format == ERawImageFormat::BGRE8)
    {
        Status.Note("DDS has no shared-exponent format; written as RGBA32F");
        Held.Format = ERawImageFormat::RGBA32F;
    }
    return Held;
}

// The gamma of a one-image output whose format was asked for without a gamma: what DDS gets.
EGammaSpace DefaultGamma(ERawImageFormat::Type Format, const FMipImageSource& Source)
{
    // A format that can carry sRGB keeps the source's gamma if the source's format can carry it
    // too, and otherwise becomes sRGB. Thus linear G8 asked for as BGRA8 stays linear. Other
    // formats become linear.
    if (RawFormatCanCarryGamma(Format, EGammaSpace::sRGB))
    {
        const bool bEightBitSource = RawFormatCanCarryGamma(Source.Format, EGammaSpace::sRGB);
        return bEightBitSource ? Source.GammaSpace : EGammaSpace::sRGB;
    }
    return EGammaSpace::Linear;
}

bool ChooseImageFileOutput(EImageContainer Container, const FMipImageSource& Source, const FTextureRequest& Request,
                           FTextureFormat& OutChoice, FStatus& Status)
{
    // With nothing requested the container may substitute a form it can store. As soon as a format
    // or gamma is requested, the choice must be held exactly, or the call fails with a list of
    // what would be.
    if (!Request.Format.has_value() && !Request.GammaSpace.has_value())
    {
        if (StoredFormat(Container, Source.Format, Source.GammaSpace, OutChoice.Format, OutChoice.GammaSpace))
        {
            return true;
        }
        return Status.Fail(EStatusCode::Unsupported,
                           std::string(ContainerName(Container)) + " files cannot be written");
    }
    OutChoice.Format = Request.Format.value_or(Source.Format);
    OutChoice.GammaSpace = Request.GammaSpace.value_or(DefaultGamma(OutChoice.Format, Source));
    if (!ContainerHolds(Container, OutChoice.Format, OutChoice.GammaSpace))
    {
        return Status.Fail(EStatusCode::BadRequest, std::string(ContainerName(Container)) + " cannot hold " +
                                                        RawFormatName(OutChoice.Format) + " " +
                                                        GammaSpaceName(OutChoice.GammaSpace) + "; it holds " +
                                                        ListStoredFormats(Container));
    }
    return true;
}

// A DXGI code asked for directly: an uncompressed one that a raw format holds exactly, or a
// block-compressed one that the linked block encoder takes.
bool ChooseRequestedDXGIFormat(EDXGIFormat Format, FTextureFormat& OutChoice, FStatus& Status)
{
    FDXGIBlockLayout Layout;
    if (!GetDXGIBlockLayout(Format, Layout))
    {
        return Status.Fail(EStatusCode::BadRequest, "format " + DescribeDXGIFormat(Format) + " cannot be written");
    }
    OutChoice.DXGIFormat = Format;
    if (Layout.BlockWidth > 1 || Layout.BlockHeight > 1)
    {
        const FBlockEncodeHook Hook = GetBlockEncodeHook();
        // BandFormat also fills in the raw format and gamma that Add later passes to ConvertMip,
        // so that each band reaches the encoder in the form it reads.
        if (Hook.Encode == nullptr || Hook.BandFormat == nullptr ||
            !Hook.BandFormat(Format, OutChoice.Format, OutChoice.GammaSpace))
        {
            return Status.Fail(EStatusCode::Unsupported, "no block encoder writes " + DescribeDXGIFormat(Format));
        }
        return true;
    }
    bool bExact = false;
    OutChoice.Format = DXGIFormatGetClosestRawFormat(Format, &bExact);
    OutChoice.GammaSpace = DXGIFormatIsSRGB(Format) ? EGammaSpace::sRGB : EGammaSpace::Linear;
    EDXGIFormat Stored = EDXGIFormat::UNKNOWN;
    std::string Error;
    // The raw format has to lead back to the very code that was asked for. A code that
    // ChooseDXGIFormat would replace by another is refused, since the file would not carry the
    // requested format.
    if (!bExact || !ChooseDXGIFormat(OutChoice.Format, OutChoice.GammaSpace, Stored, Error) || Stored != Format)
    {
        return Status.Fail(EStatusCode::BadRequest,
                           "format " + DescribeDXGIFormat(Format) + " is held by no raw format exactly");
    }
    return true;
}
} // namespace

bool ContainerHolds(EImageContainer Container, ERawImageFormat::Type Format, EGammaSpace GammaSpace)
{
    ERawImageFormat::Type Stored = ERawImageFormat::Invalid;
    EGammaSpace StoredGamma = EGammaSpace::Invalid;
    // StoredFormat answers with what the container would store for this input, so the input is
    // held exactly only if it comes back unchanged.
    return StoredFormat(Container, Format, GammaSpace, Stored, StoredGamma) && Stored == Format &&
           StoredGamma == GammaSpace;
}

std::string ListStoredFormats(EImageContainer Container)
{
    std::string Text;
    // Invalid ends the enumeration, and values below it that are not raw formats are skipped.
    for (int32 Format = 0; Format < ERawImageFormat::Invalid; ++Format)
    {
        const auto Raw = static_cast<ERawImageFormat::Type>(Format);
        if (!IsRawFormat(Raw))
        {
            continue;
        }
        const bool bEightBit = RawFormatCanCarryGamma(Raw, EGammaSpace::sRGB);
        for (EGammaSpace Gamma : {EGammaSpace::Linear, EGammaSpace::sRGB})
        {
            // Formats that cannot carry sRGB are tried as linear only and listed without a gamma;
            // the others are tried, and named, once for each of the two gammas.
            if ((bEightBit || Gamma == EGammaSpace::Linear) && ContainerHolds(Container, Raw, Gamma))
            {
                Text +=
                    (Text.empty() ? "" : ", ") + RawFormatName(Raw) + (bEightBit ? " " + GammaSpaceName(Gamma) : "");
            }
        }
    }
    return Text.empty() ? std::string("nothing: it cannot be written") : Text;
}

// A requested gamma wins. Without one, only BGRA8 takes its gamma from the source, or sRGB if the
// source's format cannot carry it; every other format becomes linear, so an sRGB G8 source kept as
// G8 is converted to linear.
FTextureFormat ResolveTextureFormat(const FTextureRequest& Request, const FMipImageSource& Source)
{
    FTextureFormat Choice;
    Choice.Format = Request.Format.value_or(Source.Format);
    if (Request.GammaSpace.has_value())
    {
        Choice.GammaSpace = *Request.GammaSpace;
    }
    else if (Choice.Format == ERawImageFormat::BGRA8)
    {
        const bool bGammaSource = RawFormatCanCarryGamma(Source.Format, EGammaSpace::sRGB);
        Choice.GammaSpace = bGammaSource ? Source.GammaSpace : EGammaSpace::sRGB;
    }
    else
    {
        Choice.GammaSpace = EGammaSpace::Linear;
    }
    // Applies to a Pow22 that came from the request as well as to one taken over from the source.
    if (Choice.GammaSpace == EGammaSpace::Pow22 && Choice.Format == ERawImageFormat::BGRA8)
    {
        Choice.GammaSpace = EGammaSpace::sRGB;
    }
    return Choice;
}

bool ChooseTextureFormat(const FTextureRequest& Request, const FMipImageSource& Source, FTextureFormat& OutChoice,
                         FStatus& Status)
{
    // A DXGI code decides alone: the requested raw format and gamma are not consulted after this.
    if (Request.DXGIFormat != EDXGIFormat::UNKNOWN)
    {
        return ChooseRequestedDXGIFormat(Request.DXGIFormat, OutChoice, Status);
    }
    OutChoice = ResolveTextureFormat(Request, Source);
    // ResolveTextureFormat has already turned Pow22 into sRGB in OutChoice, so the question must
    // be put to the request and the source. An empty requested gamma compares unequal to Pow22,
    // hence the second case.
    const bool bAskedPow22 = Request.GammaSpace == EGammaSpace::Pow22 ||
                             (!Request.GammaSpace.has_value() && Source.GammaSpace == EGammaSpace::Pow22);
    if (bAskedPow22 && OutChoice.Format == ERawImageFormat::BGRA8)
    {
        // A linear or sRGB source has no 2.2-power encoding to keep, and DDS has no form for
        // one: the library encodes such a request with the sRGB curve, and says so.
        Status.Note("Pow22 is written as sRGB (DDS has no 2.2-power form)");
    }
    std::string Error;
    if (!ChooseDXGIFormat(OutChoice.Format, OutChoice.GammaSpace, OutChoice.DXGIFormat, Error))
    {
        return Status.Fail(EStatusCode::BadRequest, Error);
    }
    return true;
}

FTextureSinks::~FTextureSinks() = default;

// Does nothing by default. WriteImageFile calls it before encoding, so an implementation learns
// which part is coming even if no sink is then opened for it.
void FTextureSinks::Announce(const FTexturePart& /*Part*/) {}

void SetBlockEncodeHook(const FBlockEncodeHook& Hook)
{
    std::lock_guard Lock(GHookMutex);
    GHook = Hook;
}

FBlockEncodeHook GetBlockEncodeHook()
{
    std::lock_guard Lock(GHookMutex);
    return GHook;
}

struct FTextureWriter::FState
{
    EImageContainer Container = EImageContainer::DDS;
    FTextureShape Shape;
    FTextureWriteOptions Options;
    // Borrowed from Begin's caller, and must outlive the writing.
    FTextureSinks* Sinks = nullptr;
    FTextureFormat Choice;
    // Set only for DDS, once a format has been chosen; null for the one-image containers, which
    // open a sink per image.
    std::unique_ptr<Private::FDDSOutput> DDSOutput;
    // The position in file order that the next DDS mip must have.
    uint32 NumAdded = 0;
    // Holds a converted image for the one-image containers. It is reused by the next Add that
    // converts, so views into it do not outlast the call.
    FImage Converted;

    bool WriteImageFile(const FTexturePart& Part, const FImageView& Slice, FStatus& Status)
    {
        Sinks->Announce(Part);
        std::vector<uint8_t> Bytes;
        std::string Error;
        // The whole file is encoded in memory first because Open needs its exact size; an image
        // that cannot be encoded therefore opens no sink.
        if (!WriteImage(Slice, Container, Options.FileOptions, Bytes, Error))
        {
            return Status.Fail(EStatusCode::BadRequest, Error);
        }
        FByteSink* Sink = Sinks->Open(Part, Bytes.size(), Status);
        if (Sink == nullptr)
        {
            return false;
        }
        Sink->Write(Bytes.data(), Bytes.size()); // a failure is Finish's to report
        return Sink->Finish(Status);
    }
};

FTextureWriter::FTextureWriter() : State(std::make_unique<FState>()) {}
FTextureWriter::~FTextureWriter() = default;

ERawImageFormat::Type FTextureWriter::Format() const
{
    return State->Choice.Format;
}

EGammaSpace FTextureWriter::GammaSpace() const
{
    return State->Choice.GammaSpace;
}

bool FTextureWriter::Begin(EImageContainer Container, const FTextureShape& Shape, const FMipImageSource& Source,
                           const FTextureWriteOptions& Options, FTextureSinks& Sinks, FStatus& Status)
{
    FState& S = *State;
    // Clears all that an earlier use left, including its DDS output and mip count, so a writer can
    // begin again.
    S = FState();
    S.Container = Container;
    S.Shape = Shape;
    S.Options = Options;
    S.Sinks = &Sinks;
    if (Container != EImageContainer::DDS)
    {
        if (!ChooseImageFileOutput(Container, Source, Options.Request, S.Choice, Status))
        {
            return false;
        }
        // Without bAll only the first image is written, so the caller is told when mips, elements
        // or depth slices are left out. The choice itself is not an error.
        const bool bMore = Shape.NumMips > 1 || Shape.NumElements > 1 || Shape.Depth > 1;
        if (bMore && !Options.bAll)
        {
            Status.Note(std::string(ContainerName(Container)) + " holds one image: writing " +
                        (Shape.Depth > 1 ? "depth slice 0 of " : "") + "mip 0 of element 0" +
                        (Options.Names.All.empty() ? "" : " (" + Options.Names.All + " writes each)"));
        }
        return true;
    }
    if (!ChooseTextureFormat(Options.Request, DDSHeldSource(Source, Options.Request, Status), S.Choice, Status))
    {
        return false;
    }
    // Images already in the output format are written from where they are, the others converted
    // a band at a time (Add).
    S.DDSOutput = std::make_unique<Private::FDDSOutput>();
    // Open writes the headers at once, so the full shape and the format must be settled before the
    // first mip is added.
    return S.DDSOutput->Open(Shape, S.Choice.DXGIFormat, Options.Request.Header, Options.Names, Sinks, Status);
}

// Asked before an image is read, so that images a one-image output would leave out are not
// decoded. Add does not ask it again: without bAll, each call to Add for such a container writes a
// file.
bool FTextureWriter::Wants(uint32 Element, uint32 Mip) const
{
    return State->Container == EImageContainer::DDS || State->Options.bAll || (Element == 0 && Mip == 0);
}

bool FTextureWriter::Add(uint32 Element, uint32 Mip, const FImageView& Image, FStatus& Status)
{
    FState& S = *State;
    if (S.Container == EImageContainer::DDS)
    {
        // Mips must arrive in file order, all of one element before the next: with 4 mips, element
        // 1 mip 2 has to be the seventh call, when NumAdded is 6.
        if (S.DDSOutput == nullptr || Element * S.Shape.NumMips + Mip != S.NumAdded++)
        {
            return Status.Fail(EStatusCode::Internal, "internal error: mips given out of file order");
        }
        // When a DXGI code was requested, ConvertMip is used even if format and gamma match,
        // because the output may be block-compressed and the image then still has to pass through
        // the encoder.
        const bool bAsItIs = Image.Format == S.Choice.Format && Image.GammaSpace == S.Choice.GammaSpace &&
                             S.Options.Request.DXGIFormat == EDXGIFormat::UNKNOWN;
        return bAsItIs ? S.DDSOutput->WriteMip(Image, Status)
                       : S.DDSOutput->ConvertMip(Image, S.Choice.Format, S.Choice.GammaSpace, Status);
    }
    FImageView Output = Image;
    if (Image.Format != S.Choice.Format || Image.GammaSpace != S.Choice.GammaSpace)
    {
        Image.CopyTo(S.Converted, S.Choice.Format, S.Choice.GammaSpace);
        Output = FImageView(S.Converted);
    }
    if (!S.Options.bAll)
    {
        return S.WriteImageFile(FTexturePart(), Output.GetSlice(0), Status);
    }
    for (int32 Slice = 0; Slice < Output.NumSlices; ++Slice)
    {
        // A slice number is given only for 3D textures; -1 marks a part that is not a depth slice.
        const FTexturePart Part = {static_cast<int32>(Element), static_cast<int32>(Mip),
                                   S.Shape.Dimension == 3 ? Slice : -1};
        if (!S.WriteImageFile(Part, Output.GetSlice(Slice), Status))
        {
            return false;
        }
    }
    return true;
}

bool FTextureWriter::Finish(FStatus& Status)
{
    // For one-image containers each sink was finished as its image was written, so nothing remains
    // to be done.
    return State->DDSOutput == nullptr || State->DDSOutput->Finish(Status);
}

// The loop order is the file order that Add requires. Separate statuses let a caller tell a
// failure to read from a failure to write; WriteTexture passes the same one for both.
bool AddTextureImages(const FTexture& Texture, FTextureWriter& Writer, FStatus& ReadStatus, FStatus& WriteStatus)
{
    FImage Scratch;
    for (uint32 Element = 0; Element < Texture.Shape.NumElements; ++Element)
    {
        for (uint32 Mip = 0; Mip < Texture.Shape.NumMips; ++Mip)
        {
            if (!Writer.Wants(Element, Mip))
            {
                continue;
            }
            FImageView Image;
            // Image may point into Scratch, which the next GetView can overwrite, so Add has to be
            // done with it within this step.
            if (!Texture.GetView(Element, Mip, Scratch, Image, ReadStatus) ||
                !Writer.Add(Element, Mip, Image, WriteStatus))
            {
                return false;
            }
        }
    }
    return true;
}

bool WriteTexture(const FTexture& Texture, EImageContainer Container, const FTextureWriteOptions& Options,
                  FTextureSinks& Sinks, FStatus& Status)
{
    FTextureWriter Writer;
    // Each step runs only if the one before succeeded, so after a failed read or write the DDS
    // output is not finished.
    return Writer.Begin(Container, Texture.Shape, Texture.Source, Options, Sinks, Status) &&
           AddTextureImages(Texture, Writer, Status, Status) && Writer.Finish(Status);
}
} // namespace Pixmill::Companion
