// Every kernel of every table the CPU supports gives the scalar reference's bytes: over
// exhaustive 8-bit, 16-bit and half inputs and float special patterns, for every run length up
// to past two vector widths, from unaligned addresses, and across job boundaries. Each form runs
// its own table and the host sRGB encoder's form of the same level.
#include "ConversionTestSupport.h"

namespace
{
using namespace ConversionTest;

// One row per kernel, and the rows drive the tests below: the formats size the buffers and choose
// the source data, and Name labels failures. The row carries no gamma space, so the test that goes
// through CopyImage has to derive it from Kernel.
struct FKernelShape
{
    EPixelKernel Kernel;
    const char* Name;
    ERawImageFormat::Type Source;
    ERawImageFormat::Type Dest;
};

// kernel, name, source format, destination format
const FKernelShape KernelShapes[] = {
    {EPixelKernel::EncodeG8Linear, "EncodeG8Linear", ERawImageFormat::RGBA32F, ERawImageFormat::G8},
    {EPixelKernel::EncodeG8Srgb, "EncodeG8Srgb", ERawImageFormat::RGBA32F, ERawImageFormat::G8},
    {EPixelKernel::EncodeBGRA8Linear, "EncodeBGRA8Linear", ERawImageFormat::RGBA32F, ERawImageFormat::BGRA8},
    {EPixelKernel::EncodeBGRA8Srgb, "EncodeBGRA8Srgb", ERawImageFormat::RGBA32F, ERawImageFormat::BGRA8},
    {EPixelKernel::EncodeBGRE8, "EncodeBGRE8", ERawImageFormat::RGBA32F, ERawImageFormat::BGRE8},
    {EPixelKernel::EncodeRGBA16, "EncodeRGBA16", ERawImageFormat::RGBA32F, ERawImageFormat::RGBA16},
    {EPixelKernel::EncodeRGBA16F, "EncodeRGBA16F", ERawImageFormat::RGBA32F, ERawImageFormat::RGBA16F},
    {EPixelKernel::EncodeG16, "EncodeG16", ERawImageFormat::RGBA32F, ERawImageFormat::G16},
    {EPixelKernel::EncodeR16F, "EncodeR16F", ERawImageFormat::RGBA32F, ERawImageFormat::R16F},
    {EPixelKernel::EncodeR32F, "EncodeR32F", ERawImageFormat::RGBA32F, ERawImageFormat::R32F},
    {EPixelKernel::DecodeG8Linear, "DecodeG8Linear", ERawImageFormat::G8, ERawImageFormat::RGBA32F},
    {EPixelKernel::DecodeG8Srgb, "DecodeG8Srgb", ERawImageFormat::G8, ERawImageFormat::RGBA32F},
    {EPixelKernel::DecodeG8Pow22, "DecodeG8Pow22", ERawImageFormat::G8, ERawImageFormat::RGBA32F},
    {EPixelKernel::DecodeBGRA8Linear, "DecodeBGRA8Linear", ERawImageFormat::BGRA8, ERawImageFormat::RGBA32F},
    {EPixelKernel::DecodeBGRA8Srgb, "DecodeBGRA8Srgb", ERawImageFormat::BGRA8, ERawImageFormat::RGBA32F},
    {EPixelKernel::DecodeBGRA8Pow22, "DecodeBGRA8Pow22", ERawImageFormat::BGRA8, ERawImageFormat::RGBA32F},
    {EPixelKernel::DecodeBGRE8, "DecodeBGRE8", ERawImageFormat::BGRE8, ERawImageFormat::RGBA32F},
    {EPixelKernel::DecodeRGBA16, "DecodeRGBA16", ERawImageFormat::RGBA16, ERawImageFormat::RGBA32F},
    {EPixelKernel::DecodeRGBA16F, "DecodeRGBA16F", ERawImageFormat::RGBA16F, ERawImageFormat::RGBA32F},
    {EPixelKernel::DecodeG16, "DecodeG16", ERawImageFormat::G16, ERawImageFormat::RGBA32F},
    {EPixelKernel::DecodeR16F, "DecodeR16F", ERawImageFormat::R16F, ERawImageFormat::RGBA32F},
    {EPixelKernel::DecodeR32F, "DecodeR32F", ERawImageFormat::R32F, ERawImageFormat::RGBA32F},
    {EPixelKernel::WidenBGRA8ToRGBA16, "WidenBGRA8ToRGBA16", ERawImageFormat::BGRA8, ERawImageFormat::RGBA16},
    {EPixelKernel::NarrowRGBA16ToBGRA8, "NarrowRGBA16ToBGRA8", ERawImageFormat::RGBA16, ERawImageFormat::BGRA8},
    {EPixelKernel::RedBGRA8ToG8, "RedBGRA8ToG8", ERawImageFormat::BGRA8, ERawImageFormat::G8},
    {EPixelKernel::GreyG8ToBGRA8, "GreyG8ToBGRA8", ERawImageFormat::G8, ERawImageFormat::BGRA8},
};
// A new kernel without a row fails to compile here. Only the number of rows is checked, so a row
// entered twice in place of another would still pass.
static_assert(sizeof(KernelShapes) / sizeof(KernelShapes[0]) == Pixmill::Private::Kernels::NumPixelKernels);

size_t BytesPerPixel(ERawImageFormat::Type Format)
{
    return static_cast<size_t>(ERawImageFormat::GetBytesPerPixel(Format));
}

// Source bytes for NumPixels pixels of the shape's source: every 16-bit pattern (and so every
// byte value) for the integer and half sources, floats with all special patterns for RGBA32F.
std::vector<uint8> SourceBytes(const FKernelShape& Shape, size_t NumPixels, uint32 Seed)
{
    // A one-row image lets the image class work out the byte size for the format.
    FImage Image(static_cast<int32>(NumPixels), 1, 1, Shape.Source, EGammaSpace::Linear);
    if (Shape.Source == ERawImageFormat::RGBA32F || Shape.Source == ERawImageFormat::R32F)
    {
        FillImage(Image, Seed);
    }
    else
    {
        // The loop fills whole 16-bit words, so an odd byte count, as with an odd number of G8
        // pixels, leaves the last byte as the image was created.
        for (int64 Index = 0; Index < Image.RawData.Num() / 2; ++Index)
        {
            // The odd multiplier makes any 65536 consecutive indices cover all 16-bit values once;
            // Seed only shifts the sequence. memcpy writes the word without assuming that the
            // buffer is aligned or holds uint16.
            const uint16 Word = static_cast<uint16>(Index * 40503u + Seed);
            std::memcpy(Image.RawData.GetData() + Index * 2, &Word, 2);
        }
    }
    return BytesOf(Image);
}

class KernelTablesTest : public PixmillTest::FHostTest
{
};

// Scalar always runs; a form without a table of its own runs the next narrower one; with nothing
// forced, conversions use the widest supported form's table.
TEST_F(KernelTablesTest, EachFormRunsItsWidestTable)
{
    // The list runs from the narrowest form to the widest: Scalar is expected first, and back() is
    // taken as the widest.
    const std::vector<ESimdForm> Forms = SupportedSimdForms();
    ASSERT_FALSE(Forms.empty());
    EXPECT_EQ(ESimdForm::Scalar, Forms[0]);
    EXPECT_STREQ("Scalar", ScalarTable().Name);
    // No form is forced at this point, so the active table must be the widest one. Addresses are
    // compared because forms that share a table must return the same object, not an equal copy.
    EXPECT_EQ(&Pixmill::Private::Kernels::GetTableForForm(Forms.back()), &Pixmill::Private::Kernels::GetActiveTable());
    if (Forms.back() == ESimdForm::Avx512)
    {
        // Avx512 has no pixel table of its own and falls back to the Avx2 one. Giving it a table
        // means changing this expectation.
        EXPECT_EQ(&Pixmill::Private::Kernels::GetTableForForm(ESimdForm::Avx2),
                  &Pixmill::Private::Kernels::GetTableForForm(ESimdForm::Avx512));
    }
    for (ESimdForm Form : Forms)
    {
        // The forced form lasts for one pass of the loop, so each form is checked on its own.
        FScopedSimdForm Scope(Form);
        EXPECT_EQ(&Pixmill::Private::Kernels::GetTableForForm(Form), &Pixmill::Private::Kernels::GetActiveTable());
    }
}

TEST_F(KernelTablesTest, EveryTableMatchesScalarOnWholeInputRanges)
{
    // 65536 16-bit patterns fill 16384 four-channel pixels and 65536 single-channel ones.
    for (const FKernelShape& Shape : KernelShapes)
    {
        // 131072 source bytes hold all 16-bit patterns, and 13 more pixels add an uneven tail.
        // That makes 131085 pixels for G8, 32781 for BGRA8 and 16397 for RGBA16.
        const size_t NumPixels = 65536 * 2 / BytesPerPixel(Shape.Source) + 13;
        const std::vector<uint8> Source = SourceBytes(Shape, NumPixels, 7);
        const size_t DestBytes = NumPixels * BytesPerPixel(Shape.Dest);
        // Both buffers start with the same fill, so a byte that only one table leaves unwritten
        // stays 0xCD and differs, unless 0xCD is the right result.
        std::vector<uint8> Expected(DestBytes, 0xCD);
        {
            // The scalar form is forced as well as the scalar table passed, because the sRGB
            // kernels also use the host encoder, whose form must be of the same level. The inner
            // block ends this before another form is forced.
            FScopedSimdForm Scalar(ESimdForm::Scalar);
            RunKernel(ScalarTable(), Shape.Kernel, Expected.data(), Source.data(), static_cast<int64>(NumPixels));
        }
        for (ESimdForm Form : SupportedSimdForms())
        {
            if (Form == ESimdForm::Scalar)
            {
                continue; // the expectation itself
            }
            const FPixelKernelTable& Table = Pixmill::Private::Kernels::GetTableForForm(Form);
            SCOPED_TRACE(std::string(Orv::Core::GetSimdFormName(Form)) + " " + Shape.Name);
            // Passing the table alone would leave the host encoder at its default form, so the
            // form is forced for the run too.
            FScopedSimdForm Scope(Form);
            std::vector<uint8> Actual(DestBytes, 0xCD);
            RunKernel(Table, Shape.Kernel, Actual.data(), Source.data(), static_cast<int64>(NumPixels));
            PIXMILL_EXPECT_BYTES_EQ(Expected.data(), Actual.data(), DestBytes, BytesPerPixel(Shape.Dest));
        }
    }
}

TEST_F(KernelTablesTest, EveryRunLengthAndAlignmentWritesOnlyItsRun)
{
    constexpr size_t MaxPixels = 41; // past two groups of eight, and of sixteen for G8 expansion
    constexpr uint8 Canary = 0xCD;
    // Scalar is not skipped here as it is above: its handling of unaligned addresses and of the
    // bytes around the run needs checking too.
    for (ESimdForm Form : SupportedSimdForms())
    {
        const FPixelKernelTable& Table = Pixmill::Private::Kernels::GetTableForForm(Form);
        for (const FKernelShape& Shape : KernelShapes)
        {
            // The spare pixel is never read, as Count stops at MaxPixels. It also makes the G8
            // pool 42 bytes, an even size, so SourceBytes fills it to the end.
            const std::vector<uint8> Pool = SourceBytes(Shape, MaxPixels + 1, 11);
            const size_t DestPixelBytes = BytesPerPixel(Shape.Dest);
            // Source and destination shift by the same number of bytes, so offsets 1 to 3 also
            // break the natural alignment of float pixels.
            for (size_t Offset = 0; Offset < 4; ++Offset)
            {
                // Misaligned copies of the source, and a destination with guard bytes around.
                std::vector<uint8> Source(Pool.size() + Offset);
                std::memcpy(Source.data() + Offset, Pool.data(), Pool.size());
                // Count 0 belongs to the contract: nothing may be written, and the guard bytes
                // then lie directly against each other.
                for (size_t Count = 0; Count <= MaxPixels; ++Count)
                {
                    SCOPED_TRACE(std::string(Orv::Core::GetSimdFormName(Form)) + " " + Shape.Name + " count " +
                                 std::to_string(Count) + " offset " + std::to_string(Offset));
                    const size_t RunBytes = Count * DestPixelBytes;
                    // Each buffer holds 32 guard bytes, the run and 32 more; Actual has Offset
                    // extra bytes in front. Expected is computed anew for each Count because a
                    // prefix of a longer run would not do: DecodeBGRA8Linear treats the pixels
                    // after the last group of four differently.
                    std::vector<uint8> Expected(RunBytes + 64, Canary);
                    std::vector<uint8> Actual(RunBytes + 64 + Offset, Canary);
                    {
                        FScopedSimdForm Scalar(ESimdForm::Scalar);
                        RunKernel(ScalarTable(), Shape.Kernel, Expected.data() + 32, Pool.data(),
                                  static_cast<int64>(Count));
                    }
                    FScopedSimdForm Scope(Form);
                    RunKernel(Table, Shape.Kernel, Actual.data() + 32 + Offset, Source.data() + Offset,
                              static_cast<int64>(Count));
                    PIXMILL_EXPECT_BYTES_EQ(Expected.data() + 32, Actual.data() + 32 + Offset, RunBytes,
                                            DestPixelBytes);
                    // The checks walk outwards from both ends of the run. At Guard 31 they reach
                    // index Offset and the last byte of Actual, so they stay inside the buffer
                    // while catching a vector store that spills over.
                    for (size_t Guard = 0; Guard < 32; ++Guard)
                    {
                        ASSERT_EQ(Canary, Actual[32 + Offset - 1 - Guard]);
                        ASSERT_EQ(Canary, Actual[32 + Offset + RunBytes + Guard]);
                    }
                }
            }
        }
    }
}

// Whole conversions over several jobs under every table give the single-threaded scalar bytes.
TEST_F(KernelTablesTest, JobSplitsAndTablesDoNotChangeResults)
{
    // 521 x 131 = 68251 pixels: three jobs with three workers, and a count that is not a
    // multiple of 4.
    constexpr int32 SizeX = 521;
    constexpr int32 SizeY = 131;
    for (const FKernelShape& Shape : KernelShapes)
    {
        FImage Source(SizeX, SizeY, 1, Shape.Source, EGammaSpace::Linear);
        FillImage(Source, 5);
        // CopyImage is given images, not a kernel, so the gamma spaces must be set to lead it to
        // the kernel of this row. A new sRGB or Pow22 kernel has to be added to these conditions.
        const bool bSrgb = Shape.Kernel == EPixelKernel::EncodeG8Srgb ||
                           Shape.Kernel == EPixelKernel::EncodeBGRA8Srgb ||
                           Shape.Kernel == EPixelKernel::DecodeG8Srgb || Shape.Kernel == EPixelKernel::DecodeBGRA8Srgb;
        const bool bPow22 =
            Shape.Kernel == EPixelKernel::DecodeG8Pow22 || Shape.Kernel == EPixelKernel::DecodeBGRA8Pow22;
        const EGammaSpace Gamma = bSrgb ? EGammaSpace::sRGB : (bPow22 ? EGammaSpace::Pow22 : EGammaSpace::Linear);
        // Only G8 and BGRA8 take a gamma other than Linear. For DecodeG8Srgb the source becomes
        // sRGB and the destination stays Linear; for EncodeG8Srgb it is the other way round.
        // Assigning the field relabels the pixels that are already filled and does not convert
        // them.
        if (Shape.Source == ERawImageFormat::G8 || Shape.Source == ERawImageFormat::BGRA8)
        {
            Source.GammaSpace = Gamma;
        }
        const EGammaSpace DestGamma =
            (Shape.Dest == ERawImageFormat::G8 || Shape.Dest == ERawImageFormat::BGRA8) ? Gamma : EGammaSpace::Linear;

        FImage Expected(SizeX, SizeY, 1, Shape.Dest, DestGamma);
        {
            FScopedSimdForm Scalar(ESimdForm::Scalar);
            // The expectation comes from one direct kernel call over all 68251 pixels, with
            // neither CopyImage nor jobs involved.
            RunKernel(ScalarTable(), Shape.Kernel, Expected.RawData.GetData(), Source.RawData.GetData(),
                      Source.GetNumPixels());
        }
        // Scalar is included, so its pass compares split with unsplit work using the same table.
        for (ESimdForm Form : SupportedSimdForms())
        {
            FScopedSimdForm Scope(Form);
            Orv::Testing::SetWorkerCountOverride(3);
            FImage Actual(SizeX, SizeY, 1, Shape.Dest, DestGamma);
            // Clearing the records just before the copy means that the recorded parallel loops
            // belong to this CopyImage call alone.
            ResetRecords();
            FPixmill::CopyImage(Source, Actual);
            SCOPED_TRACE(Shape.Name);
            const auto ParallelFors = Recorder().GetParallelFors();
            // This has to be an ASSERT, since the next line reads element 0.
            ASSERT_EQ(1u, ParallelFors.size());
            EXPECT_EQ(3, ParallelFors[0].Num);
            // Equality also limits where jobs may split: a job that ended inside a group of four
            // would make DecodeBGRA8Linear divide pixels that the single run multiplies by the
            // reciprocal, which can change the last bit.
            PIXMILL_EXPECT_BYTES_EQ(Expected.RawData.GetData(), Actual.RawData.GetData(),
                                    static_cast<size_t>(Expected.RawData.Num()), BytesPerPixel(Shape.Dest));
        }
    }
}
} // namespace
