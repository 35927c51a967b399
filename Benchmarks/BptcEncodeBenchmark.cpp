// BC7 and BC6H encoding of the photographs Debian ships, per level, on one thread and on all: megapixels
// a second and the quality of our decode of the result. BC7 opaque: RGB PSNR over scikit-image's
// colour photographs (and the share of texels whose alpha left 255, which must be 0); BC7 with alpha:
// RGBA PSNR over photographs with real alpha; BC6H: mPSNR (8-bit tone maps with gamma 2.2 at exposures
// -6 to +2 stops, as the HDR literature measures it), the RMS error of log2 values (below 2^-14 read as
// 2^-14) and the count of flipped signs (SF16), over psychtoolbox's OpenEXR photographs. Each run is
// one pass over its set (the slowest take tens of seconds); counters carry the figures. With
// PIXMILL_BPTC_DUMP=DIR, each normal-level run also writes its files as DDS with our decode beside them
// (raw RGBA8 or RGBA16F), for Benchmarks/bptc-peer-decode.py to compare with Pillow's and OpenImageIO's.
#include "BlockDecode.h"
#include "BlockEncode.h"
#include "HostTesting.h"
#include "ImageFiles.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace Pixmill::Companion;
using Orv::DDS::EDXGIFormat;

// Both paths must end in a slash, because file names are appended to them directly.
const std::string GSkimage = "/usr/lib/python3/dist-packages/skimage/data/";
const std::string GToolbox = "/usr/share/psychtoolbox-3/PsychDemos/";

// Converts the file to the format and gamma its set is encoded from. A file that cannot be read
// gives an empty image, and its zero width is how ReadWithAlpha and LoadSets notice the failure.
FImage Read(const std::string& Path, ERawImageFormat::Type Format, EGammaSpace Gamma)
{
    FReadImageResult Result;
    std::string Error;
    if (!ReadImageFile(Path, {}, Result, Error))
    {
        return FImage();
    }
    FImage Image;
    Result.Image.CopyTo(Image, Format, Gamma);
    return Image;
}

// Colour from one photograph, alpha from the grey image beside it (psychtoolbox's snowy pair is one
// photograph split in two; camera.png gives astronaut an alpha of real photographic structure).
FImage ReadWithAlpha(const std::string& ColorPath, const std::string& AlphaPath)
{
    FImage Color = Read(ColorPath, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    const FImage Alpha = Read(AlphaPath, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    // Also covers a missing alpha file, whose width of 0 cannot equal that of a loaded colour
    // image.
    if (Color.SizeX == 0 || Alpha.SizeX != Color.SizeX || Alpha.SizeY != Color.SizeY)
    {
        return FImage();
    }
    FColor* Pixels = Color.AsBGRA8().GetData();
    const FColor* Grey = reinterpret_cast<const FColor*>(Alpha.RawData.GetData());
    for (int64 Index = 0; Index < Color.GetNumPixels(); ++Index)
    {
        // A grey image has equal colour channels, so green stands for all three.
        Pixels[Index].A = Grey[Index].G;
    }
    return Color;
}

struct FSet
{
    const char* Name;
    EDXGIFormat Format;
    std::vector<FImage> Images;
    // Sum over the images, or -1 as soon as one of them is missing. Register's benchmark skips a
    // set whose value is not positive.
    int64 NumPixels = 0;
};

// Builds the sets in the order in which they are registered. A failed read still puts an empty
// image into its set, and the loop at the end turns that into a NumPixels of -1.
std::vector<FSet> LoadSets()
{
    std::vector<FSet> Sets;
    FSet Opaque{"BC7_Opaque", EDXGIFormat::BC7_UNORM_SRGB, {}};
    for (const char* Name : {"astronaut.png", "chelsea.png", "coffee.png", "motorcycle_left.png", "rocket.jpg"})
    {
        Opaque.Images.push_back(Read(GSkimage + Name, ERawImageFormat::BGRA8, EGammaSpace::sRGB));
    }
    Sets.push_back(std::move(Opaque));
    FSet Alpha{"BC7_Alpha", EDXGIFormat::BC7_UNORM_SRGB, {}};
    Alpha.Images.push_back(
        ReadWithAlpha(GToolbox + "OpenGL4MatlabDemos/snowy_rgb.png", GToolbox + "OpenGL4MatlabDemos/snowy_a.png"));
    Alpha.Images.push_back(ReadWithAlpha(GSkimage + "astronaut.png", GSkimage + "camera.png"));
    Sets.push_back(std::move(Alpha));
    for (const EDXGIFormat Format : {EDXGIFormat::BC6H_UF16, EDXGIFormat::BC6H_SF16})
    {
        FSet Hdr{Format == EDXGIFormat::BC6H_UF16 ? "BC6H_UF16" : "BC6H_SF16", Format, {}};
        for (const char* Name : {"CandleGlass.exr", "Desk.exr", "GoldenGate.exr", "Ocean.exr", "StillLife.exr"})
        {
            Hdr.Images.push_back(
                Read(GToolbox + "OpenEXRImages/" + Name, ERawImageFormat::RGBA16F, EGammaSpace::Linear));
        }
        Sets.push_back(std::move(Hdr));
    }
    for (FSet& Set : Sets)
    {
        for (const FImage& Image : Set.Images)
        {
            // Once negative, the value stays negative. Images of 100, 0 and 200 pixels take it
            // from 0 to 100, then to -1, and it remains -1, so a set with a gap is not reported as
            // if it were complete.
            Set.NumPixels = Image.SizeX == 0 ? -1 : Set.NumPixels < 0 ? -1 : Set.NumPixels + Image.GetNumPixels();
        }
    }
    return Sets;
}

std::vector<uint8> Encode(const FSet& Set, const FImage& Image, EBlockEncodeLevel Level)
{
    // The buffer must have exactly the size the encoder computes for the image, partial edge
    // blocks included. A 4 x 4 block takes 16 bytes in these formats, so 512 x 512 pixels need 128
    // * 128 * 16 = 262,144.
    std::vector<uint8> Blocks(static_cast<size_t>(GetBlockEncodedSize(Set.Format, Image.SizeX, Image.SizeY, 1)));
    FBlockEncodeOptions Options;
    Options.Level = Level;
    std::string Reason;
    if (!EncodeBlockImage(Set.Format, Image, Options, Blocks.data(), static_cast<int64>(Blocks.size()), &Reason))
    {
        std::fprintf(stderr, "%s\n", Reason.c_str());
    }
    return Blocks;
}

// Sums of one set's figures, accumulated over its images.
struct FQuality
{
    double SquaredError = 0.0; // BC7: over the channels counted; BC6H: over exposures of the tone map
    double NumValues = 0.0;
    double Log2SquaredError = 0.0;
    double NumLogValues = 0.0;
    double NumAlphaMoved = 0.0; // BC7 opaque: texels whose alpha left 255
    double NumSignsFlipped = 0.0;
};

// Scale is the exposure, 2 to the power of the stop. At scale 1 a value of 0.25 maps to about
// 135.8, and 1.0 or more maps to 255. Negative values become 0 before the power, which would give
// NaN for them. The result is clipped but not rounded to whole codes.
double ToneMap(float Value, double Scale)
{
    const double Mapped = 255.0 * std::pow(std::max(0.0, Value * Scale), 1.0 / 2.2);
    return std::min(255.0, Mapped);
}

// Decodes the blocks one at a time and adds their errors to Quality. Blocks must come from Encode
// for the same image, since the block index is derived from the image's width.
void Measure(const FSet& Set, const FImage& Image, const std::vector<uint8>& Blocks, FQuality& Quality)
{
    const bool bBC7 = Set.Format == EDXGIFormat::BC7_UNORM_SRGB;
    const bool bSigned = Set.Format == EDXGIFormat::BC6H_SF16;
    // Both BC7 sets share one format code, so the name is what tells them apart. Renaming the set
    // in LoadSets would silently drop alpha from its PSNR.
    const bool bAlpha = std::string(Set.Name) == "BC7_Alpha";
    // Rounds up, so a partial column still counts as a block: a width of 451 gives 454 / 4 = 113.
    const int32 BlocksX = (Image.SizeX + 3) / 4;
    for (int32 Y = 0; Y + 3 < Image.SizeY + 3; Y += 4)
    {
        for (int32 X = 0; X + 3 < Image.SizeX + 3; X += 4)
        {
            const uint8* Block = &Blocks[(size_t(Y / 4) * BlocksX + X / 4) * 16];
            FColor Colors[16];
            FFloat16Color Halves[16];
            if (bBC7)
            {
                DecodeBC7Block(Block, Colors);
            }
            else
            {
                DecodeBC6HBlock(Block, bSigned, Halves);
            }
            for (int32 Texel = 0; Texel < 16; ++Texel)
            {
                const int32 PX = X + (Texel & 3), PY = Y + (Texel >> 2);
                // Blocks at the right and bottom edge can reach past the image. Their surplus
                // texels have no source pixel and are left out of the sums.
                if (PX >= Image.SizeX || PY >= Image.SizeY)
                {
                    continue;
                }
                const int64 Index = int64{PY} * Image.SizeX + PX;
                if (bBC7)
                {
                    const FColor Source = Image.AsBGRA8()[Index];
                    // Alpha comes last so that the loop below can leave it out by stopping after
                    // three channels.
                    const int Deltas[4] = {Colors[Texel].R - Source.R, Colors[Texel].G - Source.G,
                                           Colors[Texel].B - Source.B, Colors[Texel].A - Source.A};
                    for (int Channel = 0; Channel < (bAlpha ? 4 : 3); ++Channel)
                    {
                        Quality.SquaredError += Deltas[Channel] * Deltas[Channel];
                        Quality.NumValues += 1.0;
                    }
                    // Counts texels that were fully opaque in the source. It is gathered for both
                    // BC7 sets, although its meaning is plainest for the opaque one.
                    Quality.NumAlphaMoved += Source.A == 255 && Colors[Texel].A != 255 ? 1.0 : 0.0;
                    continue;
                }
                const FFloat16Color Source = Image.AsRGBA16F()[Index];
                // Steps from R to G and B through a pointer, so these members must stay adjacent
                // and in that order.
                const FFloat16* SourceChannels = &Source.R;
                const FFloat16* DecodedChannels = &Halves[Texel].R;
                for (int Channel = 0; Channel < 3; ++Channel)
                {
                    // UF16 holds no negative values: its error is measured from the source clamped at 0.
                    const float Read = SourceChannels[Channel].GetFloat();
                    // For the unsigned format -0.5 is replaced by 0. The negated comparison is
                    // false only for negative values, so a NaN passes through unchanged.
                    const float Wanted = bSigned || !(Read < 0.0f) ? Read : 0.0f;
                    const float Got = DecodedChannels[Channel].GetFloat();
                    // Nine exposures, from 1/64 to 4. With three channels, one texel adds 27
                    // values to the tone-mapped error but 3 to the log error.
                    for (int Stop = -6; Stop <= 2; ++Stop)
                    {
                        const double Delta =
                            ToneMap(Got, std::ldexp(1.0, Stop)) - ToneMap(Wanted, std::ldexp(1.0, Stop));
                        Quality.SquaredError += Delta * Delta;
                        Quality.NumValues += 1.0;
                    }
                    // The floor of 2^-14 keeps log2 finite at zero and stops differences between
                    // near-black values from dominating: 0 against 2^-20 counts as no error. The
                    // magnitude is used, so a wrong sign does not show here and is counted
                    // separately below.
                    const double LogDelta = std::log2(std::max(std::fabs(Got), 0x1p-14f)) -
                                            std::log2(std::max(std::fabs(Wanted), 0x1p-14f));
                    Quality.Log2SquaredError += LogDelta * LogDelta;
                    Quality.NumLogValues += 1.0;
                    // Zeros are left out because their sign carries no visible value, and
                    // infinities and NaNs because they are not finite.
                    Quality.NumSignsFlipped +=
                        bSigned && Wanted != 0.0f && std::isfinite(Wanted) && std::signbit(Wanted) != std::signbit(Got)
                            ? 1.0
                            : 0.0;
                }
            }
        }
    }
}

// The blocks of one image as a DDS file with the extension header (the form every reader knows for
// BC6H and BC7), and our decode of them.
void Dump(const FSet& Set, const FImage& Image, const std::vector<uint8>& Blocks, size_t Index)
{
    const char* Directory = std::getenv("PIXMILL_BPTC_DUMP");
    if (Directory == nullptr)
    {
        return;
    }
    // 148 bytes are the 4 of the magic, the 124 of the header and the 20 of the extension header.
    // Fields not written below stay zero.
    std::vector<uint8> File(148 + Blocks.size(), 0);
    const auto Put = [&File](size_t Offset, uint32 Value) { std::memcpy(&File[Offset], &Value, 4); };
    std::memcpy(File.data(), "DDS ", 4);
    Put(4, 124);
    Put(8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000);
    // Height comes before width in a DDS header.
    Put(12, static_cast<uint32>(Image.SizeY));
    Put(16, static_cast<uint32>(Image.SizeX));
    Put(20, static_cast<uint32>(Blocks.size()));
    Put(28, 1);
    Put(76, 32);
    Put(80, 0x4);
    // With this FourCC readers take the format from the extension header, which starts at byte 128
    // with the DXGI code.
    std::memcpy(&File[84], "DX10", 4);
    Put(108, 0x1000);
    // The bytes as BC7_UNORM: OpenImageIO 2.4 refuses the _SRGB code, and the blocks are the same.
    Put(128, static_cast<uint32>(Set.Format == EDXGIFormat::BC7_UNORM_SRGB ? EDXGIFormat::BC7_UNORM : Set.Format));
    // 3 declares a two-dimensional texture; the 1 below is the number of array elements.
    Put(132, 3);
    Put(140, 1);
    std::memcpy(File.data() + 148, Blocks.data(), Blocks.size());
    const bool bBC7 = Set.Format == EDXGIFormat::BC7_UNORM_SRGB;
    const bool bSigned = Set.Format == EDXGIFormat::BC6H_SF16;
    const int64 TexelBytes = bBC7 ? 4 : 8;
    std::vector<uint8> Decoded(static_cast<size_t>(Image.GetNumPixels() * TexelBytes));
    const int32 BlocksX = (Image.SizeX + 3) / 4;
    for (int32 Y = 0; Y < Image.SizeY; ++Y)
    {
        for (int32 X = 0; X < Image.SizeX; ++X)
        {
            // Finds the block that covers the pixel and decodes it anew for each texel. This
            // repeats work, but it runs after the timed loop. Pixel X = 6, Y = 5 lies in block
            // column 1 and row 1, at texel 1 * 4 + 2 = 6.
            const uint8* Block = &Blocks[(size_t(Y / 4) * BlocksX + X / 4) * 16];
            const int32 Texel = (Y & 3) * 4 + (X & 3);
            uint8* Out = &Decoded[static_cast<size_t>((int64{Y} * Image.SizeX + X) * TexelBytes)];
            if (bBC7)
            {
                FColor Colors[16];
                DecodeBC7Block(Block, Colors);
                // Reordered to R, G, B, A because FColor is stored with blue first; the halves
                // below are already in that order.
                const uint8 Rgba[4] = {Colors[Texel].R, Colors[Texel].G, Colors[Texel].B, Colors[Texel].A};
                std::memcpy(Out, Rgba, 4);
            }
            else
            {
                FFloat16Color Halves[16];
                DecodeBC6HBlock(Block, bSigned, Halves);
                std::memcpy(Out, &Halves[Texel], 8);
            }
        }
    }
    const std::string Stem = std::string(Directory) + "/" + Set.Name + "-" + std::to_string(Index);
    for (const auto& [Path, Bytes] : {std::pair{Stem + ".dds", &File}, std::pair{Stem + ".ours", &Decoded}})
    {
        // A file that cannot be opened is passed over without a message, so the directory has to
        // exist beforehand.
        if (FILE* Stream = std::fopen(Path.c_str(), "wb"))
        {
            std::fwrite(Bytes->data(), 1, Bytes->size(), Stream);
            std::fclose(Stream);
        }
    }
}

// Registers one benchmark per level and thread setting, named like BC7_Opaque/normal/one/Pixmill.
// The lambda keeps a reference to Set and runs later, from main, so the set must outlive this
// call.
void Register(const FSet& Set)
{
    static constexpr EBlockEncodeLevel GLevels[] = {EBlockEncodeLevel::Fastest, EBlockEncodeLevel::Fast,
                                                    EBlockEncodeLevel::Normal, EBlockEncodeLevel::Best};
    for (const EBlockEncodeLevel Level : GLevels)
    {
        for (const bool bAllThreads : {false, true})
        {
            const std::string Name = std::string(Set.Name) + "/" + GetBlockEncodeLevelName(Level) + "/" +
                                     (bAllThreads ? "all" : "one") + "/Pixmill";
            benchmark::RegisterBenchmark(
                Name.c_str(),
                [&Set, Level, bAllThreads](benchmark::State& State) {
                    // Checked when the benchmark runs, so missing sample images give an error for
                    // this set while the others still run.
                    if (Set.NumPixels <= 0)
                    {
                        State.SkipWithError("sample images missing: install the packages "
                                            "of Benchmarks/peer-packages.txt");
                        return;
                    }
                    Orv::Testing::SetThreadingEnabled(bAllThreads);
                    std::vector<std::vector<uint8>> Outputs;
                    for (auto _ : State)
                    {
                        // Keeps the outputs of the latest iteration, so that quality can be
                        // measured once after the loop and outside the timing.
                        Outputs.clear();
                        for (const FImage& Image : Set.Images)
                        {
                            Outputs.push_back(Encode(Set, Image, Level));
                        }
                    }
                    // Threading is a global setting. It is restored here so that a one-thread run
                    // does not affect what follows.
                    Orv::Testing::SetThreadingEnabled(true);
                    FQuality Quality;
                    for (size_t Index = 0; Index < Set.Images.size(); ++Index)
                    {
                        Measure(Set, Set.Images[Index], Outputs[Index], Quality);
                        // One of the two thread settings is enough for the dump, since both would
                        // write the same file names.
                        if (Level == EBlockEncodeLevel::Normal && !bAllThreads)
                        {
                            Dump(Set, Set.Images[Index], Outputs[Index], Index);
                        }
                    }
                    const double Mse = Quality.SquaredError / Quality.NumValues;
                    // The set's megapixels are encoded once per iteration; this flag multiplies
                    // them by the iterations and divides by the elapsed time.
                    State.counters["Mpix/s"] = benchmark::Counter(static_cast<double>(Set.NumPixels) * 1e-6,
                                                                  benchmark::Counter::kIsIterationInvariantRate);
                    State.counters[Set.Format == EDXGIFormat::BC7_UNORM_SRGB ? "PSNR" : "mPSNR"] =
                        10.0 * std::log10(255.0 * 255.0 / Mse);
                    if (Set.Format == EDXGIFormat::BC7_UNORM_SRGB)
                    {
                        State.counters["AlphaMoved"] = Quality.NumAlphaMoved;
                    }
                    else
                    {
                        State.counters["Log2RMSE"] = std::sqrt(Quality.Log2SquaredError / Quality.NumLogValues);
                        State.counters["SignsFlipped"] = Quality.NumSignsFlipped;
                    }
                })
                ->Iterations(1)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
}

// Its initialiser registers the benchmarks before main runs. It has to stay below GSkimage and
// GToolbox, because globals of one source file are initialised in order and LoadSets uses both
// paths.
const int GRegistered = [] {
    // Static so that the references captured by the benchmarks stay valid until they run. The
    // images are loaded at startup, even when a filter later selects few of the benchmarks.
    static const std::vector<FSet> Sets = LoadSets();
    for (const FSet& Set : Sets)
    {
        Register(Set);
    }
    return 0;
}();
} // namespace

BENCHMARK_MAIN();
