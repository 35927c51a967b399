// The textures of the package's calls: a path read through the companion's file unit, or the
// bytes of a bytes object; and the sinks that keep a written texture in memory.
#pragma once

#include "MemorySinks.h"
#include "ModuleSupport.h"

#include "MipChain.h"
#include "Texture.h"
#include "TextureFiles.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Pixmill::Python
{
class FTextureSource
{
public:
    // With the interpreter's lock: a str is a path, anything else a bytes-like object, copied
    // (the reader fixes a DDS file's channel order in place). Container names what bytes hold
    // when they have no signature (TGA); a path's file is told by its bytes and its name.
    FTextureSource(const py::object& Source, Companion::EImageContainer Container);
    ~FTextureSource();

    // Without it: the headers and the pixels, or the headers alone (a DDS file's headers; the
    // whole of another container's file, undecoded, in Bytes()). False with the outcome set.
    bool Read(const Companion::FTextureReadOptions& Options, FCallOutcome& Outcome);
    bool ReadHeaders(FCallOutcome& Outcome);
    // Level Mip of Element as an image of its own: the held image itself where the texture can
    // give it up, else a copy (a DDS mip taken out of the file's bytes). IndexError outside the
    // shape.
    bool TakeLevel(uint32 Element, uint32 Mip, FImage& OutImage, FCallOutcome& Outcome);

    const Companion::FTexture& Texture() const { return File->Texture; }
    std::span<const uint8_t> Bytes() const;
    // "path: Message", or Message for bytes.
    std::string Named(const std::string& Message) const;
    const std::string& Path() const { return PathText; }
    // Releases the input's bytes; the texture may not be read afterwards.
    void Close();

private:
    std::string PathText;
    std::string Name; // what the reader tells bytes by: "bytes.tga"
    std::vector<uint8_t> Copy;
    std::unique_ptr<Companion::FTextureFile> File;
};

// A texture of held images: each element's chain made from its level 0 in the format Request
// resolves to for In's images, as a DDS output with generated mips has them.
bool MakeMipChains(const Companion::FTexture& In, const Companion::FTextureRequest& Request,
                   const Companion::FMipChainOptions& Options, Companion::FTexture& Out, const std::string& Path,
                   FCallOutcome& Outcome);

} // namespace Pixmill::Python
