// Growable arrays on the host allocator, with 32-bit or 64-bit counts, and a 64-bit array view.
#pragma once

#include "Check.h"
#include "CoreTypes.h"
#include "Memory.h"

#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace Orv::Core::Private
{
// Reports an array count that is negative or does not fit the count type, and aborts.
[[noreturn]] ORV_CORE_API void OnInvalidArrayNum(uint64 NewNum);
} // namespace Orv::Core::Private

// Carries no storage code: it only selects the signed type that TArray uses for counts and
// indices, and any width but 32 or 64 fails to compile.
template <int IndexSize>
struct TSizedDefaultAllocator
{
    static_assert(IndexSize == 32 || IndexSize == 64, "counts are 32 or 64 bits");
    using SizeType = std::conditional_t<IndexSize == 64, int64, int32>;
};

using FDefaultAllocator = TSizedDefaultAllocator<32>;

// Owns one block from FMemory::Malloc in which the first ArrayNum of ArrayMax slots hold live
// elements and the rest are raw memory. Every change of capacity puts the elements in a new block,
// so pointers, references and iterators taken earlier become invalid.
template <typename ElementType, typename Allocator = FDefaultAllocator>
class TArray
{
public:
    using SizeType = typename Allocator::SizeType;

    TArray() = default;
    // The members start out empty, so Append allocates through GrowCount: copying 2 elements gives
    // a capacity of 4, copying 10 gives 10, and copying an empty array allocates nothing.
    TArray(const TArray& Other) { Append(Other.Data, Other.ArrayNum); }
    // Takes over the block without touching the elements. Other is left empty with null storage,
    // so its destructor does not free the block a second time.
    TArray(TArray&& Other) noexcept
        : Data(std::exchange(Other.Data, nullptr)), ArrayNum(std::exchange(Other.ArrayNum, 0)),
          ArrayMax(std::exchange(Other.ArrayMax, 0))
    {
    }
    ~TArray()
    {
        DestructItems(0, ArrayNum);
        FMemory::Free(Data);
    }

    TArray& operator=(const TArray& Other)
    {
        // Without this test, self-assignment would destroy the elements in Empty before Append
        // could copy them.
        if (this != &Other)
        {
            // Sets the capacity to exactly the count needed, so the Append that follows never
            // grows.
            Empty(Other.ArrayNum);
            Append(Other.Data, Other.ArrayNum);
        }
        return *this;
    }
    TArray& operator=(TArray&& Other) noexcept
    {
        // Moving an array onto itself must leave it alone, since the next lines destroy the
        // elements and free the block before reading Other.
        if (this != &Other)
        {
            DestructItems(0, ArrayNum);
            FMemory::Free(Data);
            Data = std::exchange(Other.Data, nullptr);
            ArrayNum = std::exchange(Other.ArrayNum, 0);
            ArrayMax = std::exchange(Other.ArrayMax, 0);
        }
        return *this;
    }

    SizeType Num() const { return ArrayNum; }
    SizeType Max() const { return ArrayMax; }
    bool IsEmpty() const { return ArrayNum == 0; }
    ElementType* GetData() { return Data; }
    const ElementType* GetData() const { return Data; }
    ElementType* begin() { return Data; }
    ElementType* end() { return Data + ArrayNum; }
    const ElementType* begin() const { return Data; }
    const ElementType* end() const { return Data + ArrayNum; }

    ElementType& operator[](SizeType Index)
    {
        RangeCheck(Index);
        return Data[Index];
    }
    const ElementType& operator[](SizeType Index) const
    {
        RangeCheck(Index);
        return Data[Index];
    }

    SizeType Add(const ElementType& Item) { return Emplace(Item); }
    SizeType Add(ElementType&& Item) { return Emplace(std::move(Item)); }

    // The arguments may refer to elements of this array (Array.Add(Array[0])): when the storage
    // grows, the new element is built before the old storage is released.
    template <typename... ArgTypes>
    SizeType Emplace(ArgTypes&&... Args)
    {
        const SizeType Index = ArrayNum;
        const SizeType NewMax = GrowCount(1);
        // Nothing of the old block is touched yet; when there is room, the element is built
        // straight into the first raw slot.
        ElementType* Target = NewMax > ArrayMax ? Allocate(NewMax) : Data;
        ::new (static_cast<void*>(Target + Index)) ElementType(std::forward<ArgTypes>(Args)...);
        if (Target != Data)
        {
            AdoptStorage(Target, NewMax);
        }
        // Raised only now because AdoptStorage moves ArrayNum elements out of the old block, and
        // the new one is not among them.
        ArrayNum = Index + 1;
        return Index;
    }

    // Items may lie inside this array; they are copied before the old storage is released.
    void Append(const ElementType* Items, SizeType Count)
    {
        if (Count < 0)
        {
            Orv::Core::Private::OnInvalidArrayNum(static_cast<uint64>(Count));
        }
        const SizeType NewMax = GrowCount(Count);
        ElementType* Target = NewMax > ArrayMax ? Allocate(NewMax) : Data;
        for (SizeType Index = 0; Index < Count; ++Index)
        {
            ::new (static_cast<void*>(Target + ArrayNum + Index)) ElementType(Items[Index]);
        }
        if (Target != Data)
        {
            AdoptStorage(Target, NewMax);
        }
        ArrayNum += Count;
    }
    void Append(const TArray& Other) { Append(Other.Data, Other.ArrayNum); }

    // Ensures room for NewMax elements without changing the count.
    void Reserve(SizeType NewMax)
    {
        if (NewMax < 0)
        {
            Orv::Core::Private::OnInvalidArrayNum(static_cast<uint64>(NewMax));
        }
        if (NewMax > ArrayMax)
        {
            // Reserves exactly NewMax, without the geometric slack that Emplace and Append add.
            ResizeAllocation(NewMax);
        }
    }

    // Sets the count; new elements are value-initialised.
    void SetNum(SizeType NewNum)
    {
        // Read before the call below overwrites it, since it marks where construction starts. When
        // shrinking, the loop does not run.
        const SizeType OldNum = ArrayNum;
        SetNumUninitialized(NewNum);
        for (SizeType Index = OldNum; Index < NewNum; ++Index)
        {
            ::new (static_cast<void*>(Data + Index)) ElementType();
        }
    }

    // Sets the count; new elements are left as the allocator gave them.
    void SetNumUninitialized(SizeType NewNum)
    {
        if (NewNum < 0)
        {
            Orv::Core::Private::OnInvalidArrayNum(static_cast<uint64>(NewNum));
        }
        // Shrinking destroys the tail but keeps the capacity. Growing allocates exactly NewNum, so
        // raising the count by one in a loop can reallocate each time; call Reserve first. For
        // types with a constructor, the caller must build the new slots before they are read or
        // destroyed.
        if (NewNum < ArrayNum)
        {
            DestructItems(NewNum, ArrayNum);
        }
        else if (NewNum > ArrayMax)
        {
            ResizeAllocation(NewNum);
        }
        ArrayNum = NewNum;
    }

    // Removes every element and sets the capacity to exactly Slack (0 frees the storage); the
    // storage is kept when its capacity already equals Slack.
    void Empty(SizeType Slack = 0)
    {
        if (Slack < 0)
        {
            Orv::Core::Private::OnInvalidArrayNum(static_cast<uint64>(Slack));
        }
        DestructItems(0, ArrayNum);
        ArrayNum = 0;
        if (ArrayMax != Slack)
        {
            FMemory::Free(Data);
            Data = Slack > 0 ? static_cast<ElementType*>(FMemory::Malloc(ByteCount(Slack), Alignment())) : nullptr;
            ArrayMax = Slack;
        }
    }

    // Only the three members change hands. Elements stay where they are, so pointers to them
    // remain valid but now belong to the other array.
    void Swap(TArray& Other) noexcept
    {
        std::swap(Data, Other.Data);
        std::swap(ArrayNum, Other.ArrayNum);
        std::swap(ArrayMax, Other.ArrayMax);
    }

private:
    // At least 16 bytes, more only when the element type demands it.
    static constexpr uint32 Alignment() { return alignof(ElementType) > 16 ? alignof(ElementType) : 16; }

    static uint64 ByteCount(SizeType Count)
    {
        const uint64 Bytes = static_cast<uint64>(Count) * sizeof(ElementType);
        // A product that wrapped no longer divides back to Count: 2^61 elements of 16 bytes wrap
        // to 0 bytes, and 0 / 16 is not 2^61.
        if (Bytes / sizeof(ElementType) != static_cast<uint64>(Count))
        {
            Orv::Core::Private::OnInvalidArrayNum(static_cast<uint64>(Count));
        }
        return Bytes;
    }

    // The capacity needed for Extra more elements, with geometric growth; aborts on overflow.
    SizeType GrowCount(SizeType Extra) const
    {
        using USize = std::make_unsigned_t<SizeType>;
        // Both operands are non-negative signed values, so their sum cannot wrap in 64 unsigned
        // bits, even for 64-bit counts.
        const uint64 Needed = static_cast<uint64>(ArrayNum) + static_cast<uint64>(Extra);
        // All ones shifted right by one is the largest SizeType, 0x7FFFFFFF for 32-bit counts.
        if (Needed > static_cast<uint64>(static_cast<USize>(-1) >> 1))
        {
            Orv::Core::Private::OnInvalidArrayNum(Needed);
        }
        if (static_cast<SizeType>(Needed) <= ArrayMax)
        {
            return ArrayMax;
        }
        // Adding one element at a time takes the capacity from 0 to 4, 10, 19 and so on. A larger
        // request wins: 30 more on a full array of 4 gives 34.
        const uint64 Grown = static_cast<uint64>(ArrayMax) + static_cast<uint64>(ArrayMax) / 2 + 4;
        const uint64 Limit = static_cast<uint64>(static_cast<USize>(-1) >> 1);
        // Near the limit the slack is cut to what SizeType can hold; that still covers Needed,
        // which was checked against the same limit.
        return static_cast<SizeType>(Needed > Grown ? Needed : (Grown > Limit ? Limit : Grown));
    }

    static ElementType* Allocate(SizeType NewMax)
    {
        return static_cast<ElementType*>(FMemory::Malloc(ByteCount(NewMax), Alignment()));
    }

    // NewMax must be at least ArrayNum or the move would overrun the new block; callers ensure it
    // by calling only when NewMax exceeds ArrayMax.
    void ResizeAllocation(SizeType NewMax) { AdoptStorage(Allocate(NewMax), NewMax); }

    // Moves the current elements into NewData (room for NewMax) and releases the old storage.
    void AdoptStorage(ElementType* NewData, SizeType NewMax)
    {
        if constexpr (std::is_trivially_copyable_v<ElementType>)
        {
            // An array without storage has null Data, which must not be passed to memcpy even for
            // zero bytes.
            if (ArrayNum > 0)
            {
                std::memcpy(static_cast<void*>(NewData), static_cast<const void*>(Data), ByteCount(ArrayNum));
            }
        }
        else
        {
            for (SizeType Index = 0; Index < ArrayNum; ++Index)
            {
                ::new (static_cast<void*>(NewData + Index)) ElementType(std::move(Data[Index]));
                // A moved-from element is still alive and needs its destructor before the old
                // block is freed.
                Data[Index].~ElementType();
            }
        }
        FMemory::Free(Data);
        Data = NewData;
        ArrayMax = NewMax;
    }

    // Ends the elements in [From, To) without changing ArrayNum, which is left to the caller. For
    // trivially destructible types it does nothing.
    void DestructItems(SizeType From, SizeType To)
    {
        if constexpr (!std::is_trivially_destructible_v<ElementType>)
        {
            for (SizeType Index = From; Index < To; ++Index)
            {
                Data[Index].~ElementType();
            }
        }
    }

    void RangeCheck(SizeType Index) const
    {
        // The bound is the count, not the capacity, so reserved slots cannot be reached by index.
        // Index equal to ArrayNum fails too.
        ORV_CHECK_TEXT((Index >= 0) & (Index < ArrayNum), "(Index >= 0) & (Index < ArrayNum)",
                       "Host/Core/Public/Array.h", u"Array index out of bounds: %lld from an array of size %lld",
                       static_cast<long long>(Index), static_cast<long long>(ArrayNum));
    }

    ElementType* Data = nullptr;
    SizeType ArrayNum = 0;
    SizeType ArrayMax = 0;
};

template <typename ElementType>
using TArray64 = TArray<ElementType, TSizedDefaultAllocator<64>>;

// A borrowed run of elements with a 64-bit count.
template <typename ElementType>
class TArrayView64
{
public:
    TArrayView64() = default;
    // Stores the pointer without copying or owning, so the elements must outlive the view and must
    // not be reallocated while it is in use.
    TArrayView64(ElementType* InData, int64 InNum) : Data(InData), ArrayNum(InNum)
    {
        ORV_CHECK_TEXT(ArrayNum >= 0, "ArrayNum >= 0", "Host/Core/Public/Array.h", u"");
    }

    int64 Num() const { return ArrayNum; }
    ElementType* GetData() const { return Data; }
    ElementType* begin() const { return Data; }
    ElementType* end() const { return Data + ArrayNum; }
    // Const applies to the view, not to what it refers to: elements stay writable unless
    // ElementType itself is const.
    ElementType& operator[](int64 Index) const
    {
        ORV_CHECK_TEXT((Index >= 0) & (Index < ArrayNum), "(Index >= 0) & (Index < ArrayNum)",
                       "Host/Core/Public/Array.h", u"Array index out of bounds: %lld from an array of size %lld",
                       static_cast<long long>(Index), static_cast<long long>(ArrayNum));
        return Data[Index];
    }

private:
    ElementType* Data = nullptr;
    int64 ArrayNum = 0;
};
