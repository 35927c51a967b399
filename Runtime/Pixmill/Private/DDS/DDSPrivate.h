// What the DDS sources share beyond the format table and the file layout: the legacy pixel-format
// tables and the mip records.
#pragma once

#include "DDSFile.h"
#include "DDSFileLayout.h"
#include "PixmillPrivate.h"

namespace Pixmill::Private::DDS
{
// The private code works in the terms of the public DDS interface.
using namespace Orv::DDS;

// Largest width, height, depth and array size (faces for a cube map); keeps every full mip chain
// within FDDSFile::MAX_MIPS_SUPPORTED levels.
inline constexpr uint32 DDSMaxDimension = (1u << 20) - 1;

// A format a DDS file may have: a real code with a block layout.
inline bool IsSupportedFormat(EDXGIFormat Format)
{
    const FDXGIFormatFacts* Facts = FindDXGIFormat(Format);
    return Facts != nullptr && HasBlockLayout(*Facts);
}

// The DXGI code a legacy header's pixel format means, or UNKNOWN when no table row matches.
EDXGIFormat DXGIFormatFromLegacyPixelFormat(const FDDSPixelFormat& PixelFormat);

// The legacy pixel format the writer uses for Format: flags, FourCC, bit count and masks (Size is
// left to the caller). False when Format has no legacy form; with bAllRows (the legacy header was
// asked for) rows the automatic choice skips are allowed too.
bool LegacyPixelFormatFromDXGIFormat(EDXGIFormat Format, bool bAllRows, FDDSPixelFormat& OutPixelFormat);

// The sum of every mip's DataSize for a shape that passed Validate.
int64 ComputeAllMipsSize(const FDDSFile& File);

// Creates the mip records of a validated file with empty arrays and, unless Flags has
// DDSFlagNoStorage, sizes AllMipsData and points each record at its bytes.
void LayOutMips(FDDSFile& File, uint32 Flags);
} // namespace Pixmill::Private::DDS
