// Reading and writing textures and images: _read, _info, _write and _convert on the companion's
// texture layer and file unit, which every container goes through as the tool's commands do.
#include "ModuleSupport.h"
#include "TextureSources.h"

#include "ImageFiles.h"
#include "MipChain.h"
#include "RawFormatNames.h"
#include "TextureFiles.h"

#include "Memory.h"

#include <chrono>
#include <memory>
#include <optional>

namespace Pixmill::Python
{
namespace
{
using Companion::EImageContainer;

// An empty name means the caller did not choose, and comes back as Unknown for the caller to
// settle. A name that ParseContainer does not know is a ValueError, so a typing error is not
// mistaken for "not chosen".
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

// The names are values a script sees under "transfer". Whatever is not one of the three cases
// comes out as "unstated".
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

// What every texture says: its shape, and the raw format and gamma its images come in.
void AddShape(py::dict& Dict, EImageContainer Container, const Companion::FTextureShape& Shape,
              const Companion::FMipImageSource& Source, const std::string& StoredAs)
{
    Dict["container"] = Companion::ContainerName(Container);
    Dict["width"] = Shape.Width;
    Dict["height"] = Shape.Height;
    Dict["slices"] = Shape.Depth;
    Dict["mips"] = Shape.NumMips;
    Dict["elements"] = Shape.NumElements;
    Dict["cubemap"] = Shape.bCubemap;
    // Format and gamma describe the image a reader would get, while "stored_as" describes the
    // file's own encoding; the two can differ.
    Dict["format"] = Companion::RawFormatName(Source.Format);
    Dict["gamma"] = Companion::GammaSpaceName(Source.GammaSpace);
    Dict["stored_as"] = StoredAs;
}

// What an image file's header says beyond the shape.
void AddFileInfo(py::dict& Dict, const Companion::FImageFileInfo& Info)
{
    Dict["stored_channels"] = Info.NumChannels;
    Dict["stored_bits"] = Info.BitsPerChannel;
    Dict["stored_float"] = Info.bFloat;
    Dict["transfer"] = TransferName(Info.Transfer);
    Dict["decoding_exponent"] = Info.DecodingExponent;
    if (Info.bHasChromaticities)
    {
        const Companion::FChromaticities& C = Info.Chromaticities;
        // Eight numbers in x, y pairs: red, green, blue, then white.
        Dict["chromaticities"] =
            py::make_tuple(C.RedX, C.RedY, C.GreenX, C.GreenY, C.BlueX, C.BlueY, C.WhiteX, C.WhiteY);
    }
    else
    {
        Dict["chromaticities"] = py::none();
    }
    // The first branch is made a plain object because both sides of the conditional need a common
    // type.
    Dict["icc_profile"] = Info.IccProfileName.empty() ? py::object(py::none()) : py::str(Info.IccProfileName);
    Dict["exact"] = Info.bExact;
    py::list Others;
    for (const std::string& Part : Info.OtherParts)
    {
        Others.append(Part);
    }
    Dict["other_parts"] = Others;
}

// Returns the array with the names of its raw format and gamma. Arguments are settled before
// RunCall, the work is done inside it and failures are kept in Outcome. The Python results are
// built afterwards without a look at Outcome, which relies on RunCall not returning normally after
// a failure.
py::tuple Read(const py::object& Source, const std::string& ContainerName, bool bBlueFirst,
               std::optional<uint64> MaxMemory, uint32 Element, uint32 Mip, bool bLenient)
{
    FTextureSource Input(Source, ContainerArgument(ContainerName));
    Companion::FTextureReadOptions Options;
    // None is passed on as 0.
    Options.MaxMemoryBytes = MaxMemory.value_or(0);
    Options.bLenient = bLenient;
    FImage Image;
    FCallOutcome Outcome;
    RunCall(Outcome, [&] {
        // Each step needs the one before: without a read there is no level to take, and without a
        // level no image to prepare. The step that failed has been given Outcome to record why.
        if (Input.Read(Options, Outcome) && Input.TakeLevel(Element, Mip, Image, Outcome))
        {
            PrepareForArray(Image, bBlueFirst);
        }
    });
    // Both names are taken before the image is moved. Arguments of one call are evaluated in no
    // fixed order, so asking Image inside make_tuple could find it already emptied.
    const std::string Format = Companion::RawFormatName(Image.Format);
    const std::string Gamma = Companion::GammaSpaceName(Image.GammaSpace);
    return py::make_tuple(WrapImage(std::move(Image)), Format, Gamma);
}

// Takes one of two routes. For a container other than DDS the file's header is parsed into
// FileInfo; for DDS the shape comes from the texture's own headers. Whether FileInfo holds a value
// afterwards selects the matching half below.
py::dict Info(const py::object& Source, const std::string& ContainerName)
{
    FTextureSource Input(Source, ContainerArgument(ContainerName));
    std::optional<Companion::FImageFileInfo> FileInfo;
    FCallOutcome Outcome;
    RunCall(Outcome, [&] {
        if (Input.ReadHeaders(Outcome) && Input.Texture().Container != EImageContainer::DDS)
        {
            // Filled in place before parsing, because ReadImageInfo writes through the reference.
            // After a failed parse it still holds a value, so it is Outcome that tells of the
            // failure.
            FileInfo.emplace();
            std::string Error;
            if (!Companion::ReadImageInfo(Input.Bytes(), Input.Texture().Container, *FileInfo, Error))
            {
                Outcome.Fail(EFailure::Decode, Input.Named(Error));
            }
        }
    });
    py::dict Dict;
    const Companion::FTexture& Texture = Input.Texture();
    if (FileInfo)
    {
        // Only the three sizes come from the file. Mips, elements and the cubemap flag keep the
        // defaults of FTextureShape.
        Companion::FTextureShape Shape;
        Shape.Width = static_cast<uint32>(FileInfo->SizeX);
        Shape.Height = static_cast<uint32>(FileInfo->SizeY);
        Shape.Depth = static_cast<uint32>(FileInfo->NumSlices);
        Companion::FMipImageSource Decoded;
        Decoded.Format = FileInfo->Format;
        Decoded.GammaSpace = FileInfo->GammaSpace;
        AddShape(Dict, Texture.Container, Shape, Decoded, FileInfo->Layout);
        AddFileInfo(Dict, *FileInfo);
    }
    else
    {
        // Nothing is decoded here: the format is predicted from the DDS headers. The pointer is
        // followed without a test, so this branch must be reached only for a DDS whose headers
        // were read.
        AddShape(Dict, Texture.Container, Texture.Shape, Companion::PredictMipImageSource(*Texture.DDS),
                 Texture.StoredAs);
    }
    return Dict;
}

// Where a writer sends its one file: the file at Path through the companion's file unit, or memory.
struct FWriteTarget
{
    // An empty Path means memory. Exactly one of the two pointers below is set, and Write tests
    // the same emptiness to know whether MemorySinks may be used.
    std::string Path;
    std::unique_ptr<Companion::FFileTextureSinks> FileSinks;
    std::unique_ptr<FMemoryTextureSinks> MemorySinks;

    explicit FWriteTarget(std::string InPath) : Path(std::move(InPath))
    {
        if (Path.empty())
        {
            MemorySinks = std::make_unique<FMemoryTextureSinks>();
        }
        else
        {
            FileSinks = std::make_unique<Companion::FFileTextureSinks>(Path);
        }
    }
    Companion::FTextureSinks& Sinks()
    {
        // The cast gives both branches the same base type, so the conditional yields a reference
        // to the real sinks.
        return FileSinks ? static_cast<Companion::FTextureSinks&>(*FileSinks) : MemorySinks->Sinks();
    }
};

// Encodes the levels of one image (level 0 first, each half the one before), laid out by the
// package for Format; writes them to Path, or returns the bytes when Path is None. A one-image
// container takes level 0. Lossy: "warn", "raise" (the warning raised as an error) or "ignore".
py::object Write(const py::object& Destination, const py::list& Arrays, const std::string& FormatName,
                 const std::string& GammaName, const std::string& ContainerName, const std::string& Lossy,
                 int32 JpegQuality, int32 PngLevel)
{
    // Views on the arrays' pixels, one per level. The arrays are held by the caller's list, which
    // must stay unchanged until the writer is done.
    std::vector<FImageView> Levels;
    for (const py::handle& Level : Arrays)
    {
        // The borrow does not check the type, so each element must already be an array.
        Levels.push_back(ViewArray(py::reinterpret_borrow<py::array>(Level), FormatName, GammaName));
    }
    if (Levels.empty())
    {
        ThrowValueError("no image to write");
    }
    for (size_t Index = 1; Index < Levels.size(); ++Index)
    {
        // Sizes are derived from level 0 by shifting, rounded down and never below 1. A top of 20
        // x 5 needs 10 x 2, then 5 x 1, then 2 x 1. Slices halve in the same way, so a volume
        // shrinks in all three directions.
        const auto Half = [Index](int32 Size) { return std::max<int32>(1, Size >> Index); };
        const FImageView& Level = Levels[Index];
        if (Level.SizeX != Half(Levels[0].SizeX) || Level.SizeY != Half(Levels[0].SizeY) ||
            Level.NumSlices != Half(Levels[0].NumSlices))
        {
            ThrowValueError("mip " + std::to_string(Index) + " is " + std::to_string(Level.SizeX) + " x " +
                            std::to_string(Level.SizeY) + ", not half the one above");
        }
    }
    const FImageView& Top = Levels[0];
    // From here on an empty string stands for None, that is, for returning the bytes.
    const std::string Path = Destination.is_none() ? std::string() : Destination.cast<std::string>();
    EImageContainer Container = ContainerArgument(ContainerName);
    // A container named by the caller wins over the extension, so a path ending in ".png" can be
    // written as another kind.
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
    // Both ranges are checked whatever the container, so a JPEG quality of 0 is refused even when
    // a PNG is written.
    if (JpegQuality < 1 || JpegQuality > 100 || PngLevel < 0 || PngLevel > 9)
    {
        ThrowValueError("JPEG quality runs from 1 to 100, PNG compression from 0 to 9");
    }
    Companion::FTextureWriteOptions Options;
    Options.FileOptions.JpegQuality = JpegQuality;
    Options.FileOptions.PngCompressionLevel = PngLevel;
    ERawImageFormat::Type StoredFormat = ERawImageFormat::Invalid;
    EGammaSpace StoredGamma = EGammaSpace::Linear;
    // Asks which format and gamma this container would hold for the top level. The answer becomes
    // the request, so the writer is told the stored format outright. A false result means the
    // container has no writer.
    if (!Companion::StoredFormat(Container, Top.Format, Top.GammaSpace, StoredFormat, StoredGamma))
    {
        ThrowValueError(std::string(Companion::ContainerName(Container)) + " is read, never written");
    }
    Options.Request.Format = StoredFormat;
    Options.Request.GammaSpace = StoredGamma;
    std::string WhyNot;
    // Settled before the target is created and outside RunCall, where Python may be called. If the
    // warning is raised as an error, here or by the caller's filters, the call ends with nothing
    // written.
    if (!Companion::CanWriteLosslessly(Container, Top.Format, Top.GammaSpace, WhyNot) && Lossy != "ignore")
    {
        const std::string Message = (Path.empty() ? std::string() : Path + ": ") + WhyNot;
        if (Lossy == "raise")
        {
            ThrowLossy(Message);
        }
        WarnLossy(Message);
    }
    Companion::FTextureShape Shape;
    // More than one slice makes it a volume (3), otherwise a flat image (2). The element count
    // keeps its default, and the loop below writes element 0 only.
    Shape.Dimension = Top.NumSlices > 1 ? 3 : 2;
    Shape.Width = static_cast<uint32>(Top.SizeX);
    Shape.Height = static_cast<uint32>(Top.SizeY);
    Shape.Depth = static_cast<uint32>(Top.NumSlices);
    Shape.NumMips = static_cast<uint32>(Levels.size());
    Companion::FMipImageSource Source;
    Source.Format = Top.Format;
    Source.GammaSpace = Top.GammaSpace;
    FWriteTarget Target(Path);
    FCallOutcome Outcome;
    RunCall(Outcome, [&] {
        Companion::FStatus Status;
        Companion::FTextureWriter Writer;
        // The order is Begin, the levels from the largest down, then Finish. bWritten ends the
        // chain at the first failure, so Finish is not called on a partly written texture. A level
        // the writer does not want is skipped and counts as success.
        bool bWritten = Writer.Begin(Container, Shape, Source, Options, Target.Sinks(), Status);
        for (uint32 Mip = 0; bWritten && Mip < Shape.NumMips; ++Mip)
        {
            bWritten = !Writer.Wants(0, Mip) || Writer.Add(0, Mip, Levels[Mip], Status);
        }
        bWritten = bWritten && Writer.Finish(Status);
        // Called after success too, because Status may carry notes.
        TakeStatus(Status, Path, Outcome);
    });
    if (Path.empty())
    {
        const std::vector<uint8_t>& Bytes = Target.MemorySinks->Bytes();
        // The bytes are copied into the Python object, so the sinks can go when Target does.
        return py::bytes(reinterpret_cast<const char*>(Bytes.data()), Bytes.size());
    }
    return py::none();
}

// File to file in the companion, as the tool's convert: every mip of every element kept, or with
// Mips set a chain filtered from level 0 of each element (0: the whole chain).
void Convert(const std::string& InputPath, const std::string& OutputPath, const std::string& ContainerName,
             const std::string& FormatName, const std::string& GammaName, std::optional<int32> Mips,
             const std::string& MipFilter, bool bLenient)
{
    // Unlike in Write, an unnamed container is not settled here: Unknown is handed to
    // WriteTextureFile.
    const EImageContainer Container = ContainerArgument(ContainerName);
    Companion::FTextureWriteOptions Options;
    // An empty name leaves the request's field at its default. A bad name ends the call here,
    // before a file is opened.
    if (!FormatName.empty())
    {
        ERawImageFormat::Type Format;
        if (!Companion::ParseRawFormat(FormatName, Format))
        {
            ThrowValueError("unknown raw format '" + FormatName + "' (" + Companion::ListRawFormatNames() + ")");
        }
        Options.Request.Format = Format;
    }
    if (!GammaName.empty())
    {
        EGammaSpace Gamma;
        if (!Companion::ParseGammaSpace(GammaName, Gamma))
        {
            ThrowValueError("unknown gamma space '" + GammaName + "' (Linear, sRGB, Pow22)");
        }
        Options.Request.GammaSpace = Gamma;
    }
    Companion::FMipChainOptions ChainOptions;
    // None and 0 differ: None keeps the mips of the input and ignores MipFilter, even a misspelt
    // one, while 0 asks for a new chain and has the filter checked.
    if (Mips)
    {
        if (*Mips < 0)
        {
            ThrowValueError("mips must be 0 (the whole chain) or more");
        }
        ChainOptions.NumMips = *Mips;
        if (!Companion::ParseResampleFilter(MipFilter, ChainOptions.Resample.Filter))
        {
            ThrowValueError("unknown filter '" + MipFilter + "' (" + Companion::ListResampleFilterNames() + ")");
        }
    }
    Companion::FTextureReadOptions ReadOptions;
    ReadOptions.bLenient = bLenient;
    FCallOutcome Outcome;
    RunCall(Outcome, [&] {
        Companion::FStatus ReadStatus;
        auto Input = std::make_unique<Companion::FTextureFile>();
        if (!Companion::ReadTextureFile(InputPath, ReadOptions, *Input, ReadStatus))
        {
            TakeStatus(ReadStatus, InputPath, Outcome);
            return;
        }
        // The read succeeded, so this only hands on its notes, which come before those of the
        // write.
        TakeStatus(ReadStatus, InputPath, Outcome);
        // Points at the input or at the new chain. Both must live until WriteTextureFile returns,
        // so Chained is declared outside the branch that fills it.
        const Companion::FTexture* ToWrite = &Input->Texture;
        Companion::FTexture Chained;
        if (Mips)
        {
            // The request is passed here as well as to the writer, so the chain is made with the
            // wanted format and gamma in view.
            if (!MakeMipChains(Input->Texture, Options.Request, ChainOptions, Chained, InputPath, Outcome))
            {
                return;
            }
            ToWrite = &Chained;
        }
        Companion::FStatus WriteStatus;
        Companion::WriteTextureFile(OutputPath, *ToWrite, Container, Options, WriteStatus);
        TakeStatus(WriteStatus, OutputPath, Outcome);
    });
}
// Seconds each of Repeats reads of Path takes in C++ alone, as a C++ program reads it (the texture
// file read, level 0 taken as an image of its raw format): the baseline of the package's
// benchmark.
std::vector<double> TimeCxxRead(const std::string& Path, int32 Repeats)
{
    std::vector<double> Seconds;
    // The loop uses no Python objects, so the interpreter lock is given up for all of it. It is
    // taken back when the function returns, before the vector becomes a list.
    py::gil_scoped_release Release;
    for (int32 Repeat = 0; Repeat < Repeats; ++Repeat)
    {
        // The inner block ends before the clock is read again, so freeing the file and the image
        // counts as part of the read.
        const auto Start = std::chrono::steady_clock::now();
        {
            Companion::FTextureFile File;
            Companion::FStatus Status;
            FImage Scratch;
            if (Companion::ReadTextureFile(Path, {}, File, Status))
            {
                // Without held images level 0 is made into Scratch; with them the image is taken
                // out of the texture instead.
                if (File.Texture.HeldImages.empty())
                {
                    (void)File.Texture.GetImage(0, 0, Scratch, Status);
                }
                else
                {
                    Scratch = File.Texture.TakeImage();
                }
            }
        }
        Seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count());
        // Done after the time was taken, so it is not counted, and the next repeat does not start
        // with memory kept from this one.
        FMemory::ReleaseRetained();
    }
    return Seconds;
}
} // namespace

// The names with _a are the keywords Python callers use and must stand in the order of the C++
// parameters. None has a default, so every argument has to be passed; None is accepted for the
// optional ones, such as max_memory and mips.
void RegisterImageIO(py::module_& Module)
{
    using namespace py::literals;
    Module.def("_read", &Read, "source"_a, "container"_a, "blue_first"_a, "max_memory"_a, "element"_a, "mip"_a,
               "lenient"_a, "(array, raw format, gamma) of a file or bytes.");
    Module.def("_info", &Info, "source"_a, "container"_a, "What a file's header says, as a dict.");
    Module.def("_write", &Write, "destination"_a, "levels"_a, "format"_a, "gamma"_a, "container"_a, "lossy"_a,
               "jpeg_quality"_a, "png_compression"_a,
               "Encodes arrays laid out for format (mips, level 0 first); bytes when destination is None.");
    Module.def("_time_cxx_read", &TimeCxxRead, "path"_a, "repeats"_a);
    Module.def("_convert", &Convert, "source"_a, "destination"_a, "container"_a, "format"_a, "gamma"_a, "mips"_a,
               "mip_filter"_a, "lenient"_a, "File to file, as the tool's convert.");
}
} // namespace Pixmill::Python
