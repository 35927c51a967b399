// Writing a texture to any container: the whole shape into a DDS file, or one image per file into
// the one-image containers.
#pragma once

#include "Commands.h"
#include "DdsOutput.h"
#include "ImageContainers.h"
#include "ImageFileCodecs.h"
#include "TextureInput.h"

#include <memory>
#include <string>

namespace Pixmill::Tool
{
// --to when given, else the extension of Path, else DDS for a name without an extension ("-").
// Reports (naming Path) and returns false for an extension that names no container.
bool ChooseOutputContainer(const FParsedArguments& Arguments, const std::string& Path, EContainer& OutContainer);

// The container and file of an output made from an input of InputContainer: --to, else OUT's
// extension; under --output-dir the input's container and name, with the extension of --to's
// container when it is given. Reports and returns false when no container can be told.
bool ChooseOutputFile(const FParsedArguments& Arguments, const FInputOutput& Pair, EContainer InputContainer,
                      EContainer& OutContainer, std::string& OutPath);

// The file that image (Element, Mip, Slice) of a texture goes to under --all: "sky.png" gives
// "sky-e2-m0.png" for mip 0 of element 2, and "-z3" is added for depth slice 3 of a volume.
std::string NameOfEachImage(const std::string& Path, uint32 Element, uint32 Mip, int32 Slice);

struct FTextureOutputOptions
{
    FOutputRequest Request;
    // One-image containers: write every mip of every element (and every slice of a volume), each
    // to its own file, instead of level 0 of element 0 (slice 0) alone.
    bool bAll = false;
    FImageWriteOptions FileOptions;
};

// --all, --quality and --compression, where the command has them. Reports and returns false for a bad value.
bool ParseImageFileOptions(const char* Command, const FParsedArguments& Arguments, FTextureOutputOptions& InOutOptions);

// Takes the images of a texture, in any order, converts them to the chosen output format and
// writes them: into one DDS file at Finish, or each to its file as it arrives.
class FTextureWriter
{
public:
    // Chooses the output format for images of Source and, for DDS, makes the file of that Shape.
    // Reports and returns false when the container cannot take them.
    bool Begin(const std::string& Path, EContainer Container, const FTextureShape& Shape, const FMipImageSource& Source,
               const FTextureOutputOptions& Options);

    // Whether Add wants level Mip of Element (a one-image container without --all wants one).
    bool Wants(uint32 Element, uint32 Mip) const;
    // Image has the shape of that level; converted unless it is already in the output format.
    // A DDS file takes its mips in file order (element by element, largest level first), each
    // converted straight into its place in the output.
    bool Add(uint32 Element, uint32 Mip, const FImageView& Image);
    // Puts the DDS file in place; nothing for the other containers.
    bool Finish();

    ERawImageFormat::Type Format() const { return Choice.Format; }
    EGammaSpace GammaSpace() const { return Choice.GammaSpace; }

private:
    bool WriteImageFile(const std::string& FilePath, const FImageView& Slice);

    std::string Path;
    EContainer Container = EContainer::DDS;
    FTextureShape Shape;
    FTextureOutputOptions Options;
    FOutputChoice Choice;
    std::unique_ptr<FDDSOutput> DDSOutput;
    uint32 NumAdded = 0;
    FImage Converted;
};

// Writes every image of a loaded texture, as convert does.
bool WriteTexture(FTextureInput& Input, const std::string& Path, EContainer Container,
                  const FTextureOutputOptions& Options);
} // namespace Pixmill::Tool
