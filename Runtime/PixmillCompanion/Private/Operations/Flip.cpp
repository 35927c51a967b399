// Flips: rows exchanged top for bottom, pixels left for right, slice by slice.
#include "ImageOperations.h"

#include <algorithm>
#include <cstring>

namespace Pixmill::Companion
{
namespace
{
// Exchanges two pixels of Bytes bytes (at most 16: RGBA32F).
void SwapPixels(uint8* A, uint8* B, int64 Bytes)
{
    // FlipImage turns away formats with larger pixels, which is what keeps the copies inside this
    // buffer.
    uint8 Held[16];
    std::memcpy(Held, A, static_cast<size_t>(Bytes));
    std::memcpy(A, B, static_cast<size_t>(Bytes));
    std::memcpy(B, Held, static_cast<size_t>(Bytes));
}
} // namespace

// Works in place on tightly packed rows and slices. Setting both flags turns each slice by 180
// degrees. An image without data or with an unsuitable size or format is left as it is.
void FlipImage(const FImageView& Image, bool bHorizontal, bool bVertical)
{
    const int64 PixelBytes = ERawImageFormat::GetBytesPerPixel(Image.Format);
    if (Image.RawData == nullptr || Image.SizeX <= 0 || Image.SizeY <= 0 || PixelBytes <= 0 || PixelBytes > 16)
    {
        return;
    }
    const int64 RowBytes = Image.SizeX * PixelBytes;
    const int64 SliceBytes = RowBytes * Image.SizeY;
    for (int32 Slice = 0; Slice < Image.NumSlices; ++Slice)
    {
        uint8* SliceStart = static_cast<uint8*>(Image.RawData) + Slice * SliceBytes;
        if (bVertical)
        {
            // The indices meet in the middle: with 5 rows, 0 and 4 are exchanged, then 1 and 3,
            // and row 2 stays.
            for (int64 Top = 0, Bottom = Image.SizeY - 1; Top < Bottom; ++Top, --Bottom)
            {
                std::swap_ranges(SliceStart + Top * RowBytes, SliceStart + (Top + 1) * RowBytes,
                                 SliceStart + Bottom * RowBytes);
            }
        }
        if (bHorizontal)
        {
            for (int64 Y = 0; Y < Image.SizeY; ++Y)
            {
                uint8* Row = SliceStart + Y * RowBytes;
                // Whole pixels are exchanged rather than bytes, since reversing the bytes of a row
                // would also reverse the channel order within each pixel.
                for (int64 Left = 0, Right = Image.SizeX - 1; Left < Right; ++Left, --Right)
                {
                    SwapPixels(Row + Left * PixelBytes, Row + Right * PixelBytes, PixelBytes);
                }
            }
        }
    }
}
} // namespace Pixmill::Companion
