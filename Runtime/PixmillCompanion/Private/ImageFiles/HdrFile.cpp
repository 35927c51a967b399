// Radiance RGBE pictures, from Greg Ward's description of the format: a text header, a resolution
// line, then scanlines flat, in the old run-length form or in the adaptive per-channel form. The
// four bytes of every pixel are kept as they are (BGRE8 holds them blue first). Our own code: the
// packaged readers turn RGBE into float, which loses the bytes.
#include "ImageFilesPrivate.h"

#include <algorithm>
#include <cstdio>

namespace Pixmill::Companion::ImageFiles
{
namespace
{
// The longest header we accept; real ones are a few hundred bytes.
constexpr size_t GMaxHeaderBytes = 64 * 1024;

// The adaptive form holds runs per channel for widths in this range.
constexpr int32 GMinRleWidth = 8;
constexpr int32 GMaxRleWidth = 0x7FFF;

bool ReadLine(std::span<const uint8> Bytes, size_t& At, std::string_view& OutLine)
{
    const size_t Start = At;
    while (At < Bytes.size() && At - Start < GMaxHeaderBytes && Bytes[At] != '\n')
    {
        ++At;
    }
    if (At >= Bytes.size() || Bytes[At] != '\n')
    {
        return false;
    }
    OutLine = std::string_view(reinterpret_cast<const char*>(Bytes.data()) + Start, At - Start);
    ++At;
    return true;
}

// "-Y 512 +X 768" (rows from the top) or "+Y 512 +X 768" (from the bottom).
bool ParseResolution(std::string_view Line, int32& OutWidth, int32& OutHeight, bool& bOutBottomUp)
{
    char Text[96];
    if (Line.size() >= sizeof(Text))
    {
        return false;
    }
    std::memcpy(Text, Line.data(), Line.size());
    Text[Line.size()] = 0;
    char YSign = 0, XSign = 0;
    long long Height = 0, Width = 0;
    int Consumed = 0;
    if (std::sscanf(Text, "%cY %lld %cX %lld%n", &YSign, &Height, &XSign, &Width, &Consumed) != 4 ||
        static_cast<size_t>(Consumed) != Line.size() || (YSign != '-' && YSign != '+') || XSign != '+' || Width < 1 ||
        Height < 1 || Width > 0x7fffffff || Height > 0x7fffffff)
    {
        return false;
    }
    OutWidth = static_cast<int32>(Width);
    OutHeight = static_cast<int32>(Height);
    bOutBottomUp = YSign == '+';
    return true;
}

// One scanline into Out (R, G, B, E per pixel, as stored).
bool DecodeScanline(std::span<const uint8> Bytes, size_t& At, int32 Width, uint8* Out, std::string& OutError)
{
    const size_t Left = Bytes.size() - At;
    const uint8* In = Bytes.data() + At;
    if (Width >= GMinRleWidth && Width <= GMaxRleWidth && Left >= 4 && In[0] == 2 && In[1] == 2 && !(In[2] & 0x80))
    {
        if (((In[2] << 8) | In[3]) != Width)
        {
            OutError = "scanline length does not match the width";
            return false;
        }
        At += 4;
        for (int32 Channel = 0; Channel < 4; ++Channel)
        {
            int32 X = 0;
            while (X < Width)
            {
                if (At >= Bytes.size())
                {
                    OutError = "truncated scanline";
                    return false;
                }
                const uint32 Count = Bytes[At++];
                const bool bRun = Count > 128;
                const int32 Length = static_cast<int32>(bRun ? Count - 128 : Count);
                if (Length == 0 || Length > Width - X || At + (bRun ? 1 : size_t(Length)) > Bytes.size())
                {
                    OutError = Length == 0 || Length > Width - X ? "run overruns the scanline" : "truncated scanline";
                    return false;
                }
                for (int32 Index = 0; Index < Length; ++Index)
                {
                    Out[size_t(X + Index) * 4 + size_t(Channel)] = Bytes[At + (bRun ? 0 : size_t(Index))];
                }
                At += bRun ? 1 : size_t(Length);
                X += Length;
            }
        }
        return true;
    }
    // Flat pixels, where (1, 1, 1, n) repeats the previous pixel n times, shifted by 8 for each
    // repeat marker in a row.
    int32 X = 0;
    uint32 Shift = 0;
    while (X < Width)
    {
        if (Bytes.size() - At < 4)
        {
            OutError = "truncated scanline";
            return false;
        }
        const uint8* Pixel = Bytes.data() + At;
        At += 4;
        if (Pixel[0] == 1 && Pixel[1] == 1 && Pixel[2] == 1)
        {
            if (X == 0 || Shift > 16)
            {
                OutError = "repeat marker without a pixel to repeat";
                return false;
            }
            const uint64 Count = uint64(Pixel[3]) << Shift;
            if (Count > uint64(Width - X))
            {
                OutError = "run overruns the scanline";
                return false;
            }
            for (uint64 Index = 0; Index < Count; ++Index, ++X)
            {
                std::memcpy(Out + size_t(X) * 4, Out + size_t(X - 1) * 4, 4);
            }
            Shift += 8;
            continue;
        }
        std::memcpy(Out + size_t(X) * 4, Pixel, 4);
        ++X;
        Shift = 0;
    }
    return true;
}

// Runs of at least this many equal bytes are worth a run packet.
constexpr int32 GMinRun = 4;

void EncodeChannel(const uint8* Scanline, int32 Width, int32 Channel, std::vector<uint8>& Out)
{
    auto At = [&](int32 X) { return Scanline[size_t(X) * 4 + size_t(Channel)]; };
    int32 X = 0;
    while (X < Width)
    {
        // The next run of GMinRun or more, and the literal bytes before it.
        int32 RunStart = X;
        int32 RunLength = 0;
        while (RunStart < Width)
        {
            RunLength = 1;
            while (RunStart + RunLength < Width && RunLength < 127 && At(RunStart + RunLength) == At(RunStart))
            {
                ++RunLength;
            }
            if (RunLength >= GMinRun)
            {
                break;
            }
            RunStart += RunLength;
        }
        while (X < RunStart)
        {
            const int32 Literal = std::min(RunStart - X, 128);
            Out.push_back(static_cast<uint8>(Literal));
            for (int32 Index = 0; Index < Literal; ++Index)
            {
                Out.push_back(At(X + Index));
            }
            X += Literal;
        }
        if (RunStart < Width)
        {
            Out.push_back(static_cast<uint8>(128 + RunLength));
            Out.push_back(At(RunStart));
            X = RunStart + RunLength;
        }
    }
}
} // namespace

bool ReadHdr(std::span<const uint8> Bytes, uint64 Budget, bool bHeaderOnly, FReadImageResult& OutResult,
             std::string& OutError)
{
    size_t At = 0;
    std::string_view Line;
    if (!ReadLine(Bytes, At, Line) || Line.substr(0, 2) != "#?")
    {
        OutError = "missing the #? signature line";
        return false;
    }
    // Header lines up to the blank one; only the pixel format matters to the bytes.
    while (true)
    {
        if (!ReadLine(Bytes, At, Line) || At > GMaxHeaderBytes)
        {
            OutError = "truncated header";
            return false;
        }
        if (Line.empty())
        {
            break;
        }
        if (Line.substr(0, 7) == "FORMAT=" && Line != "FORMAT=32-bit_rle_rgbe")
        {
            OutError = "pixel format \"" + std::string(Line.substr(7)) + "\" is not supported";
            return false;
        }
        if (Line.substr(0, 9) == "EXPOSURE=")
        {
            OutResult.Notes.push_back("the header's " + std::string(Line) + " is not applied");
        }
    }
    int32 Width = 0, Height = 0;
    bool bBottomUp = false;
    if (!ReadLine(Bytes, At, Line) || !ParseResolution(Line, Width, Height, bBottomUp))
    {
        OutError = "resolution line missing or not of the form -Y height +X width";
        return false;
    }
    FImageFileInfo& Info = OutResult.Info;
    Info.NumChannels = 3;
    Info.BitsPerChannel = 8;
    Info.Layout = "RGBE";
    Info.Transfer = EFileTransfer::Linear;
    SetDecodedShape(OutResult, Width, Height, ERawImageFormat::BGRE8, EGammaSpace::Linear, true);
    if (bHeaderOnly)
    {
        return true;
    }
    // Every scanline takes at least four bytes (a run-length header or a pixel), so a header
    // claiming more rows than the data can hold is refused before the image is allocated.
    const uint64 BytesLeft = Bytes.size() - At;
    if (uint64(Height) * 4 > BytesLeft)
    {
        OutError = "truncated pixel data: " + std::to_string(Height) + " scanlines need at least " +
                   std::to_string(uint64(Height) * 4) + " bytes, the file has " + std::to_string(BytesLeft);
        return false;
    }
    if (!CheckImageBudget(Width, Height, 4, 0, Budget, OutError))
    {
        return false;
    }
    FImage Image(Width, Height, 1, ERawImageFormat::BGRE8, EGammaSpace::Linear);
    uint8* Pixels = Image.RawData.GetData();
    for (int32 FileRow = 0; FileRow < Height; ++FileRow)
    {
        const int32 Row = bBottomUp ? Height - 1 - FileRow : FileRow;
        uint8* Out = Pixels + size_t(Row) * size_t(Width) * 4;
        if (!DecodeScanline(Bytes, At, Width, Out, OutError))
        {
            return false;
        }
        for (int32 X = 0; X < Width; ++X)
        {
            std::swap(Out[size_t(X) * 4], Out[size_t(X) * 4 + 2]);
        }
    }
    OutResult.Image.Swap(Image);
    return true;
}

bool WriteHdr(const FImageView& Image, const FImageWriteOptions& Options, std::vector<uint8>& OutBytes,
              std::string& OutError)
{
    (void)Options;
    (void)OutError;
    char Header[128];
    const int HeaderBytes = std::snprintf(Header, sizeof(Header), "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y %d +X %d\n",
                                          Image.SizeY, Image.SizeX);
    OutBytes.assign(Header, Header + HeaderBytes);
    const bool bRle = Image.SizeX >= GMinRleWidth && Image.SizeX <= GMaxRleWidth;
    std::vector<uint8> Scanline(size_t(Image.SizeX) * 4);
    for (int32 Row = 0; Row < Image.SizeY; ++Row)
    {
        const uint8* In = static_cast<const uint8*>(Image.RawData) + size_t(Row) * size_t(Image.SizeX) * 4;
        for (int32 X = 0; X < Image.SizeX; ++X)
        {
            const uint8* Pixel = In + size_t(X) * 4;
            uint8* Out = Scanline.data() + size_t(X) * 4;
            Out[0] = Pixel[2];
            Out[1] = Pixel[1];
            Out[2] = Pixel[0];
            Out[3] = Pixel[3];
        }
        if (!bRle)
        {
            // Flat pixels of mantissas (1, 1, 1) read as repeat markers. Such a pixel is not
            // normalised: shifting its mantissas up by k and its exponent down by k keeps the
            // value, up to (128, 128, 128, e - 7). With an exponent of 1 no shift is left and the
            // value, 2^-135, becomes zero.
            for (int32 X = 0; X < Image.SizeX; ++X)
            {
                uint8* Pixel = Scanline.data() + size_t(X) * 4;
                if (Pixel[0] == 1 && Pixel[1] == 1 && Pixel[2] == 1)
                {
                    const int32 Shift = std::min(7, Pixel[3] - 1);
                    const uint8 Mantissa = Shift > 0 ? static_cast<uint8>(1 << Shift) : 0;
                    Pixel[0] = Pixel[1] = Pixel[2] = Mantissa;
                    Pixel[3] = Shift > 0 ? static_cast<uint8>(Pixel[3] - Shift) : 0;
                }
            }
            OutBytes.insert(OutBytes.end(), Scanline.begin(), Scanline.end());
            continue;
        }
        OutBytes.insert(OutBytes.end(), {2, 2, static_cast<uint8>(Image.SizeX >> 8), static_cast<uint8>(Image.SizeX)});
        for (int32 Channel = 0; Channel < 4; ++Channel)
        {
            EncodeChannel(Scanline.data(), Image.SizeX, Channel, OutBytes);
        }
    }
    return true;
}
} // namespace Pixmill::Companion::ImageFiles
