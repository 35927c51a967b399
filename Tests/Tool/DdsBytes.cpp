// The DDS header layout written out field by field: magic, 124-byte header, optional 20-byte
// extension header.
#include "DdsBytes.h"

#include <cstring>

namespace PixmillToolTest
{
// Turns a described header and pixel bytes into a DDS file in memory, and reads such a file back
// into the same description. LegacyMasks or LegacyFourCC makes the pixel format, LegacyHeader or
// ExtensionHeader wraps it, and BuildDDS appends the fields in file order. ParseDDS reads by
// absolute offset instead, so a change to the order or size of what BuildDDS writes needs matching
// offsets there. Values are split and joined by shifts, least significant byte first, whatever the
// byte order of the host, and no state is kept between calls.
uint32_t FourCCValue(const char (&Text)[5])
{
    // Each char passes through uint8_t first: where char is signed, a byte above 0x7F would
    // otherwise sign-extend and overwrite the bytes above it. "DX10" gives 0x30315844.
    return static_cast<uint32_t>(static_cast<uint8_t>(Text[0])) |
           (static_cast<uint32_t>(static_cast<uint8_t>(Text[1])) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(Text[2])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(Text[3])) << 24);
}

FLegacyPixelFormat LegacyMasks(uint32_t Flags, uint32_t Bits, uint32_t Red, uint32_t Green, uint32_t Blue,
                               uint32_t Alpha)
{
    FLegacyPixelFormat Format;
    Format.Flags = Flags;
    Format.Bits = Bits;
    Format.Masks[0] = Red;
    Format.Masks[1] = Green;
    Format.Masks[2] = Blue;
    Format.Masks[3] = Alpha;
    return Format;
}

FLegacyPixelFormat LegacyFourCC(uint32_t FourCC)
{
    FLegacyPixelFormat Format;
    // ParseDDS looks for this same bit before it considers the FourCC; Bits and Masks stay zero.
    Format.Flags = 0x4;
    Format.FourCC = FourCC;
    return Format;
}

FDdsHeader LegacyHeader(uint32_t Width, uint32_t Height, uint32_t MipCount, const FLegacyPixelFormat& PixelFormat)
{
    FDdsHeader Header;
    Header.Width = Width;
    Header.Height = Height;
    Header.MipCount = MipCount;
    Header.PixelFormat = PixelFormat;
    return Header;
}

FDdsHeader ExtensionHeader(uint32_t DXGIFormat, uint32_t Width, uint32_t Height, uint32_t MipCount, uint32_t ArraySize,
                           uint32_t MiscFlags)
{
    // The "DX10" pixel format and bExtension go together: BuildDDS appends the extension because
    // of the bool, while ParseDDS finds it only from the pixel format.
    FDdsHeader Header = LegacyHeader(Width, Height, MipCount, LegacyFourCC(FourCCValue("DX10")));
    Header.bExtension = true;
    Header.DXGIFormat = DXGIFormat;
    Header.ArraySize = ArraySize;
    Header.MiscFlags = MiscFlags;
    return Header;
}

void AppendU32(std::vector<uint8_t>& Bytes, uint32_t Value)
{
    // The lowest byte goes first, so 0x00000102 is appended as 02 01 00 00.
    for (int Shift = 0; Shift < 32; Shift += 8)
    {
        Bytes.push_back(static_cast<uint8_t>(Value >> Shift));
    }
}

void AppendU16(std::vector<uint8_t>& Bytes, uint16_t Value)
{
    Bytes.push_back(static_cast<uint8_t>(Value));
    Bytes.push_back(static_cast<uint8_t>(Value >> 8));
}

void AppendF32(std::vector<uint8_t>& Bytes, float Value)
{
    uint32_t Bits = 0;
    // Copying the bits keeps the exact binary32 pattern, where a cast would convert the number:
    // 1.0f becomes 0x3F800000.
    std::memcpy(&Bits, &Value, 4);
    AppendU32(Bytes, Bits);
}

// The caller must have checked that Offset + 4 does not pass the end of Bytes; the indexing itself
// does no checking.
uint32_t ReadU32(const std::vector<uint8_t>& Bytes, size_t Offset)
{
    return static_cast<uint32_t>(Bytes[Offset]) | (static_cast<uint32_t>(Bytes[Offset + 1]) << 8) |
           (static_cast<uint32_t>(Bytes[Offset + 2]) << 16) | (static_cast<uint32_t>(Bytes[Offset + 3]) << 24);
}

uint16_t ReadU16(const std::vector<uint8_t>& Bytes, size_t Offset)
{
    return static_cast<uint16_t>(Bytes[Offset] | (Bytes[Offset + 1] << 8));
}

float ReadF32(const std::vector<uint8_t>& Bytes, size_t Offset)
{
    const uint32_t Bits = ReadU32(Bytes, Offset);
    float Value = 0;
    std::memcpy(&Value, &Bits, 4);
    return Value;
}

// Writes the fields as given and never compares them with PixelData, so a header that disagrees
// with its data is written that way.
std::vector<uint8_t> BuildDDS(const FDdsHeader& Header, const std::vector<uint8_t>& PixelData)
{
    std::vector<uint8_t> Bytes;
    AppendU32(Bytes, FourCCValue("DDS "));
    AppendU32(Bytes, 124);
    // When Caps2 has the bit 0x200000 the value becomes 0x821007, otherwise it stays 0x21007.
    AppendU32(Bytes, 0x21007 | (Header.Caps2 & 0x200000 ? 0x800000 : 0));
    AppendU32(Bytes, Header.Height);
    AppendU32(Bytes, Header.Width);
    AppendU32(Bytes, 0);
    AppendU32(Bytes, Header.Depth);
    AppendU32(Bytes, Header.MipCount);
    // These 44 zero bytes run from offset 32 to 76, which puts the pixel format's flags at 80,
    // where ParseDDS reads them.
    for (int Index = 0; Index < 11; ++Index)
    {
        AppendU32(Bytes, 0);
    }
    AppendU32(Bytes, 32);
    AppendU32(Bytes, Header.PixelFormat.Flags);
    AppendU32(Bytes, Header.PixelFormat.FourCC);
    AppendU32(Bytes, Header.PixelFormat.Bits);
    for (uint32_t Mask : Header.PixelFormat.Masks)
    {
        AppendU32(Bytes, Mask);
    }
    AppendU32(Bytes, Header.Caps);
    AppendU32(Bytes, Header.Caps2);
    AppendU32(Bytes, 0);
    AppendU32(Bytes, 0);
    AppendU32(Bytes, 0);
    // Five values add 20 bytes, moving the pixel data from offset 128 to 148.
    if (Header.bExtension)
    {
        AppendU32(Bytes, Header.DXGIFormat);
        AppendU32(Bytes, Header.ResourceDimension);
        AppendU32(Bytes, Header.MiscFlags);
        AppendU32(Bytes, Header.ArraySize);
        AppendU32(Bytes, 0);
    }
    Bytes.insert(Bytes.end(), PixelData.begin(), PixelData.end());
    return Bytes;
}

std::vector<uint8_t> F32Bytes(const std::vector<float>& Values)
{
    std::vector<uint8_t> Bytes;
    for (float Value : Values)
    {
        AppendF32(Bytes, Value);
    }
    return Bytes;
}

// Out should be fresh: without an extension its extension fields keep their earlier values, and a
// file cut inside the extension returns false with the basic fields already overwritten.
bool ParseDDS(const std::vector<uint8_t>& Bytes, FParsedDDS& Out)
{
    // The size test comes first so that ReadU32 has bytes to read; 128 is the magic plus the
    // 124-byte header.
    if (Bytes.size() < 128 || ReadU32(Bytes, 0) != FourCCValue("DDS "))
    {
        return false;
    }
    FDdsHeader& Header = Out.Header;
    Header.Height = ReadU32(Bytes, 12);
    Header.Width = ReadU32(Bytes, 16);
    Header.Depth = ReadU32(Bytes, 24);
    Header.MipCount = ReadU32(Bytes, 28);
    Header.PixelFormat.Flags = ReadU32(Bytes, 80);
    Header.PixelFormat.FourCC = ReadU32(Bytes, 84);
    Header.PixelFormat.Bits = ReadU32(Bytes, 88);
    for (int Index = 0; Index < 4; ++Index)
    {
        Header.PixelFormat.Masks[Index] = ReadU32(Bytes, 92 + 4 * static_cast<size_t>(Index));
    }
    Header.Caps = ReadU32(Bytes, 108);
    Header.Caps2 = ReadU32(Bytes, 112);
    Header.bExtension = (Header.PixelFormat.Flags & 0x4) != 0 && Header.PixelFormat.FourCC == FourCCValue("DX10");
    size_t DataStart = 128;
    if (Header.bExtension)
    {
        if (Bytes.size() < 148)
        {
            return false;
        }
        Header.DXGIFormat = ReadU32(Bytes, 128);
        Header.ResourceDimension = ReadU32(Bytes, 132);
        Header.MiscFlags = ReadU32(Bytes, 136);
        Header.ArraySize = ReadU32(Bytes, 140);
        DataStart = 148;
    }
    // Takes whatever remains, with no size worked out from the dimensions; a file that ends with
    // its headers gives empty Data.
    Out.Data.assign(Bytes.begin() + static_cast<std::ptrdiff_t>(DataStart), Bytes.end());
    return true;
}
} // namespace PixmillToolTest
