// Allocation hooks handed to the C codecs: zeroed host allocator blocks with a size header, refused when
// the blocks held would pass the budget of the decode in progress on this thread.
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
// The bytes of the blocks handed out on this thread and not yet freed. A block freed on another
// thread, or after its scope, cannot take the count below zero.
thread_local uint64 GCodecHeld = 0;

bool Fits(size_t Size)
{
    return Size <= ~size_t(0) - GHeaderBytes && GCodecHeld <= GCodecBudget && Size <= GCodecBudget - GCodecHeld;
}

void Release(size_t Size)
{
    GCodecHeld -= std::min<uint64>(GCodecHeld, Size);
}

void* SizeOfBlock(void* Block, size_t*& OutSize)
{
    uint8* Start = static_cast<uint8*>(Block) - GHeaderBytes;
    OutSize = reinterpret_cast<size_t*>(Start);
    return Start;
}
} // namespace

void* CodecMalloc(size_t Size)
{
    if (!Fits(Size))
    {
        return nullptr;
    }
    GCodecHeld += Size;
    uint8* Start = static_cast<uint8*>(FMemory::Malloc(Size + GHeaderBytes));
    *reinterpret_cast<size_t*>(Start) = Size;
    // Zeroed: a codec that decodes damaged data short of its buffer (OpenEXR's chunk buffers)
    // copies the rest into the image, which must not be what the heap held.
    std::memset(Start + GHeaderBytes, 0, Size);
    return Start + GHeaderBytes;
}

void* CodecCalloc(size_t Count, size_t Size)
{
    size_t Bytes = 0;
    if (__builtin_mul_overflow(Count, Size, &Bytes))
    {
        return nullptr;
    }
    return CodecMalloc(Bytes);
}

void* CodecRealloc(void* Block, size_t Size)
{
    if (!Block)
    {
        return CodecMalloc(Size);
    }
    if (!Fits(Size))
    {
        return nullptr;
    }
    size_t* OldSize = nullptr;
    void* Start = SizeOfBlock(Block, OldSize);
    GCodecHeld += Size;
    Release(*OldSize);
    const size_t Kept = *OldSize;
    uint8* NewStart = static_cast<uint8*>(FMemory::Realloc(Start, Kept + GHeaderBytes, Size + GHeaderBytes));
    *reinterpret_cast<size_t*>(NewStart) = Size;
    if (Size > Kept)
    {
        std::memset(NewStart + GHeaderBytes + Kept, 0, Size - Kept);
    }
    return NewStart + GHeaderBytes;
}

void CodecFree(void* Block)
{
    if (Block)
    {
        size_t* Size = nullptr;
        void* Start = SizeOfBlock(Block, Size);
        Release(*Size);
        FMemory::Free(Start);
    }
}

FCodecBudgetScope::FCodecBudgetScope(uint64 Budget) : Previous(GCodecBudget), PreviousHeld(GCodecHeld)
{
    GCodecBudget = std::max(Budget, GMinCodecBudget);
    GCodecHeld = 0;
}

FCodecBudgetScope::~FCodecBudgetScope()
{
    GCodecBudget = Previous;
    GCodecHeld = PreviousHeld;
}
} // namespace Pixmill::Companion::ImageFiles
