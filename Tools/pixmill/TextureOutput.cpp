// The output's container and file, and the companion's texture writer with the tool's reports.
#include "TextureOutput.h"

#include "FileIO.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace Pixmill::Tool
{
std::string ToOptionHelp()
{
    return "container of the output: " + ListWritableContainerNames() + " (default: OUT's extension)";
}

bool ChooseOutputContainer(const FParsedArguments& Arguments, const std::string& Path, EContainer& OutContainer)
{
    // An explicit --to settles the matter: a name that does not parse is an error, with no falling
    // back to the extension of Path.
    if (Arguments.Has("--to"))
    {
        if (ParseContainerName(Arguments.Get("--to"), OutContainer))
        {
            return true;
        }
        ReportProblem(Path, "unknown container '" + Arguments.Get("--to") + "'; choose one of " + ListContainerNames());
        return false;
    }
    if (ContainerFromExtension(Path, OutContainer))
    {
        return true;
    }
    // A name without an extension ("-", /dev/stdout, a pipe) gets DDS, the container of textures.
    if (Companion::BaseName(Path).find('.') == std::string::npos)
    {
        // Only the base name is searched for a dot, so a dotted directory such as "v1.2/out" still
        // counts as having no extension. A name with a dot whose extension is not recognised goes
        // on to the report below instead of silently becoming DDS.
        OutContainer = EContainer::DDS;
        return true;
    }
    ReportProblem(Path, "cannot tell the container from the name; give --to with one of " + ListContainerNames());
    return false;
}

bool ChooseOutputFile(const FParsedArguments& Arguments, const FInputOutput& Pair, EContainer InputContainer,
                      EContainer& OutContainer, std::string& OutPath)
{
    OutContainer = InputContainer;
    OutPath = Pair.Output;
    // Without --output-dir the user named the output file, so OutPath stays exactly as given and
    // the container assigned above is only a starting value that ChooseOutputContainer replaces
    // when it succeeds.
    if (!Arguments.Has("--output-dir"))
    {
        return ChooseOutputContainer(Arguments, Pair.Output, OutContainer);
    }
    if (Arguments.Has("--to"))
    {
        // Since --to is present, Pair.Output serves here only to name the file in a report; its
        // extension is not consulted.
        if (!ChooseOutputContainer(Arguments, Pair.Output, OutContainer))
        {
            return false;
        }
        // Pair.Output keeps the input's name, so the extension has to follow the new container or
        // the file would be named as one kind and hold another.
        OutPath = Companion::ReplaceExtension(Pair.Output, ContainerExtension(OutContainer));
    }
    return true;
}

bool ParseImageFileOptions(const char* Command, const FParsedArguments& Arguments, FTextureOutputOptions& InOutOptions)
{
    // Assigned on every call, unlike the quality and compression below, which keep the value
    // InOutOptions came with when their option is absent.
    InOutOptions.bAll = Arguments.Has("--all");
    if (Arguments.Has("--quality"))
    {
        uint32 Quality = 0;
        // Zero is a number that can parse, so it is refused separately to keep the range at 1 to
        // 100.
        if (!ParseNumber(Arguments.Get("--quality"), 100, Quality) || Quality == 0)
        {
            ReportProblem(Command,
                          "invalid --quality '" + Arguments.Get("--quality") + "'; give a number from 1 to 100");
            return false;
        }
        InOutOptions.FileOptions.JpegQuality = static_cast<int32>(Quality);
    }
    if (Arguments.Has("--compression"))
    {
        using Pixmill::Companion::EExrCompression;
        static constexpr std::pair<const char*, EExrCompression> Names[] = {
            {"none", EExrCompression::None}, {"rle", EExrCompression::RLE}, {"zips", EExrCompression::ZIPS},
            {"zip", EExrCompression::ZIP},   {"piz", EExrCompression::PIZ},
        };
        const std::string Name = Arguments.Get("--compression");
        // The comparison is exact and case-sensitive: "zip" is found, "ZIP" is reported as
        // unknown.
        const auto Found = std::find_if(std::begin(Names), std::end(Names),
                                        [&Name](const auto& Entry) { return Name == Entry.first; });
        if (Found == std::end(Names))
        {
            ReportProblem(Command, "unknown --compression '" + Name + "'; choose one of none, rle, zips, zip, piz");
            return false;
        }
        InOutOptions.FileOptions.ExrCompression = Found->second;
    }
    return true;
}

bool FTextureWriter::Report(const FStatus& Status)
{
    // A DDS file written to "-" is standard output; an image file keeps its name as given.
    const std::string& Path = Sinks->CurrentPath();
    // The container matters because "-" is rewritten for DDS only.
    const std::string Subject = Container == EContainer::DDS && Path == "-" ? std::string("standard output") : Path;
    return ReportStatus(Subject, Status, Sinks->CurrentDirectory());
}

bool FTextureWriter::Begin(const std::string& Path, EContainer InContainer, const FTextureShape& Shape,
                           const FMipImageSource& Source, const FTextureOutputOptions& Options)
{
    Container = InContainer;
    // Sinks must exist before Writer.Begin, which is given a reference to it, and before Report,
    // which dereferences it on success as well as on failure. Begin therefore has to come before
    // Add, AddEvery and Finish.
    Sinks = std::make_unique<Companion::FFileTextureSinks>(Path);
    // Hints name the tool's options.
    FTextureOutputOptions Named = Options;
    // Set on a copy, so the caller's Options stay unchanged and can be reused for another output.
    Named.Names.All = "--all";
    Named.Names.HeaderAuto = "--header auto";
    FStatus Status;
    Writer.Begin(Container, Shape, Source, Named, *Sinks, Status);
    return Report(Status);
}

bool FTextureWriter::Add(uint32 Element, uint32 Mip, const FImageView& Image)
{
    FStatus Status;
    Writer.Add(Element, Mip, Image, Status);
    return Report(Status);
}

bool FTextureWriter::Finish()
{
    FStatus Status;
    Writer.Finish(Status);
    return Report(Status);
}

bool WritePngFile(const std::string& Path, const FImageView& Image)
{
    std::vector<uint8_t> Png;
    std::string Error;
    // The whole PNG is encoded in memory first, so an encoding failure returns before anything is
    // written to Path.
    if (!Companion::WriteImage(Image, EContainer::PNG, Companion::FImageWriteOptions(), Png, Error))
    {
        ReportProblem(Path, Error);
        return false;
    }
    FStatus Status;
    std::string Directory;
    Companion::WriteFileAtomically(Path, Png.data(), Png.size(), Status, &Directory);
    return ReportStatus(Path, Status, Directory);
}

bool FTextureWriter::AddEvery(const FTextureInput& Input)
{
    FStatus ReadStatus;
    FStatus WriteStatus;
    // One pass both reads and writes, so each side gets its own status and a failure can be
    // reported against the right file.
    Companion::AddTextureImages(Input, Writer, ReadStatus, WriteStatus);
    // A read fault ends the expression, so WriteStatus is then not reported; true needs both sides
    // to succeed.
    return ReportStatus(Input.Path, ReadStatus) && Report(WriteStatus);
}

bool WriteTexture(FTextureInput& Input, const std::string& Path, EContainer Container,
                  const FTextureOutputOptions& Options)
{
    FTextureWriter Writer;
    // Each step runs only if the one before succeeded. After a failed Begin or AddEvery, Finish is
    // not called, so an incomplete DDS file is not put in place.
    return Writer.Begin(Path, Container, Input.Shape, Input.Source, Options) && Writer.AddEvery(Input) &&
           Writer.Finish();
}
} // namespace Pixmill::Tool
