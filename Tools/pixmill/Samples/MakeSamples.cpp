// Makes the bundled sample DDS files with the library's own writer: a mipmapped 8-bit sRGB
// gradient with a translucent band, and a small half-float HDR cube map. Every pixel is computed
// with integer or exactly representable float arithmetic, so any build makes the same bytes.
//
//   pixmill-make-samples OUTPUT_DIR   writes OUTPUT_DIR/Gradient.dds and OUTPUT_DIR/SkyCube.dds
#include "DDSFile.h"
#include "Pixmill.h"

#include <cstdio>
#include <memory>
#include <string>

namespace
{
using namespace Orv::DDS;

// 0 at the first pixel of a side of Size pixels, 255 at the last, rounded; 0 for a side of one.
uint8 Ramp(uint32 Position, uint32 Size)
{
    return Size > 1 ? static_cast<uint8>((Position * 255 + (Size - 1) / 2) / (Size - 1)) : uint8(0);
}

// Red grows to the right, green downwards, blue is a checkerboard of eight squares a side, and a
// diagonal band is half transparent so that alpha detection has something to find.
void FillGradientLevel(const FDDSMip& Mip)
{
    uint8* Pixel = Mip.Data;
    const uint32 Square = Mip.Width >= 8 ? Mip.Width / 8 : 1;
    for (uint32 Y = 0; Y < Mip.Height; ++Y)
    {
        for (uint32 X = 0; X < Mip.Width; ++X, Pixel += 4)
        {
            const bool bLight = ((X / Square) + (Y / Square)) % 2 == 0;
            const uint32 Diagonal = X + Y;
            const bool bBand =
                Mip.Width > 1 && Diagonal >= Mip.Width - Mip.Width / 8 && Diagonal < Mip.Width + Mip.Width / 8;
            Pixel[0] = bLight ? 192 : 64; // blue
            Pixel[1] = Ramp(Y, Mip.Height);
            Pixel[2] = Ramp(X, Mip.Width);
            Pixel[3] = bBand ? 128 : 255;
        }
    }
}

// A sky: each face a tint, brighter towards the top of +Y where the values pass 1 (HDR).
void FillSkyFace(const FDDSMip& Mip, uint32 Face)
{
    static constexpr float Tints[6][3] = {
        {1.0f, 0.5f, 0.25f},   // +X
        {0.25f, 0.5f, 1.0f},   // -X
        {4.0f, 4.0f, 3.5f},    // +Y, the bright sky
        {0.25f, 0.125f, 0.0f}, // -Y, the ground
        {0.5f, 1.0f, 0.5f},    // +Z
        {0.5f, 0.5f, 0.75f},   // -Z
    };
    FFloat16Color* Pixel = reinterpret_cast<FFloat16Color*>(Mip.Data);
    for (uint32 Y = 0; Y < Mip.Height; ++Y)
    {
        // Steps of 1/16: exact in single precision and in half precision for these tints.
        const float Brightness = 1.0f - static_cast<float>((Y * 8) / Mip.Height) / 16.0f;
        for (uint32 X = 0; X < Mip.Width; ++X, ++Pixel)
        {
            Pixel->R = FFloat16::FromFloat(Tints[Face][0] * Brightness);
            Pixel->G = FFloat16::FromFloat(Tints[Face][1] * Brightness);
            Pixel->B = FFloat16::FromFloat(Tints[Face][2] * Brightness);
            Pixel->A = FFloat16::FromFloat(1.0f);
        }
    }
}

bool Write(const std::string& Path, const FDDSFile& File)
{
    TArray64<uint8> Bytes;
    if (File.WriteDDS(Bytes, EDDSFormatVersion::Auto) != EDDSError::Ok)
    {
        std::fprintf(stderr, "pixmill-make-samples: cannot serialise %s\n", Path.c_str());
        return false;
    }
    FILE* Stream = std::fopen(Path.c_str(), "wb");
    if (Stream == nullptr)
    {
        std::perror(Path.c_str());
        return false;
    }
    const size_t Size = static_cast<size_t>(Bytes.Num());
    const bool bOk = std::fwrite(Bytes.GetData(), 1, Size, Stream) == Size;
    return std::fclose(Stream) == 0 && bOk;
}
} // namespace

int main(int Argc, char** Argv)
{
    if (Argc != 2)
    {
        std::fprintf(stderr, "Usage: pixmill-make-samples OUTPUT_DIR\n");
        return 2;
    }
    const std::string Directory = Argv[1];

    std::unique_ptr<FDDSFile> Gradient(FDDSFile::CreateEmpty2D(64, 64, 7, EDXGIFormat::B8G8R8A8_UNORM_SRGB, 0));
    std::unique_ptr<FDDSFile> Sky(
        FDDSFile::CreateEmpty(2, 16, 16, 1, 5, 6, EDXGIFormat::R16G16B16A16_FLOAT, DDSFlagCubemap));
    if (Gradient == nullptr || Sky == nullptr)
    {
        std::fprintf(stderr, "pixmill-make-samples: the library refused a sample's shape\n");
        return 1;
    }
    for (const FDDSMip& Mip : Gradient->Mips)
    {
        FillGradientLevel(Mip);
    }
    for (int32 Index = 0; Index < Sky->Mips.Num(); ++Index)
    {
        FillSkyFace(Sky->Mips[Index], static_cast<uint32>(Index) / Sky->MipCount);
    }
    const bool bOk = Write(Directory + "/Gradient.dds", *Gradient) && Write(Directory + "/SkyCube.dds", *Sky);
    return bOk ? 0 : 1;
}
