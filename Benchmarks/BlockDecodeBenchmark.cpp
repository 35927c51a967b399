// Decoding 4096 x 4096 block-compressed mips (BC1, BC3, BC5, BC6H, BC7) on one thread and on all,
// beside a plain copy of the decoded bytes and, where it is installed, OpenImageIO's DDS reader on
// the same file in memory. Blocks are seeded random bytes with every mode equally often (BC6H, BC7),
// so no mode's cost is hidden. Blocks per second = bytes per second / bytes per block.
#include "DDSDecode.h"
#include "PeerRuns.h"
#include "SimdFormArgument.h"

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#if PIXMILL_PEER_OIIO
#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>
#endif

namespace
{
using namespace PixmillBenchmark;
using Orv::DDS::EDXGIFormat;

constexpr int32 Size = 4096;

struct FCase
{
    const char* Name;
    EDXGIFormat Format;
    int32 BlockBytes;
    int32 OutBytesPerPixel;
};

std::vector<uint8> MakeBlocks(const FCase& Case)
{
    std::mt19937_64 Random(static_cast<uint64>(Case.Format));
    std::vector<uint8> Data(size_t{Size / 4} * (Size / 4) * Case.BlockBytes);
    for (size_t Offset = 0; Offset < Data.size(); Offset += 8)
    {
        const uint64 Bits = Random();
        std::memcpy(&Data[Offset], &Bits, 8);
    }
    for (size_t Block = 0; Block * Case.BlockBytes < Data.size(); ++Block)
    {
        uint8& First = Data[Block * Case.BlockBytes];
        if (Case.Format == EDXGIFormat::BC7_UNORM)
        {
            const uint32 Mode = Block % 8;
            First = static_cast<uint8>(((First >> (Mode + 1)) << (Mode + 1)) | (1u << Mode));
        }
        else if (Case.Format == EDXGIFormat::BC6H_UF16)
        {
            static const uint8 Codes[] = {0, 1, 2, 6, 10, 14, 18, 22, 26, 30, 3, 7, 11, 15};
            const uint8 Code = Codes[Block % 14];
            const uint32 Bits = Code < 2 ? 2 : 5;
            First = static_cast<uint8>(((First >> Bits) << Bits) | Code);
        }
    }
    return Data;
}

#if PIXMILL_PEER_OIIO
// The blocks as a DDS file for the peers' readers: the legacy header with its FourCC for BC1, BC3 and
// BC5 (the form every reader knows), the extension header for BC6H and BC7.
std::vector<uint8> MakeFile(const FCase& Case, const std::vector<uint8>& Blocks)
{
    std::vector<uint8> File(148 + Blocks.size(), 0);
    const auto Put = [&File](size_t Offset, uint32 Value) { std::memcpy(&File[Offset], &Value, 4); };
    std::memcpy(File.data(), "DDS ", 4);
    Put(4, 124);
    Put(8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000);
    Put(12, Size);
    Put(16, Size);
    Put(20, static_cast<uint32>(Blocks.size()));
    Put(28, 1);
    Put(76, 32);
    Put(80, 0x4);
    Put(108, 0x1000);
    const char* FourCC = Case.Format == EDXGIFormat::BC1_UNORM   ? "DXT1"
                         : Case.Format == EDXGIFormat::BC3_UNORM ? "DXT5"
                         : Case.Format == EDXGIFormat::BC5_UNORM ? "ATI2"
                                                                 : nullptr;
    if (FourCC != nullptr)
    {
        std::memcpy(&File[84], FourCC, 4);
        std::memcpy(File.data() + 128, Blocks.data(), Blocks.size());
        File.resize(128 + Blocks.size());
        return File;
    }
    std::memcpy(&File[84], "DX10", 4);
    Put(128, static_cast<uint32>(Case.Format));
    Put(132, 3);
    Put(140, 1);
    std::memcpy(File.data() + 148, Blocks.data(), Blocks.size());
    return File;
}

#endif

void RegisterCase(const FCase& Case)
{
    const std::vector<uint8>* Blocks = new std::vector<uint8>(MakeBlocks(Case));
    const size_t OutBytes = size_t{Size} * Size * Case.OutBytesPerPixel;
    const std::string Name = std::string(Case.Name) + "-4096";
    FImage* Image = new FImage(Size, Size, 1, ERawImageFormat::G8, EGammaSpace::Linear);
    for (const EThreads Threads : {EThreads::One, EThreads::All})
    {
        RegisterRun(Name, Threads, "Pixmill", static_cast<int64>(Blocks->size()), [Case, Blocks, Image](EThreads) {
            Pixmill::Companion::DecodeDDSPixels(Case.Format, Blocks->data(), static_cast<int64>(Blocks->size()), Size,
                                                Size, 1, *Image);
        });
        RegisterPlainCopy(Name, Threads, Blocks->size(), OutBytes);
    }
#if PIXMILL_PEER_OIIO
    const std::vector<uint8>* File = new std::vector<uint8>(MakeFile(Case, *Blocks));
    const bool bHalf = Case.Format == EDXGIFormat::BC6H_UF16;
    std::vector<uint8>* Pixels = new std::vector<uint8>(size_t{Size} * Size * 4 * (bHalf ? 2 : 1));
    for (const EThreads Threads : {EThreads::One, EThreads::All})
    {
        RegisterRun(Name, Threads, "OpenImageIO", static_cast<int64>(Blocks->size()),
                    [File, Pixels, bHalf](EThreads RunThreads) {
                        OIIO::attribute("threads", RunThreads == EThreads::One ? 1 : 0);
                        OIIO::Filesystem::IOMemReader Reader(File->data(), File->size());
                        auto Input = OIIO::ImageInput::open("blocks.dds", nullptr, &Reader);
                        if (Input)
                        {
                            const int NumChannels = Input->spec().nchannels;
                            Input->read_image(0, 0, 0, NumChannels,
                                              bHalf ? OIIO::TypeDesc::HALF : OIIO::TypeDesc::UINT8, Pixels->data());
                        }
                    });
    }
#endif
}

const int GRegistered = [] {
    const FCase Cases[] = {
        {"BC1", EDXGIFormat::BC1_UNORM, 8, 4},  {"BC3", EDXGIFormat::BC3_UNORM, 16, 4},
        {"BC5", EDXGIFormat::BC5_UNORM, 16, 4}, {"BC6H", EDXGIFormat::BC6H_UF16, 16, 8},
        {"BC7", EDXGIFormat::BC7_UNORM, 16, 4},
    };
    for (const FCase& Case : Cases)
    {
        RegisterCase(Case);
    }
    return 0;
}();
} // namespace

// --simd_form=FORM measures one form of the decoders (SimdFormArgument.h).
int main(int Argc, char** Argv)
{
    if (!PixmillBenchmark::ApplySimdFormArgument(Argc, Argv))
    {
        return 2;
    }
    benchmark::Initialize(&Argc, Argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
