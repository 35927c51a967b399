// The module frame: entry point, module object, log categories and allocation routing.
#include "ModuleInterface.h"
#include "Memory.h"
#include "Name.h"
#include "PixmillPrivate.h"

#include <cstddef>
#include <new>

// Constructed in this order when the library loads, destroyed in reverse when it unloads; a
// single translation unit fixes the order.
FLogCategoryBase LogDDSFile(FName(u"LogDDSFile", FNAME_Add), ELogVerbosity::Log, ELogVerbosity::VeryVerbose);
FLogCategoryBase LogPixmill(FName(u"LogPixmill", FNAME_Add), ELogVerbosity::Log, ELogVerbosity::VeryVerbose);
FLogCategoryBase LogPixmillUtils(FName(u"LogPixmillUtils", FNAME_Add), ELogVerbosity::Log, ELogVerbosity::VeryVerbose);

namespace
{
// The library does no start-up or shut-down work; the object exists for the host to hold.
class FDefaultModuleImpl final : public IModuleInterface
{
public:
    ~FDefaultModuleImpl() override = default;

    // The interface's destructor is virtual, so a delete through an IModuleInterface pointer
    // selects this member. It pairs with the FMemory::Malloc call in InitializeModule and returns
    // the block to the allocator it came from.
    static void operator delete(void* Block) { FMemory::Free(Block); }

    void OnModuleStartup() override {}
    void OnModuleShutdown() override {}
    void OnBeforeModuleUnload() override {}
    void OnAfterModuleReload() override {}
    bool CanReloadWhileRunning() override { return true; }
    bool CanShutDownWithHost() override { return true; }
    bool IsApplicationModule() const override { return false; }
};

// Serves the forms of new that take no alignment. It must not fall below the compiler's own
// default, because only types that need more than that reach the align_val_t forms.
constexpr uint32 DefaultNewAlignment = 16;

// A request for 0 bytes becomes 1, since operator new has to return a non-null pointer even for an
// empty array: new char[0] asks Malloc for 1 byte, while a request for 24 stays 24.
void* AllocateForNew(std::size_t Size, uint32 Alignment)
{
    return FMemory::Malloc(Size == 0 ? 1 : Size, Alignment);
}
} // namespace

// C linkage keeps the exported name unmangled, so it can be looked up as written. Each call builds
// a separate object that the caller owns and ends with a plain delete.
extern "C" ORV_EXPORT IModuleInterface* InitializeModule()
{
    void* Block = FMemory::Malloc(sizeof(FDefaultModuleImpl), 16);
    return ::new (Block) FDefaultModuleImpl();
}

// Every new and delete in the process goes to the host allocator.
ORV_EXPORT void* operator new(std::size_t Size)
{
    return AllocateForNew(Size, DefaultNewAlignment);
}
ORV_EXPORT void* operator new[](std::size_t Size)
{
    return AllocateForNew(Size, DefaultNewAlignment);
}
ORV_EXPORT void* operator new(std::size_t Size, const std::nothrow_t&) noexcept
{
    return AllocateForNew(Size, DefaultNewAlignment);
}
ORV_EXPORT void* operator new[](std::size_t Size, const std::nothrow_t&) noexcept
{
    return AllocateForNew(Size, DefaultNewAlignment);
}
// The compiler picks this form for over-aligned types: one declared alignas(64) arrives with
// Alignment 64, narrowed to the 32 bits the helper takes.
ORV_EXPORT void* operator new(std::size_t Size, std::align_val_t Alignment)
{
    return AllocateForNew(Size, static_cast<uint32>(Alignment));
}
ORV_EXPORT void* operator new[](std::size_t Size, std::align_val_t Alignment)
{
    return AllocateForNew(Size, static_cast<uint32>(Alignment));
}
ORV_EXPORT void* operator new(std::size_t Size, std::align_val_t Alignment, const std::nothrow_t&) noexcept
{
    return AllocateForNew(Size, static_cast<uint32>(Alignment));
}
ORV_EXPORT void* operator new[](std::size_t Size, std::align_val_t Alignment, const std::nothrow_t&) noexcept
{
    return AllocateForNew(Size, static_cast<uint32>(Alignment));
}

// A block released here or through the forms below must have come from FMemory::Malloc, as the
// operators new above ensure.
ORV_EXPORT void operator delete(void* Block) noexcept
{
    FMemory::Free(Block);
}
ORV_EXPORT void operator delete[](void* Block) noexcept
{
    FMemory::Free(Block);
}
// A delete expression does not select this form; it runs when a constructor throws after the
// matching nothrow new.
ORV_EXPORT void operator delete(void* Block, const std::nothrow_t&) noexcept
{
    FMemory::Free(Block);
}
ORV_EXPORT void operator delete[](void* Block, const std::nothrow_t&) noexcept
{
    FMemory::Free(Block);
}
ORV_EXPORT void operator delete(void* Block, std::size_t) noexcept
{
    FMemory::Free(Block);
}
ORV_EXPORT void operator delete[](void* Block, std::size_t) noexcept
{
    FMemory::Free(Block);
}
ORV_EXPORT void operator delete(void* Block, std::align_val_t) noexcept
{
    FMemory::Free(Block);
}
ORV_EXPORT void operator delete[](void* Block, std::align_val_t) noexcept
{
    FMemory::Free(Block);
}
ORV_EXPORT void operator delete(void* Block, std::align_val_t, const std::nothrow_t&) noexcept
{
    FMemory::Free(Block);
}
ORV_EXPORT void operator delete[](void* Block, std::align_val_t, const std::nothrow_t&) noexcept
{
    FMemory::Free(Block);
}
// Size and alignment are dropped: Free is given the pointer alone.
ORV_EXPORT void operator delete(void* Block, std::size_t, std::align_val_t) noexcept
{
    FMemory::Free(Block);
}
ORV_EXPORT void operator delete[](void* Block, std::size_t, std::align_val_t) noexcept
{
    FMemory::Free(Block);
}
