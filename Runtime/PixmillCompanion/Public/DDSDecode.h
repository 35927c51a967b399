// Decoding any mip of a DDS file whose DXGI format holds colour into an image of the raw format nearest to
// it that keeps its values: block-compressed, packed, integer, normalised and float formats alike.
#pragma once

#include "CompanionApi.h"
#include "DDSFile.h"
#include "Pixmill.h"

#include <string>

namespace Pixmill::Companion
{
// What a DXGI format decodes to.
struct FDDSDecodeTarget
{
    ERawImageFormat::Type Format = ERawImageFormat::Invalid;
    EGammaSpace GammaSpace = EGammaSpace::Linear;
    // How the stored values become the target's ("BC1 palette, real-valued interpolation, rounded").
    const char* Mapping = "";
};

// The target of a format. False for a format that holds no colour, or none pixmill can name (depth and
// stencil, typeless, video, palette, unknown codes), with a reason that names the format.
PIXMILL_COMPANION_API bool GetDDSDecodeTarget(Orv::DDS::EDXGIFormat Format, FDDSDecodeTarget& OutTarget,
                                              std::string* OutReason = nullptr);

// Decodes Width x Height x Depth pixels of the format from Data (a mip as a DDS file stores it: slices,
// then rows of blocks or pixels, tightly packed) into OutImage, which is re-initialised with the target's
// format and gamma space. Blocks decode in parallel jobs on the host's parallel-for. False, with a reason
// and OutImage untouched, when the format has no target, the data size does not match the dimensions, or
// the image would exceed the decoder's memory budget.
PIXMILL_COMPANION_API bool DecodeDDSPixels(Orv::DDS::EDXGIFormat Format, const uint8* Data, int64 DataSize, int32 Width,
                                           int32 Height, int32 Depth, FImage& OutImage,
                                           std::string* OutReason = nullptr);

// DecodeDDSPixels on mip MipIndex of the file (array element a, level m is a * MipCount + m).
PIXMILL_COMPANION_API bool DecodeDDSMip(const Orv::DDS::FDDSFile& File, int32 MipIndex, FImage& OutImage,
                                        std::string* OutReason = nullptr);

// The largest decoded image, in bytes, that DecodeDDSPixels makes: the memory budget in force
// (MemoryBudget.h).
PIXMILL_COMPANION_API int64 GetDDSDecodeBudgetBytes();
} // namespace Pixmill::Companion
