// Normal maps from height fields whose normals are known in closed form, and the green and blue
// fixes of existing maps against numpy's values and hand-worked pixels.
#include "HostFixture.h"
#include "NormalMaps.h"

#include <cmath>
#include <fstream>
#include <iterator>

namespace
{
using namespace Pixmill::Companion;

class NormalMapsTest : public PixmillTest::FHostTest
{
protected:
    // A linear RGBA32F field whose red is Height(x, y), green and blue 0, alpha 1.
    template <typename FHeight>
    static FImage Field(int32 Width, int32 Height, FHeight&& HeightAt)
    {
        FImage Image(Width, Height, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
        FLinearColor* Pixels = reinterpret_cast<FLinearColor*>(Image.RawData.GetData());
        for (int32 Y = 0; Y < Height; ++Y)
        {
            for (int32 X = 0; X < Width; ++X)
            {
                Pixels[Y * Width + X] = FLinearColor(static_cast<float>(HeightAt(X, Y)), 0.0f, 0.0f, 1.0f);
            }
        }
        return Image;
    }

    // Expects the normal of slopes (SlopeX, SlopeY) at (X, Y), unsigned-encoded unless bSigned.
    static void ExpectNormal(const FImage& Normals, int32 X, int32 Y, double NX, double NY, bool bSigned,
                             const char* Label)
    {
        const double Length = std::sqrt(NX * NX + NY * NY + 1.0);
        const double Expected[3] = {NX / Length, NY / Length, 1.0 / Length};
        const FLinearColor& Pixel =
            reinterpret_cast<const FLinearColor*>(Normals.RawData.GetData())[Y * Normals.SizeX + X];
        const float Stored[3] = {Pixel.R, Pixel.G, Pixel.B};
        for (int32 Axis = 0; Axis < 3; ++Axis)
        {
            const double Value = bSigned ? Expected[Axis] : Expected[Axis] * 0.5 + 0.5;
            EXPECT_NEAR(Stored[Axis], Value, 1e-6) << Label << " at " << X << "," << Y << " axis " << Axis;
        }
        EXPECT_EQ(Pixel.A, 1.0f);
    }
};

// A plane h = a x + b y has slopes a and b wherever the differences stay inside; clamped edges
// see half of them, wrapped edges the jump to the far side.
TEST_F(NormalMapsTest, PlaneHasItsSlopes)
{
    constexpr int32 Width = 9;
    constexpr int32 Height = 6;
    constexpr double A = 0.03;
    constexpr double B = -0.05;
    const FImage Plane = Field(Width, Height, [](int32 X, int32 Y) { return 0.5 + A * X + B * Y; });
    const struct
    {
        ENormalConvention Convention;
        ENormalMapEncoding Encoding;
        EResampleEdge Edge;
        double GreenSign;
        const char* Label;
    } Rows[] = {
        // convention, encoding, edges, sign of green's slope, label
        {ENormalConvention::OpenGL, ENormalMapEncoding::Unsigned, EResampleEdge::Clamp, 1.0, "OpenGL"},
        {ENormalConvention::Direct3D, ENormalMapEncoding::Unsigned, EResampleEdge::Clamp, -1.0, "Direct3D"},
        {ENormalConvention::OpenGL, ENormalMapEncoding::Signed, EResampleEdge::Wrap, 1.0, "signed, wrapped"},
    };
    for (const auto& Row : Rows)
    {
        FHeightToNormalOptions Options;
        Options.Source = EHeightSource::Red;
        Options.Strength = 3.0f;
        Options.Convention = Row.Convention;
        Options.Encoding = Row.Encoding;
        Options.Edge = Row.Edge;
        FImage Normals;
        HeightToNormalMap(Plane, Normals, Options);
        ASSERT_EQ(Normals.Format, ERawImageFormat::RGBA32F);
        const bool bSigned = Row.Encoding == ENormalMapEncoding::Signed;
        const double S = Options.Strength;
        for (int32 Y = 1; Y + 1 < Height; ++Y)
        {
            for (int32 X = 1; X + 1 < Width; ++X)
            {
                ExpectNormal(Normals, X, Y, -S * A, Row.GreenSign * S * B, bSigned, Row.Label);
            }
        }
        // The left edge: clamped, (h(1) - h(0)) / 2; wrapped, (h(1) - h(W - 1)) / 2.
        const double EdgeSlope = Row.Edge == EResampleEdge::Clamp ? A / 2 : (A - A * (Width - 1)) / 2;
        ExpectNormal(Normals, 0, 2, -S * EdgeSlope, Row.GreenSign * S * B, bSigned, Row.Label);
    }
}

// A wrapped sine h = H sin(2 pi x / N): the central difference is H sin(2 pi / N) cos(2 pi x / N)
// at every pixel, seams included.
TEST_F(NormalMapsTest, WrappedSineHasItsSlopesEverywhere)
{
    constexpr int32 Size = 16;
    constexpr double Pi = 3.14159265358979323846;
    constexpr double Amplitude = 0.25;
    const FImage Sine = Field(Size, 3, [](int32 X, int32) { return 0.5 + Amplitude * std::sin(2 * Pi * X / Size); });
    FHeightToNormalOptions Options;
    Options.Source = EHeightSource::Red;
    Options.Strength = 1.0f;
    Options.Edge = EResampleEdge::Wrap;
    FImage Normals;
    HeightToNormalMap(Sine, Normals, Options);
    for (int32 X = 0; X < Size; ++X)
    {
        const double Slope = Amplitude * std::sin(2 * Pi / Size) * std::cos(2 * Pi * X / Size);
        ExpectNormal(Normals, X, 1, -Slope, 0.0, false, "sine");
    }
}

// Heights are the stored values: sRGB bytes are not decoded; luminance weighs Rec. 709.
TEST_F(NormalMapsTest, HeightSources)
{
    FImage Bytes(3, 1, 1, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    const uint8 Pixels[] = {0, 0, 0, 255, 10, 20, 30, 255, 20, 40, 60, 255}; // b, g, r, a
    std::memcpy(Bytes.RawData.GetData(), Pixels, sizeof(Pixels));
    const struct
    {
        const char* Name;
        double Slope; // at the middle pixel: (h(2) - h(0)) / 2
    } Rows[] = {
        {"r", 30.0 / 255.0},
        {"G", 20.0 / 255.0},
        {"b", 10.0 / 255.0},
        {"a", 0.0},
        {"Luminance", (0.2126 * 60 + 0.7152 * 40 + 0.0722 * 20) / 255.0 / 2.0},
    };
    for (const auto& Row : Rows)
    {
        FHeightToNormalOptions Options;
        ASSERT_TRUE(ParseHeightSource(Row.Name, Options.Source)) << Row.Name;
        Options.Strength = 1.0f;
        FImage Normals;
        HeightToNormalMap(Bytes, Normals, Options);
        ExpectNormal(Normals, 1, 0, -Row.Slope, 0.0, false, Row.Name);
    }
    EHeightSource Source;
    EXPECT_FALSE(ParseHeightSource("luma", Source));
    EXPECT_FALSE(ParseHeightSource("", Source));
}

TEST_F(NormalMapsTest, ReconstructZOfEveryByteAsNumpy)
{
    std::ifstream File(std::string(PIXMILL_TEST_DATA_DIR) + "/Operations/reconstruct-z.u8", std::ios::binary);
    const std::vector<uint8> Expected(std::istreambuf_iterator<char>(File), {});
    ASSERT_EQ(Expected.size(), 65536u);
    FImage Image(256, 256, 1, ERawImageFormat::BGRA8, EGammaSpace::Linear);
    for (int32 Index = 0; Index < 65536; ++Index)
    {
        uint8* Pixel = Image.RawData.GetData() + Index * 4;
        Pixel[0] = 7;                               // blue, rebuilt
        Pixel[1] = static_cast<uint8>(Index / 256); // green
        Pixel[2] = static_cast<uint8>(Index % 256); // red
        Pixel[3] = 99;
    }
    ReconstructNormalZ(Image, ENormalMapEncoding::Unsigned);
    int32 NumWrong = 0;
    for (int32 Index = 0; Index < 65536; ++Index)
    {
        const uint8* Pixel = Image.RawData.GetData() + Index * 4;
        const bool bRight =
            Pixel[0] == Expected[Index] && Pixel[1] == Index / 256 && Pixel[2] == Index % 256 && Pixel[3] == 99;
        if (!bRight && ++NumWrong <= 5)
        {
            ADD_FAILURE() << "red " << Index % 256 << " green " << Index / 256 << ": blue " << int32{Pixel[0]}
                          << ", not " << int32{Expected[Index]};
        }
    }
    EXPECT_EQ(NumWrong, 0);
}

// Float maps by hand: signed (1/2, 1/2) has z the square root of 1/2, (0, 0) has z 1; unsigned
// 1/2 is 0 and 1 is 1.
TEST_F(NormalMapsTest, FloatFixesByHand)
{
    const struct
    {
        ENormalMapEncoding Encoding;
        FLinearColor Pixel;
        float InvertedGreen;
        float Z;
    } Rows[] = {
        {ENormalMapEncoding::Signed, {0.5f, 0.5f, 0.3f, 0.5f}, -0.5f, static_cast<float>(0.70710678118654752440)},
        {ENormalMapEncoding::Signed, {0.0f, 0.0f, 0.3f, 0.5f}, -0.0f, 1.0f},
        {ENormalMapEncoding::Unsigned, {0.5f, 0.5f, 0.3f, 0.5f}, 0.5f, 1.0f},
        {ENormalMapEncoding::Unsigned, {1.0f, 0.5f, 0.3f, 0.5f}, 0.5f, 0.5f},
    };
    for (const auto& Row : Rows)
    {
        FImage Image(1, 1, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
        *reinterpret_cast<FLinearColor*>(Image.RawData.GetData()) = Row.Pixel;
        InvertNormalGreen(Image, Row.Encoding);
        const FLinearColor Inverted = *reinterpret_cast<const FLinearColor*>(Image.RawData.GetData());
        EXPECT_EQ(Inverted.G, Row.InvertedGreen) << Row.Pixel.G;
        EXPECT_EQ(Inverted.R, Row.Pixel.R);
        ReconstructNormalZ(Image, Row.Encoding);
        EXPECT_EQ(reinterpret_cast<const FLinearColor*>(Image.RawData.GetData())->B, Row.Z) << Row.Pixel.R;
    }
    // Unsigned bytes: 255 - c.
    FImage Bytes(1, 1, 1, ERawImageFormat::BGRA8, EGammaSpace::Linear);
    const uint8 Pixel[] = {1, 2, 3, 4};
    std::memcpy(Bytes.RawData.GetData(), Pixel, 4);
    InvertNormalGreen(Bytes, ENormalMapEncoding::Signed);
    EXPECT_EQ((std::vector<uint8>(Bytes.RawData.GetData(), Bytes.RawData.GetData() + 4)),
              (std::vector<uint8>{1, 253, 3, 4}));
}
} // namespace
