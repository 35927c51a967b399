// Lenient DDS headers: the repaired shape and where its records lie, with a note per repair and
// hint; and the offer of a lenient reading when a strict one fails.
#include "TexturePrivate.h"

#include "DDSDescriptions.h"
#include "DDSLayout.h"
#include "LibraryLog.h"

#include <algorithm>
#include <cstdint>

namespace Pixmill::Companion
{
namespace
{
using namespace Orv::DDS;

// A stream's length is not known before it is read: nothing that depends on it is repaired.
int64 LenientFileSize(uint64_t FileSize)
{
    return FileSize > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64>(FileSize);
}

std::span<const uint8_t> Headers(std::span<const uint8_t> Bytes)
{
    return Bytes.first(std::min<size_t>(Bytes.size(), static_cast<size_t>(GetDDSHeaderMaximalSize())));
}
} // namespace

bool Private::ReadLenientHeaders(std::span<const uint8_t> Bytes, uint64_t FileSize, FTexture& Out, FStatus& Status)
{
    const std::span<const uint8_t> Head = Headers(Bytes);
    FLibraryLogCapture Capture;
    FDDSLenientRead Read =
        ReadDDSHeadersLeniently(Head.data(), static_cast<int64>(Head.size()), LenientFileSize(FileSize));
    const std::string LibraryMessage = Capture.FinishWithLastMessage();
    if (Read.File == nullptr)
    {
        const std::string Reason = !Read.Problem.empty() ? Read.Problem : LibraryMessage;
        return Status.Fail(Read.Error == EDDSError::NotADDS ? EStatusCode::NotATexture : EStatusCode::Damaged,
                           WithLibraryReason(DescribeDDSError(Read.Error), Reason) + " (even read leniently)");
    }
    Out.DDS = std::move(Read.File);
    Out.HeaderSize = HeaderSizeOf(Head);
    if (!ComputeDDSMipLayout(*Out.DDS, Out.Mips, Out.PixelDataSize))
    {
        return Status.Fail(EStatusCode::Unsupported,
                           "format " + DescribeDXGIFormat(Out.DDS->DXGIFormat) + " has no known layout");
    }
    // The records keep their places in the input; what is read ends with the last one kept.
    Out.RecordOffsets.assign(Read.RecordOffsets.begin(), Read.RecordOffsets.end());
    uint64_t End = Out.HeaderSize;
    for (size_t Index = 0; Index < Out.Mips.size() && Index < Out.RecordOffsets.size(); ++Index)
    {
        End = std::max(End, Out.RecordOffsets[Index] + static_cast<uint64_t>(Out.Mips[Index].DataSize));
    }
    Out.PixelDataSize = End - Out.HeaderSize;
    for (const auto& Repair : Read.Repairs)
    {
        Status.Note(std::string("repaired (") + DDSRepairName(Repair.Kind) + "): " + Repair.Detail);
    }
    for (const auto& Hint : Read.Hints)
    {
        Status.Note(std::string("hint (") + DDSHintName(Hint.Kind) + "): " + Hint.Detail);
    }
    Out.Lenient = std::move(Read);
    return true;
}

std::string Private::OfferLenientReading(std::span<const uint8_t> Bytes, uint64_t FileSize,
                                         const FTextureReadOptions& Options)
{
    if (Options.LenientName.empty() || FileSize == UINT64_MAX || Bytes.size() < 4 ||
        FileSize > static_cast<uint64_t>(INT64_MAX))
    {
        return std::string();
    }
    const std::span<const uint8_t> Head = Headers(Bytes);
    FLibraryLogCapture Quiet;
    const FDDSLenientRead Read =
        ReadDDSHeadersLeniently(Head.data(), static_cast<int64>(Head.size()), static_cast<int64>(FileSize));
    if (Read.File == nullptr || Read.Repairs.empty())
    {
        return std::string();
    }
    std::string Names;
    for (const auto& Repair : Read.Repairs)
    {
        Names += (Names.empty() ? "" : ", ") + std::string(DDSRepairName(Repair.Kind));
    }
    return "; " + Options.LenientName + " reads it (repairs: " + Names + ")";
}
} // namespace Pixmill::Companion
