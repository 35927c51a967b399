// Writing a texture to any container through the companion's texture writer: the output's
// container and file as the command line names them, and the writer with the tool's reports.
#pragma once

#include "Commands.h"
#include "ImageContainers.h"
#include "TextureFiles.h"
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

// --to's help line: "container of the output: dds, png, jpeg, tga, hdr, exr (default: OUT's extension)".
std::string ToOptionHelp();

// The request, --all and the image-file options, with the tool's option names in messages.
using FTextureOutputOptions = Pixmill::Companion::FTextureWriteOptions;

// --all, --quality and --compression, where the command has them. Reports and returns false for a bad value.
bool ParseImageFileOptions(const char* Command, const FParsedArguments& Arguments, FTextureOutputOptions& InOutOptions);

// The companion's writer into files named after Path, reporting against the file each problem is
// about ("standard output" for a DDS file written to "-").
class FTextureWriter
{
public:
    bool Begin(const std::string& Path, EContainer Container, const FTextureShape& Shape, const FMipImageSource& Source,
               const FTextureOutputOptions& Options);
    bool Wants(uint32 Element, uint32 Mip) const { return Writer.Wants(Element, Mip); }
    bool Add(uint32 Element, uint32 Mip, const FImageView& Image);
    // Adds every image of Input that the writer wants (begun with Input's shape), reporting a
    // fault of the input against it and one of the output against the output.
    bool AddEvery(const FTextureInput& Input);
    // Puts the DDS file in place; nothing for the other containers.
    bool Finish();

    ERawImageFormat::Type Format() const { return Writer.Format(); }
    EGammaSpace GammaSpace() const { return Writer.GammaSpace(); }

private:
    bool Report(const FStatus& Status);

    EContainer Container = EContainer::DDS;
    std::unique_ptr<Pixmill::Companion::FFileTextureSinks> Sinks;
    Pixmill::Companion::FTextureWriter Writer;
};

// Image (slice 0) as a PNG file put in place only when complete. Reports against Path.
bool WritePngFile(const std::string& Path, const FImageView& Image);

// Writes every image of a loaded texture, as convert does.
bool WriteTexture(FTextureInput& Input, const std::string& Path, EContainer Container,
                  const FTextureOutputOptions& Options);
} // namespace Pixmill::Tool
