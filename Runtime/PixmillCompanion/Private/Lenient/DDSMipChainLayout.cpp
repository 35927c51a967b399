// The byte layout of a mip chain, computed from the shape alone: the library lays out only the
// files it allocates, and a file's sizes must be checked against its data before that.
#include "DDSLenientPrivate.h"

#include <algorithm>
#include <memory>

namespace Pixmill::Companion
{
namespace
{
using namespace Orv::DDS;

int64 OneLevelSize(EDXGIFormat Format, uint32 Side)
{
    const std::unique_ptr<FDDSFile> Probe(FDDSFile::CreateEmpty(2, Side, Side, 1, 1, 1, Format, 0));
    return Probe != nullptr && Probe->Mips.Num() == 1 ? Probe->Mips[0].DataSize : 0;
}
} // namespace

FDDSMipChainLayout LayOutMipChain(const FDDSFile& Shape)
{
    // Every format of the catalogue has 1 x 1 or 4 x 4 blocks: a 1 x 1 level is one block, and a
    // 4 x 4 level is one block more only when blocks are single pixels.
    const int64 BytesPerBlock = OneLevelSize(Shape.DXGIFormat, 1);
    const uint32 BlockSide = OneLevelSize(Shape.DXGIFormat, 4) == BytesPerBlock ? 4 : 1;

    FDDSMipChainLayout Layout;
    Layout.LevelOffsets.push_back(0);
    for (uint32 Level = 0; Level < Shape.MipCount; ++Level)
    {
        const uint32 Width = std::max(1u, Shape.Width >> Level);
        const uint32 Height = std::max(1u, Shape.Height >> Level);
        const uint32 Depth = std::max(1u, Shape.Depth >> Level);
        const int64 Blocks = static_cast<int64>((Width + BlockSide - 1) / BlockSide) *
                             static_cast<int64>((Height + BlockSide - 1) / BlockSide) * Depth;
        Layout.ElementSize += Blocks * BytesPerBlock;
        Layout.LevelOffsets.push_back(Layout.ElementSize);
    }
    return Layout;
}
} // namespace Pixmill::Companion
