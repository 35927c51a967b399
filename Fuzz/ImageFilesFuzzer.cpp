// libFuzzer entry for the image-file readers of the companion: the first byte picks the container
// (so that one target and one corpus reach every reader), the rest is the file. Checks that the
// header-only and the full read agree, that an accepted image is well formed and fully written
// (two reads, with fresh memory filled differently, give the same bytes), and that what a lossless
// writer makes of it reads back to the same bytes.
#include "HostTesting.h"
#include "ImageFiles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
using namespace Pixmill::Companion;

constexpr EImageContainer GContainers[] = {EImageContainer::PNG, EImageContainer::JPEG, EImageContainer::TGA,
                                           EImageContainer::BMP, EImageContainer::HDR,  EImageContainer::EXR,
                                           EImageContainer::DDS};

[[noreturn]] void Broken(const char* Rule, EImageContainer Container)
{
    std::fprintf(stderr, "image-file harness (%s): %s\n", ContainerName(Container), Rule);
    std::abort();
}

void Run(EImageContainer Container, std::span<const uint8> Bytes)
{
    FImageReadOptions Options;
    // Small enough that an image, its written file and the image read back stay far inside the
    // fuzzer's memory limit.
    Options.MaxMemoryBytes = uint64(8) << 20;
    FImageFileInfo Info;
    std::string Error;
    const bool bHeader = ReadImageInfo(Bytes, Container, Info, Error);
    FReadImageResult Result;
    Orv::Testing::SetFreshMemoryFill(0xA5);
    const bool bRead = ReadImage(Bytes, Container, Options, Result, Error);
    Orv::Testing::SetFreshMemoryFill(-1);
    if (!bRead)
    {
        if (Error.empty())
        {
            Broken("a refusal without a reason", Container);
        }
        return;
    }
    const FImage& Image = Result.Image;
    // A byte the reader did not write holds the fill, which differs between the two reads.
    FReadImageResult Twice;
    std::string TwiceError;
    Orv::Testing::SetFreshMemoryFill(0x5A);
    const bool bReadTwice = ReadImage(Bytes, Container, Options, Twice, TwiceError);
    Orv::Testing::SetFreshMemoryFill(-1);
    if (!bReadTwice || Twice.Image.RawData.Num() != Image.RawData.Num() ||
        std::memcmp(Twice.Image.RawData.GetData(), Image.RawData.GetData(), size_t(Image.RawData.Num())) != 0)
    {
        Broken("two reads of one file differ: the image holds bytes the reader did not write", Container);
    }
    if (!bHeader || Info.SizeX != Image.SizeX || Info.SizeY != Image.SizeY || Info.Format != Image.Format)
    {
        Broken("the header-only read disagrees with the full read", Container);
    }
    if (!Image.IsImageInfoValid() || Image.RawData.Num() != Image.GetImageSizeBytes() ||
        Image.RawData.Num() != Result.Info.DecodedBytes || uint64(Image.RawData.Num()) > Options.MaxMemoryBytes)
    {
        Broken("the decoded image is not what its description says", Container);
    }
    std::string WhyNot;
    if (Container == EImageContainer::DDS || !CanWriteLosslessly(Container, Image.Format, Image.GammaSpace, WhyNot))
    {
        return;
    }
    std::vector<uint8> Written;
    FReadImageResult Again;
    if (!WriteImage(Image, Container, FImageWriteOptions(), Written, Error) ||
        !ReadImage(Written, Container, Options, Again, Error))
    {
        Broken("an accepted image cannot be written and read again", Container);
    }
    if (Again.Image.Format != Image.Format || Again.Image.GammaSpace != Image.GammaSpace ||
        Again.Image.RawData.Num() != Image.RawData.Num() ||
        std::memcmp(Again.Image.RawData.GetData(), Image.RawData.GetData(), size_t(Image.RawData.Num())) != 0)
    {
        Broken("a lossless round trip changed the image", Container);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    static Orv::Testing::FHostRecorder* const Recorder = [] {
        Orv::Testing::SetLogVerbosity("LogDDSFile", 0);
        Orv::Testing::SetLogVerbosity("LogPixmill", 0);
        return new Orv::Testing::FHostRecorder();
    }();
    if (Size < 1)
    {
        return 0;
    }
    Recorder->Reset();
    const EImageContainer Container = GContainers[Data[0] % (sizeof(GContainers) / sizeof(GContainers[0]))];
    Run(Container, std::span<const uint8>(Data + 1, Size - 1));
    const std::vector<Orv::Testing::FCheckRecord> Checks = Recorder->GetChecks();
    if (!Checks.empty())
    {
        std::fprintf(stderr, "image-file harness: failed check %s (%s:%d)\n", Checks[0].Expression.c_str(),
                     Checks[0].File.c_str(), Checks[0].Line);
        std::abort();
    }
    return 0;
}
