// Writes the DDS fuzz seed corpus: a small valid file of every supported format, and every shape
// family (1D, 2D, volume, cube, cube array, array, mip chains) in each header variant it allows,
// each of those also with the faults writers are known for (what the lenient reader repairs).
// Usage: DDSSeedCorpus <output directory>
#include "DDSFile.h"
#include "HostTesting.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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
    {"2d", 2, 5, 3, 1, 3, 1, 0},
    {"2d-onemip", 2, 4, 4, 1, 1, 1, 0},
    {"1d", 1, 8, 1, 1, 4, 1, 0},
    {"volume", 3, 4, 2, 3, 3, 1, 0},
    {"cube", 2, 4, 4, 1, 3, 6, DDSFlagCubemap},
    {"cubearray", 2, 2, 2, 1, 1, 12, DDSFlagCubemap},
    {"array", 2, 3, 2, 1, 2, 3, 0},
    {"1darray", 1, 4, 1, 1, 1, 2, 0},
};

// Families whose every shape is written; every other supported format gets the plain 2D shape.
constexpr EDXGIFormat ShapeFormats[] = {
    EDXGIFormat::B8G8R8A8_UNORM, EDXGIFormat::BC1_UNORM, EDXGIFormat::R32G32B32A32_FLOAT,
    EDXGIFormat::R8_UNORM,       EDXGIFormat::B8G8R8,    EDXGIFormat::BC7_UNORM_SRGB};

const char* VersionName(EDDSFormatVersion Version)
{
    return Version == EDDSFormatVersion::D3D9 ? "d3d9" : Version == EDDSFormatVersion::D3D10 ? "d3d10" : "auto";
}

bool WriteBytes(const std::string& Path, const uint8* Bytes, size_t Size)
{
    FILE* Out = std::fopen(Path.c_str(), "wb");
    if (!Out)
    {
        std::fprintf(stderr, "cannot write %s\n", Path.c_str());
        return false;
    }
    std::fwrite(Bytes, 1, Size, Out);
    std::fclose(Out);
    return true;
}

void SetU32(std::vector<uint8>& Bytes, size_t Offset, uint32 Value)
{
    std::memcpy(Bytes.data() + Offset, &Value, sizeof(Value));
}

// The file with one known writer fault each: data cut short, mip count 0 or beyond the chain, a
// header size of 24, and for the extension header array size 0 and resource dimension 0.
bool WriteFaultyVariants(const std::string& PathStem, const TArray64<uint8>& Written, bool bExtension)
{
    const std::vector<uint8> Bytes(Written.GetData(), Written.GetData() + Written.Num());
    const size_t HeaderSize = bExtension ? 148 : 128;
    std::vector<std::pair<const char*, std::vector<uint8>>> Variants;
    Variants.emplace_back("cut", std::vector<uint8>(Bytes.begin(), Bytes.end() - (Bytes.size() - HeaderSize) / 4));
    Variants.emplace_back("mips0", Bytes);
    SetU32(Variants.back().second, 28, 0);
    Variants.emplace_back("mipsbeyond", Bytes);
    SetU32(Variants.back().second, 28, 15);
    Variants.emplace_back("headersize24", Bytes);
    SetU32(Variants.back().second, 4, 24);
    SetU32(Variants.back().second, 76, 24);
    if (bExtension)
    {
        Variants.emplace_back("array0", Bytes);
        SetU32(Variants.back().second, 140, 0);
        Variants.emplace_back("dimension0", Bytes);
        SetU32(Variants.back().second, 132, 0);
    }
    for (const auto& [Name, Variant] : Variants)
    {
        if (!WriteBytes(PathStem + "-" + Name + ".dds", Variant.data(), Variant.size()))
        {
            return false;
        }
    }
    return true;
}

int32 WriteShape(const std::string& Directory, EDXGIFormat Format, const FShape& Shape, bool bFaulty = false)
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
        const std::string Stem = Directory + "/" + std::to_string(static_cast<uint32>(Format)) + "-" + Shape.Name +
                                 "-" + VersionName(Version);
        if (!WriteBytes(Stem + ".dds", Bytes.GetData(), static_cast<size_t>(Bytes.Num())))
        {
            return -1;
        }
        ++Written;
        const bool bExtension = Bytes.Num() - File->AllMipsData.Num() == GetDDSHeaderMaximalSize();
        if (bFaulty && !WriteFaultyVariants(Stem, Bytes, bExtension))
        {
            return -1;
        }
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
            const int32 Written = &Shape == &Shapes[0] ? 0 : WriteShape(Directory, Format, Shape, true);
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
