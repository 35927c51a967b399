// A DDS output written mip by mip where each mip will be stored: the headers come from the
// library's writer (on a file without storage), the pixels go straight into the output file.
#pragma once

#include "DDSLenientReader.h"
#include "DdsFiles.h"
#include "OutputFile.h"

#include <vector>

namespace Pixmill::Tool
{
class FDDSOutput
{
public:
    // Validates the shape (the library's messages, naming Path), writes the headers of the asked
    // variant and opens the output for all of its bytes. Reports and returns false on failure;
    // notes that a d3d9 header cannot record sRGB.
    // With bMapOutput a regular output is mapped, so that NextMip hands out the mips' places in
    // it; without, every byte goes through write(2) (WriteMip from where the mip is, ConvertMip
    // from a small band buffer), which measured faster for both and keeps the output's pages out
    // of the process.
    // With LegacyCompatibleHeader (LegacyDdsOutput.h) the companion's legacy-compatible writer
    // makes the headers, with Kept's pixel format and faces where they still describe the file.
    bool Open(const std::string& Path, int32 Dimension, uint32 Width, uint32 Height, uint32 Depth, uint32 MipCount,
              uint32 ArraySize, Orv::DDS::EDXGIFormat Format, uint32 Flags, Orv::DDS::EDDSFormatVersion Version,
              bool bMapOutput = false, const Pixmill::Companion::FDDSLegacyBlock* Kept = nullptr);

    // The mips' sizes in file order (what CreateEmpty lays out).
    const std::vector<Orv::DDS::FDDSMip>& GetMips() const { return Mips; }
    // Bytes of the whole output file.
    uint64_t GetFileSize() const { return HeaderBytes + PixelBytes; }

    // An image of the next mip (mips are written in file order) in the output format, to be
    // filled before the next call; its pixels are in the output file where possible.
    bool NextMip(ERawImageFormat::Type Format, EGammaSpace GammaSpace, FImageView& OutView);
    // Writes the next mip from an image that already holds its bytes; false for one of another size.
    bool WriteMip(const FImageView& Image);

    // Converts Source (of the next mip's size) into the output format and writes it, a band of
    // rows at a time (BandedCopy.h): each band is converted where it will be stored, inside the
    // mapped file or in a small buffer that write(2) hands to the file.
    bool ConvertMip(const FImageView& Source, ERawImageFormat::Type Format, EGammaSpace GammaSpace);

    // Writes what remains and puts the file in place; reports (naming Path) on failure. Before
    // every mip has been given it puts nothing in place (the caller has reported why it stopped).
    bool Finish();

private:
    std::string Path;
    FOutputFile Output;
    std::vector<Orv::DDS::FDDSMip> Mips;
    size_t NextIndex = 0;
    uint64_t HeaderBytes = 0;
    uint64_t PixelBytes = 0;
};

// Bytes of the headers and pixels of a DDS file of that shape and format (an uncompressed one
// the tool writes), without making it; 0 when the library would refuse the shape.
uint64_t DDSOutputFileSize(int32 Dimension, uint32 Width, uint32 Height, uint32 Depth, uint32 MipCount,
                           uint32 ArraySize, Orv::DDS::EDXGIFormat Format, uint32 Flags);
} // namespace Pixmill::Tool
