// Transforms a linear float image in place from the colour space of its chromaticities into the
// host's working colour space.
#include "ColorSpace.h"
#include "HalfRangeClamp.h"
#include "ImageParallelFor.h"
#include "ParallelFor.h"
#include "PixmillPrivate.h"

namespace
{
constexpr const char* CheckSourcePath = Pixmill::Private::SourcePath::Pixmill;

// What every job reads; the transform is a copy, so jobs never reach back into the host.
struct FTransformJobContext
{
    // Length of a full run; the last job's run may be shorter.
    int64 PixelsPerJob;
    int64 NumPixels;
    Orv::Color::FColorSpaceTransform Transform;
    // Borrowed from the image, not owned: the image's storage must stay in place until the last
    // job ends.
    FLinearColor* Pixels;
};

// Converts one job's run of pixels in place. Runs of different jobs never overlap, so the jobs
// need no lock. With 10 pixels and 4 per job, job 0 takes 0 to 3, job 1 takes 4 to 7 and job 2
// takes 8 and 9.
void TransformPixelRun(const FTransformJobContext& Context, int32 JobIndex)
{
    // Widened before the multiplication, because the pixel index of a large image can exceed the
    // int32 range.
    const int64 Begin = static_cast<int64>(JobIndex) * Context.PixelsPerJob;
    const int64 End =
        Begin + Context.PixelsPerJob < Context.NumPixels ? Begin + Context.PixelsPerJob : Context.NumPixels;
    for (int64 Index = Begin; Index < End; ++Index)
    {
        // The clamp is applied to the transformed colour, not to the input. Each result depends on
        // its own pixel alone, which is what makes overwriting the source possible.
        Context.Pixels[Index] = Pixmill::Private::HalfRange::ClampColor(Context.Transform.Apply(Context.Pixels[Index]));
    }
}
} // namespace

// The view is const, but the pixels it points to are overwritten.
void FPixmill::TransformToWorkingColorSpace(const FImageView& InLinearImage,
                                            const Orv::Math::TVector2<double>& InRedChromaticity,
                                            const Orv::Math::TVector2<double>& InGreenChromaticity,
                                            const Orv::Math::TVector2<double>& InBlueChromaticity,
                                            const Orv::Math::TVector2<double>& InWhiteChromaticity,
                                            Orv::Color::EChromaticAdaptationMethod InChromaticAdaptationMethod,
                                            double InEqualityTolerance)
{
    // The transform mixes channels linearly, which is only meaningful on values without a gamma
    // curve.
    PIXMILL_CHECK(InLinearImage.GammaSpace == EGammaSpace::Linear);

    const Orv::Color::FColorSpace SourceColorSpace(InRedChromaticity, InGreenChromaticity, InBlueChromaticity,
                                                   InWhiteChromaticity);
    const Orv::Color::FColorSpace& WorkingColorSpace = Orv::Color::FColorSpace::GetWorking();
    // This exit comes before the format test and the jobs, so pixels of any format stay untouched
    // and the clamp is skipped as well.
    if (SourceColorSpace.Equals(WorkingColorSpace, InEqualityTolerance))
    {
        PIXMILL_LOG(LogPixmill, VeryVerbose,
                    "Source and working color spaces are equal within tolerance, bypass color space transformation.");
        return;
    }

    const Orv::Color::FColorSpaceTransform Transform(SourceColorSpace, WorkingColorSpace, InChromaticAdaptationMethod);
    const TArrayView64<FLinearColor> Pixels = InLinearImage.AsRGBA32F();
    if (InLinearImage.Format != ERawImageFormat::RGBA32F)
    {
        // The view counts pixels by the description: read as 16-byte colours, a smaller format's
        // storage would be overrun.
        return;
    }

    const int64 NumPixels = InLinearImage.GetNumPixels();
    int64 PixelsPerJob = 0;
    // Also fills PixelsPerJob, so it must run before the context copies that value.
    const int32 NumJobs = ImageParallelForComputeNumJobsForPixels(PixelsPerJob, NumPixels);
    const FTransformJobContext Context{PixelsPerJob, NumPixels, Transform, Pixels.GetData()};
    // The lambda holds the context by reference, and the context lives on this stack frame: the
    // call has to finish every job before it returns.
    ParallelFor(
        u"Texture.TransformToWorkingColorSpace.PF", NumJobs, PixmillParallelForMinBatchSize,
        [&Context](int32 JobIndex) { TransformPixelRun(Context, JobIndex); }, EParallelForFlags::Unbalanced);
}

// Checks that the storage covers the described size, then lets the view overload rewrite this
// image's own pixels. Storage larger than described is accepted.
void FImage::TransformToWorkingColorSpace(const Orv::Math::TVector2<double>& InRedChromaticity,
                                          const Orv::Math::TVector2<double>& InGreenChromaticity,
                                          const Orv::Math::TVector2<double>& InBlueChromaticity,
                                          const Orv::Math::TVector2<double>& InWhiteChromaticity,
                                          Orv::Color::EChromaticAdaptationMethod InChromaticAdaptationMethod,
                                          double InEqualityTolerance)
{
    // The view below describes the pixels by this image's description, not by its storage.
    if (!PIXMILL_ENSURE(RawData.Num() >= GetImageSizeBytes()))
    {
        return;
    }
    FPixmill::TransformToWorkingColorSpace(FImageView(*this), InRedChromaticity, InGreenChromaticity,
                                           InBlueChromaticity, InWhiteChromaticity, InChromaticAdaptationMethod,
                                           InEqualityTolerance);
}
