// Textures and files: reading one from a file, a pipe or standard input no further than it needs
// (a DDS file's headers first, then exactly the bytes they describe, once the work is judged
// affordable), and writing one to files that appear only when complete (OutputFile.h).
#pragma once

#include "CompanionApi.h"
#include "CompanionStatus.h"
#include "InputFile.h"
#include "OutputFile.h"
#include "Texture.h"

#include <functional>
#include <memory>
#include <string>

namespace Pixmill::Companion
{
// A texture and the input whose bytes its DDS mips point into. Not movable: read it in place.
struct FTextureFile
{
    FInputFile Input;
    FTexture Texture;
};

// Judges the work on a texture whose headers have been read, before its pixels are; fails the
// status (OverBudget) to stop. The default judge compares the file's described size with the
// memory budget.
using FTextureJudge = std::function<bool(const FTexture& Headers, FStatus& Status)>;

// Opens Path ("-" for standard input), tells the container from the first bytes and the name,
// and reads the texture: a DDS file's headers, Judge, then its pixels; another container's whole
// file within the memory budget (OverBudget: "needs more than the memory budget of 1.0 GiB to
// read"), then decodes it. Failures to open or read are prefixed "cannot read: ".
PIXMILL_COMPANION_API bool ReadTextureFile(const std::string& Path, const FTextureReadOptions& Options,
                                           FTextureFile& Out, FStatus& Status, const FTextureJudge& Judge = nullptr);
// The same with the input and the texture apart (Out's DDS mips point into Input's bytes).
PIXMILL_COMPANION_API bool ReadTextureFile(const std::string& Path, const FTextureReadOptions& Options,
                                           FInputFile& Input, FTexture& Out, FStatus& Status,
                                           const FTextureJudge& Judge = nullptr);

// Opens Path and reads the first bytes of a DDS file up to its headers (or all of a shorter
// file), or the whole of another container's file within the memory budget, without decoding:
// the first step of ReadTextureFile, for a caller that wants the headers alone ('info').
PIXMILL_COMPANION_API bool OpenTextureFile(const std::string& Path, FInputFile& Input, EImageContainer& OutContainer,
                                           FStatus& Status);

// The file image (Element, Mip, Slice) of a texture goes to when each is written to its own
// file: "sky.png" gives "sky-e2-m0.png" for mip 0 of element 2, and "-z3" is added for depth
// slice 3 of a volume (Slice -1: none).
PIXMILL_COMPANION_API std::string NameOfEachImage(const std::string& Path, uint32 Element, uint32 Mip, int32 Slice);

// Sinks that write each part to its file through FOutputFile: Path for the one file (a DDS file,
// or one image), NameOfEachImage for the parts of a writer with bAll.
class PIXMILL_COMPANION_API FFileTextureSinks final : public FTextureSinks
{
public:
    explicit FFileTextureSinks(std::string InPath);
    ~FFileTextureSinks() override;

    void Announce(const FTexturePart& Part) override;
    FByteSink* Open(const FTexturePart& Part, uint64_t TotalSize, FStatus& Status) override;

    // The file of the part last announced or opened (Path before any), for messages.
    const std::string& CurrentPath() const { return Current; }
    // The directory the last output was to be made in, for a CannotCreate message.
    const std::string& CurrentDirectory() const;

private:
    std::string Path;
    std::string Current;
    std::unique_ptr<FOutputFile> Output;
};

// Writes Texture to Path in Container (Unknown: told by Path's extension, else DDS).
PIXMILL_COMPANION_API bool WriteTextureFile(const std::string& Path, const FTexture& Texture, EImageContainer Container,
                                            const FTextureWriteOptions& Options, FStatus& Status);
} // namespace Pixmill::Companion
