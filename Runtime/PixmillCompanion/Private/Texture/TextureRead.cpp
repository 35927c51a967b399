// A texture's images, whatever container they came in: DDS mips taken from the file's bytes, or
// the held images of a one-image file or of a texture made from images.
#include "TexturePrivate.h"

#include "DDSDescriptions.h"
#include "LibraryLog.h"
#include "MemoryBudget.h"

#include <algorithm>
#include <cstring>

namespace Pixmill::Companion
{
namespace
{
using namespace Orv::DDS;

// Attaches mip records that point into the file's own bytes to the header-only file, so that the
// library's mip operations work on it without a copy of the pixel data.
void AttachMips(std::span<uint8_t> Bytes, FTexture& InOut)
{
    // Position steps through the pixel data right after the headers and serves only when
    // RecordOffsets is empty. With HeaderSize 128 and mips of 64, 16 and 16 bytes, the records
    // start at bytes 128, 192 and 208.
    uint8_t* Position = Bytes.data() + InOut.HeaderSize;
    // Emptying the list first lets the pixels be read again into the same texture without adding a
    // second set of records.
    InOut.DDS->Mips.Empty();
    InOut.DDS->Mips.Reserve(static_cast<int32>(InOut.Mips.size()));
    for (size_t Index = 0; Index < InOut.Mips.size(); ++Index)
    {
        FDDSMip& Mip = InOut.Mips[Index];
        // Data points into Bytes and owns nothing, so the file's bytes must stay in place as long
        // as mips are read or viewed through this texture.
        Mip.Data = InOut.RecordOffsets.empty() ? Position : Bytes.data() + InOut.RecordOffsets[Index];
        Position += Mip.DataSize;
        InOut.DDS->Mips.Add(Mip);
    }
}

// Needs the headers read into InOut first. It attaches the mips, lets PrepareMipImages fill Source
// with how they become images, then adjusts Source by the options. No pixel is converted here;
// ReadMip does that when an image is asked for.
bool ReadDDSPixels(std::span<uint8_t> Bytes, const FTextureReadOptions& Options, FTexture& InOut, FStatus& Status)
{
    if (InOut.DDS == nullptr)
    {
        return Status.Fail(EStatusCode::Internal, "the headers have not been read");
    }
    // Must come before AttachMips, which forms its pointers from the described sizes without
    // checking them against Bytes.
    if (Bytes.size() < InOut.DescribedSize())
    {
        return Status.Fail(EStatusCode::Truncated, Private::TruncatedReason());
    }
    AttachMips(Bytes, InOut);
    std::string Error;
    if (!PrepareMipImages(*InOut.DDS, InOut.Source, Error))
    {
        return Status.Fail(EStatusCode::Unsupported, Error);
    }
    if (!InOut.Source.Note.empty())
    {
        Status.Note(InOut.Source.Note);
    }
    // InOut.Source is reachable through both the second and the third argument, so a change made
    // through one shows through the other.
    Private::ApplyReadingChoices(Options, InOut, InOut.Source, Status);
    return true;
}

// Appends one decoded image to HeldImages and describes it in StoredAs, Source and Shape.
// ReadTexturePixels clears HeldImages beforehand, which keeps the single image that GetImage looks
// for.
bool ReadImagePixels(std::span<const uint8_t> Bytes, const FTextureReadOptions& Options, FTexture& InOut,
                     FStatus& Status)
{
    FImageReadOptions ReadOptions;
    // A limit of 0 in the options stands for the memory budget in force.
    ReadOptions.MaxMemoryBytes = Options.MaxMemoryBytes != 0 ? Options.MaxMemoryBytes : GetMemoryBudget();
    FReadImageResult Result;
    std::string Error;
    const bool bRead = ReadImage(Bytes, InOut.Container, ReadOptions, Result, Error);
    // Notes are passed on before the result is tested, so a failed read reports them too.
    for (std::string& Note : Result.Notes)
    {
        Status.Note(std::move(Note));
    }
    if (!bRead)
    {
        // A caller tells a file too large for the budget from a damaged one (a binding raises
        // its own error for it): the header alone says whether the image was.
        FImageFileInfo Info;
        std::string InfoError;
        // Info counts only if the header could be read; otherwise the file is reported as Damaged.
        // The message stays the one from ReadImage, and InfoError is dropped.
        const bool bOverBudget = ReadImageInfo(Bytes, InOut.Container, Info, InfoError) &&
                                 static_cast<uint64_t>(Info.DecodedBytes) > ReadOptions.MaxMemoryBytes;
        return Status.Fail(bOverBudget ? EStatusCode::OverBudget : EStatusCode::Damaged, Error);
    }
    FImage& Image = InOut.HeldImages.emplace_back();
    Image.Swap(Result.Image);
    InOut.StoredAs = std::string(ContainerName(InOut.Container)) + " " + Result.Info.Layout;
    // Runs before Source is filled, so that Source records the gamma the image has after the
    // options are applied.
    ApplyInputGamma(Options, InOut.Container, Image, Status);
    InOut.Source.Format = Image.Format;
    InOut.Source.GammaSpace = Image.GammaSpace;
    InOut.Shape.Width = static_cast<uint32>(Image.SizeX);
    InOut.Shape.Height = static_cast<uint32>(Image.SizeY);
    return true;
}

bool ReadMip(const FTexture& Texture, int32 MipIndex, FImage& OutImage, FStatus& Status)
{
    std::string Error;
    // The capture has to exist before ReadMipImage runs, so that the library's last message can be
    // added to the reason for a failure.
    FLibraryLogCapture Capture;
    const bool bRead = ReadMipImage(*Texture.DDS, Texture.Source, MipIndex, OutImage, Error);
    const std::string LibraryMessage = Capture.FinishWithLastMessage();
    return bRead || Status.Fail(EStatusCode::Damaged, WithLibraryReason(Error, LibraryMessage));
}
} // namespace

FTexture::FTexture() = default;
FTexture::~FTexture() = default;
FTexture::FTexture(FTexture&&) noexcept = default;
FTexture& FTexture::operator=(FTexture&&) noexcept = default;

// A DDS mip can be viewed in place only if its stored format matches Source.Format exactly and the
// method is a plain copy. Held images are already in memory and need no copy.
bool FTexture::ViewNeedsCopy() const
{
    if (DDS == nullptr)
    {
        return false;
    }
    bool bExact = false;
    return DXGIFormatGetClosestRawFormat(DDS->DXGIFormat, &bExact) != Source.Format || !bExact ||
           Source.Method != EMipImageMethod::Copy;
}

const FImage* FTexture::GetImage(uint32 Element, uint32 Mip, FImage& Scratch, FStatus& Status) const
{
    // Images are ordered element by element, each with its mips from the largest down: with 5
    // mips, element 2 mip 3 is image 13.
    const uint64_t Index = static_cast<uint64_t>(Element) * Shape.NumMips + Mip;
    if (DDS == nullptr)
    {
        // A one-image file holds level 0 of element 0 alone, and gives it for any level asked.
        const size_t Held = HeldImages.size() == 1 ? 0 : static_cast<size_t>(Index);
        if (Held >= HeldImages.size())
        {
            Status.Fail(EStatusCode::Internal, "image " + std::to_string(Index) + " is not in the texture");
            return nullptr;
        }
        return &HeldImages[Held];
    }
    // The result for a DDS texture is Scratch itself, so it lasts only until the caller reuses
    // Scratch.
    return ReadMip(*this, static_cast<int32>(Index), Scratch, Status) ? &Scratch : nullptr;
}

bool FTexture::GetView(uint32 Element, uint32 Mip, FImage& Scratch, FImageView& OutView, FStatus& Status) const
{
    const int32 MipIndex = static_cast<int32>(Element * Shape.NumMips + Mip);
    // An index outside the records goes to GetImage as well, instead of being used on the list
    // here.
    if (DDS == nullptr || ViewNeedsCopy() || MipIndex < 0 || MipIndex >= DDS->Mips.Num())
    {
        const FImage* Image = GetImage(Element, Mip, Scratch, Status);
        if (Image == nullptr)
        {
            return false;
        }
        OutView = FImageView(*Image);
        return true;
    }
    const FDDSMip& Record = DDS->Mips[MipIndex];
    // This view points straight into the file's bytes and leaves Scratch untouched.
    OutView = FImageView(Record.Data, static_cast<int32>(Record.Width), static_cast<int32>(Record.Height),
                         static_cast<int32>(Record.Depth), Source.Format, Source.GammaSpace);
    return true;
}

// Swaps the first held image out, leaving an empty one in its place in the list. With no held
// images, as for a DDS texture, the result is a default FImage.
FImage FTexture::TakeImage()
{
    FImage Taken;
    if (!HeldImages.empty())
    {
        Taken.Swap(HeldImages.front());
    }
    return Taken;
}

// Images must come in GetImage's order. Source is taken from the first one alone, so the others
// should share its format and gamma.
FTexture FTexture::FromImages(const FTextureShape& Shape, std::vector<FImage> Images)
{
    FTexture Texture;
    Texture.Shape = Shape;
    if (!Images.empty())
    {
        Texture.Source.Format = Images.front().Format;
        Texture.Source.GammaSpace = Images.front().GammaSpace;
    }
    Texture.HeldImages = std::move(Images);
    return Texture;
}

EImageContainer IdentifyTextureContainer(std::span<const uint8_t> Start, std::string_view Name)
{
    EImageContainer Container = DetectContainer(Start, Name);
    if (Container == EImageContainer::Unknown)
    {
        // The extension decides only when detection gives no answer, and DDS stands in when both
        // fail, so the result is never Unknown.
        Container = ContainerFromExtension(Name);
    }
    return Container == EImageContainer::Unknown ? EImageContainer::DDS : Container;
}

bool ReadTexturePixels(std::span<uint8_t> Bytes, const FTextureReadOptions& Options, FTexture& InOut, FStatus& Status)
{
    if (InOut.Container == EImageContainer::DDS)
    {
        return ReadDDSPixels(Bytes, Options, InOut, Status);
    }
    if (InOut.Container == EImageContainer::Unknown)
    {
        return Status.Fail(EStatusCode::Internal, "the container has not been told");
    }
    InOut.HeldImages.clear();
    return ReadImagePixels(Bytes, Options, InOut, Status);
}

bool ReadTexture(std::span<uint8_t> Bytes, std::string_view Name, const FTextureReadOptions& Options, FTexture& Out,
                 FStatus& Status)
{
    const EImageContainer Container = IdentifyTextureContainer(Bytes, Name);
    if (Container == EImageContainer::DDS)
    {
        return ReadTextureHeaders(Bytes, Bytes.size(), Options, Out, Status) &&
               ReadTexturePixels(Bytes, Options, Out, Status);
    }
    // Starts from a fresh texture so that nothing of an earlier read remains; the container must
    // be set because ReadTexturePixels chooses its reader by it.
    Out = FTexture();
    Out.Container = Container;
    return ReadTexturePixels(Bytes, Options, Out, Status);
}
} // namespace Pixmill::Companion
