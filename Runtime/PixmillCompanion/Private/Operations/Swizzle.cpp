// Channel swizzles: stored values moved between channels without conversion, after a single
// channel is widened to four.
#include "ImageOperations.h"

namespace Pixmill::Companion
{
namespace
{
// Where a four-channel format keeps red, green, blue and alpha (in elements of its channel type),
// and the bits of its 1.
struct FChannelLayout
{
    int32 Offsets[4];
    // Kept in the widest channel type; SwizzlePixels and WidenSingleChannel cast it down to
    // TChannel, so each layout must go with a channel type of its own width.
    uint32 OneBits;
};

// Blue is stored first, so red is element 2 and blue element 0.
constexpr FChannelLayout BGRA8Layout = {{2, 1, 0, 3}, 0xFF};
constexpr FChannelLayout RGBA16Layout = {{0, 1, 2, 3}, 0xFFFF};
constexpr FChannelLayout RGBA16FLayout = {{0, 1, 2, 3}, 0x3C00}; // half 1.0
constexpr FChannelLayout RGBA32FLayout = {{0, 1, 2, 3}, 0x3F800000};

// Works in place on raw bits. Red to Alpha of ESwizzleSource must be 0 to 3, with Zero and One in
// the two slots after, because they index Logical. In BGRA8, the elements (10, 20, 30, 40) are red
// 30, green 20, blue 10, alpha 40; the swizzle "bgr1" turns them into (30, 20, 10, 255).
template <typename TChannel>
void SwizzlePixels(void* Pixels, int64 NumPixels, const FChannelLayout& Layout, const FSwizzle& Swizzle)
{
    TChannel* Pixel = static_cast<TChannel*>(Pixels);
    for (int64 Index = 0; Index < NumPixels; ++Index, Pixel += 4)
    {
        // All four channels are read before one is written, otherwise swapping red and blue would
        // read a value already overwritten.
        TChannel Logical[6];
        for (int32 Channel = 0; Channel < 4; ++Channel)
        {
            Logical[Channel] = Pixel[Layout.Offsets[Channel]];
        }
        // All bits clear is zero for the integer, half and float formats alike, so the layout
        // needs no entry for it.
        Logical[static_cast<int32>(ESwizzleSource::Zero)] = 0;
        Logical[static_cast<int32>(ESwizzleSource::One)] = static_cast<TChannel>(Layout.OneBits);
        for (int32 Channel = 0; Channel < 4; ++Channel)
        {
            Pixel[Layout.Offsets[Channel]] = Logical[static_cast<int32>(Swizzle.Channels[Channel])];
        }
    }
}

// A single channel v of TChannel to (v, v, v, 1) of the four-channel kin: into new storage.
template <typename TChannel>
void WidenSingleChannel(FImage& Image, ERawImageFormat::Type WideFormat, const FChannelLayout& Layout)
{
    // Built with the image's own gamma space, since the values are copied across and not
    // converted.
    FImage Wide(Image.SizeX, Image.SizeY, Image.NumSlices, WideFormat, Image.GammaSpace);
    const TChannel* Source = reinterpret_cast<const TChannel*>(Image.RawData.GetData());
    TChannel* Dest = reinterpret_cast<TChannel*>(Wide.RawData.GetData());
    const int64 NumPixels = Image.GetNumPixels();
    for (int64 Index = 0; Index < NumPixels; ++Index, Dest += 4)
    {
        // Elements 0 to 2 hold the colour in each layout here, in whichever order, so only alpha
        // needs its offset. A G8 value of 100 becomes (100, 100, 100, 255).
        Dest[0] = Dest[1] = Dest[2] = Source[Index];
        Dest[Layout.Offsets[3]] = static_cast<TChannel>(Layout.OneBits);
    }
    // Source belongs to the storage given up here, so pointers taken from Image.RawData earlier
    // must be fetched again.
    Image.Swap(Wide);
}
} // namespace

bool ParseSwizzle(std::string_view Text, FSwizzle& OutSwizzle)
{
    if (Text.size() != 4)
    {
        return false;
    }
    // Filled on the side so that a bad character, even the last one, leaves OutSwizzle as it was.
    FSwizzle Parsed;
    for (size_t Channel = 0; Channel < 4; ++Channel)
    {
        switch (Text[Channel])
        {
        case 'r':
        case 'R':
            Parsed.Channels[Channel] = ESwizzleSource::Red;
            break;
        case 'g':
        case 'G':
            Parsed.Channels[Channel] = ESwizzleSource::Green;
            break;
        case 'b':
        case 'B':
            Parsed.Channels[Channel] = ESwizzleSource::Blue;
            break;
        case 'a':
        case 'A':
            Parsed.Channels[Channel] = ESwizzleSource::Alpha;
            break;
        case '0':
            Parsed.Channels[Channel] = ESwizzleSource::Zero;
            break;
        case '1':
            Parsed.Channels[Channel] = ESwizzleSource::One;
            break;
        default:
            return false;
        }
    }
    OutSwizzle = Parsed;
    return true;
}

// Tells the format SwizzleImage will leave behind without needing the pixels. The two switches
// must change together, or callers would be told a format the image does not have.
ERawImageFormat::Type GetSwizzledFormat(ERawImageFormat::Type Format)
{
    switch (Format)
    {
    case ERawImageFormat::G8:
        return ERawImageFormat::BGRA8;
    case ERawImageFormat::G16:
        return ERawImageFormat::RGBA16;
    case ERawImageFormat::R16F:
        return ERawImageFormat::RGBA16F;
    case ERawImageFormat::R32F:
    // The three colours of BGRE8 share one exponent, so its stored bytes cannot be moved singly;
    // it goes to float like R32F.
    case ERawImageFormat::BGRE8:
        return ERawImageFormat::RGBA32F;
    default:
        return Format;
    }
}

void SwizzleImage(FImage& Image, const FSwizzle& Swizzle)
{
    switch (Image.Format)
    {
    case ERawImageFormat::G8:
        WidenSingleChannel<uint8>(Image, ERawImageFormat::BGRA8, BGRA8Layout);
        break;
    case ERawImageFormat::G16:
        WidenSingleChannel<uint16>(Image, ERawImageFormat::RGBA16, RGBA16Layout);
        break;
    case ERawImageFormat::R16F:
        // Halves are handled as uint16 because they are only moved, never computed with.
        WidenSingleChannel<uint16>(Image, ERawImageFormat::RGBA16F, RGBA16FLayout);
        break;
    case ERawImageFormat::R32F:
        WidenSingleChannel<uint32>(Image, ERawImageFormat::RGBA32F, RGBA32FLayout);
        break;
    case ERawImageFormat::BGRE8:
        Image.ChangeFormat(ERawImageFormat::RGBA32F, EGammaSpace::Linear);
        break;
    default:
        break;
    }
    // Tested after the widening, so that an identity swizzle still yields the format
    // GetSwizzledFormat promises.
    if (Swizzle.IsIdentity())
    {
        return;
    }
    const int64 NumPixels = Image.GetNumPixels();
    // Reads the format again, as the first switch may have changed it.
    switch (Image.Format)
    {
    case ERawImageFormat::BGRA8:
        SwizzlePixels<uint8>(Image.RawData.GetData(), NumPixels, BGRA8Layout, Swizzle);
        break;
    case ERawImageFormat::RGBA16:
        SwizzlePixels<uint16>(Image.RawData.GetData(), NumPixels, RGBA16Layout, Swizzle);
        break;
    case ERawImageFormat::RGBA16F:
        SwizzlePixels<uint16>(Image.RawData.GetData(), NumPixels, RGBA16FLayout, Swizzle);
        break;
    case ERawImageFormat::RGBA32F:
        SwizzlePixels<uint32>(Image.RawData.GetData(), NumPixels, RGBA32FLayout, Swizzle);
        break;
    default:
        break;
    }
}
} // namespace Pixmill::Companion
