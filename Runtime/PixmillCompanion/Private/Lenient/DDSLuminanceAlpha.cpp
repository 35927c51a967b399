// Luminance with alpha as grey with alpha: the library widens two 8-bit channels to red and green
// with an opaque alpha, which is right for R8G8 data and wrong for the A8L8 of legacy headers.
#include "DDSLenientReader.h"

namespace Pixmill::Companion
{
bool GetLuminanceAlphaMipImage(const Orv::DDS::FDDSFile& File, int32 MipIndex, EGammaSpace GammaSpace, FImage& OutImage)
{
    if (File.DXGIFormat != Orv::DDS::EDXGIFormat::R8G8_UNORM || MipIndex < 0 || MipIndex >= File.Mips.Num())
    {
        return false;
    }
    const Orv::DDS::FDDSMip& Mip = File.Mips[MipIndex];
    const int64 NumPixels = static_cast<int64>(Mip.Width) * Mip.Height * Mip.Depth;
    if (Mip.Data == nullptr || Mip.DataSize != NumPixels * 2)
    {
        return false;
    }
    OutImage.Init(static_cast<int32>(Mip.Width), static_cast<int32>(Mip.Height), static_cast<int32>(Mip.Depth),
                  ERawImageFormat::BGRA8, GammaSpace);
    const uint8* From = Mip.Data;
    uint8* To = OutImage.RawData.GetData();
    for (int64 Index = 0; Index < NumPixels; ++Index, From += 2, To += 4)
    {
        To[0] = From[0];
        To[1] = From[0];
        To[2] = From[0];
        To[3] = From[1];
    }
    return true;
}
} // namespace Pixmill::Companion
