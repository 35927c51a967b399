// DDS files written and read byte by byte from the published layout, without the library, so
// that the tool's inputs and outputs are checked against an independent reading of the format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace PixmillToolTest
{
struct FLegacyPixelFormat
{
    uint32_t Flags = 0;
    uint32_t FourCC = 0;
    uint32_t Bits = 0;
    uint32_t Masks[4] = {0, 0, 0, 0}; // red, green, blue, alpha
};

// "DXT1" as the little-endian value a header stores.
uint32_t FourCCValue(const char (&Text)[5]);

FLegacyPixelFormat LegacyMasks(uint32_t Flags, uint32_t Bits, uint32_t Red, uint32_t Green, uint32_t Blue,
                               uint32_t Alpha);
FLegacyPixelFormat LegacyFourCC(uint32_t FourCC);

struct FDdsHeader
{
    uint32_t Width = 1;
    uint32_t Height = 1;
    uint32_t Depth = 1;
    uint32_t MipCount = 1;
    uint32_t Caps = 0x401008;
    uint32_t Caps2 = 0;
    FLegacyPixelFormat PixelFormat;
    // The extension header, present when bExtension (the pixel format then says "DX10").
    bool bExtension = false;
    uint32_t DXGIFormat = 0;
    uint32_t ResourceDimension = 3;
    uint32_t MiscFlags = 0;
    uint32_t ArraySize = 1;
};

// A legacy-header file of the given pixel format.
FDdsHeader LegacyHeader(uint32_t Width, uint32_t Height, uint32_t MipCount, const FLegacyPixelFormat& PixelFormat);
// An extension-header file (two-dimensional unless changed).
FDdsHeader ExtensionHeader(uint32_t DXGIFormat, uint32_t Width, uint32_t Height, uint32_t MipCount,
                           uint32_t ArraySize = 1, uint32_t MiscFlags = 0);

std::vector<uint8_t> BuildDDS(const FDdsHeader& Header, const std::vector<uint8_t>& PixelData);

// The fields of a file's headers and the bytes after them; false when the bytes are too short
// or lack the magic.
struct FParsedDDS
{
    FDdsHeader Header;
    std::vector<uint8_t> Data;
};
bool ParseDDS(const std::vector<uint8_t>& Bytes, FParsedDDS& Out);

// Little-endian values in a byte vector.
void AppendU32(std::vector<uint8_t>& Bytes, uint32_t Value);
void AppendU16(std::vector<uint8_t>& Bytes, uint16_t Value);
void AppendF32(std::vector<uint8_t>& Bytes, float Value);
// Values as little-endian binary32, one after the other.
std::vector<uint8_t> F32Bytes(const std::vector<float>& Values);
uint32_t ReadU32(const std::vector<uint8_t>& Bytes, size_t Offset);
uint16_t ReadU16(const std::vector<uint8_t>& Bytes, size_t Offset);
float ReadF32(const std::vector<uint8_t>& Bytes, size_t Offset);
} // namespace PixmillToolTest
