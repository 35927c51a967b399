// The header of a one-image file, for 'pixmill info'.
#include "ImageFileInfo.h"

#include "Diagnostics.h"
#include "FormatNames.h"
#include "Json.h"
#include "ReadingOptions.h"
#include "TerminalText.h"
#include "TextureInput.h"

#include <cstdio>

namespace Pixmill::Tool
{
namespace
{
namespace Companion = Pixmill::Companion;

std::string DescribeTransfer(const Companion::FImageFileInfo& Info)
{
    // Only the Power case uses this text. With %.6g an exponent of 2.2 reads "power 2.2", and even
    // the longest result, such as "-1.23457e-308", fits the buffer.
    char Exponent[32];
    std::snprintf(Exponent, sizeof(Exponent), "%.6g", Info.DecodingExponent);
    switch (Info.Transfer)
    {
    case Companion::EFileTransfer::Unstated:
        return "unstated (the container's default applies)";
    case Companion::EFileTransfer::sRGB:
        return "sRGB";
    case Companion::EFileTransfer::Linear:
        return "linear";
    case Companion::EFileTransfer::Power:
        return std::string("power ") + Exponent;
    }
    // Reached only by a value outside the cases above; having no default label lets compilers warn
    // when a new enumerator is not handled.
    return "unknown";
}

std::string Chromaticity(double X, double Y)
{
    char Text[64];
    // %.5g drops trailing zeros, so 0.3127 and 0.3290 give "(0.3127, 0.329)". Two such numbers
    // with the punctuation stay well below 64 characters.
    std::snprintf(Text, sizeof(Text), "(%.5g, %.5g)", X, Y);
    return Text;
}

std::string FormatText(const std::string& Path, const Companion::FImageFileInfo& Info)
{
    std::string Text = EscapeForTerminal(Path) + "\n";
    Text += std::string("  Container:   ") + ContainerName(Info.Container) + "\n";
    Text +=
        "  Size:        " + DescribeSize(static_cast<uint32>(Info.SizeX), static_cast<uint32>(Info.SizeY), 1) + "\n";
    Text += "  Stored as:   " + EscapeForTerminal(Info.Layout) + "\n";
    Text += "  Encoding:    " + DescribeTransfer(Info) +
            (Info.TransferNote.empty() ? std::string() : " (" + Info.TransferNote + ")") + "\n";
    if (Info.bHasChromaticities)
    {
        const Companion::FChromaticities& C = Info.Chromaticities;
        Text += "  Primaries:   red " + Chromaticity(C.RedX, C.RedY) + ", green " + Chromaticity(C.GreenX, C.GreenY) +
                ", blue " + Chromaticity(C.BlueX, C.BlueY) + ", white " + Chromaticity(C.WhiteX, C.WhiteY) + "\n";
    }
    if (!Info.IccProfileName.empty())
    {
        Text += "  ICC profile: " + EscapeForTerminal(Info.IccProfileName) + "\n";
    }
    // The gamma shown here is the one DescribeImageFile settled with --input-gamma, while the
    // Encoding line above tells what the file itself states. The two can differ.
    Text += "  Read as:     " + RawFormatName(Info.Format) + " " + GammaSpaceName(Info.GammaSpace) +
            (Info.bExact ? " (the file's values without loss)" : " (the nearest raw format; not exact)") + "\n";
    for (const std::string& Part : Info.OtherParts)
    {
        Text += "  Left out:    " + EscapeForTerminal(Part) + "\n";
    }
    return Text;
}

// Writes one complete object, so the caller may place it inside a larger document. The keys
// encodingNote, chromaticities and iccProfile appear only when the file has them, so a reader must
// treat them as optional; otherParts is always there, as an empty array when nothing was left out.
void WriteJson(FJsonWriter& Json, const std::string& Path, const Companion::FImageFileInfo& Info)
{
    Json.BeginObject();
    Json.Key("file").String(Path);
    Json.Key("container").String(ContainerName(Info.Container));
    Json.Key("width").Unsigned(static_cast<uint32>(Info.SizeX));
    Json.Key("height").Unsigned(static_cast<uint32>(Info.SizeY));
    Json.Key("channels").Unsigned(static_cast<uint32>(Info.NumChannels));
    Json.Key("bitsPerChannel").Unsigned(static_cast<uint32>(Info.BitsPerChannel));
    Json.Key("float").Bool(Info.bFloat);
    Json.Key("layout").String(Info.Layout);
    Json.Key("encoding").String(DescribeTransfer(Info));
    if (!Info.TransferNote.empty())
    {
        Json.Key("encodingNote").String(Info.TransferNote);
    }
    if (Info.bHasChromaticities)
    {
        const Companion::FChromaticities& C = Info.Chromaticities;
        Json.Key("chromaticities");
        Json.BeginArray();
        // One flat array of eight numbers, x before y, in the order red, green, blue, white: the
        // white point is at indexes 6 and 7. Readers of the JSON depend on this order.
        for (const double Value : {C.RedX, C.RedY, C.GreenX, C.GreenY, C.BlueX, C.BlueY, C.WhiteX, C.WhiteY})
        {
            Json.Float(Value);
        }
        Json.EndArray();
    }
    if (!Info.IccProfileName.empty())
    {
        Json.Key("iccProfile").String(Info.IccProfileName);
    }
    Json.Key("rawFormat").String(RawFormatName(Info.Format));
    Json.Key("gamma").String(GammaSpaceName(Info.GammaSpace));
    Json.Key("exact").Bool(Info.bExact);
    Json.Key("otherParts");
    Json.BeginArray();
    for (const std::string& Part : Info.OtherParts)
    {
        Json.String(Part);
    }
    Json.EndArray();
    Json.EndObject();
}
} // namespace

// Reads only the header and decodes no pixels. The gamma is settled before either form of output
// is made, so text and JSON agree.
bool DescribeImageFile(const std::string& Path, EContainer Container, const Companion::FInputFile& Input,
                       FJsonWriter* Json, std::string& OutText)
{
    Companion::FImageFileInfo Info;
    std::string Error;
    // The cast to size_t relies on the input being held whole in memory, as the header asks.
    if (!Companion::ReadImageInfo(std::span<const uint8>(Input.Data(), static_cast<size_t>(Input.Size())), Container,
                                  Info, Error))
    {
        ReportProblem(Path, Error);
        return false;
    }
    // Read as the other commands read it: --input-gamma decides for 8-bit colour without a gamma.
    FImageInfo ReadAs(1, 1, 1, Info.Format, Info.GammaSpace);
    Companion::FStatus Status;
    // ReadAs carries just the format and gamma of the header into the rule that decoding uses; its
    // size of 1 x 1 x 1 is not used afterwards. Whatever the rule has to say comes back in Status
    // and is reported for this path.
    Companion::ApplyInputGamma(TextureReadOptions(), Container, ReadAs, Status);
    ReportStatus(Path, Status);
    // Must come before the output below, because FormatText and WriteJson both print
    // Info.GammaSpace. Without it, info would show a gamma that the other commands do not use.
    Info.GammaSpace = ReadAs.GammaSpace;
    if (Json != nullptr)
    {
        WriteJson(*Json, Path, Info);
    }
    else
    {
        // OutText is written only in this branch; with a JSON writer it keeps what the caller put
        // there.
        OutText = FormatText(Path, Info);
    }
    return true;
}
} // namespace Pixmill::Tool
