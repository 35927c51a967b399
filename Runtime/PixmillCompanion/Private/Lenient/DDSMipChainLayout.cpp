// The byte layout of one array element's mip chain, from the shape alone: a file's sizes must be
// checked against its data before anything is allocated for it.
#include "DDSLenientPrivate.h"

#include "DDSLayout.h"

#include <algorithm>

namespace Pixmill::Companion
{
FDDSMipChainLayout LayOutMipChain(const Orv::DDS::FDDSFile& Shape)
{
    FDXGIBlockLayout Block;
    GetDXGIBlockLayout(Shape.DXGIFormat, Block); // validated: every such format has one
    FDDSMipChainLayout Layout;
    Layout.LevelOffsets.push_back(0);
    for (uint32 Level = 0; Level < Shape.MipCount; ++Level)
    {
        const uint32 Width = std::max(1u, Shape.Width >> Level);
        const uint32 Height = std::max(1u, Shape.Height >> Level);
        const uint32 Depth = std::max(1u, Shape.Depth >> Level);
        const int64 Blocks = static_cast<int64>((Width + Block.BlockWidth - 1) / Block.BlockWidth) *
                             static_cast<int64>((Height + Block.BlockHeight - 1) / Block.BlockHeight) * Depth;
        Layout.ElementSize += Blocks * Block.BytesPerBlock;
        Layout.LevelOffsets.push_back(Layout.ElementSize);
    }
    return Layout;
}
} // namespace Pixmill::Companion
