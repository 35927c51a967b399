// Decodes recorded from other readers (Tests/Data/ImageFiles/make_fixtures.py) and the comparison
// of ours with them, sample by sample in the reader's own units.
#pragma once

#include "ImageFiles.h"

#include <cstdint>
#include <string>
#include <vector>

namespace PixmillTest
{
struct FPeerReference
{
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t NumChannels = 0;     // 1 grey, 2 grey+alpha, 3 RGB, 4 RGBA
    std::string Type;            // u8, u16, u32, f16, f32
    std::vector<double> Samples; // every sample converted exactly to double
};

std::string FixturePath(const std::string& Name);
std::vector<uint8_t> LoadBytes(const std::string& Path);
bool LoadPeerReference(const std::string& Path, FPeerReference& Out, std::string& OutError);

struct FPeerDifference
{
    double MaxAbsolute = 0;   // in the reader's units: steps for integers, values for floats
    int64_t NumDiffering = 0; // samples whose bits differ (NaNs of any payload count as equal)
    std::string First;        // the first differing sample, for the failure message
};

// Compares Image with Reference after widening both to R, G, B, A: grey to all three colour
// channels, a missing alpha to the maximum (1 for floats). A red-only image is compared on red.
// With bQuantiseQ16 our float samples are first clamped to 0..1 and rounded to sixteen bits, as a
// reader that keeps samples as 16-bit integers holds them.
bool ComparePeer(const FImage& Image, const FPeerReference& Reference, bool bQuantiseQ16, FPeerDifference& Out,
                 std::string& OutError);
} // namespace PixmillTest
