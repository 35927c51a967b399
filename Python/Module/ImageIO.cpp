// Reading and writing image files and bytes: _read, _info, _write, on the companion's image files
// and DDS mips.
#include "FileAccess.h"
#include "ModuleSupport.h"

#include "DDSDescriptions.h"
#include "DDSFile.h"
#include "DDSMipImages.h"
#include "ImageFiles.h"
#include "MemoryBudget.h"
#include "RawFormatNames.h"

#include <memory>
#include <optional>

namespace Pixmill::Python
{
namespace
{
using Companion::EImageContainer;

// The bytes of a call: a mapped file, or a buffer of the caller's that stays alive and unchanged
// for the call (the package passes bytes objects, which cannot change).
struct FInput
{
    FMappedInput File;
    std::string Path; // empty for bytes
    py::buffer_info Buffer;

    std::span<const uint8> Bytes() const
    {
        return Path.empty() ? std::span<const uint8>(static_cast<const uint8*>(Buffer.ptr),
                                                     static_cast<size_t>(Buffer.size * Buffer.itemsize))
                            : File.Bytes();
    }
};

// The source of a call: a str path or a bytes-like object.
void TakeSource(const py::object& Source, FInput& Input)
{
    if (py::isinstance<py::str>(Source))
    {
        Input.Path = Source.cast<std::string>();
        if (Input.Path.empty())
        {
            ThrowValueError("an empty path");
        }
        return;
    }
    Input.Buffer = py::reinterpret_borrow<py::buffer>(Source).request();
}

EImageContainer ContainerArgument(const std::string& Name)
{
    if (Name.empty())
    {
        return EImageContainer::Unknown;
    }
    const EImageContainer Container = Companion::ParseContainer(Name);
    if (Container == EImageContainer::Unknown)
    {
        ThrowValueError("unknown container '" + Name + "' (png, jpeg, tga, bmp, hdr, exr, dds)");
    }
    return Container;
}

// Without the interpreter's lock: maps a path's file, and names the container (Asked, or else
// detected from the bytes and the name). False, with the outcome's error set, when the file fails.
bool OpenInput(FInput& Input, EImageContainer Asked, FCallOutcome& Outcome, EImageContainer& OutContainer)
{
    if (!Input.Path.empty())
    {
        if (const int Error = Input.File.Open(Input.Path))
        {
            Outcome.FailFile(Error, Input.Path);
            return false;
        }
    }
    OutContainer = Asked != EImageContainer::Unknown ? Asked : Companion::DetectContainer(Input.Bytes(), Input.Path);
    return true;
}

const char* TransferName(Companion::EFileTransfer Transfer)
{
    switch (Transfer)
    {
    case Companion::EFileTransfer::sRGB:
        return "sRGB";
    case Companion::EFileTransfer::Linear:
        return "Linear";
    case Companion::EFileTransfer::Power:
        return "power";
    default:
        return "unstated";
    }
}

py::dict InfoToDict(const Companion::FImageFileInfo& Info)
{
    py::dict Dict;
    Dict["container"] = Companion::ContainerName(Info.Container);
    Dict["width"] = Info.SizeX;
    Dict["height"] = Info.SizeY;
    Dict["slices"] = Info.NumSlices;
    Dict["stored_channels"] = Info.NumChannels;
    Dict["stored_bits"] = Info.BitsPerChannel;
    Dict["stored_float"] = Info.bFloat;
    Dict["layout"] = Info.Layout;
    Dict["transfer"] = TransferName(Info.Transfer);
    Dict["decoding_exponent"] = Info.DecodingExponent;
    if (Info.bHasChromaticities)
    {
        const Companion::FChromaticities& C = Info.Chromaticities;
        Dict["chromaticities"] =
            py::make_tuple(C.RedX, C.RedY, C.GreenX, C.GreenY, C.BlueX, C.BlueY, C.WhiteX, C.WhiteY);
    }
    else
    {
        Dict["chromaticities"] = py::none();
    }
    Dict["icc_profile"] = Info.IccProfileName.empty() ? py::object(py::none()) : py::str(Info.IccProfileName);
    Dict["format"] = Companion::RawFormatName(Info.Format);
    Dict["gamma"] = Companion::GammaSpaceName(Info.GammaSpace);
    Dict["exact"] = Info.bExact;
    Dict["decoded_bytes"] = Info.DecodedBytes;
    py::list Others;
    for (const std::string& Part : Info.OtherParts)
    {
        Others.append(Part);
    }
    Dict["other_parts"] = Others;
    return Dict;
}

// Mip MipIndex of a DDS file in memory, for the elements and levels past the first.
bool ReadDdsMip(std::span<const uint8> Bytes, int32 Element, int32 Level, FImage& OutImage, std::string& OutError)
{
    Orv::DDS::EDDSError Error = Orv::DDS::EDDSError::Ok;
    std::unique_ptr<Orv::DDS::FDDSFile> File(
        Orv::DDS::FDDSFile::CreateFromDDSInMemory(Bytes.data(), static_cast<int64>(Bytes.size()), &Error, false));
    if (!File)
    {
        OutError = Companion::DescribeDDSError(Error);
        return false;
    }
    const int32 MipCount = static_cast<int32>(File->MipCount);
    const int32 ArraySize = static_cast<int32>(File->ArraySize);
    if (Element < 0 || Element >= ArraySize || Level < 0 || Level >= MipCount)
    {
        OutError = "no mip " + std::to_string(Level) + " of element " + std::to_string(Element) + " (the file has " +
                   std::to_string(ArraySize) + " elements of " + std::to_string(MipCount) + " mips)";
        return false;
    }
    Companion::FMipImageSource Source;
    if (!Companion::PrepareMipImages(*File, Source, OutError) ||
        !Companion::ReadMipImage(*File, Source, Element * MipCount + Level, OutImage, OutError))
    {
        return false;
    }
    return true;
}

py::tuple Read(const py::object& Source, const std::string& ContainerName, bool bBlueFirst,
               std::optional<uint64> MaxMemory, int32 Element, int32 Level)
{
    FInput Input;
    TakeSource(Source, Input);
    const EImageContainer Asked = ContainerArgument(ContainerName);
    Companion::FReadImageResult Result;
    FCallOutcome Outcome;
    RunCall(Outcome, [&] {
        EImageContainer Container = EImageContainer::Unknown;
        if (!OpenInput(Input, Asked, Outcome, Container))
        {
            return;
        }
        const std::span<const uint8> Bytes = Input.Bytes();
        std::string Error;
        bool bRead = false;
        if (Container == EImageContainer::DDS && (Element != 0 || Level != 0))
        {
            bRead = ReadDdsMip(Bytes, Element, Level, Result.Image, Error);
        }
        else
        {
            Companion::FImageReadOptions Options;
            if (MaxMemory)
            {
                Options.MaxMemoryBytes = *MaxMemory;
            }
            bRead = Companion::ReadImage(Bytes, Container, Options, Result, Error);
        }
        if (!bRead)
        {
            Outcome.Fail(Input.Path.empty() ? Error : Input.Path + ": " + Error);
            return;
        }
        for (std::string& Note : Result.Notes)
        {
            Outcome.Notes.push_back(std::move(Note));
        }
        PrepareForArray(Result.Image, bBlueFirst);
    });
    const std::string Format = Companion::RawFormatName(Result.Image.Format);
    const std::string Gamma = Companion::GammaSpaceName(Result.Image.GammaSpace);
    return py::make_tuple(WrapImage(std::move(Result.Image)), Format, Gamma);
}

py::dict Info(const py::object& Source, const std::string& ContainerName)
{
    FInput Input;
    TakeSource(Source, Input);
    const EImageContainer Asked = ContainerArgument(ContainerName);
    Companion::FImageFileInfo Info;
    int32 NumMips = 1;
    int32 NumElements = 1;
    FCallOutcome Outcome;
    RunCall(Outcome, [&] {
        EImageContainer Container = EImageContainer::Unknown;
        if (!OpenInput(Input, Asked, Outcome, Container))
        {
            return;
        }
        const std::span<const uint8> Bytes = Input.Bytes();
        std::string Error;
        if (!Companion::ReadImageInfo(Bytes, Container, Info, Error))
        {
            Outcome.Fail(Input.Path.empty() ? Error : Input.Path + ": " + Error);
            return;
        }
        if (Container == EImageContainer::DDS)
        {
            Orv::DDS::EDDSError DdsError = Orv::DDS::EDDSError::Ok;
            std::unique_ptr<Orv::DDS::FDDSFile> File(Orv::DDS::FDDSFile::CreateFromDDSInMemory(
                Bytes.data(), static_cast<int64>(Bytes.size()), &DdsError, true));
            if (File)
            {
                NumMips = static_cast<int32>(File->MipCount);
                NumElements = static_cast<int32>(File->ArraySize);
            }
        }
    });
    py::dict Dict = InfoToDict(Info);
    Dict["mips"] = NumMips;
    Dict["elements"] = NumElements;
    return Dict;
}

// Encodes an array the package has laid out; writes it to Path, or returns the bytes when Path is
// None. Lossy: "warn", "raise" (the warning raised as an error) or "ignore".
py::object Write(const py::object& Destination, const py::array& Array, const std::string& FormatName,
                 const std::string& GammaName, const std::string& ContainerName, const std::string& Lossy,
                 int32 JpegQuality, int32 PngLevel)
{
    const FImageView View = ViewArray(Array, FormatName, GammaName);
    const std::string Path = Destination.is_none() ? std::string() : Destination.cast<std::string>();
    EImageContainer Container = ContainerArgument(ContainerName);
    if (Container == EImageContainer::Unknown)
    {
        Container = Companion::ContainerFromExtension(Path);
    }
    if (Container == EImageContainer::Unknown)
    {
        ThrowValueError(Path.empty() ? "no container given for the bytes" : "no container known for '" + Path + "'");
    }
    if (Lossy != "warn" && Lossy != "raise" && Lossy != "ignore")
    {
        ThrowValueError("lossy must be 'warn', 'raise' or 'ignore', not '" + Lossy + "'");
    }
    if (JpegQuality < 1 || JpegQuality > 100 || PngLevel < 0 || PngLevel > 9)
    {
        ThrowValueError("JPEG quality runs from 1 to 100, PNG compression from 0 to 9");
    }
    std::string WhyNot;
    if (!Companion::CanWriteLosslessly(Container, View.Format, View.GammaSpace, WhyNot) && Lossy != "ignore")
    {
        const std::string Message = (Path.empty() ? std::string() : Path + ": ") + WhyNot;
        if (Lossy == "raise")
        {
            ThrowLossy(Message);
        }
        WarnLossy(Message);
    }
    Companion::FImageWriteOptions Options;
    Options.JpegQuality = JpegQuality;
    Options.PngCompressionLevel = PngLevel;
    std::vector<uint8> Bytes;
    FCallOutcome Outcome;
    RunCall(Outcome, [&] {
        std::string Error;
        if (!Companion::WriteImage(View, Container, Options, Bytes, Error))
        {
            Outcome.Fail(Error);
            return;
        }
        if (!Path.empty())
        {
            if (const int FileError = WriteWholeFile(Path, Bytes))
            {
                Outcome.FailFile(FileError, Path);
            }
        }
    });
    if (Path.empty())
    {
        return py::bytes(reinterpret_cast<const char*>(Bytes.data()), Bytes.size());
    }
    return py::none();
}
} // namespace

void RegisterImageIO(py::module_& Module)
{
    using namespace py::literals;
    Module.def("_read", &Read, "source"_a, "container"_a, "blue_first"_a, "max_memory"_a, "element"_a, "mip"_a,
               "(array, raw format, gamma) of a file or bytes.");
    Module.def("_info", &Info, "source"_a, "container"_a, "What a file's header says, as a dict.");
    Module.def("_write", &Write, "destination"_a, "array"_a, "format"_a, "gamma"_a, "container"_a, "lossy"_a,
               "jpeg_quality"_a, "png_compression"_a,
               "Encodes an array laid out for format; bytes when destination is None.");
}
} // namespace Pixmill::Python
