// A DDS input read no further than its command needs: the headers first (all that 'info'
// reads), then exactly the pixel bytes they describe, after the command has checked that its
// work fits the memory budget.
#pragma once

#include "DDSLenientReader.h"
#include "DdsFiles.h"
#include "InputFile.h"
#include "ReadingOptions.h"

#include <vector>

namespace Pixmill::Tool
{
struct FDDSInput
{
    FInputFile Input;
    // The validated headers: shape, format and flags, without mip records or pixel storage.
    FDDSFilePtr Header;
    // Every mip's size and strides, with Data pointing into the input's bytes once ReadDDSPixels
    // has read them.
    std::vector<Orv::DDS::FDDSMip> Mips;
    uint64_t HeaderSize = 0;
    uint64_t PixelDataSize = 0;
    // With --lenient: where each record of Mips lies in the input (empty: one after another from
    // HeaderSize), and what the lenient read repaired and found (its File moved to Header).
    std::vector<uint64_t> RecordOffsets;
    Pixmill::Companion::FDDSLenientRead Lenient;

    // Bytes of the whole file as its headers describe it.
    uint64_t DescribedSize() const { return HeaderSize + PixelDataSize; }
};

// Opens Path ("-" for standard input), reads and validates the headers. Reports one line and
// returns false for an input that cannot be read or is not a valid DDS file (a file too short
// for its headers is "not a DDS file" unless it starts with the DDS magic).
bool OpenDDSInput(const std::string& Path, FDDSInput& Out);
// The same for an input already opened (Out.Input), whose first bytes may have been read.
bool ParseDDSHeaders(FDDSInput& Out);

// For a regular file, reports the library's truncated-data error when the file is shorter than
// its headers describe, without reading it. Streams cannot tell without reading; true for them.
bool CheckDDSFileLength(const FDDSInput& In);

// Reads the pixel data: exactly the bytes the headers describe and no more. Reports the
// library's truncated-data error for a shorter input.
bool ReadDDSPixels(FDDSInput& In);

// What the headers say beyond the library's reason, for messages: "legacy pixel format: flags
// 0x40, FourCC none, 24 bits, masks ..." or "extension header: DXGI format 4294967295 (-1)".
std::string DescribeRawHeader(const uint8_t* Data, uint64_t Size);
} // namespace Pixmill::Tool

namespace Pixmill::Tool
{
// Mip MipIndex as an image of Source's raw format: a view straight onto the input's bytes when
// they already are that image (an exact format, nothing to widen or swap), else a copy made by
// the library (ReadMipImage) into Scratch. Reports and returns false when the mip cannot be taken.
bool ViewMipImage(const std::string& Path, const Orv::DDS::FDDSFile& File, const FMipImageSource& Source,
                  int32 MipIndex, FImage& Scratch, FImageView& OutView);

// Whether ViewMipImage copies the mips of this input.
bool MipImagesNeedCopy(const Orv::DDS::FDDSFile& File, const FMipImageSource& Source);
} // namespace Pixmill::Tool

namespace Pixmill::Tool
{
// What PrepareMipImages will make of the file's mips (raw format and gamma), worked out from
// the headers alone and without reports, for estimates made before the pixels are read.
FMipImageSource PredictMipImageSource(const Orv::DDS::FDDSFile& Header);

// Opens the input, checks its length, lets Estimate (given the headers) judge the work against
// the memory budget, reads the pixel data and prepares the mips as images. Reports and returns
// false at the first problem.
template <typename FEstimate>
bool LoadDDSInput(const std::string& Path, FDDSInput& In, FMipImageSource& OutSource, const FEstimate& Estimate)
{
    return OpenDDSInput(Path, In) && CheckDDSFileLength(In) && Estimate(In) && ReadDDSPixels(In) &&
           PrepareInputMipImages(Path, In, *In.Header, OutSource);
}
} // namespace Pixmill::Tool
