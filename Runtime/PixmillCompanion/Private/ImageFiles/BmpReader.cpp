// Windows and OS/2 bitmaps in their common uncompressed forms, from Microsoft's description of
// the BITMAPCOREHEADER, BITMAPINFOHEADER and BITMAPV4/V5HEADER: 1/4/8-bit palettes, 16/32-bit with
// or without bit fields, 24-bit; bottom-up or top-down. Our own code for the reasons TGA is (no
// hardened BMP library in Debian); run-length and embedded JPEG/PNG bitmaps are refused.
#include "ImageFilesPrivate.h"

namespace Pixmill::Companion::ImageFiles
{
namespace
{
constexpr size_t GFileHeaderBytes = 14;

enum : uint32
{
    BiRgb = 0,
    BiRle8 = 1,
    BiRle4 = 2,
    BiBitFields = 3,
    BiAlphaBitFields = 6,
};

// One channel of a bit-field pixel: its mask's position and width.
struct FChannelField
{
    uint32 Mask = 0;
    uint32 Shift = 0;
    uint32 Bits = 0;

    explicit FChannelField(uint32 InMask) : Mask(InMask)
    {
        if (Mask != 0)
        {
            Shift = static_cast<uint32>(__builtin_ctz(Mask));
            Bits = 32 - static_cast<uint32>(__builtin_clz(Mask)) - Shift;
        }
    }

    // Fields narrower than 8 bits repeat their bits downwards (5-bit v is v << 3 | v >> 2), so 0
    // and the maximum map to 0 and 255 as the other BMP readers have it; wider fields keep their
    // top 8 bits. A mask with gaps counts as its whole span.
    uint8 Extract(uint32 Pixel, uint8 Absent) const
    {
        if (Mask == 0)
        {
            return Absent;
        }
        const uint32 Value = (Pixel & Mask) >> Shift;
        if (Bits >= 8)
        {
            return static_cast<uint8>(Value >> (Bits - 8));
        }
        uint32 Out = Value << (8 - Bits);
        for (uint32 Filled = Bits; Filled < 8; Filled *= 2)
        {
            Out |= Out >> Filled;
        }
        return static_cast<uint8>(Out);
    }
};
} // namespace

bool ReadBmp(std::span<const uint8> Bytes, uint64 Budget, bool bHeaderOnly, FReadImageResult& OutResult,
             std::string& OutError)
{
    if (Bytes.size() < GFileHeaderBytes + 12 || Bytes[0] != 'B' || Bytes[1] != 'M')
    {
        OutError = "truncated header";
        return false;
    }
    const uint8* Data = Bytes.data();
    const uint32 PixelOffset = LoadLE32(Data + 10);
    const uint32 HeaderBytes = LoadLE32(Data + 14);
    const bool bCore = HeaderBytes == 12;
    if (!bCore && HeaderBytes != 40 && HeaderBytes != 52 && HeaderBytes != 56 && HeaderBytes != 108 &&
        HeaderBytes != 124)
    {
        OutError = "bitmap header of " + std::to_string(HeaderBytes) + " bytes is not supported";
        return false;
    }
    if (Bytes.size() < GFileHeaderBytes + HeaderBytes)
    {
        OutError = "truncated header";
        return false;
    }
    const uint8* Header = Data + GFileHeaderBytes;
    int64 Width = bCore ? LoadLE16(Header + 4) : static_cast<int32>(LoadLE32(Header + 4));
    int64 Height = bCore ? LoadLE16(Header + 6) : static_cast<int32>(LoadLE32(Header + 8));
    const uint32 Bits = LoadLE16(Header + (bCore ? 10 : 14));
    const uint32 Compression = bCore ? BiRgb : LoadLE32(Header + 16);
    const uint32 ColoursUsed = bCore ? 0 : LoadLE32(Header + 32);
    const bool bTopDown = Height < 0;
    Height = bTopDown ? -Height : Height;
    if (Compression == BiRle8 || Compression == BiRle4)
    {
        OutError = "run-length encoded bitmaps are not supported";
        return false;
    }
    const bool bFields = Compression == BiBitFields || Compression == BiAlphaBitFields;
    if ((Compression != BiRgb && !bFields) || (bFields && Bits != 16 && Bits != 32))
    {
        OutError =
            "compression " + std::to_string(Compression) + " with " + std::to_string(Bits) + " bits is not supported";
        return false;
    }
    if (Bits != 1 && Bits != 4 && Bits != 8 && Bits != 16 && Bits != 24 && Bits != 32)
    {
        OutError = std::to_string(Bits) + "-bit pixels are not supported";
        return false;
    }

    // Masks: inside the header from version 2 on, else right after a 40-byte header.
    size_t After = GFileHeaderBytes + HeaderBytes;
    uint32 Masks[4] = {0, 0, 0, 0};
    if (Bits == 16)
    {
        Masks[0] = 0x7C00, Masks[1] = 0x03E0, Masks[2] = 0x001F;
    }
    else if (Bits == 32)
    {
        Masks[0] = 0xFF0000, Masks[1] = 0xFF00, Masks[2] = 0xFF;
    }
    if (bFields)
    {
        const size_t NumMasks = Compression == BiAlphaBitFields || HeaderBytes >= 56 ? 4 : 3;
        const size_t MaskAt = HeaderBytes >= 52 ? GFileHeaderBytes + 40 : After;
        if (Bytes.size() < MaskAt + 4 * NumMasks)
        {
            OutError = "truncated bit fields";
            return false;
        }
        for (size_t Index = 0; Index < NumMasks; ++Index)
        {
            Masks[Index] = LoadLE32(Data + MaskAt + 4 * Index);
        }
        if (HeaderBytes == 40)
        {
            After += 4 * NumMasks;
        }
    }
    else if (Bits == 32 && HeaderBytes >= 56)
    {
        // An alpha mask declared beside plain RGB storage is honoured, as version 4 and later say.
        Masks[3] = LoadLE32(Header + 52);
    }

    FImageFileInfo& Info = OutResult.Info;
    Info.BitsPerChannel = Bits <= 8 ? static_cast<int32>(Bits) : Bits == 16 ? 5 : 8;
    Info.NumChannels = Bits <= 8 ? 3 : Masks[3] ? 4 : 3;
    Info.Layout = std::to_string(Bits) + (Bits <= 8 ? "-bit palette" : "-bit colour") +
                  (bFields ? ", bit fields" : "") + (bTopDown ? ", top-down" : ", bottom-up");
    if (Width < 1 || Height < 1 || Width > 0x7fffffff || Height > 0x7fffffff)
    {
        OutError = "image of " + std::to_string(Width) + " x " + std::to_string(Height) + " pixels is not supported";
        return false;
    }
    SetDecodedShape(OutResult, static_cast<int32>(Width), static_cast<int32>(Height), ERawImageFormat::BGRA8,
                    EGammaSpace::sRGB, true);
    if (bHeaderOnly)
    {
        return true;
    }
    if (!CheckImageBudget(Width, Height, 4, 0, Budget, OutError))
    {
        return false;
    }

    // The palette as B, G, R, A; indices past its end read as opaque black.
    uint8 Palette[256 * 4] = {};
    if (Bits <= 8)
    {
        const size_t EntryBytes = bCore ? 3 : 4;
        size_t NumEntries = ColoursUsed == 0 || ColoursUsed > (1u << Bits) ? (1u << Bits) : ColoursUsed;
        if (After > Bytes.size() || (Bytes.size() - After) / EntryBytes < NumEntries)
        {
            OutError = "truncated palette";
            return false;
        }
        for (size_t Entry = 0; Entry < 256; ++Entry)
        {
            Palette[Entry * 4 + 3] = 255;
        }
        for (size_t Entry = 0; Entry < NumEntries; ++Entry)
        {
            std::memcpy(Palette + Entry * 4, Data + After + Entry * EntryBytes, 3);
        }
    }

    const uint64 Stride = ((uint64(Width) * Bits + 31) / 32) * 4;
    if (PixelOffset > Bytes.size() || (Bytes.size() - PixelOffset) / Stride < uint64(Height))
    {
        OutError = "truncated pixel data";
        return false;
    }
    const FChannelField Fields[4] = {FChannelField(Masks[0]), FChannelField(Masks[1]), FChannelField(Masks[2]),
                                     FChannelField(Masks[3])};
    FImage Image(static_cast<int32>(Width), static_cast<int32>(Height), 1, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    for (int64 Row = 0; Row < Height; ++Row)
    {
        const uint8* In = Data + PixelOffset + Stride * static_cast<uint64>(bTopDown ? Row : Height - 1 - Row);
        uint8* Out = Image.RawData.GetData() + Row * Width * 4;
        for (int64 Column = 0; Column < Width; ++Column, Out += 4)
        {
            if (Bits <= 8)
            {
                const uint64 Bit = uint64(Column) * Bits;
                const uint32 Index = (In[Bit / 8] >> (8 - Bits - Bit % 8)) & ((1u << Bits) - 1);
                std::memcpy(Out, Palette + Index * 4, 4);
            }
            else if (Bits == 24)
            {
                std::memcpy(Out, In + Column * 3, 3);
                Out[3] = 255;
            }
            else
            {
                const uint32 Pixel = Bits == 16 ? LoadLE16(In + Column * 2) : LoadLE32(In + Column * 4);
                Out[0] = Fields[2].Extract(Pixel, 0);
                Out[1] = Fields[1].Extract(Pixel, 0);
                Out[2] = Fields[0].Extract(Pixel, 0);
                Out[3] = Fields[3].Extract(Pixel, 255);
            }
        }
    }
    OutResult.Image.Swap(Image);
    return true;
}
} // namespace Pixmill::Companion::ImageFiles
