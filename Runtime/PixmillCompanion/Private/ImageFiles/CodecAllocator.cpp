// Allocation hooks handed to the C codecs: host allocator blocks with a size header, refused above
// the budget of the decode in progress on this thread.
#include "ImageFilesPrivate.h"

#include "Memory.h"

#include <algorithm>

namespace Pixmill::Companion::ImageFiles
{
namespace
{
// Keeps the block's payload at the host allocator's default 16-byte alignment.
constexpr size_t GHeaderBytes = 16;

thread_local uint64 GCodecBudget = ~uint64(0);

void* SizeOfBlock(void* Block, size_t*& OutSize)
{
    uint8* Start = static_cast<uint8*>(Block) - GHeaderBytes;
    OutSize = reinterpret_cast<size_t*>(Start);
    return Start;
}
} // namespace

void* CodecMalloc(size_t Size)
{
    if (Size > GCodecBudget || Size > ~size_t(0) - GHeaderBytes)
    {
        return nullptr;
    }
    uint8* Start = static_cast<uint8*>(FMemory::Malloc(Size + GHeaderBytes));
    *reinterpret_cast<size_t*>(Start) = Size;
    return Start + GHeaderBytes;
}

void* CodecCalloc(size_t Count, size_t Size)
{
    size_t Bytes = 0;
    if (__builtin_mul_overflow(Count, Size, &Bytes))
    {
        return nullptr;
    }
    void* Block = CodecMalloc(Bytes);
    if (Block)
    {
        std::memset(Block, 0, Bytes);
    }
    return Block;
}

void* CodecRealloc(void* Block, size_t Size)
{
    if (!Block)
    {
        return CodecMalloc(Size);
    }
    if (Size > GCodecBudget || Size > ~size_t(0) - GHeaderBytes)
    {
        return nullptr;
    }
    size_t* OldSize = nullptr;
    void* Start = SizeOfBlock(Block, OldSize);
    uint8* NewStart = static_cast<uint8*>(FMemory::Realloc(Start, *OldSize + GHeaderBytes, Size + GHeaderBytes));
    *reinterpret_cast<size_t*>(NewStart) = Size;
    return NewStart + GHeaderBytes;
}

void CodecFree(void* Block)
{
    if (Block)
    {
        size_t* Size = nullptr;
        FMemory::Free(SizeOfBlock(Block, Size));
    }
}

FCodecBudgetScope::FCodecBudgetScope(uint64 Budget) : Previous(GCodecBudget)
{
    GCodecBudget = std::max(Budget, GMinCodecBudget);
}

FCodecBudgetScope::~FCodecBudgetScope()
{
    GCodecBudget = Previous;
}
} // namespace Pixmill::Companion::ImageFiles
