// Any input file as a texture: its shape, the raw format its pixels are held in, and the image of
// each mip of each element, whatever container it came in.
#pragma once

#include "DdsFiles.h"
#include "DdsInput.h"
#include "ImageContainers.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Pixmill::Tool
{
// Judges a DDS input's work from its headers; reports and returns false when it does not fit.
using FDDSEstimate = std::function<bool(const FDDSInput& Headers)>;

// A one-image container gives a 2D texture of one element with one mip.
struct FTextureShape
{
    int32 Dimension = 2; // 1, 2 or 3
    bool bCubemap = false;
    uint32 Width = 0;
    uint32 Height = 0;
    uint32 Depth = 1;
    uint32 NumMips = 1;
    uint32 NumElements = 1; // six per cube of a cube map
    // A lenient read's legacy pixel format and cube faces, so that --header legacy writes them back
    // (a tool's sRGB flag, a partial cube's faces); absent otherwise.
    Pixmill::Companion::FDDSLegacyBlock Legacy;
};

class FTextureInput
{
public:
    std::string Path;
    EContainer Container = EContainer::DDS;
    FTextureShape Shape;
    // The raw format and gamma space every image comes in.
    FMipImageSource Source;
    // How the file stores its pixels: "B8G8R8A8_UNORM_SRGB (91)" for DDS, the codec's own words
    // ("8-bit RGBA, sRGB") for the others.
    std::string StoredAs;
    // The parsed file, for a DDS input (after the in-place channel-order fixes); null otherwise.
    // Its mips point into the input's bytes, which DDSInput keeps.
    FDDSFilePtr DDS;
    std::unique_ptr<FDDSInput> DDSInput;

    int32 NumImages() const { return static_cast<int32>(Shape.NumMips * Shape.NumElements); }

    // The image of a level of an element: the held one for a one-image container, else the mip read
    // into Scratch. Reports and returns null when the mip cannot be taken.
    const FImage* GetImage(uint32 Element, uint32 Mip, FImage& Scratch) const;
    // The same as a view: for DDS straight onto the input's bytes where they already are the image.
    bool GetView(uint32 Element, uint32 Mip, FImage& Scratch, FImageView& OutView) const;

    // Gives up the held image of a one-image container (empty for DDS), sparing a copy when
    // nothing else needs it.
    FImage TakeImage();

private:
    friend bool LoadTextureInput(const std::string& Path, FTextureInput& Out, const FDDSEstimate& Estimate);
    FImage Image;
};

// Reads the file, tells its container from its bytes (and its name, for TGA), and decodes it.
// A DDS file's headers are read first and Estimate (when given) judges the work against the
// memory budget before the pixels are read; other files are read whole up to the budget.
// Reports one line naming the file and the reason and returns false when it cannot.
bool LoadTextureInput(const std::string& Path, FTextureInput& Out, const FDDSEstimate& Estimate = nullptr);

// Opens the input and tells its container from its first bytes (and its name). Reports and
// returns false when it cannot be read.
bool OpenInput(const std::string& Path, FInputFile& Input, EContainer& OutContainer);
// Reads the rest of an opened one-image input, which the codecs take whole, within the memory
// budget. Reports and returns false.
bool ReadWholeImageInput(const std::string& Path, FInputFile& Input);

// "64 x 32", "64 x 32 x 8" for a volume.
std::string DescribeSize(uint32 Width, uint32 Height, uint32 Depth);
} // namespace Pixmill::Tool
