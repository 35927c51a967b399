// Image records: construction, storage allocation, swapping and slicing.
#include "PixmillPrivate.h"

#include <cstdint>

namespace
{
constexpr const char* CheckSourcePath = Pixmill::Private::SourcePath::Pixmill;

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

// The address is computed in unsigned arithmetic: after a failed index check, or for a view whose
// description promises more bytes than 64 bits can count, it is meaningless but must not overflow.
FImageView MakeSlice(const FImageInfo& Info, uint8* FirstByte, int32 SliceIndex, int64 BytesPerSlice)
{
    FImageView Slice(Info, nullptr);
    Slice.NumSlices = 1;
    const uint64 Offset = static_cast<uint64>(static_cast<int64>(SliceIndex)) * static_cast<uint64>(BytesPerSlice);
    Slice.RawData = reinterpret_cast<uint8*>(reinterpret_cast<std::uintptr_t>(FirstByte) + Offset);
    return Slice;
}
} // namespace

FImage::FImage(int32 InSizeX, int32 InSizeY, int32 InNumSlices, ERawImageFormat::Type InFormat,
               EGammaSpace InGammaSpace)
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
    return MakeSlice(*this, static_cast<uint8*>(RawData), SliceIndex, GetBytesPerSlice());
}

FImageView FImage::GetSlice(int32 SliceIndex) const
{
    PIXMILL_CHECK(SliceIndex >= 0 && SliceIndex < NumSlices);
    // Looked up once, so that an unknown format is reported once.
    const int64 BytesPerSlice = GetBytesPerSlice();
    // A product beyond 64 bits cannot be the length of any array.
    int64 DescribedBytes = 0;
    const bool bFits = !__builtin_mul_overflow(static_cast<int64>(NumSlices), BytesPerSlice, &DescribedBytes);
    PIXMILL_CHECK_TEXT(bFits && RawData.Num() == DescribedBytes, "RawData.Num() == NumSlices * BytesPerSlice");
    return MakeSlice(*this, const_cast<uint8*>(RawData.GetData()), SliceIndex, BytesPerSlice);
}
