// The format layout table of the DDS container (block sizes from the DXGI standard) and the mip
// layout built on it.
#include "DDSLayout.h"

#include <cstring>

namespace Pixmill::Companion
{
namespace
{
using Orv::DDS::EDXGIFormat;

struct FLayoutRange
{
    uint32_t FirstCode;
    uint32_t LastCode;
    FDXGIBlockLayout Layout;
};

// Code range, block width, block height, bytes per block.
constexpr FLayoutRange GLayouts[] = {
    {1, 4, {1, 1, 16}},      // 128-bit four-channel
    {5, 8, {1, 1, 12}},      // 96-bit three-channel
    {9, 22, {1, 1, 8}},      // 64-bit
    {23, 47, {1, 1, 4}},     // 32-bit
    {48, 59, {1, 1, 2}},     // 16-bit
    {60, 65, {1, 1, 1}},     // 8-bit
    {67, 67, {1, 1, 4}},     // R9G9B9E5_SHAREDEXP
    {70, 72, {4, 4, 8}},     // BC1
    {73, 78, {4, 4, 16}},    // BC2, BC3
    {79, 81, {4, 4, 8}},     // BC4
    {82, 84, {4, 4, 16}},    // BC5
    {85, 86, {1, 1, 2}},     // B5G6R5, B5G5R5A1
    {87, 93, {1, 1, 4}},     // B8G8R8A8 and X8 family
    {94, 99, {4, 4, 16}},    // BC6H, BC7
    {115, 115, {1, 1, 2}},   // B4G4R4A4
    {1001, 1002, {1, 1, 3}}, // the library's 24-bit codes
    {1003, 1003, {1, 1, 4}}, // R8G8B8X8
};

constexpr uint32_t DX10FourCC = 0x30315844; // "DX10"
constexpr uint32_t FourCCFlag = 0x4;
constexpr size_t PixelFormatFlagsOffset = 80;
constexpr size_t FourCCOffset = 84;

uint32_t ReadLittleEndian32(const uint8_t* Bytes)
{
    return static_cast<uint32_t>(Bytes[0]) | static_cast<uint32_t>(Bytes[1]) << 8 |
           static_cast<uint32_t>(Bytes[2]) << 16 | static_cast<uint32_t>(Bytes[3]) << 24;
}
} // namespace

bool GetDXGIBlockLayout(EDXGIFormat Format, FDXGIBlockLayout& OutLayout)
{
    const uint32_t Code = static_cast<uint32_t>(Format);
    for (const FLayoutRange& Range : GLayouts)
    {
        if (Code >= Range.FirstCode && Code <= Range.LastCode)
        {
            OutLayout = Range.Layout;
            return true;
        }
    }
    return false;
}

bool ComputeDDSMipLayout(const Orv::DDS::FDDSFile& Header, std::vector<Orv::DDS::FDDSMip>& OutMips,
                         uint64_t& OutTotalBytes)
{
    OutMips.clear();
    OutTotalBytes = 0;
    FDXGIBlockLayout Layout;
    if (!GetDXGIBlockLayout(Header.DXGIFormat, Layout))
    {
        return false;
    }
    OutMips.reserve(static_cast<size_t>(Header.MipCount) * Header.ArraySize);
    for (uint32_t Element = 0; Element < Header.ArraySize; ++Element)
    {
        for (uint32_t Level = 0; Level < Header.MipCount; ++Level)
        {
            Orv::DDS::FDDSMip Mip;
            Mip.Width = Header.Width >> Level > 0 ? Header.Width >> Level : 1;
            Mip.Height = Header.Height >> Level > 0 ? Header.Height >> Level : 1;
            Mip.Depth = Header.Depth >> Level > 0 ? Header.Depth >> Level : 1;
            const uint64_t BlocksAcross = (Mip.Width + Layout.BlockWidth - 1) / Layout.BlockWidth;
            const uint64_t BlocksDown = (Mip.Height + Layout.BlockHeight - 1) / Layout.BlockHeight;
            Mip.RowStride = static_cast<int64>(BlocksAcross * Layout.BytesPerBlock);
            Mip.SliceStride = static_cast<int64>(static_cast<uint64_t>(Mip.RowStride) * BlocksDown);
            Mip.DataSize = Mip.SliceStride * static_cast<int64>(Mip.Depth);
            OutTotalBytes += static_cast<uint64_t>(Mip.DataSize);
            OutMips.push_back(Mip);
        }
    }
    return true;
}

uint32_t DDSHeaderSize(const uint8_t* Data, uint64_t Size)
{
    if (Size < FourCCOffset + 4)
    {
        return 128;
    }
    const bool bExtension = (ReadLittleEndian32(Data + PixelFormatFlagsOffset) & FourCCFlag) != 0 &&
                            ReadLittleEndian32(Data + FourCCOffset) == DX10FourCC;
    return bExtension ? 148 : 128;
}
} // namespace Pixmill::Companion
