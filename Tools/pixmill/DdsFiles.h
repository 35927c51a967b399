// DDS files as the tool meets them: reading one from disk, taking its mips as images, and
// writing a new one whole.
#pragma once

#include "DDSFile.h"
#include "DDSMipImages.h"
#include "Pixmill.h"

#include <memory>
#include <string>

namespace Pixmill::Tool
{
using FDDSFilePtr = std::unique_ptr<Orv::DDS::FDDSFile>;

// Reads and parses the file. On failure reports one line naming the file and the reason (the
// system's for a file that cannot be read, the library's for one that is not a valid DDS file)
// and returns null.
FDDSFilePtr LoadDDSFile(const std::string& Path);
// The same for a file already read into memory.
FDDSFilePtr ParseDDSFile(const std::string& Path, const uint8_t* Data, size_t Size);

// The companion's mip reading, reporting its refusals and notes against Path (the library's
// reason appended where it gave one).
using Pixmill::Companion::FMipImageSource;
bool PrepareMipImages(const std::string& Path, Orv::DDS::FDDSFile& File, FMipImageSource& OutSource);
bool ReadMipImage(const std::string& Path, const Orv::DDS::FDDSFile& File, const FMipImageSource& Source,
                  int32 MipIndex, FImage& OutImage);

// A new file of the given shape and format; reports (naming Path, the output) and returns null
// when the library refuses the shape.
FDDSFilePtr CreateOutputFile(const std::string& Path, int32 Dimension, uint32 Width, uint32 Height, uint32 Depth,
                             uint32 MipCount, uint32 ArraySize, Orv::DDS::EDXGIFormat Format, uint32 Flags);

// Serialises the file with the asked header variant and writes it whole to Path. Reports and
// returns false on failure; Path is then left as it was.
bool WriteDDSFile(const std::string& Path, const Orv::DDS::FDDSFile& File, Orv::DDS::EDDSFormatVersion Version);

// The companion's choice of the DXGI format that stores images of the raw format and gamma
// space; reports its refusal against Subject.
bool ChooseOutputFormat(const std::string& Subject, ERawImageFormat::Type Format, EGammaSpace GammaSpace,
                        Orv::DDS::EDXGIFormat& OutFormat);
} // namespace Pixmill::Tool
