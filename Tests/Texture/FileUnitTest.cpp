// The companion's file unit: outputs that appear only when complete and keep the replaced file's
// mode, protected files, and bounded reading of pipes.
#include "FileIO.h"
#include "HostFixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace
{
using namespace Pixmill::Companion;

class FileUnitTest : public PixmillTest::FHostTest
{
protected:
    void SetUp() override
    {
        FHostTest::SetUp();
        char Template[] = "/tmp/pixmill-file-unit-XXXXXX";
        ASSERT_NE(mkdtemp(Template), nullptr);
        Directory = Template;
    }
    void TearDown() override
    {
        [[maybe_unused]] const int Ignored = std::system(("rm -rf '" + Directory + "'").c_str());
        FHostTest::TearDown();
    }

    static std::string Contents(const std::string& Path)
    {
        std::ifstream File(Path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
    }

    std::string Directory;
};

// Nothing is at the target until Finish, a replaced file keeps its mode, and an output abandoned
// before Finish leaves the old file as it was.
TEST_F(FileUnitTest, OutputAppearsOnlyWhenComplete)
{
    const std::string Path = Directory + "/out.bin";
    {
        FOutputFile Output;
        FStatus Status;
        ASSERT_TRUE(Output.Open(Path, 5, Status, false)) << Status.Message;
        ASSERT_TRUE(Output.Write("hello", 5));
        EXPECT_NE(access(Path.c_str(), F_OK), 0);
        ASSERT_TRUE(Output.Finish(Status)) << Status.Message;
    }
    EXPECT_EQ(Contents(Path), "hello");
    ASSERT_EQ(chmod(Path.c_str(), 0640), 0);
    {
        FOutputFile Abandoned;
        FStatus Status;
        ASSERT_TRUE(Abandoned.Open(Path, 3, Status, false));
        ASSERT_TRUE(Abandoned.Write("bye", 3));
    }
    EXPECT_EQ(Contents(Path), "hello");
    FStatus Status;
    ASSERT_TRUE(WriteFileAtomically(Path, "again", 5, Status)) << Status.Message;
    EXPECT_EQ(Contents(Path), "again");
    struct stat After = {};
    ASSERT_EQ(stat(Path.c_str(), &After), 0);
    EXPECT_EQ(After.st_mode & 07777, 0640u);
    // No temporary is left beside it.
    EXPECT_EQ(std::system(("test $(ls -A '" + Directory + "' | wc -l) -eq 1").c_str()), 0);
}

// Refusals: a protected file (Refused), a directory (Unsupported), a missing directory
// (CannotCreate, with the directory to name).
TEST_F(FileUnitTest, OutputRefusals)
{
    const std::string Path = Directory + "/input.bin";
    FStatus Status;
    ASSERT_TRUE(WriteFileAtomically(Path, "x", 1, Status));
    ProtectFile(Path);
    FStatus Protected;
    EXPECT_FALSE(WriteFileAtomically(Path, "y", 1, Protected));
    EXPECT_EQ(Protected.Code, EStatusCode::Refused);
    AllowReplacingProtectedFiles(true);
    FStatus Allowed;
    EXPECT_TRUE(WriteFileAtomically(Path, "y", 1, Allowed)) << Allowed.Message;
    AllowReplacingProtectedFiles(false);

    FStatus IsDirectory;
    EXPECT_FALSE(WriteFileAtomically(Directory, "z", 1, IsDirectory));
    EXPECT_EQ(IsDirectory.Code, EStatusCode::Unsupported);
    EXPECT_EQ(IsDirectory.Message, "is a directory");

    FStatus Missing;
    std::string Where;
    EXPECT_FALSE(WriteFileAtomically(Directory + "/none/out.bin", "z", 1, Missing, &Where));
    EXPECT_EQ(Missing.Code, EStatusCode::CannotCreate);
    EXPECT_EQ(Missing.Message, "No such file or directory");
    EXPECT_EQ(Where, Directory + "/none");
}

// A pipe is read up to the bytes asked for and no further: what follows stays in the pipe.
TEST_F(FileUnitTest, PipesAreReadNoFurtherThanAsked)
{
    int Ends[2];
    ASSERT_EQ(pipe(Ends), 0);
    const char Bytes[] = "0123456789";
    ASSERT_EQ(write(Ends[1], Bytes, 10), 10);
    close(Ends[1]);
    {
        FInputFile Input;
        FStatus Status;
        ASSERT_TRUE(Input.Open("/proc/self/fd/" + std::to_string(Ends[0]), Status)) << Status.Message;
        EXPECT_TRUE(Input.IsStream());
        ASSERT_TRUE(Input.Read(4, Status));
        EXPECT_EQ(Input.Size(), 4u);
        EXPECT_EQ(std::memcmp(Input.Data(), "0123", 4), 0);
    }
    char Rest[16] = {};
    EXPECT_EQ(read(Ends[0], Rest, sizeof(Rest)), 6);
    EXPECT_STREQ(Rest, "456789");
    close(Ends[0]);

    FInputFile Missing;
    FStatus Status;
    EXPECT_FALSE(Missing.Open(Directory + "/absent", Status));
    EXPECT_EQ(Status.Code, EStatusCode::CannotRead);
    EXPECT_EQ(Status.Message, "No such file or directory");
}
} // namespace
