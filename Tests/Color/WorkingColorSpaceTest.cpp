// The in-place transform of linear float images into the working colour space: which pixels
// change and how, the half-float clamp, the bypass for equal spaces, and bad descriptions.
#include "HostFixture.h"
#include "ImageBytes.h"
#include "ImageParallelFor.h"
#include "StandardColorSpaces.h"

#include <cmath>
#include <limits>
#include <memory>
#include <thread>

namespace
{
using Orv::Color::EChromaticAdaptationMethod;
using Orv::Color::FColorSpace;
using Orv::Color::FColorSpaceTransform;
using PixmillTest::FloatBits;
using PixmillTest::FloatFromBits;
using namespace ColorTest;

// This is wider than the 0.5e-7 by which EqualSpacesBypassTheTransform moves the white point, so
// that test gets its bypass from the default and a real transform only by passing 0.0.
constexpr double DefaultTolerance = 1e-7;
const std::string TransformDebugName = "Texture.TransformToWorkingColorSpace.PF";
// Compared as one whole string, so a change to the category, the level or the wording of the
// message breaks the match. The 7 is the level that EqualSpacesBypassTheTransform switches on.
const std::string BypassLine =
    "LogPixmill|7|Source and working color spaces are equal within tolerance, bypass color space transformation.";

// Works in place: the view is const, but the pixels it points to are overwritten. A test that
// needs the source afterwards must copy the image or compute its expected result first.
void Transform(const FImageView& Image, const FPrimaries& Space, EChromaticAdaptationMethod Method,
               double Tolerance = DefaultTolerance)
{
    FPixmill::TransformToWorkingColorSpace(Image, Space.Red, Space.Green, Space.Blue, Space.White, Method, Tolerance);
}

// A spread of colours in and beyond [0, 1], negatives included; alphas vary too.
void FillPattern(FImage& Image, uint32 Seed)
{
    const TArrayView64<FLinearColor> Pixels = Image.AsRGBA32F();
    // Unsigned arithmetic wraps, so a seed gives the same sequence on every run. Seed 0, which the
    // concurrent test uses, starts from state 1.
    uint32 State = Seed * 2654435761u + 1u;
    auto Next = [&State]() {
        State = State * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly and give a fraction in [0, 1), which is stretched to
        // [-1, 3). A state of 0x80000000 becomes 0.5 and then 1.0.
        return static_cast<float>(State >> 8) / static_cast<float>(1u << 24) * 4.0f - 1.0f;
    };
    for (FLinearColor& Pixel : Pixels)
    {
        // The compiler chooses the order in which the four arguments are evaluated, so the channel
        // that gets each draw may differ between builds. Tests must derive expected values from
        // the filled image and not write them down as constants.
        Pixel = FLinearColor(Next(), Next(), Next(), Next());
    }
}

FImage MakeImage(int32 SizeX, int32 SizeY, int32 NumSlices, uint32 Seed)
{
    FImage Image(SizeX, SizeY, NumSlices, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    FillPattern(Image, Seed);
    return Image;
}

// Independent of the code under test: the host's own transform, then the documented clamp.
float ExpectedClamp(float Value)
{
    // NaN needs its own test because it compares false with everything and would otherwise be
    // returned unchanged. Infinities need none: they fall to 65504 or -65504 through the
    // comparisons.
    if (std::isnan(Value) || Value > 65504.0f)
    {
        return 65504.0f;
    }
    return Value < -65504.0f ? -65504.0f : Value;
}

// Leaves Source alone and works on a copy, so it has to run before the in-place transform of the
// same image. The target is whatever working space is set at the time of the call. Alpha is taken
// from the host's result without the clamp.
FImage ExpectedTransform(const FImage& Source, const FPrimaries& Space, EChromaticAdaptationMethod Method)
{
    const FColorSpace SourceSpace(Space.Red, Space.Green, Space.Blue, Space.White);
    const FColorSpaceTransform HostTransform(SourceSpace, FColorSpace::GetWorking(), Method);
    FImage Expected = Source;
    for (FLinearColor& Pixel : Expected.AsRGBA32F())
    {
        const FLinearColor Mapped = HostTransform.Apply(Pixel);
        Pixel = FLinearColor(ExpectedClamp(Mapped.R), ExpectedClamp(Mapped.G), ExpectedClamp(Mapped.B), Mapped.A);
    }
    return Expected;
}

// The fixture records checks, log lines and parallel-for calls. Tests that count them call
// ResetRecords just before the call under test, so that earlier rows or image setup don't add to
// the count.
class WorkingColorSpaceTest : public PixmillTest::FHostTest
{
};

TEST_F(WorkingColorSpaceTest, TransformsEveryPixelInParallelJobs)
{
    // Fixes the worker count so that the split into jobs doesn't depend on the machine running the
    // test.
    Orv::Testing::SetWorkerCountOverride(4);
    const struct
    {
        FPrimaries Space;
        EChromaticAdaptationMethod Method;
    } Rows[] = {
        // source space, adaptation method (passed through to the host)
        {Rec2020, EChromaticAdaptationMethod::Bradford},
        {AcesAp0, EChromaticAdaptationMethod::Bradford},
        {AcesAp0, EChromaticAdaptationMethod::CAT02},
    };
    for (const auto& Row : Rows)
    {
        // Two slices, more pixels than one job takes.
        FImage Image = MakeImage(256, 128, 2, 7);
        const FImage Expected = ExpectedTransform(Image, Row.Space, Row.Method);
        ResetRecords();
        Transform(FImageView(Image), Row.Space, Row.Method);
        // The comparison is exact, with no tolerance, because both sides are meant to apply the
        // same host transform and the same clamp.
        EXPECT_IMAGE_BYTES_EQ(Expected, Image);
        ExpectNoChecks();
        ExpectLogs({});

        int64 PixelsPerJob = 0;
        // Asks the partition function itself for the job count of these 65536 pixels, so the
        // expectation follows a change of job size.
        const int32 NumJobs = ImageParallelForComputeNumJobsForPixels(PixelsPerJob, Image.GetNumPixels());
        // With a single job the byte comparison would say nothing about how pixels are divided, so
        // the test stops here.
        ASSERT_GT(NumJobs, 1);
        const auto ParallelFors = Recorder().GetParallelFors();
        ASSERT_EQ(1u, ParallelFors.size());
        EXPECT_EQ(TransformDebugName, ParallelFors[0].DebugName);
        EXPECT_EQ(NumJobs, ParallelFors[0].Num);
        EXPECT_EQ(1, ParallelFors[0].MinBatchSize);
        EXPECT_EQ(2, ParallelFors[0].Flags);
    }
}

TEST_F(WorkingColorSpaceTest, ClampsColourToTheHalfRangeAndKeepsAlpha)
{
    const float NaN = FloatFromBits(0x7FC00000u);
    // In the first row red maps to about 1.66 * 60000 = 99600 and is cut to 65504, while green,
    // about -0.1246 * 60000 = -7473, stays in range. The alphas 1e30 and NaN would change if the
    // clamp reached the fourth channel.
    const struct
    {
        FLinearColor In;
        FLinearColor Expected; // bits
    } Rows[] = {
        // input (Rec. 2020), expected output in sRGB primaries
        {{60000.0f, 0.0f, 0.0f, 2.0f}, {65504.0f, -7473.0284f, -1089.0458f, 2.0f}},   // red 1.66x over the top
        {{-60000.0f, 0.0f, 0.0f, 1e30f}, {-65504.0f, 7473.0284f, 1089.0458f, 1e30f}}, // and below the bottom
        {{NaN, 0.0f, 0.0f, NaN}, {65504.0f, 65504.0f, 65504.0f, NaN}},                // NaN spreads, then clamps
        {{1e30f, 1e30f, 1e30f, -5.0f}, {65504.0f, 65504.0f, 65504.0f, -5.0f}},
    };
    for (const auto& Row : Rows)
    {
        FImage Image(1, 1, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
        Image.AsRGBA32F()[0] = Row.In;
        Transform(FImageView(Image), Rec2020, EChromaticAdaptationMethod::None);
        const FLinearColor Out = Image.AsRGBA32F()[0];
        for (int Channel = 0; Channel < 4; ++Channel)
        {
            const float Want = (&Row.Expected.R)[Channel];
            const float Got = (&Out.R)[Channel];
            // Clamped channels hold the constant itself and alpha is passed through, so both can
            // be compared by bits. That is also the only comparison that works for the NaN alpha,
            // since NaN is not near anything.
            if (std::fabs(Want) == 65504.0f || Channel == 3)
            {
                EXPECT_EQ(FloatBits(Want), FloatBits(Got)) << "channel " << Channel;
            }
            else
            {
                // Values inside the range are the host's business; only their size is checked.
                EXPECT_NEAR(Want, Got, 1e-3f) << "channel " << Channel;
            }
        }
    }
    ExpectNoChecks();
}

TEST_F(WorkingColorSpaceTest, EqualSpacesBypassTheTransform)
{
    // The bypass message is logged only at this level; without it the ExpectLogs below would find
    // nothing.
    const PixmillTest::FScopedLibraryVerbosity AllMessages(7);
    FPrimaries NearlyWorking = Rec709;
    NearlyWorking.White.X += 0.5e-7;
    for (const FPrimaries& Space : {Rec709, NearlyWorking})
    {
        FImage Image = MakeImage(40, 30, 1, 3);
        // This is a signalling NaN. Arithmetic would normally set its quiet bit and the clamp
        // would replace it with 65504, so unchanged bits show that the pixel wasn't processed at
        // all.
        Image.AsRGBA32F()[5].G = FloatFromBits(0x7F812345u); // a NaN survives untouched
        const FImage Before = Image;
        ResetRecords();
        Transform(FImageView(Image), Space, EChromaticAdaptationMethod::Bradford);
        EXPECT_IMAGE_BYTES_EQ(Before, Image);
        ExpectLogs({BypassLine});
        ExpectNoChecks();
        // The bypass is decided before any work is split into jobs, so not even an empty
        // parallel-for may appear.
        EXPECT_TRUE(Recorder().GetParallelFors().empty());
    }
    // The tolerance is the caller's: with none, the slightly moved white is transformed.
    FImage Image = MakeImage(4, 4, 1, 3);
    ResetRecords();
    Transform(FImageView(Image), NearlyWorking, EChromaticAdaptationMethod::Bradford, 0.0);
    ExpectLogs({});
    // Verbosity is still 7 here, so the empty log shows that the bypass wasn't taken. Even 16
    // pixels go through one parallel-for.
    EXPECT_EQ(1u, Recorder().GetParallelFors().size());
}

TEST_F(WorkingColorSpaceTest, BypassMessageIsOnlyFormattedWhenVeryVerboseIsOn)
{
    // The spaces are equal, so the bypass is taken, but this test leaves the verbosity at the
    // fixture's level and no line may be recorded.
    FImage Image = MakeImage(2, 2, 1, 1);
    Transform(FImageView(Image), Rec709, EChromaticAdaptationMethod::None);
    ExpectLogs({});
}

TEST_F(WorkingColorSpaceTest, NonLinearGammaIsReportedAndTransformedAsLinear)
{
    FImage Image = MakeImage(8, 8, 1, 11);
    const FImage Expected = ExpectedTransform(Image, Rec2020, EChromaticAdaptationMethod::None);
    FImageView View(Image);
    // Only the view is relabelled; the image and the expected result stay linear. The transform
    // reports the mismatch twice and carries on, without decoding sRGB first.
    View.GammaSpace = EGammaSpace::sRGB;
    Transform(View, Rec2020, EChromaticAdaptationMethod::None);
    ExpectChecks({"InLinearImage.GammaSpace == EGammaSpace::Linear", "GammaSpace == EGammaSpace::Linear"});
    EXPECT_IMAGE_BYTES_EQ(Expected, Image);
}

TEST_F(WorkingColorSpaceTest, WrongFormatIsReportedAndLeftAlone)
{
    // Exactly sized storage: reading it as 16-byte colours would overrun it fourfold.
    const int32 NumPixels = 64;
    std::unique_ptr<uint8[]> Bytes(new uint8[NumPixels * 4]);
    for (int32 Index = 0; Index < NumPixels * 4; ++Index)
    {
        // Because 7 is odd, the 256 bytes all get different values modulo 256, so a moved or
        // swapped byte shows up as well as an overwritten one.
        Bytes[Index] = static_cast<uint8>(Index * 7);
    }
    std::unique_ptr<uint8[]> Before(new uint8[NumPixels * 4]);
    std::memcpy(Before.get(), Bytes.get(), NumPixels * 4);
    // Gamma is Linear so that the format is the only thing wrong and exactly one check is
    // expected.
    const FImageView View(Bytes.get(), 8, 8, 1, ERawImageFormat::BGRA8, EGammaSpace::Linear);
    Transform(View, Rec2020, EChromaticAdaptationMethod::None);
    ExpectChecks({"Format == ERawImageFormat::RGBA32F"});
    EXPECT_TRUE(Recorder().GetParallelFors().empty());
    PIXMILL_EXPECT_BYTES_EQ(Before.get(), Bytes.get(), NumPixels * 4, 4);
}

TEST_F(WorkingColorSpaceTest, EmptyImageReachesThePartitionAndTouchesNothing)
{
    // A width of 0 gives zero pixels whatever the height, and the null pointer leaves nothing to
    // read. The second check must fail too, as no product of zero or more is less than 0.
    const FImageView Empty(nullptr, 0, 5, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    Transform(Empty, Rec2020, EChromaticAdaptationMethod::None);
    ExpectChecks({"NumPixels > 0", "(NumJobs-1)*OutNumPixelsPerJob < NumPixels"});
}

TEST_F(WorkingColorSpaceTest, ImageMemberTransformsItsOwnPixels)
{
    FImage Image = MakeImage(16, 8, 3, 5);
    const FImage Expected = ExpectedTransform(Image, AcesAp0, EChromaticAdaptationMethod::CAT02);
    Image.TransformToWorkingColorSpace(AcesAp0.Red, AcesAp0.Green, AcesAp0.Blue, AcesAp0.White,
                                       EChromaticAdaptationMethod::CAT02, DefaultTolerance);
    EXPECT_IMAGE_BYTES_EQ(Expected, Image);
    ExpectNoChecks();

    // Storage that no longer covers the description is refused rather than overrun.
    FImage Shrunk = MakeImage(4, 4, 1, 5);
    // The storage still holds 4 * 4 * 16 = 256 bytes, while the changed description asks for 512.
    Shrunk.SizeY = 8;
    const FImage Before = Shrunk;
    ResetRecords();
    Shrunk.TransformToWorkingColorSpace(AcesAp0.Red, AcesAp0.Green, AcesAp0.Blue, AcesAp0.White,
                                        EChromaticAdaptationMethod::CAT02, DefaultTolerance);
    ExpectChecks({"RawData.Num() >= GetImageSizeBytes()"});
    EXPECT_IMAGE_BYTES_EQ(Before, Shrunk);
}

// Several callers at once, each on its own image with jobs of its own, get what one caller gets.
TEST_F(WorkingColorSpaceTest, ConcurrentCallersMatchOneCaller)
{
    Orv::Testing::SetWorkerCountOverride(3);
    constexpr int NumCallers = 4;
    std::vector<FImage> Images;
    std::vector<FImage> Expected;
    for (int Index = 0; Index < NumCallers; ++Index)
    {
        Images.push_back(MakeImage(200, 100, 1, static_cast<uint32>(Index)));
        Expected.push_back(Images.back());
        // The reference results are made on this thread, from copies, before any other caller
        // starts.
        Transform(FImageView(Expected.back()), Rec2020, EChromaticAdaptationMethod::Bradford);
    }
    std::vector<std::thread> Callers;
    for (int Index = 0; Index < NumCallers; ++Index)
    {
        // Index is captured by value because the loop goes on changing it. Images is captured by
        // reference, so the vector must not grow while the threads run.
        Callers.emplace_back(
            [&Images, Index] { Transform(FImageView(Images[Index]), Rec2020, EChromaticAdaptationMethod::Bradford); });
    }
    for (std::thread& Caller : Callers)
    {
        // All callers must finish before their images are compared and the recorded checks are
        // read.
        Caller.join();
    }
    for (int Index = 0; Index < NumCallers; ++Index)
    {
        EXPECT_IMAGE_BYTES_EQ(Expected[Index], Images[Index]);
    }
    ExpectNoChecks();
}
} // namespace
