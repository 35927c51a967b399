// Lenient DDS headers: the repaired shape and where its records lie, with a note per repair.
#include "LenientDdsInput.h"

#include "DDSLayout.h"
#include "Diagnostics.h"
#include "FormatNames.h"
#include "Json.h"
#include "ReadingOptions.h"

#include <algorithm>
#include <cstdint>

namespace Pixmill::Tool
{
namespace
{
using namespace Orv::DDS;
using Pixmill::Companion::DDSHintName;
using Pixmill::Companion::DDSRepairName;

std::string Describe(const std::string& Path)
{
    return Path == "-" ? std::string("standard input") : Path;
}
} // namespace

// Out is filled in stages: the repaired headers, the mip layout computed from them, then the
// record offsets that replace the layout's idea of where the data ends. A failure at the layout
// stage returns false with Out.Header already set, so a caller must go by the result and not by
// the header.
bool ParseDDSHeadersLeniently(FDDSInput& Out)
{
    const std::string Path = Describe(Out.Input.GetPath());
    const uint8_t* Data = Out.Input.Data();
    // The reader gets at most the largest header the library knows, even when more was read; the
    // length of the whole input goes in separately as FileSize.
    const uint64_t Size = std::min<uint64_t>(Out.Input.Size(), static_cast<uint64_t>(GetDDSHeaderMaximalSize()));
    // A stream's length is not known before it is read: nothing that depends on it is repaired.
    const int64 FileSize = Out.Input.IsStream() || Out.Input.FileSize() > static_cast<uint64_t>(INT64_MAX)
                               ? INT64_MAX
                               : static_cast<int64>(Out.Input.FileSize());
    // The capture has to be in place before the read, so that the library's message can be joined
    // to the one-line report below.
    FLibraryLogCapture Capture;
    Pixmill::Companion::FDDSLenientRead Read =
        Pixmill::Companion::ReadDDSHeadersLeniently(Data, static_cast<int64>(Size), FileSize);
    const std::string LibraryMessage = Capture.FinishWithLastMessage();
    if (Read.File == nullptr)
    {
        // The reader's own explanation wins; the library's last message fills in when there is
        // none.
        const std::string Reason = !Read.Problem.empty() ? Read.Problem : LibraryMessage;
        ReportProblem(Path,
                      DescribeDDSError(Read.Error) + (Reason.empty() ? "" : ": " + Reason) + " (even read leniently)");
        return false;
    }
    // The file is handed on here, so what Out.Lenient receives at the end serves for its repairs
    // and hints; the headers are in Out.Header.
    Out.Header = std::move(Read.File);
    // 128 bytes are the 4-byte magic and the 124-byte header. With fewer there is not enough to
    // work the size out from, and 148 is assumed, which counts the 20-byte extension header too.
    Out.HeaderSize = Size >= 128 ? Pixmill::Companion::DDSHeaderSize(Data, Size) : 148;
    if (!Pixmill::Companion::ComputeDDSMipLayout(*Out.Header, Out.Mips, Out.PixelDataSize))
    {
        ReportProblem(Path, "format " + DescribeDXGIFormat(Out.Header->DXGIFormat) + " has no known layout");
        return false;
    }
    // The records keep their places in the input; what is read ends with the last one kept.
    Out.RecordOffsets.assign(Read.RecordOffsets.begin(), Read.RecordOffsets.end());
    // Starting at the header's end gives a size of 0 when no record was kept. With a 148-byte
    // header and records of 64 bytes at 148 and 16 bytes at 212, End becomes 228 and PixelDataSize
    // 80.
    uint64_t End = Out.HeaderSize;
    for (size_t Index = 0; Index < Out.Mips.size() && Index < Out.RecordOffsets.size(); ++Index)
    {
        // The maximum is taken because the end must cover the furthest record, whatever order the
        // offsets come in.
        End = std::max(End, Out.RecordOffsets[Index] + static_cast<uint64_t>(Out.Mips[Index].DataSize));
    }
    Out.PixelDataSize = End - Out.HeaderSize;
    // Notes wait until the layout is known, so an input refused above yields its problem alone and
    // no list of repairs.
    for (const auto& Repair : Read.Repairs)
    {
        ReportNote(Path, std::string("repaired (") + DDSRepairName(Repair.Kind) + "): " + Repair.Detail);
    }
    for (const auto& Hint : Read.Hints)
    {
        ReportNote(Path, std::string("hint (") + DDSHintName(Hint.Kind) + "): " + Hint.Detail);
    }
    Out.Lenient = std::move(Read);
    return true;
}

// Makes a trial read with the lenient reader and drops its result; the returned text begins with
// "; " so that it can be appended to the message of the strict failure.
std::string SuggestLenientReading(const FInputFile& Input)
{
    // Fewer than 4 bytes cannot hold the magic, a stream has no known length to judge by, and a
    // size above INT64_MAX would not survive the cast below.
    if (GetReadingOptions().bLenient || Input.IsStream() || Input.Size() < 4 ||
        Input.FileSize() > static_cast<uint64_t>(INT64_MAX))
    {
        return std::string();
    }
    const uint64_t Size = std::min<uint64_t>(Input.Size(), static_cast<uint64_t>(GetDDSHeaderMaximalSize()));
    FLibraryLogCapture Quiet;
    const Pixmill::Companion::FDDSLenientRead Read = Pixmill::Companion::ReadDDSHeadersLeniently(
        Input.Data(), static_cast<int64>(Size), static_cast<int64>(Input.FileSize()));
    // A read that needed no repairs gives nothing to name, so --lenient is not suggested for it.
    if (Read.File == nullptr || Read.Repairs.empty())
    {
        return std::string();
    }
    std::string Names;
    for (const auto& Repair : Read.Repairs)
    {
        Names += (Names.empty() ? "" : ", ") + std::string(DDSRepairName(Repair.Kind));
    }
    return "; --lenient reads it (repairs: " + Names + ")";
}

std::string FormatLenientReport(const FDDSInput& In)
{
    if (!GetReadingOptions().bLenient)
    {
        return std::string();
    }
    std::string Text;
    // Generic, because repairs and hints each come with their own function for naming a kind. Both
    // headings are 15 characters wide, and lines after the first are indented by as much, so the
    // notes line up.
    const auto AddLines = [&Text](const char* Heading, const auto& Notes, const auto& Name) {
        Text += Heading;
        if (Notes.empty())
        {
            Text += "none\n";
        }
        for (size_t Index = 0; Index < Notes.size(); ++Index)
        {
            Text += (Index == 0 ? "" : "               ") + std::string(Name(Notes[Index].Kind)) + ": " +
                    Notes[Index].Detail + "\n";
        }
    };
    AddLines("  Repairs:     ", In.Lenient.Repairs, DDSRepairName);
    AddLines("  Hints:       ", In.Lenient.Hints, DDSHintName);
    return Text;
}

void WriteLenientReport(FJsonWriter& Json, const FDDSInput& In)
{
    if (!GetReadingOptions().bLenient)
    {
        return;
    }
    // The caller must have an object open, since this adds keys to it. An empty list still gives
    // its key with an empty array, so under --lenient both keys are present.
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
    AddArray("repairs", "repair", In.Lenient.Repairs, DDSRepairName);
    AddArray("hints", "hint", In.Lenient.Hints, DDSHintName);
}
} // namespace Pixmill::Tool
