// Converts an image file (a PNG, say) into a DDS file with a full mip chain filtered in linear
// light, then the DDS file's mip 0 back into a PNG: the companion's texture layer, nothing else.
// Usage: pixmill-example-mips IN.png OUT.dds BACK.png
#include "PixmillCompanion.h"

#include <cstdio>

namespace
{
using namespace Pixmill::Companion;

// Prints the notes and, when the call failed, the reason, each naming the file.
bool Report(const char* Path, const FStatus& Status)
{
    for (const std::string& Note : Status.Notes)
    {
        std::fprintf(stderr, "%s: note: %s\n", Path, Note.c_str());
    }
    if (!Status.IsOk())
    {
        std::fprintf(stderr, "%s: %s (%s)\n", Path, Status.Message.c_str(), StatusCodeName(Status.Code));
    }
    return Status.IsOk();
}
} // namespace

int main(int Argc, char** Argv)
{
    if (Argc != 4)
    {
        std::fprintf(stderr, "usage: %s IN.png OUT.dds BACK.png\n", Argv[0]);
        return 2;
    }
    // The image file as a texture of one image.
    FTextureFile Image;
    FStatus Status;
    ReadTextureFile(Argv[1], FTextureReadOptions(), Image, Status);
    if (!Report(Argv[1], Status))
    {
        return 1;
    }
    // Every level down to 1 x 1 from level 0, in the image's own format.
    const FTexture& Source = Image.Texture;
    std::vector<FImage> Mips;
    if (GenerateMipChain(Source.HeldImages[0], false, Source.Source.Format, Source.Source.GammaSpace,
                         FMipChainOptions(), Mips) != EResampleError::None)
    {
        std::fprintf(stderr, "%s: cannot make its mips\n", Argv[1]);
        return 1;
    }
    FTextureShape Shape = Source.Shape;
    Shape.NumMips = static_cast<uint32>(Mips.size());
    const FTexture WithMips = FTexture::FromImages(Shape, std::move(Mips));

    // Into a DDS file, and back out of it: its mip 0 into a PNG.
    Status = FStatus();
    WriteTextureFile(Argv[2], WithMips, EImageContainer::DDS, FTextureWriteOptions(), Status);
    if (!Report(Argv[2], Status))
    {
        return 1;
    }
    FTextureFile Dds;
    Status = FStatus();
    ReadTextureFile(Argv[2], FTextureReadOptions(), Dds, Status);
    if (!Report(Argv[2], Status))
    {
        return 1;
    }
    Status = FStatus();
    WriteTextureFile(Argv[3], Dds.Texture, EImageContainer::PNG, FTextureWriteOptions(), Status);
    if (!Report(Argv[3], Status))
    {
        return 1;
    }
    std::printf("%s: %u x %u, %u mips of %s; mip 0 back in %s\n", Argv[2], Dds.Texture.Shape.Width,
                Dds.Texture.Shape.Height, Dds.Texture.Shape.NumMips, Dds.Texture.StoredAs.c_str(), Argv[3]);
    return 0;
}
