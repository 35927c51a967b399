// Cube counts of the extension header whose face count passes or exceeds the array limit, including
// counts whose six-fold product wraps in 32 bits (2^31 + 1 cubes would wrap to 6 faces).
#include "DDSFile.h"
#include "HostFixture.h"

#include <cstring>
#include <memory>
#include <vector>

namespace
{
using namespace Orv::DDS;

class CubeArrayCountTest : public PixmillTest::FHostTest
{
};

std::vector<uint8_t> CubeArrayHeader(uint32 NumCubes)
{
    std::vector<uint8_t> File(148 + 6 * 16, 0);
    const auto Put = [&File](size_t Offset, uint32 Value) { std::memcpy(&File[Offset], &Value, 4); };
    std::memcpy(File.data(), "DDS ", 4);
    Put(4, 124);
    Put(12, 2);   // height
    Put(16, 2);   // width
    Put(80, 0x4); // FourCC follows
    std::memcpy(&File[84], "DX10", 4);
    Put(108, 0x1000); // caps: texture, no mip count
    Put(128, 87);     // B8G8R8A8_UNORM
    Put(132, 3);      // two-dimensional
    Put(136, 0x4);    // cube
    Put(140, NumCubes);
    return File;
}

TEST_F(CubeArrayCountTest, FaceCountMustFitWithoutWrapping)
{
    struct FCase
    {
        uint32 NumCubes;
        uint32 ExpectedFaces; // 0: refused as too large
    };
    const FCase Cases[] = {{1, 6}, {174762, 1048572}, {174763, 0}, {0x2AAAAAAB, 0}, {0x80000001, 0}, {0xFFFFFFFF, 0}};
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.NumCubes);
        ResetRecords();
        const std::vector<uint8_t> Bytes = CubeArrayHeader(Case.NumCubes);
        EDDSError Error = EDDSError::Ok;
        const std::unique_ptr<FDDSFile> File(
            FDDSFile::CreateFromDDSInMemory(Bytes.data(), static_cast<int64>(Bytes.size()), &Error, true));
        if (Case.ExpectedFaces == 0)
        {
            EXPECT_EQ(EDDSError::InvalidSize, Error);
            EXPECT_EQ(nullptr, File);
            ExpectLogs(
                {"LogDDSFile|3|ArraySize " + std::to_string(Case.NumCubes) + "x of DDS exceed maximum of 1048575."});
            continue;
        }
        ASSERT_EQ(EDDSError::Ok, Error);
        EXPECT_EQ(Case.ExpectedFaces, File->ArraySize);
        EXPECT_EQ(DDSFlagCubemap, File->Flags);
    }
    // One cube with its six 2 x 2 faces present reads whole.
    const std::vector<uint8_t> Bytes = CubeArrayHeader(1);
    EDDSError Error;
    const std::unique_ptr<FDDSFile> File(
        FDDSFile::CreateFromDDSInMemory(Bytes.data(), static_cast<int64>(Bytes.size()), &Error));
    ASSERT_EQ(EDDSError::Ok, Error);
    EXPECT_EQ(6, File->Mips.Num());
}
} // namespace
