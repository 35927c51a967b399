// Image records: construction, storage allocation, swapping and slicing.
#include "PixmillPrivate.h"

namespace
{
constexpr const char* CheckSourcePath = PixmillSourcePath::Pixmill;

// Sizes the storage for the image's description. Negative byte counts (negative dimensions, or a
// product too large for 64 bits) end in the host's invalid-array-size report.
void AllocateImage(FImage& Image)
{
    PIXMILL_CHECK(Image.IsImageInfoValid());
    const int64 Bytes = Image.GetImageSizeBytes();
    if (Bytes < 0)
    {
        Orv::Core::Private::OnInvalidArrayNum(static_cast<uint64>(Bytes));
    }
    // Keep the storage when the capacity already fits exactly; otherwise reallocate without
    // keeping bytes. Either way the pixels are undefined until written.
    Image.RawData.Empty(Bytes);
    Image.RawData.SetNumUninitialized(Bytes);
}

FImageView MakeSlice(const FImageInfo& Info, uint8* FirstByte, int32 SliceIndex)
{
    FImageView Slice(Info, nullptr);
    Slice.NumSlices = 1;
    Slice.RawData = FirstByte + static_cast<int64>(SliceIndex) * Info.GetBytesPerSlice();
    return Slice;
}
} // namespace

FImage::FImage(int32 InSizeX, int32 InSizeY, int32 InNumSlices, ERawImageFormat::Type InFormat, EGammaSpace InGammaSpace)
    : FImageInfo(InSizeX, InSizeY, InNumSlices, InFormat, InGammaSpace)
{
    AllocateImage(*this);
}

void FImage::Init(const FImageInfo& Info)
{
    static_cast<FImageInfo&>(*this) = Info;
    AllocateImage(*this);
}

void FImage::Init(int32 InSizeX, int32 InSizeY, int32 InNumSlices, ERawImageFormat::Type InFormat,
                  EGammaSpace InGammaSpace)
{
    Init(FImageInfo(InSizeX, InSizeY, InNumSlices, InFormat, InGammaSpace));
}

void FImage::Init(int32 InSizeX, int32 InSizeY, ERawImageFormat::Type InFormat, EGammaSpace InGammaSpace)
{
    Init(FImageInfo(InSizeX, InSizeY, 1, InFormat, InGammaSpace));
}

void FImage::Swap(FImage& Other)
{
    std::swap(static_cast<FImageInfo&>(*this), static_cast<FImageInfo&>(Other));
    RawData.Swap(Other.RawData);
}

FImageView FImageView::GetSlice(int32 SliceIndex) const
{
    PIXMILL_CHECK(SliceIndex >= 0 && SliceIndex < NumSlices);
    return MakeSlice(*this, static_cast<uint8*>(RawData), SliceIndex);
}

FImageView FImage::GetSlice(int32 SliceIndex) const
{
    PIXMILL_CHECK(SliceIndex >= 0 && SliceIndex < NumSlices);
    const int64 BytesPerSlice = GetBytesPerSlice();
    PIXMILL_CHECK(RawData.Num() == NumSlices * BytesPerSlice);
    return MakeSlice(*this, const_cast<uint8*>(RawData.GetData()), SliceIndex);
}
