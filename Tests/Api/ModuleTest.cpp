// The module frame: entry point, categories, allocation routing, check and log conventions.
#include "HostFixture.h"
#include "ModuleInterface.h"

#include <new>

extern "C" IModuleInterface* InitializeModule();

namespace
{
class ModuleTest : public PixmillTest::FHostTest
{
};

TEST_F(ModuleTest, ModuleObjectAnswersAndFreesThroughHost)
{
    IModuleInterface* Module = InitializeModule();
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
        EXPECT_TRUE(Orv::Testing::SetLogVerbosity(Name, 5)) << Name;
    }
    EXPECT_FALSE(Orv::Testing::SetLogVerbosity("LogNothing", 5));
}

#if !PIXMILL_TEST_SANITIZED
// Sanitizer runtimes put their own operators ahead of the library's, so this runs unsanitised only.
TEST_F(ModuleTest, OperatorNewGoesToHostAllocator)
{
    ResetRecords();
    void* Zero = ::operator new(0);
    void* ZeroArray = ::operator new[](0);
    void* Aligned = ::operator new(100, std::align_val_t(64));
    const auto Mallocs = Recorder().GetMallocs();
    ASSERT_EQ(3u, Mallocs.size());
    EXPECT_EQ(1u, Mallocs[0].Size);
    EXPECT_EQ(16u, Mallocs[0].Alignment);
    EXPECT_EQ(1u, Mallocs[1].Size);
    EXPECT_EQ(100u, Mallocs[2].Size);
    EXPECT_EQ(64u, Mallocs[2].Alignment);
    EXPECT_NE(Zero, ZeroArray);
    ::operator delete(Zero);
    ::operator delete[](ZeroArray);
    ::operator delete(Aligned, std::align_val_t(64));
}
#endif
} // namespace
