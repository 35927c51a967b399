// Saturating byte arithmetic, the conversion dispatch's temporary, and the budget check.
#include "MemoryEstimate.h"

#include "DDSFormatChoice.h"
#include "Diagnostics.h"
#include "MemoryBudget.h"

namespace Pixmill::Tool
{
FMemoryEstimate& FMemoryEstimate::Add(uint64_t More)
{
    Bytes = More > UINT64_MAX - Bytes ? UINT64_MAX : Bytes + More;
    return *this;
}

FMemoryEstimate& FMemoryEstimate::AddLargestOf(uint64_t A, uint64_t B)
{
    return Add(A > B ? A : B);
}

uint64_t MultiplySaturating(uint64_t A, uint64_t B)
{
    return (A != 0 && B > UINT64_MAX / A) ? UINT64_MAX : A * B;
}

uint64_t ImageBytes(uint64_t Width, uint64_t Height, uint64_t Depth, ERawImageFormat::Type Format)
{
    const uint64_t NumPixels = MultiplySaturating(MultiplySaturating(Width, Height), Depth);
    return MultiplySaturating(NumPixels, static_cast<uint64_t>(ERawImageFormat::GetBytesPerPixel(Format)));
}

uint64_t CopyImageTemporaryBytes(ERawImageFormat::Type SourceFormat, EGammaSpace SourceGamma,
                                 ERawImageFormat::Type DestFormat, EGammaSpace DestGamma, uint64_t NumPixels)
{
    using namespace ERawImageFormat;
    // The dispatch repairs the gamma of a format that carries none to Linear first.
    const auto Gamma = [](ERawImageFormat::Type Format, EGammaSpace Space) {
        return Pixmill::Companion::RawFormatCanCarryGamma(Format, EGammaSpace::sRGB) ? Space : EGammaSpace::Linear;
    };
    const EGammaSpace From = Gamma(SourceFormat, SourceGamma);
    const EGammaSpace To = Gamma(DestFormat, DestGamma);
    const bool bOnePass = (SourceFormat == DestFormat && From == To) || SourceFormat == RGBA32F ||
                          DestFormat == RGBA32F ||
                          (SourceFormat == BGRA8 && From == EGammaSpace::Linear && DestFormat == RGBA16) ||
                          (SourceFormat == RGBA16 && DestFormat == BGRA8 && To == EGammaSpace::Linear) ||
                          (SourceFormat == BGRA8 && DestFormat == G8 && From == To) ||
                          (SourceFormat == G8 && DestFormat == BGRA8 && From == To);
    return bOnePass ? 0 : MultiplySaturating(NumPixels, 16);
}

bool CheckMemoryEstimate(const std::string& Subject, const FMemoryEstimate& Estimate)
{
    using Pixmill::Companion::FormatMemorySize;
    const uint64_t Budget = Pixmill::Companion::GetMemoryBudget();
    if (IsVerbose())
    {
        ReportNote(Subject, "estimated peak memory " + std::to_string(Estimate.Get()) + " bytes (" +
                                FormatMemorySize(Estimate.Get()) + "), budget " + FormatMemorySize(Budget));
    }
    if (Estimate.Get() <= Budget)
    {
        return true;
    }
    ReportProblem(Subject, "needs about " + FormatMemorySize(Estimate.Get()) + " of memory, more than the budget of " +
                               FormatMemorySize(Budget) + "; --max-memory SIZE allows more");
    return false;
}
} // namespace Pixmill::Tool
