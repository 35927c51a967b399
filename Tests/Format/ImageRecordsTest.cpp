// Image records: sizes, validity, storage, swapping, slicing and typed views.
#include "HostFixture.h"

#include <limits>

namespace
{
// The tests provoke failed checks on purpose and call ResetRecords between steps, so that a later
// expectation does not see earlier failures.
class ImageRecordsTest : public PixmillTest::FHostTest
{
};

TEST_F(ImageRecordsTest, SizesAndStorage)
{
    FImage Image(4, 2, 3, ERawImageFormat::RGBA16F, EGammaSpace::Linear);
    EXPECT_EQ(24, Image.GetNumPixels());
    // 24 pixels of four 16-bit channels, 8 bytes each.
    EXPECT_EQ(192, Image.GetImageSizeBytes());
    EXPECT_EQ(192, Image.RawData.Num());

    Image.Init(16, 16, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    EXPECT_EQ(1, Image.NumSlices);
    EXPECT_EQ(1024, Image.RawData.Num());
    Image.Init(8, 8, ERawImageFormat::G8, EGammaSpace::Linear);
    EXPECT_EQ(64, Image.RawData.Num());
    // Going from 1024 bytes to 64 must also give up the spare capacity.
    EXPECT_EQ(64, Image.RawData.Max());

    // An unchanged byte size keeps the storage.
    const uint8* Storage = Image.RawData.GetData();
    // 4 x 4 x 4 is 64 bytes again, the same as 8 x 8, so the pointer must not change.
    Image.Init(FImageInfo(4, 4, 4, ERawImageFormat::G8, EGammaSpace::Linear));
    EXPECT_EQ(Storage, Image.RawData.GetData());

    FImage Empty(0, 0, 1, ERawImageFormat::G8, EGammaSpace::Linear);
    EXPECT_TRUE(Empty.IsImageInfoValid());
    EXPECT_EQ(0, Empty.RawData.Num());
    ExpectNoChecks();
}

TEST_F(ImageRecordsTest, InvalidDescriptionIsReportedAndStillSized)
{
    // A float format must be linear, so sRGB fails the check. The image is still allocated, 16
    // pixels of 16 bytes, and keeps the gamma space it was given.
    FImage Image(4, 4, 1, ERawImageFormat::RGBA32F, EGammaSpace::sRGB);
    ExpectChecks({"Image.IsImageInfoValid()"});
    EXPECT_EQ(256, Image.RawData.Num());
    EXPECT_EQ(EGammaSpace::sRGB, Image.GammaSpace);
    ResetRecords();

    FImage Unknown(4, 4, 1, static_cast<ERawImageFormat::Type>(9), EGammaSpace::Linear);
    // An unknown format counts as zero bytes per pixel, so nothing is stored.
    EXPECT_EQ(0, Unknown.RawData.Num());
    const std::vector<std::string> Checks = FailedChecks();
    ASSERT_FALSE(Checks.empty());
    EXPECT_EQ("0", Checks.front()); // the bytes-per-pixel lookup
}

// The 8-bit formats accept sRGB or Pow22, while the 16-bit and float rows need Linear. The value
// Invalid is refused, yet numbers outside the enums can pass: format 9 is valid when linear, and
// gamma space 4 is valid for BGRA8. A size of zero is valid and a negative one is not.
TEST_F(ImageRecordsTest, Validity)
{
    const struct
    {
        ERawImageFormat::Type Format;
        EGammaSpace Gamma;
        int32 SizeX;
        bool bValid;
    } Rows[] = {
        // format, gamma space, width, valid
        {ERawImageFormat::BGRA8, EGammaSpace::Pow22, 1, true},
        {ERawImageFormat::G8, EGammaSpace::sRGB, 1, true},
        {ERawImageFormat::G16, EGammaSpace::sRGB, 1, false},
        {ERawImageFormat::RGBA32F, EGammaSpace::Invalid, 1, false},
        {ERawImageFormat::Invalid, EGammaSpace::Linear, 1, false},
        {static_cast<ERawImageFormat::Type>(9), EGammaSpace::Linear, 1, true},
        {ERawImageFormat::BGRA8, static_cast<EGammaSpace>(4), 1, true},
        {ERawImageFormat::R16F, static_cast<EGammaSpace>(4), 1, false},
        {ERawImageFormat::G8, EGammaSpace::Linear, -1, false},
        {ERawImageFormat::G8, EGammaSpace::Linear, 0, true},
    };
    for (const auto& Row : Rows)
    {
        EXPECT_EQ(Row.bValid, FImageInfo(Row.SizeX, 1, 1, Row.Format, Row.Gamma).IsImageInfoValid())
            << int(Row.Format) << " " << int(Row.Gamma) << " " << Row.SizeX;
    }
}

TEST_F(ImageRecordsTest, OverflowingByteCountIsNegative)
{
    const int32 Max = std::numeric_limits<int32>::max();
    // The product of the three sizes is close to 2^93, so it cannot be held in 64 bits.
    EXPECT_EQ(-1, FImageInfo(Max, Max, Max, ERawImageFormat::G8, EGammaSpace::Linear).GetNumPixels());
    EXPECT_LT(FImageInfo(Max, Max, Max, ERawImageFormat::RGBA32F, EGammaSpace::Linear).GetImageSizeBytes(), 0);
    // (2^31-1)^2 pixels fit in 64 bits; 16 bytes each do not.
    const FImageInfo Wide(Max, Max, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    EXPECT_GT(Wide.GetNumPixels(), 0);
    EXPECT_EQ(-1, Wide.GetImageSizeBytes());
}

// Uses plain TEST because the abort happens in a child process. GoogleTest runs suites whose names
// end in DeathTest before the others.
TEST(ImageRecordsDeathTest, HugeOrNegativeSizesAbortInsteadOfWrapping)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int32 Max = std::numeric_limits<int32>::max();
    // The byte count overflows to a negative number, which the array refuses.
    EXPECT_DEATH(FImage(Max, Max, 4, ERawImageFormat::RGBA32F, EGammaSpace::Linear), "Invalid array num");
    // One negative side makes the count -4.
    EXPECT_DEATH(FImage(-1, 4, 1, ERawImageFormat::G8, EGammaSpace::Linear), "Invalid array num");
}

TEST_F(ImageRecordsTest, SwapExchangesWithoutCopying)
{
    FImage A(2, 2, 1, ERawImageFormat::G8, EGammaSpace::sRGB);
    FImage B(3, 1, 2, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    // Taken before the swap, so that equal pointers afterwards prove the storage changed hands
    // rather than being copied.
    const uint8* DataA = A.RawData.GetData();
    const uint8* DataB = B.RawData.GetData();
    A.Swap(B);
    EXPECT_EQ(DataB, A.RawData.GetData());
    EXPECT_EQ(DataA, B.RawData.GetData());
    EXPECT_EQ(3, A.SizeX);
    EXPECT_EQ(2, A.NumSlices);
    EXPECT_EQ(ERawImageFormat::RGBA32F, A.Format);
    EXPECT_EQ(EGammaSpace::sRGB, B.GammaSpace);
    EXPECT_EQ(4, B.RawData.Num());
}

TEST_F(ImageRecordsTest, Slices)
{
    FImage Image(4, 4, 3, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    const FImageView Slice = Image.GetSlice(2);
    // A slice is 4 x 4 x 16 = 256 bytes, so slice 2 starts at byte 512.
    EXPECT_EQ(Image.RawData.GetData() + 512, Slice.RawData);
    EXPECT_EQ(1, Slice.NumSlices);
    EXPECT_EQ(4, Slice.SizeY);
    const FImageView ViewSlice = FImageView(Image).GetSlice(1);
    EXPECT_EQ(Image.RawData.GetData() + 256, ViewSlice.RawData);
    ExpectNoChecks();

    (void)Image.GetSlice(3);
    // Index 3 is one past the last of three slices.
    ExpectChecks({"SliceIndex >= 0 && SliceIndex < NumSlices"});
    ResetRecords();

    // 100 bytes no longer match the 768 that the description calls for.
    Image.RawData.SetNumUninitialized(100);
    (void)Image.GetSlice(0);
    ExpectChecks({"RawData.Num() == NumSlices * BytesPerSlice"});
}

TEST_F(ImageRecordsTest, SliceChecksOfUnusualDescriptions)
{
    // An unknown format has no bytes per pixel: reported once per slice taken, and every slice
    // starts at the first byte.
    FImage Unknown(4, 4, 2, static_cast<ERawImageFormat::Type>(9), EGammaSpace::Linear);
    // Constructing the image already reports failed checks; they are cleared so that only those of
    // GetSlice are counted.
    ResetRecords();
    EXPECT_EQ(Unknown.RawData.GetData(), Unknown.GetSlice(1).RawData);
    ExpectChecks({"0"});
    ResetRecords();
    (void)FImageView(Unknown).GetSlice(1);
    ExpectChecks({"0"});
    ResetRecords();
    (void)Unknown.GetSlice(2);
    // The index check is reported before the bytes-per-pixel lookup.
    ExpectChecks({"SliceIndex >= 0 && SliceIndex < NumSlices", "0"});
    ResetRecords();

    // A description claiming 4 slices of 2^62 bytes: the product exceeds 64 bits, so it cannot
    // match the storage, and taking the slice must not overflow.
    FImage Claimed(1, 1, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    // Setting the fields directly changes the description but leaves the storage at 16 bytes. The
    // claimed total is 2^64, which would wrap to 0 in 64-bit arithmetic.
    Claimed.SizeX = 1 << 30;
    Claimed.SizeY = 1 << 28;
    Claimed.NumSlices = 4;
    const FImageView Slice = Claimed.GetSlice(3);
    ExpectChecks({"RawData.Num() == NumSlices * BytesPerSlice"});
    // Only the slice's description is examined; its pointer must not be read through.
    EXPECT_EQ(1, Slice.NumSlices);
    EXPECT_EQ(1 << 28, Slice.SizeY);
}

TEST_F(ImageRecordsTest, TypedViews)
{
    FImage Image(3, 2, 1, ERawImageFormat::RGBA16, EGammaSpace::Linear);
    EXPECT_EQ(24, Image.AsRGBA16().Num()); // four channels a pixel
    ExpectNoChecks();
    // The 48 bytes of storage make 12 four-byte colours. The wrong format is reported, but the
    // view is still returned, sized from the storage.
    EXPECT_EQ(6, Image.AsBGRA8().Num() / 2);
    ExpectChecks({"Format == ERawImageFormat::BGRA8"});
    ResetRecords();

    FImage Floats(2, 2, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    EXPECT_EQ(4, Floats.AsRGBA32F().Num());
    FImageView View(Floats);
    View.GammaSpace = EGammaSpace::sRGB;
    // The gamma mismatch is likewise reported without emptying the view.
    EXPECT_EQ(4, View.AsRGBA32F().Num());
    ExpectChecks({"GammaSpace == EGammaSpace::Linear"});
    ResetRecords();

    View.Format = ERawImageFormat::R32F;
    // Linear is restored so that the format is the only thing wrong.
    View.GammaSpace = EGammaSpace::Linear;
    (void)View.AsRGBA32F();
    ExpectChecks({"Format == ERawImageFormat::RGBA32F"});
}

// A default record is empty but, unlike the zero-sized image above, not valid, because its format
// and gamma space are both Invalid.
TEST_F(ImageRecordsTest, DefaultRecordsAreEmptyAndInvalid)
{
    const FImage Image;
    const FImageView View;
    EXPECT_EQ(0, Image.GetNumPixels());
    EXPECT_EQ(nullptr, View.RawData);
    EXPECT_EQ(ERawImageFormat::Invalid, Image.Format);
    EXPECT_EQ(EGammaSpace::Invalid, View.GammaSpace);
    EXPECT_FALSE(FImageInfo().IsImageInfoValid());
}
} // namespace
