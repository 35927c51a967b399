// The file helpers: a replaced file keeps its mode, what is not a regular file is left alone, and
// a failed write leaves nothing behind.
#include "ImageFiles.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace
{
using namespace Pixmill::Companion;

// A fixture that gives each test its own fresh directory under /tmp and a small grey image to
// write there. Entries shows what a call left in that directory, so a test can check its files as
// well as its return values.
class FileHelpersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // This has to be a writable array, as mkdtemp replaces the six X characters in place with
        // the name it made.
        char Template[] = "/tmp/pixmill-files-XXXXXX";
        // A failure here ends SetUp and gtest skips the test body, so no test runs without its
        // directory.
        ASSERT_NE(mkdtemp(Template), nullptr);
        Directory = Template;
        Image.Init(3, 2, ERawImageFormat::G8, EGammaSpace::sRGB);
        for (int64 Index = 0; Index < Image.RawData.Num(); ++Index)
        {
            // Six one-byte pixels get 0, 40, 80, 120, 160 and 200: all different, and all within a
            // uint8.
            Image.RawData[Index] = static_cast<uint8>(Index * 40);
        }
    }
    // The removal is recursive because a test may leave a subdirectory as well as files.
    void TearDown() override { std::system(("rm -rf " + Directory).c_str()); }

    // Lists the directory in the order readdir gives, which is not sorted; a comparison with more
    // than one expected name would have to sort first.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> Names;
        DIR* Handle = opendir(Directory.c_str());
        while (const dirent* Entry = readdir(Handle))
        {
            // readdir also returns "." and "..", which this test drops along with every other name
            // that starts with a dot.
            if (Entry->d_name[0] != '.')
            {
                // The name is copied into a string here because the entry belongs to the directory
                // stream and does not outlive closedir.
                Names.push_back(Entry->d_name);
            }
        }
        closedir(Handle);
        return Names;
    }

    std::string Directory;
    FImage Image;
};

TEST_F(FileHelpersTest, ReplacedFileKeepsItsModeAndReadsBack)
{
    const std::string Path = Directory + "/out.png";
    // The temporary stream closes at the end of this statement, so the old contents are on disk
    // before the mode is changed.
    std::ofstream(Path) << "old";
    // Set explicitly because the mode at creation depends on the umask.
    ASSERT_EQ(chmod(Path.c_str(), 0640), 0);
    std::string Error;
    // With Unknown as the container, the extension of the path picks the format, here PNG.
    ASSERT_TRUE(WriteImageFile(Path, Image, EImageContainer::Unknown, FImageWriteOptions(), Error)) << Error;
    struct stat Status = {};
    ASSERT_EQ(stat(Path.c_str(), &Status), 0);
    // The mask drops the file type bits that st_mode also holds, leaving the permission bits to
    // compare.
    EXPECT_EQ(Status.st_mode & 07777, 0640u);
    FReadImageResult Result;
    ASSERT_TRUE(ReadImageFile(Path, FImageReadOptions(), Result, Error)) << Error;
    EXPECT_EQ(Result.Image.Format, ERawImageFormat::G8);
    // The last pixel, 5 * 40 = 200, shows that the new image was read back and not the old text.
    EXPECT_EQ(Result.Image.RawData[5], 200);
    // A temporary file left beside the result under a visible name would appear here as a second
    // entry.
    EXPECT_EQ(Entries(), std::vector<std::string>{"out.png"});
}

TEST_F(FileHelpersTest, RefusalsLeaveNothingBehind)
{
    std::string Error;
    // A directory where the file should go.
    const std::string Taken = Directory + "/taken.tga";
    // The directory has a writable container's extension, so the refusal can only come from what
    // it is, not from its name.
    ASSERT_EQ(mkdir(Taken.c_str(), 0755), 0);
    EXPECT_FALSE(WriteImageFile(Taken, Image, EImageContainer::Unknown, FImageWriteOptions(), Error));
    EXPECT_EQ(Error, "not a regular file; left as it is");
    // A container that is read only, and a name without a known extension.
    EXPECT_FALSE(WriteImageFile(Directory + "/out.bmp", Image, EImageContainer::Unknown, FImageWriteOptions(), Error));
    EXPECT_EQ(Error, "BMP files cannot be written");
    EXPECT_FALSE(WriteImageFile(Directory + "/out.xyz", Image, EImageContainer::Unknown, FImageWriteOptions(), Error));
    EXPECT_EQ(Error, "unknown files cannot be written");
    // This check must come before notes.png is created below, since it expects the directory to be
    // the sole entry.
    EXPECT_EQ(Entries(), std::vector<std::string>{"taken.tga"});
    // Reading what is not a regular file, and a file of no known container.
    FReadImageResult Result;
    EXPECT_FALSE(ReadImageFile(Taken, FImageReadOptions(), Result, Error));
    EXPECT_EQ(Error, "not a regular file");
    const std::string Text = Directory + "/notes.png";
    // The extension is a known one but the text matches no signature, so the name alone does not
    // make it a PNG.
    std::ofstream(Text) << "not an image";
    EXPECT_FALSE(ReadImageFile(Text, FImageReadOptions(), Result, Error));
    EXPECT_EQ(Error, "not an image file of a known container (DDS, PNG, JPEG, TGA, BMP, HDR, EXR)");
}

// One spelling tried in two ways: as the end of a path and as a container name by itself.
struct FNameRow
{
    const char* Text;
    EImageContainer FromExtension; // ContainerFromExtension of "dir.d/file" + Text
    EImageContainer Parsed;        // ParseContainer(Text)
};

// Text, container by extension, container by name.
const FNameRow GNames[] = {
    {".png", EImageContainer::PNG, EImageContainer::PNG},
    {".JPG", EImageContainer::JPEG, EImageContainer::JPEG},
    {".jpeg", EImageContainer::JPEG, EImageContainer::JPEG},
    {".Tga", EImageContainer::TGA, EImageContainer::TGA},
    {".hdr", EImageContainer::HDR, EImageContainer::HDR},
    {".exr", EImageContainer::EXR, EImageContainer::EXR},
    {".dds", EImageContainer::DDS, EImageContainer::DDS},
    {".bmp", EImageContainer::BMP, EImageContainer::BMP},
    {"", EImageContainer::Unknown, EImageContainer::Unknown},
    {".gif", EImageContainer::Unknown, EImageContainer::Unknown},
    {"jpeg", EImageContainer::Unknown, EImageContainer::JPEG}, // no dot: the name has no extension
};

TEST(ContainerNamesTest, ExtensionsAndNames)
{
    for (const FNameRow& Row : GNames)
    {
        // The directory part has a dot of its own, so the "jpeg" row gives "dir.d/filejpeg", whose
        // one dot must not count as the start of an extension.
        EXPECT_EQ(ContainerFromExtension(std::string("dir.d/file") + Row.Text), Row.FromExtension) << Row.Text;
        EXPECT_EQ(ParseContainer(Row.Text), Row.Parsed) << Row.Text;
    }
    // The dot of a directory is no extension.
    EXPECT_EQ(ContainerFromExtension("dir.png/file"), EImageContainer::Unknown);
    // TGA has no signature, so only its name says; anything else goes by its first bytes.
    const std::vector<uint8> Png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The signature wins over a name that says otherwise.
    EXPECT_EQ(DetectContainer(Png, "x.tga"), EImageContainer::PNG);
    EXPECT_EQ(DetectContainer(std::vector<uint8>{0, 0, 2}, "x.tga"), EImageContainer::TGA);
    EXPECT_EQ(DetectContainer(std::vector<uint8>{0, 0, 2}, "x.png"), EImageContainer::Unknown);
}

// One combination of container, pixel format and gamma, with the exact reason expected when
// writing it would lose something.
struct FLossRow
{
    EImageContainer Container;
    ERawImageFormat::Type Format;
    EGammaSpace Gamma;
    const char* WhyNot; // empty: lossless
};

// Container, format, gamma, what is lost.
const FLossRow GLosses[] = {
    {EImageContainer::JPEG, ERawImageFormat::BGRA8, EGammaSpace::sRGB, "JPEG is lossy"},
    {EImageContainer::PNG, ERawImageFormat::RGBA16F, EGammaSpace::Linear,
     "PNG holds no floating-point values (written as 16-bit linear, clamped to 0..1)"},
    {EImageContainer::TGA, ERawImageFormat::BGRA8, EGammaSpace::Linear,
     "TGA records no Linear values (written as sRGB)"},
    {EImageContainer::TGA, ERawImageFormat::G16, EGammaSpace::Linear, "TGA holds 8-bit values only (written as BGRA8)"},
    {EImageContainer::HDR, ERawImageFormat::RGBA32F, EGammaSpace::Linear,
     "Radiance HDR holds shared-exponent RGBE only (written as BGRE8)"},
    {EImageContainer::EXR, ERawImageFormat::RGBA16, EGammaSpace::Linear,
     "EXR holds half and float channels only (written as 32-bit float)"},
    {EImageContainer::BMP, ERawImageFormat::BGRA8, EGammaSpace::sRGB, "BMP files cannot be written"},
    {EImageContainer::PNG, ERawImageFormat::BGRA8, EGammaSpace::Pow22, "PNG records no Pow22 values (written as sRGB)"},
    {EImageContainer::DDS, ERawImageFormat::R16F, EGammaSpace::Linear, ""},
};

TEST(ContainerNamesTest, WhatEachContainerLoses)
{
    for (const FLossRow& Row : GLosses)
    {
        // Starting from a text no row expects proves that the call sets the reason itself, and
        // clears it for the lossless DDS row.
        std::string WhyNot = "unset";
        // An empty expected reason stands for a true result, so the return value and the text are
        // checked from one column.
        EXPECT_EQ(CanWriteLosslessly(Row.Container, Row.Format, Row.Gamma, WhyNot), Row.WhyNot[0] == 0)
            << ContainerName(Row.Container) << " " << Row.WhyNot;
        EXPECT_EQ(WhyNot, Row.WhyNot);
    }
}
} // namespace
