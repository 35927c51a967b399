// Format queries: names, bytes per pixel, HDR, and the decode of one stored pixel.
#include "PixmillPrivate.h"
#include "Kernels/PixelDecode.h"
#include "RawFormatTable.h"

#include <array>
#include <cstring>

namespace
{
// Answers questions about a raw pixel format and decodes one stored pixel to a linear float
// colour. Name, byte size and the HDR flag come from the shared table through FindRawFormat, and a
// null result there leads to a fallback value. The decode switches on the format itself and copies
// the pixel out of memory before converting it. Nothing here keeps state between calls.
constexpr const char* CheckSourcePath = Pixmill::Private::SourcePath::Pixmill;

// The position is the numeric value of the gamma space, so a new space needs its name here and a
// higher bound in GammaSpaceName.
constexpr const char16_t* GammaSpaceNames[] = {u"Linear", u"Pow22", u"sRGB"};

// Copying the bytes lets Address have any alignment, where a cast and dereference would need that
// of T. T must be trivially copyable.
template <typename T>
T LoadUnaligned(const void* Address)
{
    T Value;
    std::memcpy(&Value, Address, sizeof(T));
    return Value;
}
} // namespace

const char16_t* ERawImageFormat::GetName(Type Format)
{
    const Pixmill::Private::FRawFormatFacts* Facts = Pixmill::Private::FindRawFormat(Format);
    if (Facts == nullptr)
    {
        // A failed check does not stop the code, so the return below is still needed.
        PIXMILL_CHECK(0);
        return u"invalid";
    }
    return Facts->Name;
}

int64 ERawImageFormat::GetBytesPerPixel(Type Format)
{
    const Pixmill::Private::FRawFormatFacts* Facts = Pixmill::Private::FindRawFormat(Format);
    if (Facts == nullptr)
    {
        PIXMILL_CHECK(0);
        return 0;
    }
    return Facts->BytesPerPixel;
}

bool ERawImageFormat::IsHDR(Type Format)
{
    const Pixmill::Private::FRawFormatFacts* Facts = Pixmill::Private::FindRawFormat(Format);
    // Unlike the two queries above, an unknown format is answered with false and no report.
    return Facts != nullptr && Facts->bHDR;
}

const char16_t* GammaSpaceName(EGammaSpace GammaSpace)
{
    const auto Index = static_cast<uint8>(GammaSpace);
    return Index < 3 ? GammaSpaceNames[Index] : u"Invalid";
}

// PixelData must have a whole pixel of Format readable, 16 bytes for RGBA32F. GammaSpace affects
// only G8 and BGRA8.
FLinearColor ERawImageFormat::GetOnePixelLinear(const void* PixelData, Type Format, EGammaSpace GammaSpace)
{
    using namespace Pixmill::Private::Decode;
    switch (Format)
    {
    case G8:
    {
        const uint8 Grey = LoadUnaligned<uint8>(PixelData);
        if (GammaSpace == EGammaSpace::sRGB)
        {
            const float Value = FLinearColor::sRGBToLinearTable[Grey];
            return FLinearColor(Value, Value, Value, 1.0f);
        }
        if (GammaSpace == EGammaSpace::Pow22)
        {
            return FLinearColor::FromPow22Color(FColor(Grey, Grey, Grey, 255));
        }
        // Every gamma value other than sRGB and Pow22 lands here, even one out of range: grey 51
        // gives 51 / 255 = 0.2.
        const float Value = DivideBy255(Grey);
        return FLinearColor(Value, Value, Value, 1.0f);
    }
    case BGRA8:
    {
        const FColor Color = LoadUnaligned<FColor>(PixelData);
        if (GammaSpace == EGammaSpace::sRGB)
        {
            // Alpha carries no gamma curve, so it is only scaled. A product with a rounded
            // reciprocal can differ from a division in the last bit, so the two helpers are not
            // interchangeable.
            return FLinearColor(FLinearColor::sRGBToLinearTable[Color.R], FLinearColor::sRGBToLinearTable[Color.G],
                                FLinearColor::sRGBToLinearTable[Color.B], MultiplyByInv255(Color.A));
        }
        if (GammaSpace == EGammaSpace::Pow22)
        {
            return FLinearColor::FromPow22Color(Color);
        }
        return FLinearColor(DivideBy255(Color.R), DivideBy255(Color.G), DivideBy255(Color.B), DivideBy255(Color.A));
    }
    case BGRE8:
        return LoadUnaligned<FColor>(PixelData).FromRGBE();
    case RGBA16:
    {
        const auto Channels = LoadUnaligned<std::array<uint16, 4>>(PixelData);
        return FLinearColor(MultiplyByInv65535(Channels[0]), MultiplyByInv65535(Channels[1]),
                            MultiplyByInv65535(Channels[2]), MultiplyByInv65535(Channels[3]));
    }
    case RGBA16F:
    {
        const auto Halves = LoadUnaligned<std::array<uint16, 4>>(PixelData);
        return FLinearColor(HalfToFloatQuiet(Halves[0]), HalfToFloatQuiet(Halves[1]), HalfToFloatQuiet(Halves[2]),
                            HalfToFloatQuiet(Halves[3]));
    }
    case RGBA32F:
        return LoadUnaligned<FLinearColor>(PixelData);
    case G16:
    {
        const float Value = MultiplyByInv65535(LoadUnaligned<uint16>(PixelData));
        return FLinearColor(Value, Value, Value, 1.0f);
    }
    case R16F:
        // Only red is stored, so green and blue are 0 and alpha is 1, whereas the grey formats
        // repeat their value.
        return FLinearColor(HalfToFloatKeepNaN(LoadUnaligned<uint16>(PixelData)), 0.0f, 0.0f, 1.0f);
    case R32F:
        return FLinearColor(LoadUnaligned<float>(PixelData), 0.0f, 0.0f, 1.0f);
    default:
        PIXMILL_CHECK(0);
        return FLinearColor(0.0f, 0.0f, 0.0f, 0.0f);
    }
}
