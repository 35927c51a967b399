// Truevision TGA, from the TGA 2.0 file format document: colour-mapped, true-colour and grey images,
// uncompressed or run-length encoded, 8/15/16/24/32 bits, every origin. Our own code: no hardened
// TGA library is packaged in Debian (the general image libraries that read TGA turn 15-bit and
// mapped pixels into their own formats without saying how), and the format is small enough to
// read with every length checked.
#include "ImageFilesPrivate.h"

namespace Pixmill::Companion::ImageFiles
{
namespace
{
constexpr size_t GHeaderBytes = 18;
constexpr char GFooterSignature[] = "TRUEVISION-XFILE.";

struct FTgaHeader
{
    uint8 IdLength = 0;
    uint8 MapType = 0;
    uint8 ImageType = 0;
    uint16 MapFirst = 0;
    uint16 MapLength = 0;
    uint8 MapEntryBits = 0;
    uint16 Width = 0;
    uint16 Height = 0;
    uint8 PixelBits = 0;
    uint8 Descriptor = 0;
};

// Five bits to eight by replicating the top bits into the bottom, so 0 and 31 map to 0 and 255.
uint8 Expand5(uint32 Value)
{
    return static_cast<uint8>((Value << 3) | (Value >> 2));
}

// One stored value (15/16/24/32-bit colour, or a map entry) as B, G, R, A.
void DecodeColour(const uint8* In, uint32 Bits, bool bAlphaBit, uint8* Out)
{
    if (Bits <= 16)
    {
        const uint32 Value = LoadLE16(In);
        Out[0] = Expand5(Value & 31);
        Out[1] = Expand5((Value >> 5) & 31);
        Out[2] = Expand5((Value >> 10) & 31);
        Out[3] = bAlphaBit ? ((Value & 0x8000) ? 255 : 0) : 255;
        return;
    }
    Out[0] = In[0];
    Out[1] = In[1];
    Out[2] = In[2];
    Out[3] = Bits == 32 ? In[3] : 255;
}

// Stored pixel values in file order, from raw or run-length packets; a run may cross rows.
class FPixelStream
{
public:
    FPixelStream(std::span<const uint8> InData, size_t InBytesPerPixel, bool bInRle)
        : Data(InData), BytesPerPixel(InBytesPerPixel), bRle(bInRle)
    {
    }

    // The next value, or null when the data ends first.
    const uint8* Next()
    {
        if (!bRle)
        {
            return Take();
        }
        if (Remaining == 0)
        {
            if (At >= Data.size())
            {
                return nullptr;
            }
            const uint8 Packet = Data[At++];
            Remaining = (Packet & 0x7F) + 1u;
            bRepeat = (Packet & 0x80) != 0;
            if (bRepeat && !(Repeated = Take()))
            {
                return nullptr;
            }
        }
        --Remaining;
        return bRepeat ? Repeated : Take();
    }

private:
    const uint8* Take()
    {
        if (Data.size() - At < BytesPerPixel)
        {
            return nullptr;
        }
        const uint8* Value = Data.data() + At;
        At += BytesPerPixel;
        return Value;
    }

    std::span<const uint8> Data;
    size_t BytesPerPixel;
    bool bRle;
    size_t At = 0;
    uint32 Remaining = 0;
    bool bRepeat = false;
    const uint8* Repeated = nullptr;
};

bool ParseHeader(std::span<const uint8> Bytes, FTgaHeader& Out, std::string& OutError)
{
    if (Bytes.size() < GHeaderBytes)
    {
        OutError = "truncated header";
        return false;
    }
    const uint8* At = Bytes.data();
    Out.IdLength = At[0];
    Out.MapType = At[1];
    Out.ImageType = At[2];
    Out.MapFirst = LoadLE16(At + 3);
    Out.MapLength = LoadLE16(At + 5);
    Out.MapEntryBits = At[7];
    Out.Width = LoadLE16(At + 12);
    Out.Height = LoadLE16(At + 14);
    Out.PixelBits = At[16];
    Out.Descriptor = At[17];
    const uint8 Kind = Out.ImageType & 7;
    const bool bKnownType = (Out.ImageType >= 1 && Out.ImageType <= 3) || (Out.ImageType >= 9 && Out.ImageType <= 11);
    const bool bMapEntryOk =
        Out.MapEntryBits == 15 || Out.MapEntryBits == 16 || Out.MapEntryBits == 24 || Out.MapEntryBits == 32;
    if (!bKnownType || Out.MapType > 1)
    {
        OutError = "image type " + std::to_string(Out.ImageType) + " is not supported";
    }
    else if (Kind == 1 && (Out.MapType != 1 || !bMapEntryOk || (Out.PixelBits != 8 && Out.PixelBits != 16)))
    {
        OutError = "colour-mapped image without a usable colour map";
    }
    else if (Out.MapType == 1 && Out.MapLength > 0 && !bMapEntryOk)
    {
        OutError = "colour map entries of " + std::to_string(Out.MapEntryBits) + " bits are not supported";
    }
    else if (Kind == 2 && Out.PixelBits != 15 && Out.PixelBits != 16 && Out.PixelBits != 24 && Out.PixelBits != 32)
    {
        OutError = std::to_string(Out.PixelBits) + "-bit true-colour pixels are not supported";
    }
    else if (Kind == 3 && Out.PixelBits != 8 && Out.PixelBits != 16)
    {
        OutError = std::to_string(Out.PixelBits) + "-bit grey pixels are not supported";
    }
    else if (Out.Width == 0 || Out.Height == 0)
    {
        OutError = "image without pixels";
    }
    else
    {
        return true;
    }
    return false;
}
} // namespace

bool ReadTga(std::span<const uint8> Bytes, uint64 Budget, bool bHeaderOnly, FReadImageResult& OutResult,
             std::string& OutError)
{
    FTgaHeader Header;
    if (!ParseHeader(Bytes, Header, OutError))
    {
        return false;
    }
    const uint8 Kind = Header.ImageType & 7;
    const bool bRle = Header.ImageType >= 9;
    const bool bGreyAlpha = Kind == 3 && Header.PixelBits == 16;
    const bool bAlphaBit = (Header.Descriptor & 15) >= 1;
    FImageFileInfo& Info = OutResult.Info;
    const ERawImageFormat::Type Format = Kind == 3 && !bGreyAlpha ? ERawImageFormat::G8 : ERawImageFormat::BGRA8;
    Info.BitsPerChannel = Kind == 1 ? Header.PixelBits : Header.PixelBits <= 16 && Kind == 2 ? 5 : 8;
    Info.NumChannels = Kind == 3   ? (bGreyAlpha ? 2 : 1)
                       : Kind == 1 ? (Header.MapEntryBits == 32 || (Header.MapEntryBits == 16 && bAlphaBit) ? 4 : 3)
                                   : (Header.PixelBits == 32 || (Header.PixelBits == 16 && bAlphaBit) ? 4 : 3);
    Info.Layout = (Kind == 1 ? "colour-mapped " + std::to_string(Header.PixelBits) + "-bit, " +
                                   std::to_string(Header.MapEntryBits) + "-bit entries"
                   : Kind == 2 ? std::to_string(Header.PixelBits) + "-bit colour"
                               : std::string(bGreyAlpha ? "8-bit grey+alpha" : "8-bit grey")) +
                  (bRle ? ", RLE" : "") + ((Header.Descriptor & 0x20) ? ", top-left origin" : ", bottom-left origin");
    SetDecodedShape(OutResult, Header.Width, Header.Height, Format, EGammaSpace::sRGB, true);
    if (bHeaderOnly)
    {
        return true;
    }
    if (!CheckImageBudget(Header.Width, Header.Height, ERawImageFormat::GetBytesPerPixel(Format), 0, Budget, OutError))
    {
        return false;
    }

    size_t At = GHeaderBytes + Header.IdLength;
    // The colour map, converted once to B, G, R, A.
    std::vector<uint8> Map;
    if (Header.MapType == 1)
    {
        const size_t EntryBytes = (Header.MapEntryBits + 7u) / 8u;
        const size_t MapBytes = EntryBytes * Header.MapLength;
        if (At > Bytes.size() || Bytes.size() - At < MapBytes)
        {
            OutError = "truncated colour map";
            return false;
        }
        if (Kind == 1)
        {
            Map.resize(size_t(Header.MapLength) * 4);
            for (size_t Entry = 0; Entry < Header.MapLength; ++Entry)
            {
                DecodeColour(Bytes.data() + At + Entry * EntryBytes, Header.MapEntryBits, bAlphaBit,
                             Map.data() + Entry * 4);
            }
        }
        At += MapBytes;
    }
    if (At > Bytes.size())
    {
        OutError = "truncated pixel data";
        return false;
    }

    FImage Image(Header.Width, Header.Height, 1, Format, EGammaSpace::sRGB);
    uint8* Pixels = Image.RawData.GetData();
    const size_t OutBytesPerPixel = Format == ERawImageFormat::G8 ? 1 : 4;
    FPixelStream Stream(Bytes.subspan(At), (Header.PixelBits + 7u) / 8u, bRle);
    const bool bTopDown = (Header.Descriptor & 0x20) != 0;
    const bool bRightToLeft = (Header.Descriptor & 0x10) != 0;
    for (uint32 FileRow = 0; FileRow < Header.Height; ++FileRow)
    {
        const uint32 Row = bTopDown ? FileRow : Header.Height - 1 - FileRow;
        for (uint32 FileColumn = 0; FileColumn < Header.Width; ++FileColumn)
        {
            const uint32 Column = bRightToLeft ? Header.Width - 1 - FileColumn : FileColumn;
            uint8* Out = Pixels + (size_t(Row) * Header.Width + Column) * OutBytesPerPixel;
            const uint8* Value = Stream.Next();
            if (!Value)
            {
                OutError = "truncated pixel data";
                return false;
            }
            if (Kind == 3)
            {
                Out[0] = Value[0];
                if (bGreyAlpha)
                {
                    Out[1] = Out[2] = Value[0];
                    Out[3] = Value[1];
                }
            }
            else if (Kind == 2)
            {
                DecodeColour(Value, Header.PixelBits, bAlphaBit, Out);
            }
            else
            {
                const uint32 Index = Header.PixelBits == 8 ? Value[0] : LoadLE16(Value);
                if (Index < Header.MapFirst || Index - Header.MapFirst >= Header.MapLength)
                {
                    OutError = "colour index " + std::to_string(Index) + " outside the colour map";
                    return false;
                }
                std::memcpy(Out, Map.data() + size_t(Index - Header.MapFirst) * 4, 4);
            }
        }
    }
    OutResult.Image.Swap(Image);
    return true;
}

bool WriteTga(const FImageView& Image, const FImageWriteOptions& Options, std::vector<uint8>& OutBytes,
              std::string& OutError)
{
    (void)Options;
    if (Image.SizeX > 0xFFFF || Image.SizeY > 0xFFFF)
    {
        OutError = "TGA images are at most 65535 pixels wide and high";
        return false;
    }
    const bool bGrey = Image.Format == ERawImageFormat::G8;
    const int64 NumPixels = Image.GetNumPixels();
    const uint8* Pixels = static_cast<const uint8*>(Image.RawData);
    bool bOpaque = !bGrey;
    for (int64 Index = 0; Index < NumPixels && bOpaque; ++Index)
    {
        bOpaque = Pixels[Index * 4 + 3] == 255;
    }
    const uint32 OutBytesPerPixel = bGrey ? 1 : bOpaque ? 3 : 4;
    OutBytes.clear();
    OutBytes.reserve(GHeaderBytes + size_t(NumPixels) * OutBytesPerPixel + 26);
    OutBytes.insert(OutBytes.end(), {0, 0, static_cast<uint8>(bGrey ? 3 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0});
    StoreLE16(OutBytes, static_cast<uint32>(Image.SizeX));
    StoreLE16(OutBytes, static_cast<uint32>(Image.SizeY));
    OutBytes.push_back(static_cast<uint8>(OutBytesPerPixel * 8));
    // Top-left origin, so rows go out in memory order; eight alpha bits when alpha is kept.
    OutBytes.push_back(static_cast<uint8>(0x20 | (OutBytesPerPixel == 4 ? 8 : 0)));
    if (OutBytesPerPixel != 3)
    {
        OutBytes.insert(OutBytes.end(), Pixels, Pixels + NumPixels * OutBytesPerPixel);
    }
    else
    {
        for (int64 Index = 0; Index < NumPixels; ++Index)
        {
            OutBytes.insert(OutBytes.end(), Pixels + Index * 4, Pixels + Index * 4 + 3);
        }
    }
    // The TGA 2.0 footer, with neither an extension area nor a developer directory.
    OutBytes.insert(OutBytes.end(), 8, 0);
    OutBytes.insert(OutBytes.end(), GFooterSignature, GFooterSignature + sizeof(GFooterSignature));
    return true;
}
} // namespace Pixmill::Companion::ImageFiles
