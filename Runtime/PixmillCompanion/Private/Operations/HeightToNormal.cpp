// Normal maps from height fields: central differences with an edge rule, in double precision.
#include "NormalMaps.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Pixmill::Companion
{
namespace
{
// The pixel index Offset steps from Index along an axis of Size pixels, by the edge rule.
int64 EdgeIndex(int64 Index, int64 Size, EResampleEdge Edge)
{
    if (Index >= 0 && Index < Size)
    {
        return Index;
    }
    switch (Edge)
    {
    case EResampleEdge::Wrap:
        // The remainder of a negative number is negative in C++, hence the added Size: with Size
        // 4, index -1 gives 3 and index 4 gives 0.
        return (Index % Size + Size) % Size;
    case EResampleEdge::Mirror:
    {
        // One period is the axis forwards and then backwards, with the edge pixel repeated. With
        // Size 4 the period is 8: index -1 folds to 7 and gives 0, index 4 gives 3.
        const int64 Period = 2 * Size;
        const int64 Folded = (Index % Period + Period) % Period;
        return Folded < Size ? Folded : Period - 1 - Folded;
    }
    case EResampleEdge::Clamp:
        break;
    }
    return std::clamp<int64>(Index, 0, Size - 1);
}

double HeightOf(const FLinearColor& Pixel, EHeightSource Source)
{
    switch (Source)
    {
    case EHeightSource::Red:
        return Pixel.R;
    case EHeightSource::Green:
        return Pixel.G;
    case EHeightSource::Blue:
        return Pixel.B;
    case EHeightSource::Alpha:
        return Pixel.A;
    case EHeightSource::Luminance:
        break;
    }
    // The Rec. 709 luminance weights; they add up to 1, so a grey pixel keeps its value as its
    // height.
    return 0.2126 * Pixel.R + 0.7152 * Pixel.G + 0.0722 * Pixel.B;
}
} // namespace

// Only these names are accepted, in either case: "R" and "Luminance" match, "red" does not.
// OutSource is left unchanged on failure.
bool ParseHeightSource(std::string_view Text, EHeightSource& OutSource)
{
    std::string Lower(Text);
    // Lowers ASCII letters by hand, so the result does not depend on the locale.
    std::transform(Lower.begin(), Lower.end(), Lower.begin(),
                   [](char C) { return static_cast<char>(C >= 'A' && C <= 'Z' ? C - 'A' + 'a' : C); });
    const struct
    {
        const char* Name;
        EHeightSource Source;
    } Names[] = {{"r", EHeightSource::Red},
                 {"g", EHeightSource::Green},
                 {"b", EHeightSource::Blue},
                 {"a", EHeightSource::Alpha},
                 {"luminance", EHeightSource::Luminance}};
    for (const auto& Name : Names)
    {
        if (Lower == Name.Name)
        {
            OutSource = Name.Source;
            return true;
        }
    }
    return false;
}

void HeightToNormalMap(const FImageView& Height, FImage& Out, const FHeightToNormalOptions& Options)
{
    // Heights are the stored values: no transfer curve is undone.
    FImageView Stored = Height;
    // Marking the copied view as linear makes source and target space the same, so CopyTo changes
    // only the format. The caller's view keeps its own gamma space.
    Stored.GammaSpace = EGammaSpace::Linear;
    FImage Linear;
    Stored.CopyTo(Linear, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    // The heights are already in Linear, and no pixel of Height is read from here on. Out is
    // initialised before the size check, so it takes the new shape even when there is nothing to
    // compute.
    Out.Init(Height.SizeX, Height.SizeY, Height.NumSlices, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    const int64 SizeX = Height.SizeX;
    const int64 SizeY = Height.SizeY;
    if (SizeX <= 0 || SizeY <= 0 || Height.NumSlices <= 0)
    {
        return;
    }
    const double Strength = Options.Strength;
    const double GreenSign = Options.Convention == ENormalConvention::OpenGL ? 1.0 : -1.0;
    const bool bSigned = Options.Encoding == ENormalMapEncoding::Signed;
    // Reused for each slice; slopes are taken within a slice, never between neighbouring slices.
    std::vector<double> Heights(static_cast<size_t>(SizeX * SizeY));
    for (int32 Slice = 0; Slice < Height.NumSlices; ++Slice)
    {
        const FLinearColor* Source = reinterpret_cast<const FLinearColor*>(Linear.GetSlice(Slice).RawData);
        for (int64 Index = 0; Index < SizeX * SizeY; ++Index)
        {
            Heights[static_cast<size_t>(Index)] = HeightOf(Source[Index], Options.Source);
        }
        // Takes coordinates one step outside the slice, which EdgeIndex brings back inside. On an
        // axis of one pixel both neighbours are that pixel, so the slope is 0.
        auto At = [&](int64 X, int64 Y) {
            return Heights[static_cast<size_t>(EdgeIndex(Y, SizeY, Options.Edge) * SizeX +
                                               EdgeIndex(X, SizeX, Options.Edge))];
        };
        FLinearColor* Normals = reinterpret_cast<FLinearColor*>(Out.GetSlice(Slice).RawData);
        for (int64 Y = 0; Y < SizeY; ++Y)
        {
            for (int64 X = 0; X < SizeX; ++X)
            {
                const double SlopeX = (At(X + 1, Y) - At(X - 1, Y)) / 2.0;
                const double SlopeY = (At(X, Y + 1) - At(X, Y - 1)) / 2.0;
                const double NX = -Strength * SlopeX;
                // Rows run downwards while green points up in the OpenGL convention, so a height
                // that grows down the image tilts the normal towards positive green there, and
                // towards negative green otherwise.
                const double NY = GreenSign * Strength * SlopeY;
                // The 1.0 is the normal's Z before scaling; it keeps Length at 1 or more, so the
                // divisions below are defined. With Strength 2 and neighbours 0.25 on the left and
                // 0.75 on the right, SlopeX is 0.25 and NX -0.5; on a row without vertical slope
                // Length is about 1.118 and the normal (-0.447, 0, 0.894).
                const double Length = std::sqrt(NX * NX + NY * NY + 1.0);
                const double Normal[3] = {NX / Length, NY / Length, 1.0 / Length};
                float Stored3[3];
                for (int32 Axis = 0; Axis < 3; ++Axis)
                {
                    // The unsigned encoding maps [-1, 1] to [0, 1]: the normal (-0.447, 0, 0.894)
                    // is stored as about (0.276, 0.5, 0.947).
                    Stored3[Axis] = static_cast<float>(bSigned ? Normal[Axis] : Normal[Axis] * 0.5 + 0.5);
                }
                Normals[Y * SizeX + X] = FLinearColor(Stored3[0], Stored3[1], Stored3[2], 1.0f);
            }
        }
    }
}
} // namespace Pixmill::Companion
