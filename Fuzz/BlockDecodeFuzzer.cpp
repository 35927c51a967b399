// libFuzzer entry for the block and pixel decoders: an input that starts like a DDS file is read and
// every mip decoded; any other input is decoded as blocks of every block format and as pixels of a
// format its first byte picks. A failed check, a sanitizer report or a crash is a finding.
#include "BlockDecode.h"
#include "DDSDecode.h"
#include "DDSFile.h"
#include "HostTesting.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{
using namespace Pixmill::Companion;
using Orv::DDS::EDXGIFormat;

void DecodeFile(const uint8_t* Data, size_t Size)
{
    std::unique_ptr<Orv::DDS::FDDSFile> File(
        Orv::DDS::FDDSFile::CreateFromDDSInMemory(Data, static_cast<int64>(Size), nullptr));
    if (File == nullptr)
    {
        return;
    }
    for (int32 MipIndex = 0; MipIndex < File->Mips.Num() && MipIndex < 64; ++MipIndex)
    {
        FImage Image;
        DecodeDDSMip(*File, MipIndex, Image, nullptr);
    }
}

void DecodeBlocks(const uint8_t* Data, size_t Size)
{
    for (size_t Offset = 0; Offset + 16 <= Size; Offset += 16)
    {
        const uint8_t* Block = Data + Offset;
        FColor Colors[16];
        FLinearColor Linear[16];
        FFloat16Color Halves[16];
        uint8 Grey[16];
        float Values[16];
        DecodeBC1Block(Block, Colors);
        DecodeBC2Block(Block, Colors);
        DecodeBC3Block(Block, Colors);
        DecodeBC4UnormBlock(Block, Grey);
        DecodeBC4SnormBlock(Block, Values);
        DecodeBC5UnormBlock(Block, Colors);
        DecodeBC5SnormBlock(Block, Linear);
        DecodeBC6HBlock(Block, false, Halves);
        DecodeBC6HBlock(Block, true, Halves);
        DecodeBC7Block(Block, Colors);
    }
    // Byte 0 picks a format code, bytes 1 and 2 the width and height; the rest is the data, whose size
    // rarely matches: the refusals are exercised as well as the decodes.
    if (Size >= 3)
    {
        const auto Format = static_cast<EDXGIFormat>(Data[0] < 120 ? Data[0] : 1001u + Data[0] % 3u);
        FImage Image;
        DecodeDDSPixels(Format, Data + 3, static_cast<int64>(Size - 3), Data[1] % 64, Data[2] % 64, 1, Image, nullptr);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    static Orv::Testing::FHostRecorder* const Recorder = [] {
        Orv::Testing::SetLogVerbosity("LogDDSFile", 0);
        return new Orv::Testing::FHostRecorder();
    }();
    Recorder->Reset();
    if (Size >= 4 && Data[0] == 'D' && Data[1] == 'D' && Data[2] == 'S' && Data[3] == ' ')
    {
        DecodeFile(Data, Size);
    }
    else
    {
        DecodeBlocks(Data, Size);
    }
    const std::vector<Orv::Testing::FCheckRecord> Checks = Recorder->GetChecks();
    if (!Checks.empty())
    {
        std::fprintf(stderr, "block decode harness: failed check %s (%s:%d)\n", Checks[0].Expression.c_str(),
                     Checks[0].File.c_str(), Checks[0].Line);
        std::abort();
    }
    return 0;
}
