// The DDS mip layout and header size, asked of libPixmill's format table and file layout.
#include "DDSLayout.h"

#include "DDSFileLayout.h"

#include <cstddef>

namespace Pixmill::Companion
{
namespace
{
using Orv::DDS::EDXGIFormat;
namespace DDS = Pixmill::Private::DDS;

// Answers size and layout questions about DDS files. The block and mip functions first look up the
// format's row and return false when it has none or no block layout; mip sizes then come from
// DescribeMip, the same source for the total and for the list. The header size is read from raw
// bytes instead, at the offsets fixed here, so it needs no parsed header.
constexpr size_t PixelFormatOffset = static_cast<size_t>(DDS::DDSMagicSize) + offsetof(DDS::FDDSHeader, PixelFormat);
constexpr size_t PixelFormatFlagsOffset = PixelFormatOffset + offsetof(DDS::FDDSPixelFormat, Flags);
constexpr size_t FourCCOffset = PixelFormatOffset + offsetof(DDS::FDDSPixelFormat, FourCC);

uint32_t ReadLittleEndian32(const uint8_t* Bytes)
{
    // Independent of the host's byte order and of alignment. The casts come before the shifts
    // because a top byte of 0x80 or more would not fit a signed int.
    return static_cast<uint32_t>(Bytes[0]) | static_cast<uint32_t>(Bytes[1]) << 8 |
           static_cast<uint32_t>(Bytes[2]) << 16 | static_cast<uint32_t>(Bytes[3]) << 24;
}

// The row of a format a DDS file can hold, or null.
const DDS::FDXGIFormatFacts* FindLaidOutFormat(EDXGIFormat Format)
{
    const DDS::FDXGIFormatFacts* Facts = DDS::FindDXGIFormat(Format);
    return Facts != nullptr && DDS::HasBlockLayout(*Facts) ? Facts : nullptr;
}
} // namespace

bool GetDXGIBlockLayout(EDXGIFormat Format, FDXGIBlockLayout& OutLayout)
{
    const DDS::FDXGIFormatFacts* Facts = FindLaidOutFormat(Format);
    if (Facts == nullptr)
    {
        return false;
    }
    OutLayout = {Facts->BlockWidth, Facts->BlockHeight, Facts->BytesPerBlock};
    return true;
}

// Sums one element's mips and multiplies by the array size: mips of 64, 16 and 4 bytes make 84,
// and six elements 504. It allocates nothing. OutTotalBytes counts only when the result is true,
// since an overflowing product still writes its wrapped value.
bool ComputeDDSPixelDataSize(const Orv::DDS::FDDSFile& Header, uint64_t& OutTotalBytes)
{
    OutTotalBytes = 0;
    const DDS::FDXGIFormatFacts* Facts = FindLaidOutFormat(Header.DXGIFormat);
    if (Facts == nullptr)
    {
        return false;
    }
    uint64_t ElementBytes = 0;
    for (uint32_t Level = 0; Level < Header.MipCount; ++Level)
    {
        const uint64_t MipBytes =
            static_cast<uint64_t>(DDS::DescribeMip(*Facts, Header.Width, Header.Height, Header.Depth, Level).DataSize);
        if (__builtin_add_overflow(ElementBytes, MipBytes, &ElementBytes))
        {
            return false;
        }
    }
    return !__builtin_mul_overflow(ElementBytes, static_cast<uint64_t>(Header.ArraySize), &OutTotalBytes);
}

bool ComputeDDSMipLayout(const Orv::DDS::FDDSFile& Header, std::vector<Orv::DDS::FDDSMip>& OutMips,
                         uint64_t& OutTotalBytes)
{
    OutMips.clear();
    OutTotalBytes = 0;
    const DDS::FDXGIFormatFacts* Facts = FindLaidOutFormat(Header.DXGIFormat);
    if (Facts == nullptr)
    {
        return false;
    }
    OutMips.reserve(static_cast<size_t>(Header.MipCount) * Header.ArraySize);
    // Mips are grouped by element, so a mip sits at Element * MipCount + Level.
    for (uint32_t Element = 0; Element < Header.ArraySize; ++Element)
    {
        for (uint32_t Level = 0; Level < Header.MipCount; ++Level)
        {
            OutMips.push_back(DDS::DescribeMip(*Facts, Header.Width, Header.Height, Header.Depth, Level));
            OutTotalBytes += static_cast<uint64_t>(OutMips.back().DataSize);
        }
    }
    return true;
}

uint32_t DDSHeaderSize(const uint8_t* Data, uint64_t Size)
{
    // Too short to hold the FourCC, so nothing is read and the smaller size is returned. The
    // result can exceed Size, which callers must compare themselves.
    if (Size < FourCCOffset + 4)
    {
        return static_cast<uint32_t>(DDS::DDSMinimalHeaderSize);
    }
    // The FourCC has meaning only when its flag is set, so both must agree before the DX10
    // extension is counted.
    const bool bExtension = (ReadLittleEndian32(Data + PixelFormatFlagsOffset) & DDS::DDPF_FOURCC) != 0 &&
                            ReadLittleEndian32(Data + FourCCOffset) == DDS::DX10FourCC;
    return static_cast<uint32_t>(bExtension ? DDS::DDSMaximalHeaderSize : DDS::DDSMinimalHeaderSize);
}
} // namespace Pixmill::Companion
