// The table of DXGI formats the image driver encodes: the source raw format of each and its block encoder.
#pragma once

#include "BlockEncode.h"

namespace Pixmill::Companion
{
// Encodes the 16 texels at Texels (row-major, the row's source format) into one block.
using FBlockEncodeFunction = void (*)(const uint8* Texels, const FBlockEncodeOptions& Options, uint8* OutBlock,
                                      uint32 TexelMask);

struct FEncodeRow
{
    Orv::DDS::EDXGIFormat Format;
    ERawImageFormat::Type Source;
    EGammaSpace GammaSpace;
    int32 BlockBytes;
    // Null for a block format that is decoded but not yet encoded.
    FBlockEncodeFunction Encode;
};

// The row of a block-compressed format, or null for any other format.
const FEncodeRow* FindEncodeRow(Orv::DDS::EDXGIFormat Format);
} // namespace Pixmill::Companion
