// What the lenient reader and the legacy-compatible writer share: the byte layout of a mip chain
// as the library lays it out, known before anything is allocated.
#pragma once

#include "DDSFile.h"

#include <vector>

namespace Pixmill::Companion
{
// One array element's chain: LevelOffsets[m] is where level m starts inside the element,
// LevelOffsets[MipCount] (= ElementSize) where the next element starts.
struct FDDSMipChainLayout
{
    std::vector<int64> LevelOffsets;
    int64 ElementSize = 0;
};

// The chain of a validated shape (a header-only read will do).
FDDSMipChainLayout LayOutMipChain(const Orv::DDS::FDDSFile& Shape);
} // namespace Pixmill::Companion
