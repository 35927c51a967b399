// The fuzz harness over every kept fuzz regression input and every tool fixture: no broken rule,
// no failed check, no sanitizer report.
#include "DDSReaderHarness.h"
#include "FixtureManifest.h"
#include "HostFixture.h"

#include <filesystem>

namespace
{
// Feeds each regular file of the two data folders, apart from notes, lists and scripts, through
// RunDDSReaderHarness. Records are reset before each input, so a failed check is reported under
// the name of the file that caused it.
class FuzzRegressionTest : public PixmillTest::FHostTest
{
};

TEST_F(FuzzRegressionTest, KeptInputsAndFixturesRunClean)
{
    const PixmillTest::FScopedLibraryVerbosity Quiet(0);
    int32 NumInputs = 0;
    for (const char* Folder : {"/DDS/Fuzz", "/DDS/Fixtures"})
    {
        for (const auto& Entry : std::filesystem::directory_iterator(std::string(PIXMILL_TEST_DATA_DIR) + Folder))
        {
            const std::string Name = Entry.path().filename().string();
            const std::string Extension = Entry.path().extension().string();
            if (!Entry.is_regular_file() || Extension == ".md" || Extension == ".txt" || Extension == ".py")
            {
                continue;
            }
            SCOPED_TRACE(Name);
            ResetRecords();
            const std::vector<uint8_t> Bytes = PixmillTest::ReadWholeFile(Entry.path().string());
            PixmillFuzz::RunDDSReaderHarness(Bytes.data(), Bytes.size());
            ExpectNoChecks();
            ++NumInputs;
        }
    }
    // Without this floor, emptied folders would let the test pass having run nothing.
    EXPECT_GE(NumInputs, 17);
}
} // namespace
