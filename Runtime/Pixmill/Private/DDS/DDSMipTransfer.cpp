// Moving pixels between DDS mips and images, and the in-place channel-order and padding-to-alpha
// conversions of 8-bit four-channel data.
#include "DDSPrivate.h"

#include <cstring>
#include <iterator>

namespace
{
constexpr const char* CheckSourcePath = Pixmill::Private::SourcePath::DDSFile;

using namespace Orv::DDS;
using namespace Pixmill::Private::DDS;

// Red-first code at each even position, its blue-first partner right after it.
constexpr EDXGIFormat ChannelOrderPairs[] = {
    EDXGIFormat::R8G8B8A8_TYPELESS, EDXGIFormat::B8G8R8A8_TYPELESS,   EDXGIFormat::R8G8B8A8_UNORM,
    EDXGIFormat::B8G8R8A8_UNORM,    EDXGIFormat::R8G8B8A8_UNORM_SRGB, EDXGIFormat::B8G8R8A8_UNORM_SRGB,
    EDXGIFormat::R8G8B8X8,          EDXGIFormat::B8G8R8X8_TYPELESS, // not B8G8R8X8_UNORM
};
static_assert(std::size(ChannelOrderPairs) == 8);

struct FPaddingToAlpha
{
    EDXGIFormat From;
    EDXGIFormat To;
};

// format with a padding byte, its twin with alpha
constexpr FPaddingToAlpha PaddingToAlpha[] = {
    {EDXGIFormat::B8G8R8X8_UNORM, EDXGIFormat::B8G8R8A8_UNORM},
    {EDXGIFormat::B8G8R8X8_TYPELESS, EDXGIFormat::B8G8R8A8_TYPELESS},
    {EDXGIFormat::B8G8R8X8_UNORM_SRGB, EDXGIFormat::B8G8R8A8_UNORM_SRGB},
    {EDXGIFormat::R8G8B8X8, EDXGIFormat::R8G8B8A8_UNORM_SRGB}, // the sRGB form, not R8G8B8A8_UNORM
};
static_assert(std::size(PaddingToAlpha) == 4);

// Reports an index outside Mips. A negative index satisfies the documented bound yet lies outside
// the array, so it is reported on its own.
bool IsMipIndexValid(const FDDSFile& File, int32 MipIndex)
{
    PIXMILL_CHECK_TEXT(MipIndex < File.Mips.Num(), "MipIndex < Mips.Num()");
    PIXMILL_CHECK_TEXT(MipIndex >= 0, "MipIndex >= 0");
    return MipIndex >= 0 && MipIndex < File.Mips.Num();
}

int64 GetMipNumPixels(const FDDSMip& Mip)
{
    return static_cast<int64>(Mip.Width) * static_cast<int64>(Mip.Height) * static_cast<int64>(Mip.Depth);
}

void CopyBytes(void* To, const void* From, int64 NumBytes)
{
    if (NumBytes > 0)
    {
        std::memcpy(To, From, static_cast<size_t>(NumBytes));
    }
}

// Widens Count pixels of SourceBytesPerPixel bytes into BGRA8 with opaque alpha; MakePixel writes
// blue, green and red of one pixel from its source bytes.
template <typename PixelFunction>
void WidenToBGRA8(const FImageView& ToImage, const FDDSMip& FromMip, int64 Count, int64 SourceBytesPerPixel,
                  PixelFunction MakePixel)
{
    uint8* ToPtr = static_cast<uint8*>(ToImage.RawData);
    const uint8* FmPtr = FromMip.Data;
    for (int64 Index = 0; Index < Count; ++Index)
    {
        MakePixel(ToPtr, FmPtr);
        ToPtr[3] = 255;
        ToPtr += 4;
        FmPtr += SourceBytesPerPixel;
    }
    PIXMILL_CHECK_TEXT(ToPtr == static_cast<uint8*>(ToImage.RawData) + ToImage.GetImageSizeBytes(),
                       "ToPtr == (uint8 *)ToImage.RawData + ToImage.GetImageSizeBytes()");
    PIXMILL_CHECK(FmPtr == FromMip.Data + FromMip.DataSize);
}
} // namespace

bool FDDSFile::GetMipImage(const FImageView& ToImage, int32 MipIndex) const
{
    // Past a failed check the copy would leave the mip or the image: refuse it.
    if (!IsMipIndexValid(*this, MipIndex))
    {
        return false;
    }
    const FDDSMip& FromMip = Mips[MipIndex];
    const int64 Count = ToImage.GetNumPixels();
    const bool bSamePixelCount = Count == GetMipNumPixels(FromMip);
    PIXMILL_CHECK_TEXT(bSamePixelCount,
                       "ToImage.GetNumPixels() == FromMip.Width * FromMip.Height * (int64) FromMip.Depth");
    if (!bSamePixelCount)
    {
        return false;
    }

    if (ToImage.Format == ERawImageFormat::BGRA8)
    {
        if (DXGIFormat == EDXGIFormat::B8G8R8 || DXGIFormat == EDXGIFormat::R8G8B8)
        {
            const bool bSizeMatches = FromMip.DataSize == Count * 3;
            PIXMILL_CHECK_TEXT(bSizeMatches, "FromMip.DataSize == Count*3");
            if (!bSizeMatches)
            {
                return false;
            }
            if (DXGIFormat == EDXGIFormat::B8G8R8)
            {
                WidenToBGRA8(ToImage, FromMip, Count, 3, [](uint8* To, const uint8* From) {
                    To[0] = From[0];
                    To[1] = From[1];
                    To[2] = From[2];
                });
            }
            else
            {
                WidenToBGRA8(ToImage, FromMip, Count, 3, [](uint8* To, const uint8* From) {
                    To[0] = From[2];
                    To[1] = From[1];
                    To[2] = From[0];
                });
            }
            return true;
        }
        if (DXGIFormat >= EDXGIFormat::R8G8_TYPELESS && DXGIFormat <= EDXGIFormat::R8G8_SINT)
        {
            const bool bSizeMatches = FromMip.DataSize == Count * 2;
            PIXMILL_CHECK_TEXT(bSizeMatches, "FromMip.DataSize == Count*2");
            if (!bSizeMatches)
            {
                return false;
            }
            // Red and green land in red and green, blue is 0; signed codes move as raw bytes.
            WidenToBGRA8(ToImage, FromMip, Count, 2, [](uint8* To, const uint8* From) {
                To[0] = 0;
                To[1] = From[1];
                To[2] = From[0];
            });
            return true;
        }
    }

    if (ToImage.GetImageSizeBytes() != FromMip.DataSize)
    {
        PIXMILL_LOG(LogDDSFile, Warning, "DDS BlitMip DXGIFormat cannot blit!  %d (%s) to (%s)",
                    static_cast<int32>(DXGIFormat), DXGIFormatGetName(DXGIFormat),
                    ERawImageFormat::GetName(ToImage.Format));
        return false;
    }

    // A code without a closest raw format is Invalid and not exact, which an image of format Invalid
    // matches.
    const FDXGIFormatFacts* Facts = FindDXGIFormat(DXGIFormat);
    const ERawImageFormat::Type RawFormat = Facts != nullptr ? Facts->ClosestRawFormat : ERawImageFormat::Invalid;
    const bool bExact = Facts != nullptr && Facts->bClosestIsExact;
    if (RawFormat == ToImage.Format)
    {
        if (!bExact)
        {
            PIXMILL_LOG(LogDDSFile, Warning, "DDS BlitMip DXGIFormat isn't exact match fmt %d=(%s) to (%s)",
                        static_cast<int32>(DXGIFormat), DXGIFormatGetName(DXGIFormat),
                        ERawImageFormat::GetName(ToImage.Format));
        }
    }
    else
    {
        PIXMILL_LOG(
            LogDDSFile, Warning, "DDS BlitMip DXGIFormat incompatible but same size! may be junk!  fmt %d=(%s) to (%s)",
            static_cast<int32>(DXGIFormat), DXGIFormatGetName(DXGIFormat), ERawImageFormat::GetName(ToImage.Format));
    }
    CopyBytes(ToImage.RawData, FromMip.Data, FromMip.DataSize);
    return true;
}

void FDDSFile::FillMip(const FImageView& FromImage, int32 MipIndex)
{
    // Past a failed check the copy would leave the mip or the image: copy nothing.
    if (!IsMipIndexValid(*this, MipIndex))
    {
        return;
    }
    const FDDSMip& ToMip = Mips[MipIndex];
    const bool bSamePixelCount = FromImage.GetNumPixels() == GetMipNumPixels(ToMip);
    PIXMILL_CHECK_TEXT(bSamePixelCount, "FromImage.GetNumPixels() == ToMip.Width * ToMip.Height * (int64) ToMip.Depth");
    const bool bSameSize = FromImage.GetImageSizeBytes() == ToMip.DataSize;
    PIXMILL_CHECK(FromImage.GetImageSizeBytes() == ToMip.DataSize);
    if (bSamePixelCount && bSameSize)
    {
        CopyBytes(ToMip.Data, FromImage.RawData, ToMip.DataSize);
    }
}

void FDDSFile::ConvertChannelOrder(EChannelOrder InTargetChannelOrder)
{
    int32 Position = -1;
    for (int32 Index = 0; Index < static_cast<int32>(std::size(ChannelOrderPairs)); ++Index)
    {
        if (ChannelOrderPairs[Index] == DXGIFormat)
        {
            Position = Index;
            break;
        }
    }
    if (Position < 0 || static_cast<uint32>(Position & 1) == static_cast<uint32>(InTargetChannelOrder))
    {
        return;
    }
    DXGIFormat = ChannelOrderPairs[Position ^ 1];
    for (const FDDSMip& Mip : Mips)
    {
        // Every group whose third byte lies inside the mip: all of them for four-byte pixels.
        for (int64 Offset = 0; Offset + 2 < Mip.DataSize; Offset += 4)
        {
            const uint8 First = Mip.Data[Offset];
            Mip.Data[Offset] = Mip.Data[Offset + 2];
            Mip.Data[Offset + 2] = First;
        }
    }
}

void FDDSFile::ConvertRGBXtoRGBA()
{
    for (const FPaddingToAlpha& Row : PaddingToAlpha)
    {
        if (Row.From != DXGIFormat)
        {
            continue;
        }
        DXGIFormat = Row.To;
        for (const FDDSMip& Mip : Mips)
        {
            for (int64 Offset = 3; Offset < Mip.DataSize; Offset += 4)
            {
                Mip.Data[Offset] = 255;
            }
        }
        return;
    }
}
