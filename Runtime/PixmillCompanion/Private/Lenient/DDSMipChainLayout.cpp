// The byte layout of one array element's mip chain, from the shape alone: a file's sizes must be
// checked against its data before anything is allocated for it.
#include "DDSLenientPrivate.h"

#include "DDSFileLayout.h"

namespace Pixmill::Companion
{
FDDSMipChainLayout LayOutMipChain(const Orv::DDS::FDDSFile& Shape)
{
    // Validated: the format is a row with a block layout.
    const Pixmill::Private::DDS::FDXGIFormatFacts& Format = *Pixmill::Private::DDS::FindDXGIFormat(Shape.DXGIFormat);
    FDDSMipChainLayout Layout;
    Layout.LevelOffsets.push_back(0);
    for (uint32 Level = 0; Level < Shape.MipCount; ++Level)
    {
        Layout.ElementSize +=
            Pixmill::Private::DDS::DescribeMip(Format, Shape.Width, Shape.Height, Shape.Depth, Level).DataSize;
        Layout.LevelOffsets.push_back(Layout.ElementSize);
    }
    return Layout;
}
} // namespace Pixmill::Companion
