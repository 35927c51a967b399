// The module frame: entry point, categories, allocation routing, check and log conventions.
#include "HostFixture.h"
#include "Logging.h"
#include "ModuleInterface.h"

#include <new>

// Checks the object that InitializeModule returns, the log categories found by name, and the
// global operator new forms. Where memory matters, the tests compare the sizes and alignments that
// the fixture's recorder saw the host being asked for. The operator test clears those records for
// each table row, so its counts belong to that row alone.
extern "C" IModuleInterface* InitializeModule();

namespace
{
class ModuleTest : public PixmillTest::FHostTest
{
};

TEST_F(ModuleTest, ModuleObjectAnswersAndFreesThroughHost)
{
    IModuleInterface* Module = InitializeModule();
    // Taken straight after the creation, because the last record is read below as the allocation
    // of the module object.
    const auto Mallocs = Recorder().GetMallocs();
    ASSERT_FALSE(Mallocs.empty());
    EXPECT_EQ(16u, Mallocs.back().Alignment);
    EXPECT_TRUE(Module->CanReloadWhileRunning());
    EXPECT_TRUE(Module->CanShutDownWithHost());
    EXPECT_FALSE(Module->IsApplicationModule());
    delete Module;
}

TEST_F(ModuleTest, CategoriesExistWithLogVerbosity)
{
    for (const char* Name : {"LogDDSFile", "LogPixmill", "LogPixmillUtils"})
    {
        const FLogCategoryBase* Category = FLogCategoryBase::Find(Name);
        // Stops the test on a missing category, since the lines below dereference the pointer.
        ASSERT_NE(nullptr, Category) << Name;
        EXPECT_EQ(ELogVerbosity::Log, Category->GetDefaultVerbosity()) << Name;
        EXPECT_EQ(ELogVerbosity::VeryVerbose, Category->GetCompileTimeVerbosity()) << Name;
        EXPECT_TRUE(Orv::Testing::SetLogVerbosity(Name, 5)) << Name;
        // Pins the layout as well as the value: the verbosity just set must be readable at offset
        // 0 of the category object.
        EXPECT_EQ(5, *reinterpret_cast<const uint8*>(Category)) << Name; // the first byte
    }
    EXPECT_FALSE(Orv::Testing::SetLogVerbosity("LogNothing", 5));
}

#if !PIXMILL_TEST_SANITIZED
// Sanitizer runtimes put their own operators ahead of the library's, so this runs unsanitised only.
TEST_F(ModuleTest, EveryOperatorNewGoesToHostAllocator)
{
    // Each row pairs an allocation with the release of the same form, as aligned blocks must go
    // back through the aligned delete. The lambdas capture nothing, so they convert to plain
    // function pointers.
    const struct
    {
        const char* Form;
        void* (*Allocate)();
        void (*Release)(void*);
        uint64 ExpectedSize;
        uint32 ExpectedAlignment;
    } Rows[] = {
        // form, allocation, release, size asked of the host, alignment asked of the host
        {"new(0)", [] { return ::operator new(0); }, [](void* P) { ::operator delete(P); }, 1, 16},
        {"new[](0)", [] { return ::operator new[](0); }, [](void* P) { ::operator delete[](P); }, 1, 16},
        {"new(24, nothrow)", [] { return ::operator new(24, std::nothrow); },
         [](void* P) { ::operator delete(P, std::nothrow); }, 24, 16},
        {"new[](0, nothrow)", [] { return ::operator new[](0, std::nothrow); },
         [](void* P) { ::operator delete[](P, std::nothrow); }, 1, 16},
        {"new(100, align 64)", [] { return ::operator new(100, std::align_val_t(64)); },
         [](void* P) { ::operator delete(P, std::align_val_t(64)); }, 100, 64},
        {"new[](0, align 8)", [] { return ::operator new[](0, std::align_val_t(8)); },
         [](void* P) { ::operator delete[](P, std::align_val_t(8)); }, 1, 8},
        {"new(0, align 128, nothrow)", [] { return ::operator new(0, std::align_val_t(128), std::nothrow); },
         [](void* P) { ::operator delete(P, std::align_val_t(128), std::nothrow); }, 1, 128},
        {"new[](40, align 32, nothrow)", [] { return ::operator new[](40, std::align_val_t(32), std::nothrow); },
         [](void* P) { ::operator delete[](P, std::align_val_t(32), std::nothrow); }, 40, 32},
    };
    for (const auto& Row : Rows)
    {
        ResetRecords();
        void* First = Row.Allocate();
        // Both blocks are live at once; if the first were released before this call, its address
        // could be reused and the distinctness check would mean nothing.
        void* Second = Row.Allocate();
        const auto Mallocs = Recorder().GetMallocs();
        // An exact count also guards the indexing of the records below.
        ASSERT_EQ(2u, Mallocs.size()) << Row.Form;
        EXPECT_EQ(Row.ExpectedSize, Mallocs[0].Size) << Row.Form;
        EXPECT_EQ(Row.ExpectedAlignment, Mallocs[0].Alignment) << Row.Form;
        EXPECT_NE(First, Second) << Row.Form; // distinct blocks, even of size 0
        Row.Release(First);
        Row.Release(Second);
    }
}
#endif
} // namespace
