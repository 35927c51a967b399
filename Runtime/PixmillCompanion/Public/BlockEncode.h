// Encoding of 4x4 texel blocks into the block-compressed DXGI formats, one block at a time or a whole
// image in parallel jobs of block rows.
//
// Each block encoder reads 16 texels in row-major order (texel x, y of the block at index 4 * y + x) and
// writes one block (8 or 16 bytes, no alignment needed) that the matching decoder of BlockDecode.h reads.
// What is minimised is the squared error of the values that decoder returns (the stored values: for the
// _SRGB formats the sRGB-encoded bytes, not linear light), weighted as FBlockEncodeOptions says; the
// decoders are the judge inside every search, so the error an encoder reports to itself is the error a
// Direct3D-conformant GPU shows. Texels outside TexelMask take no part in the error: an edge block whose
// padding the caller filled by any means costs the real texels nothing.
//
// Every encoder is deterministic: the same texels and options give the same bytes on every CPU, SIMD form
// (Orv::Core::GetSimdForm) and thread count. All are safe to call from any number of threads at once.
#pragma once

#include "CompanionApi.h"
#include "DDSFile.h"
#include "Pixmill.h"

#include <string>

namespace Pixmill::Companion
{
// How hard an encoder searches; each encoder's comment names what each level tries.
enum class EBlockEncodeLevel : int32
{
    Fastest = 0, // one fit, no refinement: for previews and run-time encoding
    Fast = 1,    // one fit refined by a few rounds of index assignment and least squares
    Normal = 2,  // the default: several starting fits, refinement, small endpoint neighbourhoods
    Best = 3,    // wide endpoint searches; exhaustive where the format's endpoint space allows
};
inline constexpr int32 NumBlockEncodeLevels = 4;

// "fastest", "fast", "normal", "best"; "?" for other values.
PIXMILL_COMPANION_API const char* GetBlockEncodeLevelName(EBlockEncodeLevel Level);
// The level named by Name ("fast", "normal", "best", "fastest", in any letter case); false otherwise.
PIXMILL_COMPANION_API bool ParseBlockEncodeLevel(const std::string& Name, EBlockEncodeLevel& OutLevel);

// Multipliers of the squared error of red, green and blue in colour blocks (BC1, BC2, BC3 colour).
struct FBlockChannelWeights
{
    float R = 1.0f;
    float G = 1.0f;
    float B = 1.0f;
};

// Equal weights: the plain RGB squared error, which RGB PSNR measures.
inline constexpr FBlockChannelWeights GUniformChannelWeights{1.0f, 1.0f, 1.0f};
// The luma coefficients of BT.709 primaries, normalised to sum 3: error in green counts most, as the eye
// sees it.
inline constexpr FBlockChannelWeights GPerceptualChannelWeights{0.6378f, 2.1456f, 0.2166f};

struct FBlockEncodeOptions
{
    EBlockEncodeLevel Level = EBlockEncodeLevel::Normal;
    // Colour error weights; each must be finite and at least 0, and not all 0 (else uniform is used).
    FBlockChannelWeights Weights = GUniformChannelWeights;
    // Colour error of each texel scaled by its alpha / 255 (BC1 with alpha, BC2, BC3): colour that a blend
    // hides costs less. A block whose texels are all transparent is encoded with uniform weights.
    bool bAlphaWeightedColor = false;
    // BC1: texels whose alpha is below this become transparent black (index 3 of a three-colour block);
    // 0 makes every BC1 block opaque whatever the alpha. Texels at or above it decode with alpha 255.
    int32 BC1AlphaThreshold = 128;
    // BC5: the error is the squared length of the difference between the unit vectors (x, y,
    // sqrt(1 - x^2 - y^2)) rebuilt from the source and from the decoded values (x and y in [-1, 1]: UNORM
    // values as 2 v / 255 - 1), rather than the squared error of x and y alone.
    bool bBC5NormalMapError = false;
};

// A mask of every texel of a block.
inline constexpr uint32 GAllBlockTexels = 0xFFFFu;

// BC1 (8 bytes). Opaque blocks use the four-colour mode (c0 > c1) or, where it is closer, the three-colour
// mode without its transparent entry; a block with a texel whose alpha is below BC1AlphaThreshold uses the
// three-colour mode with those texels at index 3 (transparent black) and only those. A block of one colour
// decodes to the nearest colour any block can hold. Levels: fastest fits the principal axis once; fast adds
// index and least-squares rounds; normal also tries the three-colour mode and a neighbourhood of the
// quantised endpoints; best searches a wider neighbourhood from several starts.
PIXMILL_COMPANION_API void EncodeBC1Block(const FColor* Texels, const FBlockEncodeOptions& Options, uint8* OutBlock,
                                          uint32 TexelMask = GAllBlockTexels);
// BC2 (16 bytes): alpha rounded to the nearest 4-bit code (a * 15 / 255, half up), then a BC1 colour
// block in four-colour mode searched as EncodeBC1Block's opaque blocks are.
PIXMILL_COMPANION_API void EncodeBC2Block(const FColor* Texels, const FBlockEncodeOptions& Options, uint8* OutBlock,
                                          uint32 TexelMask = GAllBlockTexels);
// BC3 (16 bytes): alpha as EncodeBC4UnormBlock encodes it (so 0 and 255 stay exact), then a BC1 colour
// block in four-colour mode.
PIXMILL_COMPANION_API void EncodeBC3Block(const FColor* Texels, const FBlockEncodeOptions& Options, uint8* OutBlock,
                                          uint32 TexelMask = GAllBlockTexels);
// BC4 unsigned (8 bytes) from 8-bit values. A block of one value decodes to exactly that value; a block
// holding 0 or 255 beside other values may use the six-value mode, whose extra entries are exactly 0 and
// 255. Levels: fastest and fast fit the range (with a few index rounds at fast); normal refines the ends
// in a neighbourhood in both modes; best tries every endpoint pair around the range in both modes.
PIXMILL_COMPANION_API void EncodeBC4UnormBlock(const uint8* Values, const FBlockEncodeOptions& Options, uint8* OutBlock,
                                               uint32 TexelMask = GAllBlockTexels);
// BC4 signed (8 bytes) from values in [-1, 1] (clamped; NaN read as 0), error in units of 1/127. A block
// of one value that is a multiple of 1/127 decodes to exactly that value. Stored endpoints are -127..127
// (never -128). Levels as EncodeBC4UnormBlock.
PIXMILL_COMPANION_API void EncodeBC4SnormBlock(const float* Values, const FBlockEncodeOptions& Options, uint8* OutBlock,
                                               uint32 TexelMask = GAllBlockTexels);
// BC5 unsigned (16 bytes) from the red and green of each texel: two BC4 unsigned blocks, or with
// bBC5NormalMapError a joint search that minimises the angular error.
PIXMILL_COMPANION_API void EncodeBC5UnormBlock(const FColor* Texels, const FBlockEncodeOptions& Options,
                                               uint8* OutBlock, uint32 TexelMask = GAllBlockTexels);
// BC5 signed (16 bytes) from the red and green of each texel, as EncodeBC4SnormBlock reads them.
PIXMILL_COMPANION_API void EncodeBC5SnormBlock(const FLinearColor* Texels, const FBlockEncodeOptions& Options,
                                               uint8* OutBlock, uint32 TexelMask = GAllBlockTexels);

// BC7 (16 bytes, the BPTC unorm format) from 8-bit RGBA. The error is the squared error of R, G, B weighted
// by Options.Weights and of alpha weighted 1.0, on the stored (for _SRGB, sRGB-encoded) bytes. Blocks whose
// counted texels are all opaque use modes 0-3 and 6 (modes 6 with both P-bits 1, so alpha decodes 255) and
// modes 4-5 with alpha in the channel indexed apart; other blocks use modes 4-7. Exact: a texel of alpha 255
// decodes with alpha 255 and one of alpha 0 with alpha 0 in every mode, and a block of one colour decodes
// to exactly that colour (mode 5, from a table of endpoint pairs built with the decoder's arithmetic).
// Every candidate (mode, partition, rotation, index selection) gets a first fit, endpoints at the ends of
// the principal axis quantised with the nearest P-bits, and indices chosen on the decoder's palette; the
// best few then get least-squares rounds, every P-bit choice and single-code steps while they gain.
// Partitions are ranked by the scatter of their subsets about their means and only the best-ranked ones
// are fitted. Levels: fastest fits mode 6 (modes 5 and 6 with alpha) and refines it by one least-squares
// round; fast adds mode 1 on the 2 best partitions (mode 4 with alpha) and refines the best by two rounds
// and every P-bit choice; normal adds modes 0 and 3 (modes 4 to 7 with alpha), 6 two-subset and 3
// three-subset partitions and every rotation and index selection, and refines the best 2 with a round
// of steps; best tries every mode, 16 two-subset and 8 three-subset partitions, and refines the best 4 by
// three rounds and up to three rounds of steps.
PIXMILL_COMPANION_API void EncodeBC7Block(const FColor* Texels, const FBlockEncodeOptions& Options, uint8* OutBlock,
                                          uint32 TexelMask = GAllBlockTexels);
// BC6H (16 bytes, the BPTC float formats), unsigned (UF16) or signed (SF16), from the R, G, B halves of
// each texel (alpha ignored). Inputs are read as: NaN 0, +infinity the largest finite half 65504, -infinity
// -65504 for SF16; every negative value, -0 and -infinity included, is 0 for UF16. The error is the squared
// difference of the source and decoded halves read as numbers (the magnitude bits, negated for negative
// values): successive halves differ by one, so this is a piecewise-linear log2 error, 1024 steps a stop,
// which weighs a relative error alike at every brightness as HDR viewing does and stays finite at 0
// (where a true log would not). SF16 counts a decoded sign that differs from a nonzero source's as worse
// than any error of magnitude, so every sign is kept wherever a block's endpoints can keep it. Only the
// defined modes are written, never a reserved one. Each region's endpoints are fitted once on the principal
// axis in the decoder's 16-bit interpolation range, then quantised for the most precise modes of one
// and of two regions whose deltas can hold them (a delta that still does not fit its width is pulled in
// once, else the mode is dropped); the best few are refined by least squares and single-code steps.
// Levels: fastest screens one mode of each region count on the best-ranked of the 32 partitions; fast
// two modes on the best 2 partitions with one least-squares round; normal two modes on 8 partitions
// and refines the best 2; best four modes on all 32 partitions and refines the best 4.
PIXMILL_COMPANION_API void EncodeBC6HBlock(const FFloat16Color* Texels, bool bSigned,
                                           const FBlockEncodeOptions& Options, uint8* OutBlock,
                                           uint32 TexelMask = GAllBlockTexels);

// What the image driver reads for a DXGI format it encodes: the raw format and gamma space whose values the
// encoder stores (BGRA8 with the format's gamma for BC1, BC2, BC3 and BC5 UNORM; G8 for BC4 UNORM; R32F
// for BC4 SNORM; RGBA32F for BC5 SNORM), and the bytes of one block.
struct FBlockEncodeSource
{
    ERawImageFormat::Type Format = ERawImageFormat::Invalid;
    EGammaSpace GammaSpace = EGammaSpace::Linear;
    int32 BlockBytes = 0;
};

// The source of a format. False, with a reason that names the format, for a format without an encoder
// here: one that is not block-compressed, or one whose encoder does not exist yet.
PIXMILL_COMPANION_API bool GetBlockEncodeSource(Orv::DDS::EDXGIFormat Format, FBlockEncodeSource& OutSource,
                                                std::string* OutReason = nullptr);

// The bytes of the blocks of an image (every slice: rows of blocks, tightly packed, as a DDS mip stores
// them); -1 when they do not fit 64 bits.
PIXMILL_COMPANION_API int64 GetBlockEncodedSize(Orv::DDS::EDXGIFormat Format, int32 Width, int32 Height,
                                                int32 NumSlices);

// The working memory EncodeBlockImage takes beyond its input and output for an image of this width: the
// bands of block rows it converts to the source format, one per job in flight.
PIXMILL_COMPANION_API int64 GetBlockEncodeWorkingBytes(Orv::DDS::EDXGIFormat Format, const FImageInfo& Image);

// Encodes every slice of Image (any raw format and gamma; each slice starts a new row of blocks) into
// OutData, which must hold exactly GetBlockEncodedSize bytes. Block rows are converted to the source format
// (FImageView::CopyTo, so the values are what that conversion gives) and encoded in parallel jobs on the
// host's parallel-for; the bytes do not depend on the number of threads or jobs. Edge blocks of sizes that
// are not multiples of 4 are padded by replicating the last column and row, and the padding is masked out
// of the error. False, with a reason and OutData untouched, when the format has no encoder, the options are
// out of range, OutDataSize is not the encoded size, or the working memory exceeds the budget in force
// (MemoryBudget.h).
PIXMILL_COMPANION_API bool EncodeBlockImage(Orv::DDS::EDXGIFormat Format, const FImageView& Image,
                                            const FBlockEncodeOptions& Options, uint8* OutData, int64 OutDataSize,
                                            std::string* OutReason = nullptr);
} // namespace Pixmill::Companion
