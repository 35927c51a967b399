// Fixes of existing normal maps: green negated for the other convention, blue rebuilt from red and
// green.
#include "NormalMaps.h"

#include "Float16.h"

#include <algorithm>
#include <cmath>

namespace Pixmill::Companion
{
namespace
{
// Red, green and blue of each four-channel pixel as doubles, and back, rounded once (halves
// through float); the 8- and 16-bit formats hold unsigned-encoded data whatever Encoding says.
template <typename FPixelFunction>
void ForEachColour(const FImageView& Image, FPixelFunction&& Function)
{
    // Function gets the colour as red, green, blue in an array that it edits in place, and a flag
    // that is true for the integer formats. Alpha is neither passed nor written.
    const int64 NumPixels = Image.GetNumPixels();
    if (Image.RawData == nullptr || NumPixels <= 0)
    {
        return;
    }
    switch (Image.Format)
    {
    case ERawImageFormat::BGRA8:
    {
        uint8* Pixel = static_cast<uint8*>(Image.RawData);
        for (int64 Index = 0; Index < NumPixels; ++Index, Pixel += 4)
        {
            // Blue comes first in memory here, so the indices are reversed on reading and again on
            // writing to give Function the same order as for the other formats.
            double Colour[3] = {Pixel[2] / 255.0, Pixel[1] / 255.0, Pixel[0] / 255.0};
            Function(Colour, true);
            for (int32 Channel = 0; Channel < 3; ++Channel)
            {
                // Clamped before the cast, because converting an out-of-range double to an integer
                // is undefined. Adding 0.5 before the floor rounds to the nearest code, so a
                // channel that Function leaves alone gets its old code back.
                Pixel[2 - Channel] =
                    static_cast<uint8>(std::floor(std::clamp(Colour[Channel], 0.0, 1.0) * 255.0 + 0.5));
            }
        }
        break;
    }
    case ERawImageFormat::RGBA16:
    {
        uint16* Pixel = static_cast<uint16*>(Image.RawData);
        for (int64 Index = 0; Index < NumPixels; ++Index, Pixel += 4)
        {
            double Colour[3] = {Pixel[0] / 65535.0, Pixel[1] / 65535.0, Pixel[2] / 65535.0};
            Function(Colour, true);
            for (int32 Channel = 0; Channel < 3; ++Channel)
            {
                Pixel[Channel] = static_cast<uint16>(std::floor(std::clamp(Colour[Channel], 0.0, 1.0) * 65535.0 + 0.5));
            }
        }
        break;
    }
    case ERawImageFormat::RGBA16F:
    {
        FFloat16* Pixel = static_cast<FFloat16*>(Image.RawData);
        for (int64 Index = 0; Index < NumPixels; ++Index, Pixel += 4)
        {
            double Colour[3] = {Pixel[0].GetFloat(), Pixel[1].GetFloat(), Pixel[2].GetFloat()};
            Function(Colour, false);
            for (int32 Channel = 0; Channel < 3; ++Channel)
            {
                // Floats are not clamped, as signed normals need their negative values.
                Pixel[Channel] = FFloat16::FromFloat(static_cast<float>(Colour[Channel]));
            }
        }
        break;
    }
    case ERawImageFormat::RGBA32F:
    {
        float* Pixel = static_cast<float*>(Image.RawData);
        for (int64 Index = 0; Index < NumPixels; ++Index, Pixel += 4)
        {
            double Colour[3] = {Pixel[0], Pixel[1], Pixel[2]};
            Function(Colour, false);
            for (int32 Channel = 0; Channel < 3; ++Channel)
            {
                Pixel[Channel] = static_cast<float>(Colour[Channel]);
            }
        }
        break;
    }
    default:
        break; // no green or blue
    }
}
} // namespace

void InvertNormalGreen(const FImageView& Image, ENormalMapEncoding Encoding)
{
    ForEachColour(Image, [&](double(&Colour)[3], bool bUnorm) {
        // In the unsigned encoding negation is a reflection about 0.5: an 8-bit green of 200
        // becomes 55. Codes 127 and 128 trade places, as no 8-bit code lies exactly at 0.5. A
        // second call restores the integer codes.
        Colour[1] = bUnorm || Encoding != ENormalMapEncoding::Signed ? 1.0 - Colour[1] : -Colour[1];
    });
}

// The old blue is ignored and Z is taken as the non-negative root that gives a unit vector, so a
// normal that pointed below the surface comes out pointing above it.
void ReconstructNormalZ(const FImageView& Image, ENormalMapEncoding Encoding)
{
    ForEachColour(Image, [&](double(&Colour)[3], bool bUnorm) {
        const bool bUnsigned = bUnorm || Encoding != ENormalMapEncoding::Signed;
        const double X = bUnsigned ? 2.0 * Colour[0] - 1.0 : Colour[0];
        const double Y = bUnsigned ? 2.0 * Colour[1] - 1.0 : Colour[1];
        // Rounding or filtering can leave X and Y longer than 1, and the maximum keeps the root
        // real. With red and green both 255 in 8 bits, 1 - 1 - 1 is raised to 0 and blue becomes
        // 128; red and green are not shortened to match.
        const double Z = std::sqrt(std::max(0.0, 1.0 - X * X - Y * Y));
        Colour[2] = bUnsigned ? Z * 0.5 + 0.5 : Z;
    });
}
} // namespace Pixmill::Companion
