// The table of DXGI formats the companion decodes: target raw format, gamma space and decoder of each.
#pragma once

#include "BlockDecodeForms.h"
#include "DDSFile.h"
#include "PixelDecode.h"
#include "Pixmill.h"

namespace Pixmill::Companion
{
struct FDecodeRow
{
    Orv::DDS::EDXGIFormat Format;
    ERawImageFormat::Type Target;
    EGammaSpace GammaSpace;
    // Block formats have the block decoder (its scalar form; ChooseBlockDecodeForm gives the one to
    // run), the others the run decoder.
    FBlockDecodeFunction Block;
    FPixelDecodeFunction Pixels;
    const char* Mapping;
};

// The row of a format, or null when the format is not decoded.
const FDecodeRow* FindDecodeRow(Orv::DDS::EDXGIFormat Format);

// Bytes per 4x4 block for a block format, per pixel for the others: the format's layout.
int64 GetStoredBytes(const FDecodeRow& Row);

// Why a format without a row is not decoded: "holds depth and stencil values, not colour" and the like.
const char* DescribeUndecodedFormat(Orv::DDS::EDXGIFormat Format);
} // namespace Pixmill::Companion
