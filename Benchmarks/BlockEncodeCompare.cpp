// Block encoding on real images: quality through our decoders and speed (Mpix/s) on one thread and on
// all, for each level of our encoders and, where libsquish is linked, for its fits; and the quality of a
// peer's DDS file (--measure), so that a script can set processes beside us. Images are cropped to
// multiples of 4. Sets:
//   photos   RGB photos, alpha 255                           BC1: RGB PSNR
//   alpha    photo RGB, alpha the luminance of the next photo  BC3: RGBA PSNR
//   grey     grey textures and photos' luminance             BC4: PSNR
//   normals  normal maps from the photos' luminance as height BC5: mean angle error in degrees
//
//   BlockEncodeCompare --set photos --format BC1_UNORM [--repeat N] FILE...
//   BlockEncodeCompare --set photos --format BC1_UNORM --prepare DIR FILE...   (PNGs of the set for peers)
//   BlockEncodeCompare --set photos --format BC1_UNORM --measure PREPARED.png PEER.dds
#include "BlockEncode.h"
#include "DDSDecode.h"
#include "DDSFile.h"
#include "HostTesting.h"
#include "ImageFiles.h"
#include "ParallelFor.h"
#include "StringConversion.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#if PIXMILL_PEER_SQUISH
#include <squish.h>
// Declared by hand in place of including the OpenMP header. It needs C linkage to match the symbol
// in the runtime.
extern "C" void omp_set_num_threads(int);
#endif

namespace
{
using namespace Pixmill::Companion;
using Orv::DDS::EDXGIFormat;

// The set decides two things that must agree: how MakeSet rewrites the pixels and which channels
// Measure scores. A new set needs a branch in both, and in the --set parsing.
enum class ESet
{
    Photos,
    Alpha,
    Grey,
    Normals,
};

// The stored bytes of an image file as BGRA8, tagged Linear so that no conversion touches them.
bool ReadStored(const std::string& Path, FImage& OutImage)
{
    // Failure is reported and returned, not fatal, so MakeSet can go on with the remaining files.
    FReadImageResult Result;
    std::string Error;
    if (!ReadImageFile(Path, FImageReadOptions(), Result, Error))
    {
        std::fprintf(stderr, "%s: %s\n", Path.c_str(), Error.c_str());
        return false;
    }
    // Passing the image's own gamma space makes this a change of format alone. The Linear tag is
    // set afterwards, because asking for Linear in the copy would convert the values.
    Result.Image.CopyTo(OutImage, ERawImageFormat::BGRA8, Result.Image.GammaSpace);
    OutImage.GammaSpace = EGammaSpace::Linear;
    return true;
}

// Keeps the top left Width x Height pixels. Both images must be BGRA8 and the size must not exceed
// the source. Rows are copied one by one because the source advances by its own SizeX and the
// result by Width.
FImage Crop(const FImage& Image, int32 Width, int32 Height)
{
    FImage Out(Width, Height, 1, ERawImageFormat::BGRA8, EGammaSpace::Linear);
    for (int32 Y = 0; Y < Height; ++Y)
    {
        std::memcpy(Out.AsBGRA8().GetData() + int64{Y} * Width, Image.AsBGRA8().GetData() + int64{Y} * Image.SizeX,
                    size_t(Width) * 4);
    }
    return Out;
}

// The weights are close to Rec. 709's and sum to 256, so the shift by 8 divides by exactly their
// total and 128 rounds. White gives (255 * 256 + 128) >> 8 = 255, and a grey pixel gives back its
// own value.
int Luma(const FColor& C)
{
    return (54 * C.R + 183 * C.G + 19 * C.B + 128) >> 8;
}

// The set's images from the files, cropped to multiples of 4.
std::vector<FImage> MakeSet(ESet Set, const std::vector<std::string>& Paths)
{
    std::vector<FImage> Read;
    for (const std::string& Path : Paths)
    {
        FImage Image;
        if (ReadStored(Path, Image))
        {
            // Clearing the two low bits rounds down to a multiple of 4, so 1023 becomes 1020. The
            // encoders then meet no partial blocks, and SquishEncode relies on that for its row
            // and block counts.
            Read.push_back(Crop(Image, Image.SizeX & ~3, Image.SizeY & ~3));
        }
    }
    std::vector<FImage> Out;
    for (size_t Index = 0; Index < Read.size(); ++Index)
    {
        // Works on a copy, leaving Read as it was loaded. The alpha set depends on this, since the
        // last image takes its alpha from the first one's original colours.
        FImage Image = Read[Index];
        FColor* Pixels = Image.AsBGRA8().GetData();
        const int64 Num = Image.GetNumPixels();
        if (Set == ESet::Photos)
        {
            for (int64 P = 0; P < Num; ++P)
            {
                Pixels[P].A = 255;
            }
        }
        else if (Set == ESet::Alpha)
        {
            // Wraps round at the end of the list; a single image supplies its own alpha.
            const FImage& Next = Read[(Index + 1) % Read.size()];
            for (int64 P = 0; P < Num; ++P)
            {
                // The second modulo tiles the neighbour when it is smaller than this image. With
                // widths 8 and 4, pixel 13 lies at column 13 % 8 = 5 and row 1, and reads the
                // neighbour's column 5 % 4 = 1.
                const int64 X = P % Image.SizeX % Next.SizeX, Y = P / Image.SizeX % Next.SizeY;
                Pixels[P].A = static_cast<uint8>(Luma(Next.AsBGRA8()[Y * Next.SizeX + X]));
            }
        }
        else if (Set == ESet::Grey)
        {
            for (int64 P = 0; P < Num; ++P)
            {
                const uint8 L = static_cast<uint8>(Luma(Pixels[P]));
                Pixels[P] = FColor(L, L, L, 255);
            }
        }
        else
        {
            // Height = luminance; normal = normalise(-s dh/dx, -s dh/dy, 1) from central differences.
            const FImage Height = Image;
            // Heights are read from the untouched copy, because Pixels is overwritten while later
            // pixels still need their neighbours' luminance.
            const FColor* H = Height.AsBGRA8().GetData();
            const int32 W = Image.SizeX, HH = Image.SizeY;
            for (int32 Y = 0; Y < HH; ++Y)
            {
                for (int32 X = 0; X < W; ++X)
                {
                    const auto L = [&](int32 XX, int32 YY) {
                        // Clamping repeats the border pixel. At X = 0 the difference is therefore
                        // taken between columns 1 and 0, not 1 and -1.
                        return Luma(H[int64{std::clamp(YY, 0, HH - 1)} * W + std::clamp(XX, 0, W - 1)]) / 255.0;
                    };
                    // The neighbours are two pixels apart, so multiplying their difference by 4
                    // equals a slope scale s of 8 per pixel.
                    const double Dx = (L(X + 1, Y) - L(X - 1, Y)) * 4.0, Dy = (L(X, Y + 1) - L(X, Y - 1)) * 4.0;
                    const double Length = std::sqrt(Dx * Dx + Dy * Dy + 1.0);
                    // Maps -1 to 0, 0 to 128 (127.5 rounds away from zero) and 1 to 255.
                    const auto Code = [](double V) { return static_cast<uint8>(std::lround((V + 1.0) * 127.5)); };
                    // Blue is left at 0: Angle scores red and green alone and rebuilds the third
                    // component from them.
                    Pixels[int64{Y} * W + X] = FColor(Code(-Dx / Length), Code(-Dy / Length), 0, 255);
                }
            }
        }
        Out.push_back(Image);
    }
    return Out;
}

// Holds sums, not averages, so images of different sizes can be added in turn and Describe can
// form both the mean per image and the figure over all pixels.
struct FQuality
{
    double SquaredError = 0.0; // summed over the set's channels and pixels
    double Values = 0.0;
    double PsnrSum = 0.0; // of each image
    // In degrees, filled by the normals set alone and divided by Pixels at the end.
    double AngleSum = 0.0;
    int64 Pixels = 0;
    int32 Images = 0;
};

// Angle in degrees between two normals, given as their stored X and Y bytes. Z is rebuilt as the
// non-negative root that gives unit length.
double Angle(int X0, int Y0, int X1, int Y1)
{
    const auto Vector = [](int X, int Y, double* V) {
        V[0] = X / 127.5 - 1.0;
        V[1] = Y / 127.5 - 1.0;
        // Bytes can encode a point outside the unit circle: 255, 255 gives 1 + 1 > 1. The clamp
        // makes Z 0 there instead of a NaN, and the division by L below brings the vector back to
        // unit length. L is at least about 1, so it cannot be a division by zero.
        V[2] = std::sqrt(std::max(0.0, 1.0 - V[0] * V[0] - V[1] * V[1]));
        const double L = std::sqrt(V[0] * V[0] + V[1] * V[1] + V[2] * V[2]);
        for (int I = 0; I < 3; ++I)
        {
            V[I] /= L;
        }
    };
    double A[3], B[3];
    Vector(X0, Y0, A);
    Vector(X1, Y1, B);
    // Rounding can push the product of two equal unit vectors slightly above 1, where acos returns
    // NaN.
    const double Dot = std::clamp(A[0] * B[0] + A[1] * B[1] + A[2] * B[2], -1.0, 1.0);
    return std::acos(Dot) * 180.0 / M_PI;
}

// Adds the image's error after decoding Blocks with our decoder.
void Measure(ESet Set, EDXGIFormat Format, const FImage& Image, const uint8* Blocks, int64 Size, FQuality& Quality)
{
    FImage Decoded;
    std::string Reason;
    if (!DecodeDDSPixels(Format, Blocks, Size, Image.SizeX, Image.SizeY, 1, Decoded, &Reason))
    {
        std::fprintf(stderr, "decode: %s\n", Reason.c_str());
        // Ends the program, since a figure that left this image out would look like a valid
        // result.
        std::exit(1);
    }
    // Retagged so that the copy to BGRA8 changes the layout and not the values. The source was
    // tagged Linear in the same way by ReadStored, so stored bytes are compared with stored bytes.
    Decoded.GammaSpace = EGammaSpace::Linear;
    FImage Colors;
    Decoded.CopyTo(Colors, ERawImageFormat::BGRA8, EGammaSpace::Linear);
    double Error = 0.0, Count = 0.0, Angles = 0.0;
    for (int64 P = 0; P < Image.GetNumPixels(); ++P)
    {
        const FColor A = Image.AsBGRA8()[P], B = Colors.AsBGRA8()[P];
        const auto Sq = [](int D) { return double(D) * D; };
        switch (Set)
        {
        case ESet::Photos:
            Error += Sq(A.R - B.R) + Sq(A.G - B.G) + Sq(A.B - B.B);
            Count += 3;
            break;
        case ESet::Alpha:
            Error += Sq(A.R - B.R) + Sq(A.G - B.G) + Sq(A.B - B.B) + Sq(A.A - B.A);
            Count += 4;
            break;
        case ESet::Grey:
            Error += Sq(A.G - B.G); // BC4 decodes to grey in every channel
            Count += 1;
            break;
        case ESet::Normals:
            Angles += Angle(A.R, A.G, B.R, B.G);
            Count += 1;
            break;
        }
    }
    Quality.SquaredError += Error;
    Quality.Values += Count;
    // The floor on the mean error avoids dividing by zero for a lossless result, which is then
    // counted as about 148 dB. The normals set adds to this sum as well, but Describe prints its
    // angle instead.
    Quality.PsnrSum += 10.0 * std::log10(255.0 * 255.0 / std::max(Error / Count, 1e-10));
    Quality.AngleSum += Angles;
    Quality.Pixels += Image.GetNumPixels();
    ++Quality.Images;
}

// The first PSNR is the mean over images, the second comes from the pooled error, which the worst
// images dominate. Two images of equal size with mean errors 1 and 100 have 48.13 and 28.13 dB:
// the mean is 38.13 dB, while the pooled error of 50.5 gives 31.10 dB.
std::string Describe(ESet Set, const FQuality& Q)
{
    char Text[96];
    if (Set == ESet::Normals)
    {
        std::snprintf(Text, sizeof(Text), "%.3f deg", Q.AngleSum / double(Q.Pixels));
    }
    else
    {
        std::snprintf(Text, sizeof(Text), "%.3f dB (all pixels %.3f)", Q.PsnrSum / Q.Images,
                      10.0 * std::log10(255.0 * 255.0 / (Q.SquaredError / Q.Values)));
    }
    return Text;
}

// The image in the driver's source format for the set (BC4: one grey channel).
FImage SourceOf(EDXGIFormat Format, const FImage& Image)
{
    FBlockEncodeSource Source;
    GetBlockEncodeSource(Format, Source);
    FImage Out;
    Image.CopyTo(Out, Source.Format, Source.GammaSpace);
    return Out;
}

// Runs Encode over the set Repeat times on one thread and on all; prints the best rates and quality.
void Run(ESet Set, EDXGIFormat Format, const char* Name, const std::vector<FImage>& Images,
         const std::vector<FImage>& Sources, int32 Repeat,
         const std::function<void(const FImage&, uint8*, int64)>& Encode)
{
    FQuality Quality;
    // Index 0 is the time on one thread, index 1 on all. The huge start value lets the first pass
    // win the minimum below.
    double Seconds[2] = {1e30, 1e30};
    int64 Pixels = 0;
    for (size_t Index = 0; Index < Images.size(); ++Index)
    {
        Pixels += Images[Index].GetNumPixels();
    }
    for (int32 Threads = 0; Threads < 2; ++Threads)
    {
        // The second round switches threading on, so it is left enabled when Run returns.
        Orv::Testing::SetThreadingEnabled(Threads == 1);
        for (int32 Pass = 0; Pass < Repeat; ++Pass)
        {
            double Total = 0.0;
            for (size_t Index = 0; Index < Images.size(); ++Index)
            {
                const int64 Size = GetBlockEncodedSize(Format, Images[Index].SizeX, Images[Index].SizeY, 1);
                // Allocated and zeroed before the clock starts, so the timing covers the encoder
                // and not the first touch of its output.
                std::vector<uint8> Out(static_cast<size_t>(Size));
                const auto Start = std::chrono::steady_clock::now();
                Encode(Sources[Index], Out.data(), Size);
                Total += std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
                // Quality is taken once, from the first single-threaded pass. Measuring in later
                // passes would add the same images to the sums again. The clock has already
                // stopped here, so decoding costs no measured time.
                if (Threads == 0 && Pass == 0)
                {
                    Measure(Set, Format, Images[Index], Out.data(), Size, Quality);
                }
            }
            // Total covers one pass over the whole set; the fastest pass is kept, being the one
            // least disturbed by other work.
            Seconds[Threads] = std::min(Seconds[Threads], Total);
        }
    }
    std::printf("%-24s %-22s one %8.2f Mpix/s  all %8.2f Mpix/s  %s\n",
                Orv::Core::Utf16ToUtf8(Orv::DDS::DXGIFormatGetName(Format)).c_str(), Name,
                double(Pixels) / Seconds[0] * 1e-6, double(Pixels) / Seconds[1] * 1e-6, Describe(Set, Quality).c_str());
    std::fflush(stdout);
}

#if PIXMILL_PEER_SQUISH
// libsquish on bands of block rows in parallel (it has no threads of its own); its input is RGBA bytes.
void SquishEncode(const FImage& Image, int Flags, uint8* Out)
{
    const int32 Width = Image.SizeX, Height = Image.SizeY;
    std::vector<uint8> Rgba(size_t(Width) * Height * 4);
    for (int64 P = 0; P < Image.GetNumPixels(); ++P)
    {
        const FColor C = Image.AsBGRA8()[P];
        // Written by channel name because FColor is stored as B, G, R, A here while libsquish
        // expects R first.
        Rgba[P * 4 + 0] = C.R;
        Rgba[P * 4 + 1] = C.G;
        Rgba[P * 4 + 2] = C.B;
        Rgba[P * 4 + 3] = C.A;
    }
    // A DXT1 block takes 8 bytes; the other two kinds chosen in main take 16.
    const int BlockBytes = (Flags & squish::kDxt1) != 0 ? 8 : 16;
    const int32 BlockRows = Height / 4;
    ParallelFor(u"Squish", BlockRows, 1, [&](int32 Row) {
        // A task compresses one row of blocks as an image 4 pixels high. For a width of 1024, row
        // N reads from byte N * 16,384 and, with 8-byte blocks, writes from byte N * 2,048. The
        // output ranges do not overlap, so the tasks need no lock.
        squish::CompressImage(Rgba.data() + size_t(Row) * 4 * Width * 4, Width, 4,
                              Out + size_t(Row) * (Width / 4) * BlockBytes, Flags);
    });
}
#endif
} // namespace

int main(int Argc, char** Argv)
{
#if PIXMILL_PEER_SQUISH
    // Limits OpenMP to one thread, leaving ParallelFor in SquishEncode as the source of
    // parallelism. Otherwise the one-thread figure could include OpenMP workers.
    omp_set_num_threads(1);
#endif
    ESet Set = ESet::Photos;
    EDXGIFormat Format = EDXGIFormat::BC1_UNORM;
    int32 Repeat = 3;
    std::string Prepare, MeasureReference, MeasureDds;
    std::vector<std::string> Paths;
    std::string Levels = "fastest,fast,normal,best";
    bool bPeers = true;
    for (int Arg = 1; Arg < Argc; ++Arg)
    {
        const std::string A = Argv[Arg];
        // Consumes the following argument by advancing Arg, so the loop does not see it again as
        // an option or a file. At the end of the line it yields an empty string.
        const auto Next = [&] { return Arg + 1 < Argc ? std::string(Argv[++Arg]) : std::string(); };
        if (A == "--set")
        {
            const std::string S = Next();
            // A name that is not recognised selects photos.
            Set = S == "alpha" ? ESet::Alpha : S == "grey" ? ESet::Grey : S == "normals" ? ESet::Normals : ESet::Photos;
        }
        else if (A == "--format")
        {
            const std::string F = Next();
            // The block-compressed DXGI formats lie between 70 and 99. The names are compared with
            // the format's own name, such as BC1_UNORM; one that matches nothing leaves Format as
            // it was.
            for (uint32 Code = 70; Code <= 99; ++Code)
            {
                if (Orv::Core::Utf16ToUtf8(Orv::DDS::DXGIFormatGetName(static_cast<EDXGIFormat>(Code))) == F)
                {
                    Format = static_cast<EDXGIFormat>(Code);
                }
            }
        }
        else if (A == "--repeat")
        {
            Repeat = std::stoi(Next());
        }
        else if (A == "--levels")
        {
            Levels = Next();
        }
        else if (A == "--no-peers")
        {
            bPeers = false;
        }
        else if (A == "--prepare")
        {
            Prepare = Next();
        }
        else if (A == "--measure")
        {
            MeasureReference = Next();
            MeasureDds = Next();
        }
        else
        {
            Paths.push_back(A);
        }
    }
    // Measure mode handles one pair of files and returns before any set is built. The reference is
    // read as it stands, without cropping or rewriting, so it has to be a PNG written by
    // --prepare.
    if (!MeasureReference.empty())
    {
        FImage Reference;
        std::ifstream File(MeasureDds, std::ios::binary);
        std::vector<uint8> Bytes((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
        Orv::DDS::FDDSFile* Dds = Orv::DDS::FDDSFile::CreateFromDDSInMemory(Bytes.data(), int64(Bytes.size()));
        if (!ReadStored(MeasureReference, Reference) || Dds == nullptr)
        {
            std::fprintf(stderr, "cannot read %s or %s\n", MeasureReference.c_str(), MeasureDds.c_str());
            return 1;
        }
        FQuality Quality;
        // The block format comes from the DDS file, not from --format, and the first mip alone is
        // scored. Its size is taken from the reference, so the two files must have equal
        // dimensions.
        Measure(Set, Dds->DXGIFormat, Reference, Dds->Mips[0].Data, Dds->Mips[0].DataSize, Quality);
        delete Dds;
        // Prints the raw sums, so that a script can add up several images before it forms a PSNR
        // or a mean angle.
        std::printf("%.6f %.6f %.6f %lld\n", Quality.SquaredError, Quality.Values, Quality.AngleSum,
                    static_cast<long long>(Quality.Pixels));
        return 0;
    }
    const std::vector<FImage> Images = MakeSet(Set, Paths);
    if (!Prepare.empty())
    {
        for (size_t Index = 0; Index < Images.size(); ++Index)
        {
            std::string Error;
            // Numbered by position in the set. Files that could not be read were dropped earlier
            // and leave no gap, so a number can differ from the file's place on the command line.
            const std::string Path = Prepare + "/" + std::to_string(Index) + ".png";
            if (!WriteImageFile(Path, Images[Index], EImageContainer::PNG, FImageWriteOptions(), Error))
            {
                std::fprintf(stderr, "%s: %s\n", Path.c_str(), Error.c_str());
                return 1;
            }
        }
        return 0;
    }
    // Converted once, ahead of the timed runs. Images stays in BGRA8 as the reference for Measure
    // and as the input of libsquish.
    std::vector<FImage> Sources;
    for (const FImage& Image : Images)
    {
        Sources.push_back(SourceOf(Format, Image));
    }
    for (int32 Level = 0; Level < NumBlockEncodeLevels; ++Level)
    {
        const char* LevelName = GetBlockEncodeLevelName(static_cast<EBlockEncodeLevel>(Level));
        // The commas on both sides make this a match of whole names: ",fast," is not found in
        // ",fastest,".
        if (("," + Levels + ",").find("," + std::string(LevelName) + ",") == std::string::npos)
        {
            continue;
        }
        FBlockEncodeOptions Options;
        Options.Level = static_cast<EBlockEncodeLevel>(Level);
        Options.BC1AlphaThreshold = 0;
        // Switched on for the set that is scored by angle, so the encoder's option follows the
        // measure.
        Options.bBC5NormalMapError = Set == ESet::Normals;
        Run(Set, Format, (std::string("pixmill ") + LevelName).c_str(), Images, Sources, Repeat,
            [&](const FImage& Source, uint8* Out, int64 Size) {
                std::string Reason;
                if (!EncodeBlockImage(Format, Source, Options, Out, Size, &Reason))
                {
                    std::fprintf(stderr, "encode: %s\n", Reason.c_str());
                    // Stops at the first failure, because Run would otherwise go on to score an
                    // output that was not properly written.
                    std::exit(1);
                }
            });
    }
#if PIXMILL_PEER_SQUISH
    // 0 means that libsquish is not run for this format. The switch matches exact codes, so BC4,
    // BC5 and the _SRGB variants stay at 0.
    int Kind = 0;
    switch (Format)
    {
    case EDXGIFormat::BC1_UNORM:
        Kind = squish::kDxt1;
        break;
    case EDXGIFormat::BC2_UNORM:
        Kind = squish::kDxt3;
        break;
    case EDXGIFormat::BC3_UNORM:
        Kind = squish::kDxt5;
        break;
    default:
        break;
    }
    if (Kind != 0 && bPeers)
    {
        struct FFit
        {
            const char* Name;
            int Flag;
        };
        const FFit Fits[] = {{"libsquish range", squish::kColourRangeFit},
                             {"libsquish cluster", squish::kColourClusterFit},
                             {"libsquish iterative", squish::kColourIterativeClusterFit}};
        for (const FFit& Fit : Fits)
        {
            // The BGRA8 images serve as reference and source alike, since SquishEncode does its
            // own reordering. The two cluster fits get a single pass whatever --repeat says; the
            // range fit follows it.
            Run(Set, Format, Fit.Name, Images, Images, Fit.Flag == squish::kColourRangeFit ? Repeat : 1,
                [&](const FImage& Image, uint8* Out, int64) { SquishEncode(Image, Kind | Fit.Flag, Out); });
        }
    }
#endif
    return 0;
}
