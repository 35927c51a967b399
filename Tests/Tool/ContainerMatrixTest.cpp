// Every container into every container: small files written by other programs (Pillow,
// ImageMagick, oiiotool; Tests/Data/Tool/Containers/make-fixtures.sh), one per pixel layout, are
// converted by pixmill into each container it writes, and compare finds the output equal to the
// input wherever the output container holds the input's values without loss (the mapping table
// of the image files: 8-bit in PNG, TGA and DDS, 16-bit in PNG and DDS, half and float in EXR and
// DDS, shared exponents in HDR, and every layout as float in EXR), and reads it back in every case.
#include "DdsBytes.h"
#include "ToolRunner.h"

#include <cctype>
#include <functional>
#include <iterator>

namespace PixmillToolTest
{
namespace
{
// The containers written, in the order of the Expected column.
const char* const OutputExtensions[] = {".dds", ".png", ".jpg", ".tga", ".hdr", ".exr"};

struct FMatrixRow
{
    const char* File;
    const char* ReadAs;   // the raw format and gamma space info names
    const char* Expected; // per output: E equal to the input, L lossy (written and read back)
};

class ToolContainerMatrixTest : public FToolTest, public ::testing::WithParamInterface<FMatrixRow>
{
};

// File, what it is read into, and for .dds .png .jpg .tga .hdr .exr whether it comes out equal.
const FMatrixRow MatrixRows[] = {
    {"rgba8.png", "BGRA8 sRGB", "EELELE"},     {"grey8.png", "G8 sRGB", "EELELE"},
    {"rgba16.png", "RGBA16 Linear", "EELLLE"}, {"grey16.png", "G16 Linear", "EELLLE"},
    {"rgb8.jpg", "BGRA8 sRGB", "EELELE"},      {"rgba8-rle.tga", "BGRA8 sRGB", "EELELE"},
    {"rgb8.bmp", "BGRA8 sRGB", "EELELE"},      {"rgbe.hdr", "BGRE8 Linear", "ELLLEE"},
    {"half.exr", "RGBA16F Linear", "ELLLLE"},  {"float.exr", "RGBA32F Linear", "ELLLLE"},
    {"r-half.exr", "R16F Linear", "ELLLLE"},   {"r-float.exr", "R32F Linear", "ELLLLE"},
};

// Converts Input into every container and expects compare's verdict of Expected.
void ConvertIntoEveryContainer(const std::string& Input, const char* Expected,
                               const std::function<std::string(const std::string&)>& Scratch)
{
    for (size_t Index = 0; Index < std::size(OutputExtensions); ++Index)
    {
        const std::string Output = Scratch(std::string("out") + OutputExtensions[Index]);
        SCOPED_TRACE(Output);
        const FRunResult Convert = RunTool({"convert", Input, Output});
        ASSERT_EQ(Convert.ExitCode, 0) << Convert.Stderr;
        const FRunResult Compare = RunTool({"compare", Input, Output});
        if (Expected[Index] == 'E')
        {
            EXPECT_EQ(Compare.ExitCode, 0) << Compare.Stdout << Compare.Stderr;
        }
        else
        {
            EXPECT_TRUE(Compare.ExitCode == 0 || Compare.ExitCode == 1) << Compare.Stdout << Compare.Stderr;
        }
    }
}

TEST_P(ToolContainerMatrixTest, IntoEveryContainer)
{
    const FMatrixRow& Row = GetParam();
    const std::string Input = std::string(PIXMILL_TEST_DATA_DIR) + "/Tool/Containers/" + Row.File;
    const FRunResult Info = RunTool({"info", Input});
    ASSERT_EQ(Info.ExitCode, 0) << Info.Stderr;
    EXPECT_NE(Info.Stdout.find(std::string("  Read as:     ") + Row.ReadAs + " (the file's values without loss)"),
              std::string::npos)
        << Info.Stdout;
    ConvertIntoEveryContainer(Input, Row.Expected, [this](const std::string& Name) { return Scratch(Name); });
}

INSTANTIATE_TEST_SUITE_P(Rows, ToolContainerMatrixTest, ::testing::ValuesIn(MatrixRows),
                         [](const ::testing::TestParamInfo<FMatrixRow>& Info) {
                             std::string Name = Info.param.File;
                             for (char& Character : Name)
                             {
                                 Character = std::isalnum(static_cast<unsigned char>(Character)) ? Character : '_';
                             }
                             return Name;
                         });

// A DDS file of each raw format, two pixels, into every container.
struct FDDSMatrixRow
{
    const char* Name;
    uint32_t DXGIFormat;
    std::vector<uint8_t> Pixels;
    const char* Expected; // as above
};

class ToolDDSMatrixTest : public FToolTest, public ::testing::WithParamInterface<FDDSMatrixRow>
{
};

std::vector<uint8_t> HalfBytes(const std::vector<uint16_t>& Halves)
{
    std::vector<uint8_t> Bytes;
    for (uint16_t Half : Halves)
    {
        AppendU16(Bytes, Half);
    }
    return Bytes;
}

// Name, DXGI format, pixels, and for .dds .png .jpg .tga .hdr .exr whether they come out equal.
// The float rows hold values above 1 and below 0, which the integer containers cannot.
const FDDSMatrixRow DDSMatrixRows[] = {
    {"G8Linear", 61, {7, 250}, "EELLLE"},
    {"BGRA8SRGB", 91, {1, 2, 3, 4, 250, 251, 252, 253}, "EELELE"},
    {"BGRA8Linear", 87, {1, 2, 3, 4, 250, 251, 252, 253}, "EELLLE"},
    {"RGBA16", 11, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0xFF, 0xFF}, "EELLLE"},
    {"G16", 56, {0x01, 0x02, 0xFE, 0xFF}, "EELLLE"},
    {"RGBA16F", 10, HalfBytes({0x4400, 0xBC00, 0x3800, 0x3C00, 0x0001, 0x7BFF, 0x3555, 0x3C00}), "ELLLLE"},
    {"R16F", 54, HalfBytes({0x4400, 0xBC00}), "ELLLLE"},
    {"RGBA32F", 2, F32Bytes({4.0f, -1.0f, 0.5f, 1.0f, 1e-30f, 65504.0f, 1.0f / 3.0f, 0.25f}), "ELLLLE"},
    {"R32F", 41, F32Bytes({4.0f, -1.0f}), "ELLLLE"},
};

TEST_P(ToolDDSMatrixTest, IntoEveryContainer)
{
    const FDDSMatrixRow& Row = GetParam();
    const std::string Input = WriteScratch("in.dds", BuildDDS(ExtensionHeader(Row.DXGIFormat, 2, 1, 1), Row.Pixels));
    ConvertIntoEveryContainer(Input, Row.Expected, [this](const std::string& Name) { return Scratch(Name); });
}

INSTANTIATE_TEST_SUITE_P(Rows, ToolDDSMatrixTest, ::testing::ValuesIn(DDSMatrixRows),
                         [](const ::testing::TestParamInfo<FDDSMatrixRow>& Info) { return Info.param.Name; });
} // namespace
} // namespace PixmillToolTest
