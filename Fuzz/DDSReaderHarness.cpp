// The fuzz harness of the DDS reader: every accepted file must be sound, writable and readable again.
#include "DDSReaderHarness.h"

#include "DDSFile.h"
#include "DDSLegacyWriter.h"
#include "DDSLenientReader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace PixmillFuzz
{
namespace
{
using namespace Orv::DDS;

// Puts one input through the strict DDS reader, header only and whole, and through the lenient
// reader, then checks the results against each other, their rewritten files and their mip records.
// RunDDSReaderHarness sets the order: the lenient comparison runs before the early returns because
// it also covers input that the strict reader refuses, and the in-place conversions come last
// because they may change pixels that the earlier comparisons rely on. Nothing is kept between
// inputs. A broken rule prints its condition and position, then aborts.
#define PIXMILL_FUZZ_REQUIRE(Condition)                                                                    \
    do                                                                                                     \
    {                                                                                                      \
        if (!(Condition))                                                                                  \
        {                                                                                                  \
            std::fprintf(stderr, "DDS harness: broken rule %s (%s:%d)\n", #Condition, __FILE__, __LINE__); \
            std::abort();                                                                                  \
        }                                                                                                  \
    } while (0)

std::unique_ptr<FDDSFile> Read(const uint8* Data, int64 Size, bool bHeaderOnly)
{
    // Starts at a value the reader is not expected to return, so a file handed back without a
    // stored Ok fails the check below. Starting at Ok would hide that.
    EDDSError Error = static_cast<EDDSError>(99);
    std::unique_ptr<FDDSFile> File(FDDSFile::CreateFromDDSInMemory(Data, Size, &Error, bHeaderOnly));
    PIXMILL_FUZZ_REQUIRE((File != nullptr) == (Error == EDDSError::Ok));
    return File;
}

// A forced legacy header has neither sRGB codes nor one-dimensional textures: it writes the linear
// twin, and a two-dimensional texture of height 1.
bool SameShape(const FDDSFile& A, const FDDSFile& B, EDDSFormatVersion Version = EDDSFormatVersion::Auto)
{
    const bool bLegacy = Version == EDDSFormatVersion::D3D9;
    const int32 Dimension = A.Dimension == 1 && bLegacy ? 2 : A.Dimension;
    const EDXGIFormat Format = bLegacy ? DXGIFormatRemoveSRGB(A.DXGIFormat) : A.DXGIFormat;
    // A is the source and B the file read back, so the legacy allowances apply to A alone. Of the
    // flags only the cubemap bit counts here; callers that need all flags equal compare them
    // separately.
    return Dimension == B.Dimension && A.Width == B.Width && A.Height == B.Height && A.Depth == B.Depth &&
           A.MipCount == B.MipCount && A.ArraySize == B.ArraySize && Format == B.DXGIFormat &&
           (A.Flags & DDSFlagCubemap) == (B.Flags & DDSFlagCubemap);
}

// The mip records tile AllMipsData in order, each with the size of its level.
void CheckStorage(const FDDSFile& File)
{
    // One record per mip of each array element: a cube of 6 faces with 3 mips has 18. Widening
    // before the multiplication keeps a large product from wrapping at 32 bits.
    PIXMILL_FUZZ_REQUIRE(static_cast<int64>(File.Mips.Num()) == static_cast<int64>(File.MipCount) * File.ArraySize);
    int64 Offset = 0;
    for (const FDDSMip& Mip : File.Mips)
    {
        // Comparing against the running offset rules out gaps and overlaps. Mips of 64, 16 and 4
        // bytes must start at 0, 64 and 80, and the total must then be 84.
        PIXMILL_FUZZ_REQUIRE(Mip.DataSize > 0 && Mip.Data == File.AllMipsData.GetData() + Offset);
        PIXMILL_FUZZ_REQUIRE(Mip.Width >= 1 && Mip.Height >= 1 && Mip.Depth >= 1);
        Offset += Mip.DataSize;
    }
    PIXMILL_FUZZ_REQUIRE(Offset == File.AllMipsData.Num());
}

// bHeaderOnly must match how File was read: a header-only file has no pixels to write, so its
// output has to be read back header only as well.
void CheckWriteAndReread(const FDDSFile& File, bool bHeaderOnly)
{
    for (EDDSFormatVersion Version : {EDDSFormatVersion::Auto, EDDSFormatVersion::D3D9, EDDSFormatVersion::D3D10})
    {
        TArray64<uint8> Written;
        const EDDSError Error = File.WriteDDS(Written, Version);
        if (Error != EDDSError::Ok)
        {
            // Only a forced legacy header may refuse a file that was read.
            PIXMILL_FUZZ_REQUIRE(Version == EDDSFormatVersion::D3D9 && Written.Num() == 0);
            continue;
        }
        // Whatever exceeds the pixel bytes counts as header, so a lost or extra pixel byte shows
        // up as a size that fits neither header variant.
        const int64 HeaderSize = Written.Num() - File.AllMipsData.Num();
        PIXMILL_FUZZ_REQUIRE(HeaderSize == GetDDSHeaderMinimalSize() || HeaderSize == GetDDSHeaderMaximalSize());
        PIXMILL_FUZZ_REQUIRE(FDDSFile::IsADDS(Written.GetData(), Written.Num()));
        const std::unique_ptr<FDDSFile> Again = Read(Written.GetData(), Written.Num(), bHeaderOnly);
        PIXMILL_FUZZ_REQUIRE(Again != nullptr && SameShape(File, *Again, Version));
        PIXMILL_FUZZ_REQUIRE(Again->AllMipsData.Num() == File.AllMipsData.Num());
        // Header-only files have no pixels, and memcmp must not be given a null pointer even for
        // zero bytes. The size check above makes the length valid for both buffers.
        PIXMILL_FUZZ_REQUIRE(File.AllMipsData.Num() == 0 ||
                             std::memcmp(Again->AllMipsData.GetData(), File.AllMipsData.GetData(),
                                         static_cast<size_t>(File.AllMipsData.Num())) == 0);
    }
}

// Each mip into an image of its closest raw format (BGRA8 for formats without one), of the mip's
// pixel count, so the transfer's own checks hold and only its size rules decide.
void CheckMipImages(const FDDSFile& File)
{
    ERawImageFormat::Type Format = DXGIFormatGetClosestRawFormat(File.DXGIFormat);
    if (Format == ERawImageFormat::Invalid)
    {
        Format = ERawImageFormat::BGRA8;
    }
    for (int32 Index = 0; Index < File.Mips.Num(); ++Index)
    {
        const FDDSMip& Mip = File.Mips[Index];
        FImage Image(static_cast<int32>(Mip.Width), static_cast<int32>(Mip.Height), static_cast<int32>(Mip.Depth),
                     Format, EGammaSpace::Linear);
        const bool bCopied = File.GetMipImage(Image, Index);
        // A refused transfer is accepted only if the byte sizes differ. For example, a 4x4 BC1 mip
        // takes 8 bytes but a 4x4 BGRA8 image takes 64, so a refusal there is fine; with equal
        // sizes it aborts.
        PIXMILL_FUZZ_REQUIRE(bCopied || Image.GetImageSizeBytes() != Mip.DataSize);
    }
}
bool SameFile(const FDDSFile& A, const FDDSFile& B)
{
    // The sizes are compared before the bytes, so memcmp cannot run past the shorter buffer.
    return SameShape(A, B) && A.Flags == B.Flags && A.AllMipsData.Num() == B.AllMipsData.Num() &&
           (A.AllMipsData.Num() == 0 || std::memcmp(A.AllMipsData.GetData(), B.AllMipsData.GetData(),
                                                    static_cast<size_t>(A.AllMipsData.Num())) == 0);
}

// The lenient reader: what the strict reader reads it reads the same, without a repair it is the
// strict reader, whatever it repairs is a sound file within the input, and the legacy-compatible
// writer gives back a file that reads as the same pixels.
void CheckLenientRead(const uint8* Data, int64 Size, const FDDSFile* Strict, EDDSError StrictError)
{
    using namespace Pixmill::Companion;
    const FDDSLenientRead Lenient = ReadDDSLeniently(Data, Size);
    PIXMILL_FUZZ_REQUIRE((Lenient.File != nullptr) == (Lenient.Error == EDDSError::Ok));
    PIXMILL_FUZZ_REQUIRE(Strict == nullptr || (Lenient.File != nullptr && SameFile(*Strict, *Lenient.File)));
    if (Lenient.Repairs.empty())
    {
        // With no repairs reported, even the error code must match the strict reader's, not just
        // the refusal.
        PIXMILL_FUZZ_REQUIRE(Lenient.Error == StrictError && (Strict != nullptr) == (Lenient.File != nullptr));
    }
    if (Lenient.File == nullptr)
    {
        return;
    }
    const FDDSFile& File = *Lenient.File;
    PIXMILL_FUZZ_REQUIRE(File.Validate() == EDDSError::Ok && File.AllMipsData.Num() <= Size);
    // The face table is optional, but when present it needs one entry for each array element.
    PIXMILL_FUZZ_REQUIRE(Lenient.FaceOfElement.empty() || Lenient.FaceOfElement.size() == File.ArraySize);
    CheckStorage(File);
    CheckMipImages(File);
    // The hint sits in the loop condition, so files without it skip the loop; with it, every mip
    // must convert.
    for (int32 Index = 0; Lenient.Has(EDDSHint::LuminanceAlpha) && Index < File.Mips.Num(); ++Index)
    {
        FImage Image;
        PIXMILL_FUZZ_REQUIRE(GetLuminanceAlphaMipImage(File, Index, EGammaSpace::Linear, Image));
    }

    TArray64<uint8> Written;
    const FDDSLegacyWrite Legacy = WriteLegacyCompatibleDDS(File, Written, &Lenient.Legacy);
    if (Legacy.Error != EDDSError::Ok)
    {
        // A refused write must leave the output empty, not partly filled.
        PIXMILL_FUZZ_REQUIRE(Written.Num() == 0);
        return;
    }
    PIXMILL_FUZZ_REQUIRE(Written.Num() == GetDDSHeaderMinimalSize() + File.AllMipsData.Num());
    const FDDSLenientRead Again = ReadDDSLeniently(Written.GetData(), Written.Num());
    PIXMILL_FUZZ_REQUIRE(Again.File != nullptr && Again.File->MipCount == File.MipCount &&
                         Again.File->ArraySize == File.ArraySize && Again.File->Width == File.Width &&
                         Again.File->AllMipsData.Num() == File.AllMipsData.Num());
    PIXMILL_FUZZ_REQUIRE(File.AllMipsData.Num() == 0 ||
                         std::memcmp(Again.File->AllMipsData.GetData(), File.AllMipsData.GetData(),
                                     static_cast<size_t>(File.AllMipsData.Num())) == 0);
}
} // namespace

void RunDDSReaderHarness(const uint8_t* Data, size_t Size)
{
    const int64 Size64 = static_cast<int64>(Size);
    // Checked in one direction only: an accepted header implies a positive answer here, but a
    // positive answer does not promise that the header is accepted.
    const bool bLooksLikeDDS = FDDSFile::IsADDS(Data, Size64);
    const std::unique_ptr<FDDSFile> Header = Read(Data, Size64, true);
    EDDSError WholeError = EDDSError::Ok;
    const std::unique_ptr<FDDSFile> Whole(FDDSFile::CreateFromDDSInMemory(Data, Size64, &WholeError));
    PIXMILL_FUZZ_REQUIRE((Whole != nullptr) == (WholeError == EDDSError::Ok));
    // The whole read may fail where the header read succeeds, for instance when pixel data is cut
    // short, but never the other way round.
    PIXMILL_FUZZ_REQUIRE(Header != nullptr || Whole == nullptr);
    CheckLenientRead(Data, Size64, Whole.get(), WholeError);
    if (Header == nullptr)
    {
        return;
    }
    PIXMILL_FUZZ_REQUIRE(bLooksLikeDDS && Header->Validate() == EDDSError::Ok);
    PIXMILL_FUZZ_REQUIRE(Header->Mips.Num() == 0 && Header->AllMipsData.Num() == 0);
    CheckWriteAndReread(*Header, true);
    if (Whole == nullptr)
    {
        return;
    }
    PIXMILL_FUZZ_REQUIRE(SameShape(*Header, *Whole) && Header->Flags == Whole->Flags);
    CheckStorage(*Whole);
    CheckWriteAndReread(*Whole, false);
    CheckMipImages(*Whole);
    // The in-place conversions keep the layout.
    Whole->ConvertChannelOrder(EChannelOrder::BGRA);
    Whole->ConvertRGBXtoRGBA();
    // Repeats the tiling and transfer checks, since the conversions above must leave the mip
    // pointers and sizes consistent with AllMipsData.
    CheckStorage(*Whole);
    CheckMipImages(*Whole);
}
} // namespace PixmillFuzz
