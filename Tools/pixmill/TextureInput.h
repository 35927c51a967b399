// Any input file as a texture, read through the companion's texture layer with the tool's
// reading options, its memory budget check and its reports.
#pragma once

#include "Diagnostics.h"
#include "ImageContainers.h"
#include "TextureFiles.h"

#include <functional>
#include <string>

namespace Pixmill::Tool
{
using Pixmill::Companion::FMipImageSource;
using Pixmill::Companion::FStatus;
using Pixmill::Companion::FTexture;
using Pixmill::Companion::FTextureShape;

// Judges a DDS input's work from its headers; fails Status (OverBudget) when it does not fit.
using FDDSEstimate = std::function<bool(const FTexture& Headers, FStatus& Status)>;

// The texture and the input whose bytes it points into.
class FTextureInput : public FTexture
{
public:
    std::string Path;
    Pixmill::Companion::FInputFile Input;

    int32 NumImages() const { return static_cast<int32>(Shape.NumImages()); }

    // The image of a level of an element (FTexture::GetImage), reporting against Path.
    const FImage* GetImage(uint32 Element, uint32 Mip, FImage& Scratch) const;
    // The same as a view (FTexture::GetView), reporting against Path.
    bool GetView(uint32 Element, uint32 Mip, FImage& Scratch, FImageView& OutView) const;
};

// Reads the file, tells its container from its bytes (and its name, for TGA), and decodes it.
// A DDS file's headers are read first and Estimate (when given; else the file's size alone)
// judges the work against the memory budget before the pixels are read; other files are read
// whole up to the budget. Reports one line naming the file and the reason and returns false when
// it cannot.
bool LoadTextureInput(const std::string& Path, FTextureInput& Out, const FDDSEstimate& Estimate = nullptr);

// "64 x 32", "64 x 32 x 8" for a volume.
std::string DescribeSize(uint32 Width, uint32 Height, uint32 Depth);
} // namespace Pixmill::Tool
