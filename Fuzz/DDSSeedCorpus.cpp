// Writes the DDS fuzz seed corpus: a small valid file of every supported format, and every shape
// family (1D, 2D, volume, cube, cube array, array, mip chains) in each header variant it allows.
// Usage: DDSSeedCorpus <output directory>
#include "DDSFile.h"
#include "HostTesting.h"

#include <cstdio>
#include <memory>
#include <string>

namespace
{
using namespace Orv::DDS;

struct FShape
{
    const char* Name;
    int32 Dimension;
    uint32 Width, Height, Depth, MipCount, ArraySize, Flags;
};

constexpr FShape Shapes[] = {
    {"2d", 2, 5, 3, 1, 3, 1, 0},          {"2d-onemip", 2, 4, 4, 1, 1, 1, 0},
    {"1d", 1, 8, 1, 1, 4, 1, 0},          {"volume", 3, 4, 2, 3, 3, 1, 0},
    {"cube", 2, 4, 4, 1, 3, 6, DDSFlagCubemap}, {"cubearray", 2, 2, 2, 1, 1, 12, DDSFlagCubemap},
    {"array", 2, 3, 2, 1, 2, 3, 0},       {"1darray", 1, 4, 1, 1, 1, 2, 0},
};

// Families whose every shape is written; every other supported format gets the plain 2D shape.
constexpr EDXGIFormat ShapeFormats[] = {EDXGIFormat::B8G8R8A8_UNORM, EDXGIFormat::BC1_UNORM,
                                        EDXGIFormat::R32G32B32A32_FLOAT, EDXGIFormat::R8_UNORM,
                                        EDXGIFormat::B8G8R8, EDXGIFormat::BC7_UNORM_SRGB};

const char* VersionName(EDDSFormatVersion Version)
{
    return Version == EDDSFormatVersion::D3D9 ? "d3d9" : Version == EDDSFormatVersion::D3D10 ? "d3d10" : "auto";
}

int32 WriteShape(const std::string& Directory, EDXGIFormat Format, const FShape& Shape)
{
    EDDSError Error;
    const std::unique_ptr<FDDSFile> File(FDDSFile::CreateEmpty(Shape.Dimension, Shape.Width, Shape.Height, Shape.Depth,
                                                               Shape.MipCount, Shape.ArraySize, Format, Shape.Flags,
                                                               &Error));
    if (!File)
    {
        return 0;
    }
    for (int64 Index = 0; Index < File->AllMipsData.Num(); ++Index)
    {
        File->AllMipsData.GetData()[Index] = static_cast<uint8>(Index * 37 + 11);
    }
    int32 Written = 0;
    for (EDDSFormatVersion Version : {EDDSFormatVersion::Auto, EDDSFormatVersion::D3D9, EDDSFormatVersion::D3D10})
    {
        TArray64<uint8> Bytes;
        if (File->WriteDDS(Bytes, Version) != EDDSError::Ok)
        {
            continue;
        }
        const std::string Path = Directory + "/" + std::to_string(static_cast<uint32>(Format)) + "-" + Shape.Name +
                                 "-" + VersionName(Version) + ".dds";
        FILE* Out = std::fopen(Path.c_str(), "wb");
        if (!Out)
        {
            std::fprintf(stderr, "cannot write %s\n", Path.c_str());
            return -1;
        }
        std::fwrite(Bytes.GetData(), 1, static_cast<size_t>(Bytes.Num()), Out);
        std::fclose(Out);
        ++Written;
    }
    return Written;
}
} // namespace

int main(int ArgCount, char** Args)
{
    if (ArgCount != 2)
    {
        std::fprintf(stderr, "usage: %s <output directory>\n", Args[0]);
        return 2;
    }
    const std::string Directory = Args[1];
    // Most codes and variants are refused on purpose; their warnings would only bury real errors.
    Orv::Testing::SetLogVerbosity("LogDDSFile", 0);
    int32 Total = 0;
    for (uint32 Code = 1; Code <= 1003; ++Code)
    {
        const int32 Written = WriteShape(Directory, static_cast<EDXGIFormat>(Code), Shapes[0]);
        if (Written < 0)
        {
            return 1;
        }
        Total += Written;
    }
    for (EDXGIFormat Format : ShapeFormats)
    {
        for (const FShape& Shape : Shapes)
        {
            const int32 Written = &Shape == &Shapes[0] ? 0 : WriteShape(Directory, Format, Shape);
            if (Written < 0)
            {
                return 1;
            }
            Total += Written;
        }
    }
    std::printf("wrote %d seed files to %s\n", Total, Directory.c_str());
    return Total > 0 ? 0 : 1;
}
