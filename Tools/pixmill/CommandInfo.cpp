// pixmill info: the shape, format, header variant, validation result and mip table of DDS files.
#include "Commands.h"

#include "ImageContainers.h"

#include "FormatNames.h"
#include "ImageFileInfo.h"
#include "Json.h"
#include "ReadingOptions.h"
#include "TerminalText.h"
#include "TextureInput.h"

#include <cinttypes>
#include <cstdio>

namespace Pixmill::Tool
{
namespace
{
using namespace Orv::DDS;

constexpr FOptionSpec GOptions[] = {
    {"--json", nullptr, "print a JSON object per file (an array of them for several files)"},
};

// What the library's shape queries say the file is.
std::string DescribeKind(const FDDSFile& File)
{
    // The questions below are often answered with no for a perfectly good file, and the library
    // may log a reason each time. The capture holds those messages for the length of this function
    // and they are never read, so they do not mix with the output.
    FLibraryLogCapture Capture;
    // Cubes are asked about first because their faces are counted in ArraySize, so a later
    // question about arrays could claim them. An ArraySize of 6 gives "cube map", and 12 gives
    // "cube map array of 2 cubes".
    if (File.IsValidTextureCube())
    {
        return File.ArraySize == 6 ? "cube map" : "cube map array of " + std::to_string(File.ArraySize / 6) + " cubes";
    }
    if (File.IsValidTextureVolume())
    {
        return "volume texture";
    }
    if (File.IsValidTextureArray())
    {
        return std::to_string(File.Dimension) + "D texture array of " + std::to_string(File.ArraySize);
    }
    if (File.IsValidTexture2D())
    {
        // The number printed comes from the file's Dimension, not from the name of the query, so a
        // one-dimensional texture that the query accepts reads "1D texture".
        return std::to_string(File.Dimension) + "D texture";
    }
    return "invalid texture";
}

// Returns the verdict as "Ok" or a description of the error, and replaces OutMessage with the last
// message the library logged while validating.
std::string ValidationText(const FDDSFile& File, std::string& OutMessage)
{
    // The capture must exist before Validate runs, or the messages would be logged before anything
    // could collect them.
    FLibraryLogCapture Capture;
    const EDDSError Error = File.Validate();
    // The message is taken whatever the verdict, so it can accompany an Ok; callers test it for
    // emptiness and not the verdict.
    OutMessage = Capture.FinishWithLastMessage();
    return Error == EDDSError::Ok ? "Ok" : DescribeDDSError(Error);
}

// Reads the header flag alone, while DescribeKind asks whether the cube is valid. A file that sets
// the flag but has a broken face count can therefore show "cube map" as its shape and something
// else as its kind.
bool IsCube(const FDDSFile& File)
{
    return (File.Flags & DDSFlagCubemap) != 0;
}

// "  Repairs:     mip-chain-cut: ..." lines (and "  Hints:") for the text; empty for a strict read.
std::string FormatLenientReport(const FTexture& In)
{
    if (!In.bReadLeniently)
    {
        return std::string();
    }
    std::string Text;
    // Generic because repairs and hints are separate lists, each with its own function to name a
    // Kind. It needs only a Kind and a Detail in each note.
    const auto AddLines = [&Text](const char* Heading, const auto& Notes, const auto& Name) {
        Text += Heading;
        if (Notes.empty())
        {
            Text += "none\n";
        }
        for (size_t Index = 0; Index < Notes.size(); ++Index)
        {
            // The first note continues the heading's line; later ones are indented by the
            // heading's width so that they line up under it. Both headings are padded to the same
            // width, and the indent has to change with them.
            Text += (Index == 0 ? "" : "               ") + std::string(Name(Notes[Index].Kind)) + ": " +
                    Notes[Index].Detail + "\n";
        }
    };
    AddLines("  Repairs:     ", In.Lenient.Repairs, Companion::DDSRepairName);
    AddLines("  Hints:       ", In.Lenient.Hints, Companion::DDSHintName);
    return Text;
}

// "repairs" and "hints" arrays for the JSON object (none for a strict read).
void WriteLenientReport(FJsonWriter& Json, const FTexture& In)
{
    // A strict read writes neither key, while a lenient read that found nothing writes two empty
    // arrays, so a consumer can tell the two cases apart.
    if (!In.bReadLeniently)
    {
        return;
    }
    const auto AddArray = [&Json](const char* Key, const char* KindKey, const auto& Notes, const auto& Name) {
        Json.Key(Key);
        Json.BeginArray();
        for (const auto& Note : Notes)
        {
            Json.BeginObject();
            Json.Key(KindKey).String(Name(Note.Kind));
            Json.Key("detail").String(Note.Detail);
            Json.EndObject();
        }
        Json.EndArray();
    };
    AddArray("repairs", "repair", In.Lenient.Repairs, Companion::DDSRepairName);
    AddArray("hints", "hint", In.Lenient.Hints, Companion::DDSHintName);
}

// Named as --header names the variants.
const char* HeaderText(const FDDSFile& File)
{
    return (File.Flags & DDSFlagLegacyHeader) != 0 ? "d3d9" : "d3d10";
}

// Builds the whole text for one DDS file. In.DDS is dereferenced without a test, so the headers
// must have been read successfully first.
std::string FormatText(const std::string& Path, const FTexture& In)
{
    const FDDSFile& File = *In.DDS;
    std::string ValidationMessage;
    const std::string Validation = ValidationText(File, ValidationMessage);
    // One buffer is reused for each formatted line, and snprintf cuts off what does not fit. Only
    // numbers and short fixed words go through it; text of unknown length, such as the path or the
    // validation message, is appended to Text directly.
    char Line[512];
    // File names can contain control characters that a terminal would act on, so the path is
    // escaped here. WriteJson passes it on as it is and leaves quoting to the writer.
    std::string Text = EscapeForTerminal(Path) + "\n";
    std::snprintf(Line, sizeof(Line), "  Shape:       %dD, %u x %u x %u, %u mip%s, array size %u, %s\n", File.Dimension,
                  File.Width, File.Height, File.Depth, File.MipCount, File.MipCount == 1 ? "" : "s", File.ArraySize,
                  IsCube(File) ? "cube map" : "not a cube map");
    Text += Line;
    Text += "  Kind:        " + DescribeKind(File) + "\n";
    Text += "  Format:      " + DescribeDXGIFormat(File.DXGIFormat) +
            (DXGIFormatIsSRGB(File.DXGIFormat) ? ", sRGB" : "") + "\n";
    Text += std::string("  Header:      ") + HeaderText(File) +
            ((File.Flags & DDSFlagLegacyHeader) != 0 ? " (legacy header only)"
                                                     : " (legacy header and DX10 extension header)") +
            "\n";
    Text += "  Validation:  " + Validation + (ValidationMessage.empty() ? "" : ": " + ValidationMessage) + "\n";
    Text += FormatLenientReport(In);
    Text += "  Mips:\n";
    std::snprintf(Line, sizeof(Line), "    %5s %7s %5s %8s %8s %6s %10s %12s\n", "Index", "Element", "Level", "Width",
                  "Height", "Depth", "RowStride", "Bytes");
    Text += Line;
    for (int32 Index = 0; Index < static_cast<int32>(In.Mips.size()); ++Index)
    {
        const FDDSMip& Mip = In.Mips[static_cast<size_t>(Index)];
        // Mips are stored element by element, each with its full chain, so dividing the index by
        // MipCount gives the element and the remainder gives the level. With 10 mips per element,
        // index 23 is element 2, level 3. This relies on MipCount being at least 1 whenever Mips
        // has entries.
        std::snprintf(Line, sizeof(Line), "    %5d %7u %5u %8u %8u %6u %10" PRId64 " %12" PRId64 "\n", Index,
                      static_cast<uint32>(Index) / File.MipCount, static_cast<uint32>(Index) % File.MipCount, Mip.Width,
                      Mip.Height, Mip.Depth, Mip.RowStride, Mip.DataSize);
        Text += Line;
    }
    std::snprintf(Line, sizeof(Line), "  Pixel data:  %" PRIu64 " bytes\n", In.PixelDataSize);
    Text += Line;
    return Text;
}

// Writes one complete object, leaving any surrounding array to the caller. It shows the same facts
// as FormatText through the same helpers, so a field added to one usually belongs in the other.
// Like FormatText, it needs In.DDS to be set.
void WriteJson(FJsonWriter& Json, const std::string& Path, const FTexture& In)
{
    const FDDSFile& File = *In.DDS;
    std::string ValidationMessage;
    const std::string Validation = ValidationText(File, ValidationMessage);
    Json.BeginObject();
    Json.Key("file").String(Path);
    Json.Key("dimension").Integer(File.Dimension);
    Json.Key("width").Unsigned(File.Width);
    Json.Key("height").Unsigned(File.Height);
    Json.Key("depth").Unsigned(File.Depth);
    Json.Key("mipCount").Unsigned(File.MipCount);
    Json.Key("arraySize").Unsigned(File.ArraySize);
    Json.Key("cubemap").Bool(IsCube(File));
    Json.Key("kind").String(DescribeKind(File));
    // The key is written alone because its value is the object opened next; nothing may be written
    // between the two.
    Json.Key("format");
    Json.BeginObject();
    Json.Key("name").String(Utf16ToUtf8(DXGIFormatGetName(File.DXGIFormat)));
    Json.Key("code").Unsigned(static_cast<uint32>(File.DXGIFormat));
    Json.Key("srgb").Bool(DXGIFormatIsSRGB(File.DXGIFormat));
    Json.EndObject();
    Json.Key("header").String(HeaderText(File));
    Json.Key("validation").String(Validation);
    // The key is left out when there is no message, so readers must treat it as optional.
    if (!ValidationMessage.empty())
    {
        Json.Key("validationMessage").String(ValidationMessage);
    }
    WriteLenientReport(Json, In);
    Json.Key("pixelDataBytes").Unsigned(In.PixelDataSize);
    Json.Key("mips");
    Json.BeginArray();
    for (int32 Index = 0; Index < static_cast<int32>(In.Mips.size()); ++Index)
    {
        const FDDSMip& Mip = In.Mips[static_cast<size_t>(Index)];
        Json.BeginObject();
        Json.Key("index").Integer(Index);
        Json.Key("element").Unsigned(static_cast<uint32>(Index) / File.MipCount);
        Json.Key("level").Unsigned(static_cast<uint32>(Index) % File.MipCount);
        Json.Key("width").Unsigned(Mip.Width);
        Json.Key("height").Unsigned(Mip.Height);
        Json.Key("depth").Unsigned(Mip.Depth);
        Json.Key("rowStride").Integer(Mip.RowStride);
        Json.Key("sliceStride").Integer(Mip.SliceStride);
        Json.Key("bytes").Integer(Mip.DataSize);
        Json.EndObject();
    }
    Json.EndArray();
    Json.EndObject();
}

// Hands DescribeEveryFile a callback that opens one file, reads its headers and describes it
// either through Json or in OutText. The callback returns false for a file that could not be read.
EExitCode RunInfo(const FParsedArguments& Arguments)
{
    return DescribeEveryFile(
        Arguments, "reading", [](const std::string& Path, FJsonWriter* Json, std::string& OutText) {
            // The headers are all that is shown: a DDS file's pixels are never read.
            Companion::FInputFile Input;
            EContainer Container = EContainer::DDS;
            FStatus Status;
            if (!Companion::OpenTextureFile(Path, Input, Container, Status))
            {
                // ReportStatus returns false for a failed status, so passing its answer on marks
                // this file as failed.
                return ReportStatus(Path, Status);
            }
            // The container found on opening decides the route. Other image files go to
            // DescribeImageFile, which receives both outputs and makes the same choice between
            // JSON and text itself.
            if (Container != EContainer::DDS)
            {
                return DescribeImageFile(Path, Container, Input, Json, OutText);
            }
            FTexture In;
            // A stream's full length is not known in advance, so the largest value is passed and
            // no amount of pixel data can appear to exceed it. For an ordinary file the real size
            // is given separately from the span, which covers just the bytes held in memory.
            const uint64_t FileSize = Input.IsStream() ? UINT64_MAX : Input.FileSize();
            Companion::ReadTextureHeaders(std::span<const uint8_t>(Input.Data(), static_cast<size_t>(Input.Size())),
                                          FileSize, TextureReadOptions(), In, Status);
            // The header reader's result is taken from Status, so this test must come before In is
            // used: both formatters dereference In.DDS.
            if (!ReportStatus(Path, Status))
            {
                return false;
            }
            // A null writer means plain text was asked for. Just one of the two outputs is filled,
            // and OutText is left untouched for JSON.
            if (Json != nullptr)
            {
                WriteJson(*Json, Path, In);
            }
            else
            {
                OutText = FormatText(Path, In);
            }
            return true;
        });
}
} // namespace

const FCommand& InfoCommand()
{
    // The containers listed come from the companion's table.
    static const std::string Description =
        std::string("Prints what a DDS file holds: its dimension, size, mip count, array size and whether it\n"
                    "is a cube map; its DXGI format by name and code; which header variant it was written\n"
                    "with; the library's validation result; and a table of every mip of every array element\n"
                    "(size, row stride, bytes). Of a " +
                    ListContainersInProse(true) +
                    " file it prints the size,\n"
                    "how the pixels are stored, the colour encoding the file states (and its primaries and ICC\n"
                    "profile where it has them), the raw format and gamma space they are read into and whether\n"
                    "that holds them without loss, and any parts of the file that are left out. A file that\n"
                    "cannot be read is reported and the others are still shown.\n");
    // Command keeps the pointer from Description.c_str(), not a copy of the text, so Description
    // must be constructed first, stay unmodified and live as long. Both being function-local
    // statics, declared in this order, ensures that.
    static const FCommand Command = {
        "info",
        "FILE... [--json]",
        "show the shape, format, header and mips of DDS files, the header of image files",
        Description.c_str(),
        GOptions,
        1,
        -1,
        RunInfo,
    };
    return Command;
}
} // namespace Pixmill::Tool
