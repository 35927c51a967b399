// Reading DDS files from disk, taking their mips as images, and writing new files whole.
#include "DdsFiles.h"

#include "DDSFormatChoice.h"
#include "DdsInput.h"
#include "Diagnostics.h"
#include "MemoryEstimate.h"
#include "FileIO.h"
#include "FormatNames.h"

#include <vector>

namespace Pixmill::Tool
{
namespace
{
using namespace Orv::DDS;

// Joins the tool's reason and the library's as "reason: message". An empty message adds nothing,
// so no colon is left dangling.
std::string WithLibraryReason(std::string Reason, const std::string& LibraryMessage)
{
    if (!LibraryMessage.empty())
    {
        Reason += ": " + LibraryMessage;
    }
    return Reason;
}
} // namespace

FDDSFilePtr LoadDDSFile(const std::string& Path)
{
    // The headers first, then exactly the bytes they describe, if the input and the library's
    // copy of its pixels fit the memory budget.
    FDDSInput In;
    // The order runs from cheap to costly: a regular file that is too short is refused here,
    // before the budget is checked or any pixels are read. A stream's length is not known yet, so
    // ReadDDSPixels finds out whether it ends early.
    if (!OpenDDSInput(Path, In) || !CheckDDSFileLength(In))
    {
        return nullptr;
    }
    FMemoryEstimate Estimate;
    Estimate.Add(In.DescribedSize()).Add(In.PixelDataSize);
    if (!CheckMemoryEstimate(Path, Estimate) || !ReadDDSPixels(In))
    {
        return nullptr;
    }
    // In and its bytes are gone once this returns. The parsed file can outlive them because it has
    // its own copy of the pixels, which is why the estimate above counts the pixel data a second
    // time.
    return ParseDDSFile(Path, In.Input.Data(), static_cast<size_t>(In.DescribedSize()));
}

FDDSFilePtr ParseDDSFile(const std::string& Path, const uint8_t* Data, size_t Size)
{
    EDDSError Error = EDDSError::Ok;
    // The capture spans just the library call, so the message taken from it belongs to this parse.
    // The other functions here that call the library follow the same pattern.
    FLibraryLogCapture Capture;
    FDDSFilePtr File(FDDSFile::CreateFromDDSInMemory(Data, static_cast<int64>(Size), &Error));
    const std::string LibraryMessage = Capture.FinishWithLastMessage();
    if (File == nullptr)
    {
        ReportProblem(Path, WithLibraryReason(DescribeDDSError(Error), LibraryMessage));
    }
    return File;
}

// Run this before ReadMipImage, which needs the source description filled in here. File is not
// const because preparing may change it in place. A note is passed on without making the call
// fail.
bool PrepareMipImages(const std::string& Path, FDDSFile& File, FMipImageSource& OutSource)
{
    std::string Error;
    if (!Companion::PrepareMipImages(File, OutSource, Error))
    {
        ReportProblem(Path, Error);
        return false;
    }
    if (!OutSource.Note.empty())
    {
        ReportNote(Path, OutSource.Note);
    }
    return true;
}

// Reads one mip into OutImage, using the Source that PrepareMipImages filled for the same file. On
// false the problem has already been reported, so callers need only stop.
bool ReadMipImage(const std::string& Path, const FDDSFile& File, const FMipImageSource& Source, int32 MipIndex,
                  FImage& OutImage)
{
    std::string Error;
    FLibraryLogCapture Capture;
    const bool bRead = Companion::ReadMipImage(File, Source, MipIndex, OutImage, Error);
    const std::string LibraryMessage = Capture.FinishWithLastMessage();
    if (!bRead)
    {
        ReportProblem(Path, WithLibraryReason(Error, LibraryMessage));
    }
    return bRead;
}

FDDSFilePtr CreateOutputFile(const std::string& Path, int32 Dimension, uint32 Width, uint32 Height, uint32 Depth,
                             uint32 MipCount, uint32 ArraySize, EDXGIFormat Format, uint32 Flags)
{
    EDDSError Error = EDDSError::Ok;
    FLibraryLogCapture Capture;
    FDDSFilePtr File(
        FDDSFile::CreateEmpty(Dimension, Width, Height, Depth, MipCount, ArraySize, Format, Flags, &Error));
    const std::string LibraryMessage = Capture.FinishWithLastMessage();
    if (File == nullptr)
    {
        // The message runs from the general to the particular: the shape and format asked for, the
        // error code's description, then the library's own words if it logged some. A refused
        // shape might begin "cannot make a 64x64x1".
        ReportProblem(Path, WithLibraryReason("cannot make a " + std::to_string(Width) + "x" + std::to_string(Height) +
                                                  "x" + std::to_string(Depth) + " " + DescribeDXGIFormat(Format) +
                                                  " file: " + DescribeDDSError(Error),
                                              LibraryMessage));
    }
    return File;
}

bool WriteDDSFile(const std::string& Path, const FDDSFile& File, EDDSFormatVersion Version)
{
    // The whole file is serialised in memory before Path is touched, so a header variant that
    // cannot express the format fails without disturbing an existing file. The cost is a second
    // copy of the pixels, held until the write is done.
    TArray64<uint8> Bytes;
    FLibraryLogCapture Capture;
    const EDDSError Error = File.WriteDDS(Bytes, Version);
    const std::string LibraryMessage = Capture.FinishWithLastMessage();
    if (Error != EDDSError::Ok)
    {
        ReportProblem(Path, WithLibraryReason("cannot write with header " + HeaderVersionName(Version) + ": " +
                                                  DescribeDDSError(Error),
                                              LibraryMessage));
        return false;
    }
    std::string Reason;
    if (!WriteFileAtomically(Path, Bytes.GetData(), static_cast<size_t>(Bytes.Num()), Reason))
    {
        ReportProblem(Path, Reason);
        return false;
    }
    return true;
}

// Makes no choice itself, but turns the companion's error text into a reported problem. Use
// OutFormat only when this returns true.
bool ChooseOutputFormat(const std::string& Subject, ERawImageFormat::Type Format, EGammaSpace GammaSpace,
                        EDXGIFormat& OutFormat)
{
    std::string Error;
    if (!Companion::ChooseDXGIFormat(Format, GammaSpace, OutFormat, Error))
    {
        ReportProblem(Subject, Error);
        return false;
    }
    return true;
}
} // namespace Pixmill::Tool
