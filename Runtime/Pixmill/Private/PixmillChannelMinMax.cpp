// Per-channel minimum and maximum of an image in linear light.
#include "PixmillReadableSource.h"
#include "PixmillPrivate.h"
#include "Kernels/ChannelMinMax.h"

namespace
{
// The reference's order of steps, on the widest SIMD form the host allows (Kernels/ChannelMinMax.h).
void ScanMinMax(const FLinearColor* Pixels, int64 NumPixels, FLinearColor& OutMin, FLinearColor& OutMax)
{
    Pixmill::Private::Kernels::GetChannelMinMaxScan(Orv::Core::GetSimdForm())(Pixels, NumPixels, OutMin, OutMax);
}
} // namespace

void FPixmill::ComputeChannelLinearMinMax(const FImageView& InImage, FLinearColor& OutMin, FLinearColor& OutMax)
{
    OutMin = FLinearColor(0.0f, 0.0f, 0.0f, 0.0f);
    OutMax = OutMin;
    if (Pixmill::Private::HasNegativeSize(InImage))
    {
        return;
    }
    const int64 NumSourcePixels = InImage.GetNumPixels();
    // A linear float image already is what the conversion would make of it: scan it in place.
    if (InImage.Format == ERawImageFormat::RGBA32F && InImage.GammaSpace == EGammaSpace::Linear && NumSourcePixels > 0)
    {
        ScanMinMax(static_cast<const FLinearColor*>(InImage.RawData), NumSourcePixels, OutMin, OutMax);
        return;
    }
    FImage LinearImage(InImage.SizeX, InImage.SizeY, InImage.NumSlices, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    CopyImage(InImage, LinearImage);
    // What the conversion does not decode it leaves unwritten: the answer is then zeros.
    if (!Pixmill::Private::IsDecodedToLinearFloat(InImage))
    {
        return;
    }
    const int64 NumPixels = LinearImage.RawData.Num() / static_cast<int64>(sizeof(FLinearColor));
    if (NumPixels > 0)
    {
        ScanMinMax(LinearImage.AsRGBA32F().GetData(), NumPixels, OutMin, OutMax);
    }
}
