// Where each mip of a DDS file sits after the headers, worked out from the file's shape and the
// published block layout of its format, without the pixel data: what a header-only read lacks.
#pragma once

#include "CompanionApi.h"
#include "DDSFile.h"

#include <cstdint>
#include <vector>

namespace Pixmill::Companion
{
struct FDXGIBlockLayout
{
    uint32_t BlockWidth = 1;
    uint32_t BlockHeight = 1;
    uint32_t BytesPerBlock = 0;
};

// The block layout of a format a DDS file can hold; false for one it cannot (UNKNOWN among them).
PIXMILL_COMPANION_API bool GetDXGIBlockLayout(Orv::DDS::EDXGIFormat Format, FDXGIBlockLayout& OutLayout);

// The sum of the sizes of every mip of every array element, worked out from one element's levels
// (a header may claim millions of images in a few bytes: check this against the file's length and
// the memory budget before building records). The file's shape must have passed validation. False
// for a format without a block layout, or a sum beyond 64 bits.
PIXMILL_COMPANION_API bool ComputeDDSPixelDataSize(const Orv::DDS::FDDSFile& Header, uint64_t& OutTotalBytes);

// One record per mip of each array element, in file order (element 0's levels largest first,
// then element 1's ...), with sizes and strides as the library lays them out and Data left
// null; and the sum of their sizes. The file's shape must have passed validation. False for a
// format without a block layout.
PIXMILL_COMPANION_API bool ComputeDDSMipLayout(const Orv::DDS::FDDSFile& Header,
                                               std::vector<Orv::DDS::FDDSMip>& OutMips, uint64_t& OutTotalBytes);

// The bytes of the headers: 148 when the legacy header announces the extension header ("DX10"
// FourCC with the FourCC flag), else 128. Needs at least 128 bytes.
PIXMILL_COMPANION_API uint32_t DDSHeaderSize(const uint8_t* Data, uint64_t Size);
} // namespace Pixmill::Companion
