// Builders of DDS file images byte by byte from the published layout, golden-file loading and a
// reader call on an exactly sized copy of a buffer.
#pragma once

#include "DDSFile.h"
#include "HostFixture.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace PixmillDDSTest
{
using Orv::DDS::EDDSError;
using Orv::DDS::EDXGIFormat;
using Orv::DDS::FDDSFile;
using FBytes = std::vector<uint8>;

constexpr uint32 FourCC(const char (&Text)[5])
{
    return static_cast<uint32>(static_cast<uint8>(Text[0])) | (static_cast<uint32>(static_cast<uint8>(Text[1])) << 8) |
           (static_cast<uint32>(static_cast<uint8>(Text[2])) << 16) |
           (static_cast<uint32>(static_cast<uint8>(Text[3])) << 24);
}

// Field offsets from the start of the file.
namespace Offset
{
constexpr size_t Magic = 0, HeaderSize = 4, HeaderFlags = 8, Height = 12, Width = 16, Pitch = 20, Depth = 24,
                 MipCount = 28, PixelFormatSize = 76, PixelFormatFlags = 80, FourCC = 84, BitCount = 88, RedMask = 92,
                 GreenMask = 96, BlueMask = 100, AlphaMask = 104, Caps = 108, Caps2 = 112, DXGIFormat = 128,
                 ResourceDimension = 132, MiscFlag = 136, ArraySize = 140, MiscFlags2 = 144;
}

inline uint32 GetU32(const uint8* Bytes, size_t At)
{
    uint32 Value;
    std::memcpy(&Value, Bytes + At, 4);
    return Value;
}
inline uint32 GetU32(const FBytes& Bytes, size_t At)
{
    return GetU32(Bytes.data(), At);
}
inline void SetU32(FBytes& Bytes, size_t At, uint32 Value)
{
    std::memcpy(Bytes.data() + At, &Value, 4);
}

// A legacy header (128 bytes) for a Width x Height two-dimensional file, caps without a mip chain;
// the pixel format is set by the caller.
inline FBytes LegacyHeader(uint32 Width, uint32 Height)
{
    FBytes Bytes(128, 0);
    SetU32(Bytes, Offset::Magic, FourCC("DDS "));
    SetU32(Bytes, Offset::HeaderSize, 124);
    SetU32(Bytes, Offset::HeaderFlags, 0x1007);
    SetU32(Bytes, Offset::Height, Height);
    SetU32(Bytes, Offset::Width, Width);
    SetU32(Bytes, Offset::PixelFormatSize, 32);
    SetU32(Bytes, Offset::Caps, 0x1000);
    return Bytes;
}

inline void SetBitMasks(FBytes& Bytes, uint32 Flags, uint32 Bits, uint32 Red, uint32 Green, uint32 Blue, uint32 Alpha)
{
    SetU32(Bytes, Offset::PixelFormatFlags, Flags);
    SetU32(Bytes, Offset::BitCount, Bits);
    SetU32(Bytes, Offset::RedMask, Red);
    SetU32(Bytes, Offset::GreenMask, Green);
    SetU32(Bytes, Offset::BlueMask, Blue);
    SetU32(Bytes, Offset::AlphaMask, Alpha);
}

// A legacy B8G8R8A8_UNORM header, the most common legacy layout.
inline FBytes LegacyBGRA8Header(uint32 Width, uint32 Height)
{
    FBytes Bytes = LegacyHeader(Width, Height);
    SetBitMasks(Bytes, 0x41, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
    return Bytes;
}

inline FBytes LegacyFourCCHeader(uint32 Width, uint32 Height, uint32 Code)
{
    FBytes Bytes = LegacyHeader(Width, Height);
    SetU32(Bytes, Offset::PixelFormatFlags, 0x4);
    SetU32(Bytes, Offset::FourCC, Code);
    return Bytes;
}

// A header with the extension header (148 bytes): one mip, one array element.
inline FBytes DX10Header(uint32 Width, uint32 Height, EDXGIFormat Format, uint32 ResourceDimension = 3,
                         uint32 MiscFlag = 0, uint32 ArraySize = 1)
{
    FBytes Bytes = LegacyFourCCHeader(Width, Height, FourCC("DX10"));
    Bytes.resize(148, 0);
    SetU32(Bytes, Offset::DXGIFormat, static_cast<uint32>(Format));
    SetU32(Bytes, Offset::ResourceDimension, ResourceDimension);
    SetU32(Bytes, Offset::MiscFlag, MiscFlag);
    SetU32(Bytes, Offset::ArraySize, ArraySize);
    return Bytes;
}

inline void SetMipChain(FBytes& Bytes, uint32 MipCount)
{
    SetU32(Bytes, Offset::Caps, 0x401008);
    SetU32(Bytes, Offset::MipCount, MipCount);
}

inline void AppendPattern(FBytes& Bytes, size_t Count, uint32 Seed = 0)
{
    for (size_t Index = 0; Index < Count; ++Index)
    {
        Bytes.push_back(static_cast<uint8>(Index * 13 + Seed * 101 + (Index >> 8)));
    }
}

inline FBytes ReadDataFile(const std::string& Name)
{
    std::ifstream Stream(std::string(PIXMILL_TEST_DATA_DIR) + "/DDS/" + Name, std::ios::binary);
    EXPECT_TRUE(Stream.good()) << Name;
    return FBytes(std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>());
}

struct FFileDeleter
{
    void operator()(FDDSFile* File) const { delete File; }
};
using FFilePtr = std::unique_ptr<FDDSFile, FFileDeleter>;

// Reads the first Length bytes of Bytes from a buffer of exactly that size, so that the address
// sanitizer sees any read past it.
inline FFilePtr ReadExact(const FBytes& Bytes, size_t Length, EDDSError& OutError, bool bHeaderOnly = false)
{
    std::unique_ptr<uint8[]> Exact(new uint8[Length]);
    if (Length > 0)
    {
        std::memcpy(Exact.get(), Bytes.data(), Length);
    }
    OutError = static_cast<EDDSError>(0xBADu);
    return FFilePtr(FDDSFile::CreateFromDDSInMemory(Exact.get(), static_cast<int64>(Length), &OutError, bHeaderOnly));
}

inline FFilePtr ReadAll(const FBytes& Bytes, EDDSError& OutError, bool bHeaderOnly = false)
{
    return ReadExact(Bytes, Bytes.size(), OutError, bHeaderOnly);
}

inline std::string Warning(const std::string& Message)
{
    return "LogDDSFile|3|" + Message;
}
} // namespace PixmillDDSTest
