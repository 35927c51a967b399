// The job split: job counts, pixel runs and row bands for several worker counts.
#include "HostFixture.h"
#include "ImageParallelFor.h"

#include <limits>

namespace
{
class JobPartitionTest : public PixmillTest::FHostTest
{
};

struct FPixelRow
{
    int32 Workers;
    int64 NumPixels;
    int32 ExpectedJobs;
    int64 ExpectedPerJob;
};

TEST_F(JobPartitionTest, PixelJobs)
{
    static const FPixelRow Rows[] = {
        // workers, pixels, jobs, pixels per job
        {8, 18496, 1, 18496},
        {8, 18497, 1, 18497}, // K = 1: not rounded to 64
        {1, 49152, 2, 24576}, // K = 3 >= 2W
        {1, 32768, 1, 32768}, // K = 2 < 2W
        {8, 4096 * 4096, 22, 762624},
        {8, 1920 * 1080, 22, 94272},
        {6, 4096 * 4096, 16, 1048576},  // 3W - 1 = 17 reduced to 16
        {0, 49152, 2, 24576},           // no workers counts as one
        {600, 4096 * 4096, 599, 28032}, // 2W > K = 1024: min(W, K) = 600, reduced to 599
        {3, 100000, 5, 20032},          // K = 6 >= 2W: 5 jobs of 20000 rounded to 20032
        // 3W and 2W beyond 2^31 must not wrap: min(W, K = 1024) = 1024, reduced to 1023 jobs of
        // ceil(2^24 / 1023) = 16401, rounded to 16448, which needs only 1021 jobs.
        {2147483647, 4096 * 4096, 1021, 16448},
    };
    for (const FPixelRow& Row : Rows)
    {
        Orv::Testing::SetWorkerCountOverride(Row.Workers);
        int64 PerJob = -1;
        EXPECT_EQ(Row.ExpectedJobs, ImageParallelForComputeNumJobsForPixels(PerJob, Row.NumPixels))
            << Row.Workers << " workers, " << Row.NumPixels << " pixels";
        EXPECT_EQ(Row.ExpectedPerJob, PerJob);
        if (Row.ExpectedJobs > 1)
        {
            EXPECT_EQ(0, PerJob % 64);
        }
        EXPECT_GE(Row.ExpectedJobs * PerJob, Row.NumPixels);
        EXPECT_LT((Row.ExpectedJobs - 1) * PerJob, Row.NumPixels);
    }
    ExpectNoChecks();
}

TEST_F(JobPartitionTest, NoPixelsIsOneEmptyJob)
{
    int64 PerJob = -1;
    EXPECT_EQ(1, ImageParallelForComputeNumJobsForPixels(PerJob, 0));
    EXPECT_EQ(0, PerJob);
    ExpectChecks({"NumPixels > 0", "(NumJobs-1)*OutNumPixelsPerJob < NumPixels"});
    EXPECT_EQ("Runtime/Pixmill/Private/Pixmill", Recorder().GetChecks()[0].File);
}

// Counts near the top of the 64-bit range: K no longer fits in 32 bits (reported, its low bits
// used), and the ceilings must not overflow on the way to a sound split.
TEST_F(JobPartitionTest, CountsNearTheTopOfTheRange)
{
    Orv::Testing::SetWorkerCountOverride(1);
    // K = 0x1800000000003, low 32 bits 3 >= 3W: 2 jobs of half the pixels.
    const int64 NumPixels = 0x600000000000C000;
    int64 PerJob = -1;
    EXPECT_EQ(2, ImageParallelForComputeNumJobsForPixels(PerJob, NumPixels));
    EXPECT_EQ(0x3000000000006000, PerJob);
    ExpectChecks({"IntFitsIn<OutType>(In)"});
    ResetRecords();

    // The largest height: one job (K's low bits are all ones), whose row count then loses its
    // high bits in the narrowing.
    const int64 MaxHeight = std::numeric_limits<int64>::max();
    int32 RowsPerJob = 0;
    EXPECT_EQ(1, ImageParallelForComputeNumJobsForRows(RowsPerJob, 1, MaxHeight));
    EXPECT_EQ(-1, RowsPerJob);
    ExpectChecks({"IntFitsIn<OutType>(In)", "IntFitsIn<OutType>(In)"});
    ResetRecords();

    // A width times height beyond 64 bits counts as the largest pixel count, not as a wrapped one.
    EXPECT_EQ(1, ImageParallelForComputeNumJobsForRows(RowsPerJob, 3, int64{1} << 62));
    EXPECT_EQ(0, RowsPerJob);
    ExpectChecks({"IntFitsIn<OutType>(In)", "IntFitsIn<OutType>(In)"});
}

TEST_F(JobPartitionTest, RowJobs)
{
    const struct
    {
        int32 Workers;
        int64 SizeX;
        int64 SizeY;
        int32 ExpectedJobs;
        int32 ExpectedRows;
    } Rows[] = {
        // workers, width, height, jobs, rows per job
        {8, 4096, 4096, 22, 187}, {8, 1920, 1080, 22, 50},
        {8, 100, 100, 1, 100},    {7, 5000, 7, 2, 4}, // K = 35000 / 16384 = 2 caps the count below the workers
        {2, 1000, 2000, 5, 400},
    };
    for (const auto& Row : Rows)
    {
        Orv::Testing::SetWorkerCountOverride(Row.Workers);
        int32 RowsPerJob = -1;
        const int32 NumJobs = ImageParallelForComputeNumJobsForRows(RowsPerJob, Row.SizeX, Row.SizeY);
        EXPECT_EQ(Row.ExpectedJobs, NumJobs) << Row.SizeX << "x" << Row.SizeY;
        EXPECT_EQ(Row.ExpectedRows, RowsPerJob);
    }
    ExpectNoChecks();
}

TEST_F(JobPartitionTest, RowJobsWithoutRowsOrWidth)
{
    int32 RowsPerJob = -1;
    EXPECT_EQ(1, ImageParallelForComputeNumJobsForRows(RowsPerJob, 100, 0));
    EXPECT_EQ(0, RowsPerJob);
    ExpectChecks({"SizeX > 0 && SizeY > 0"});
    ResetRecords();

    // No width but rows: the rows are still split (one job here, as the size is small).
    EXPECT_EQ(1, ImageParallelForComputeNumJobsForRows(RowsPerJob, 0, 50));
    EXPECT_EQ(50, RowsPerJob);
    ExpectChecks({"SizeX > 0 && SizeY > 0"});
}

TEST_F(JobPartitionTest, ViewBandsCrossSlices)
{
    Orv::Testing::SetWorkerCountOverride(8);
    FImage Image(1000, 1000, 2, ERawImageFormat::G8, EGammaSpace::Linear);
    int64 RowsPerJob = 0;
    const int32 NumJobs = FPixmill::ImageParallelForComputeNumJobs(Image, &RowsPerJob);
    EXPECT_EQ(22, NumJobs);
    EXPECT_EQ(91, RowsPerJob);

    FImageView Part;
    FPixmill::ImageParallelForMakePart(&Part, Image, 10, RowsPerJob);
    EXPECT_EQ(91, Part.SizeY);
    EXPECT_EQ(1, Part.NumSlices);
    EXPECT_EQ(1000, Part.SizeX);
    EXPECT_EQ(Image.RawData.GetData() + 910 * 1000, Part.RawData); // ends in row 0 of slice 1

    FPixmill::ImageParallelForMakePart(&Part, Image, NumJobs - 1, RowsPerJob);
    EXPECT_EQ(2000 - 21 * 91, Part.SizeY); // the last band is the short one
    ExpectNoChecks();

    FPixmill::ImageParallelForMakePart(&Part, Image, NumJobs, RowsPerJob);
    ExpectChecks({"StartY < SizeY"});
    EXPECT_EQ(0, Part.SizeY);
    EXPECT_EQ("Runtime/Pixmill/Private/ImageParallelFor", Recorder().GetChecks()[0].File);
    ResetRecords();

    // An index whose first row lies beyond 64 bits is past the end too, not wrapped into the image.
    FPixmill::ImageParallelForMakePart(&Part, Image, int64{1} << 62, RowsPerJob);
    ExpectChecks({"StartY < SizeY"});
    EXPECT_EQ(0, Part.SizeY);
    EXPECT_EQ(Image.RawData.GetData() + 2000 * 1000, Part.RawData);
}
} // namespace
