// DDS files as the tool meets them: reading one from disk, taking its mips as images, and
// writing a new one whole.
#pragma once

#include "DDSFile.h"
#include "Pixmill.h"

#include <memory>
#include <string>
#include <string_view>

namespace Pixmill::Tool
{
using FDDSFilePtr = std::unique_ptr<Orv::DDS::FDDSFile>;

// "not a DDS file (NotADDS)" and the like.
std::string DescribeDDSError(Orv::DDS::EDDSError Error);
// "B8G8R8A8_UNORM (87)".
std::string DescribeDXGIFormat(Orv::DDS::EDXGIFormat Format);
// "auto", "d3d9", "d3d10" (any letter case).
bool ParseHeaderVersion(std::string_view Text, Orv::DDS::EDDSFormatVersion& OutVersion);

// Reads and parses the file. On failure reports one line naming the file and the reason (the
// system's for a file that cannot be read, the library's for one that is not a valid DDS file)
// and returns null.
FDDSFilePtr LoadDDSFile(const std::string& Path);
// The same for a file already read into memory.
FDDSFilePtr ParseDDSFile(const std::string& Path, const uint8_t* Data, size_t Size);

// How the mips of a file are taken into images.
struct FMipImageSource
{
    ERawImageFormat::Type Format = ERawImageFormat::Invalid;
    EGammaSpace GammaSpace = EGammaSpace::Linear;
    // R8G8B8A8_UINT, _SNORM and _SINT keep their red-first order through the in-place fixes.
    bool bSwapRedBlue = false;
};

// Brings 8-bit four-channel data to blue-first order with alpha (in place) and finds the raw
// format of the file's mips. Reports and returns false for a format that cannot be held as an
// image (block-compressed ones among them); notes a format whose bytes are only reinterpreted.
bool PrepareMipImages(const std::string& Path, Orv::DDS::FDDSFile& File, FMipImageSource& OutSource);

// The image of mip MipIndex (array element a, level m is a * MipCount + m): Depth slices of
// Width x Height pixels. Reports and returns false when the mip cannot be taken.
bool ReadMipImage(const std::string& Path, const Orv::DDS::FDDSFile& File, const FMipImageSource& Source,
                  int32 MipIndex, FImage& OutImage);

// A new file of the given shape and format; reports (naming Path, the output) and returns null
// when the library refuses the shape.
FDDSFilePtr CreateOutputFile(const std::string& Path, int32 Dimension, uint32 Width, uint32 Height, uint32 Depth,
                             uint32 MipCount, uint32 ArraySize, Orv::DDS::EDXGIFormat Format, uint32 Flags);

// Serialises the file with the asked header variant and writes it whole to Path. Reports and
// returns false on failure; Path is then left as it was.
bool WriteDDSFile(const std::string& Path, const Orv::DDS::FDDSFile& File, Orv::DDS::EDDSFormatVersion Version);

// The DXGI format that stores images of the raw format and gamma space. Reports (naming Subject)
// and returns false for combinations a DDS file cannot record faithfully.
bool ChooseOutputFormat(const std::string& Subject, ERawImageFormat::Type Format, EGammaSpace GammaSpace,
                        Orv::DDS::EDXGIFormat& OutFormat);
} // namespace Pixmill::Tool
