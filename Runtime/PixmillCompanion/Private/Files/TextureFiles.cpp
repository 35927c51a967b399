// Reading textures from files no further than they need, and writing them to files put in
// place only when complete.
#include "TextureFiles.h"

#include "FileIO.h"
#include "MemoryBudget.h"

#include <algorithm>

namespace Pixmill::Companion
{
namespace
{
// An image file's header gives its decoded image's size and format, which is what Judge weighs
// (the image and every working image a command makes of it) before anything is decoded.
bool JudgeImageFile(std::span<const uint8_t> Bytes, FTexture& Texture, FStatus& Status, const FTextureJudge& Judge)
{
    FImageFileInfo Info;
    std::string Error;
    if (!ReadImageInfo(Bytes, Texture.Container, Info, Error))
    {
        return Status.Fail(EStatusCode::Damaged, Error);
    }
    Texture.Shape.Width = static_cast<uint32>(Info.SizeX);
    Texture.Shape.Height = static_cast<uint32>(Info.SizeY);
    Texture.Source.Format = Info.Format;
    Texture.Source.GammaSpace = Info.GammaSpace;
    // Judges size their work by the largest mip and the file's bytes; while judged, the image's
    // record stands in for the mip, and the file, held whole, for the pixel data.
    Orv::DDS::FDDSMip Image;
    Image.Width = Texture.Shape.Width;
    Image.Height = Texture.Shape.Height;
    Image.Depth = 1;
    Image.DataSize = Info.DecodedBytes;
    Texture.Mips.assign(1, Image);
    Texture.PixelDataSize = Bytes.size();
    const bool bJudged = Judge(Texture, Status);
    Texture.Mips.clear();
    Texture.PixelDataSize = 0;
    return bJudged;
}

bool CannotRead(FStatus& Status)
{
    if (!Status.IsOk() && Status.Message.rfind("cannot read: ", 0) != 0)
    {
        Status.Message = "cannot read: " + Status.Message;
    }
    return false;
}
} // namespace

bool OpenTextureFile(const std::string& Path, FInputFile& Input, EImageContainer& OutContainer, FStatus& Status)
{
    // Enough to tell the container; a stream is never read past what its container needs.
    if (!Input.Open(Path, Status) || !Input.Read(16, Status))
    {
        return CannotRead(Status);
    }
    OutContainer =
        IdentifyTextureContainer(std::span<const uint8_t>(Input.Data(), static_cast<size_t>(Input.Size())), Path);
    if (OutContainer == EImageContainer::DDS)
    {
        // The legacy header first: what follows it may be pixels, and a stream must not be read
        // past the file's end.
        if (!Input.Read(static_cast<uint64_t>(Orv::DDS::GetDDSHeaderMinimalSize()), Status) ||
            !Input.Read(DDSHeaderBytes(std::span<const uint8_t>(Input.Data(), static_cast<size_t>(Input.Size()))),
                        Status))
        {
            return CannotRead(Status);
        }
        return true;
    }
    // The codecs take whole files; a file larger than the budget is refused unread.
    const uint64_t Budget = GetMemoryBudget();
    if (!Input.Read(Input.IsStream() ? Budget + 1 : std::min(Input.FileSize(), Budget + 1), Status))
    {
        return CannotRead(Status);
    }
    if (Input.Size() > Budget)
    {
        return Status.Fail(EStatusCode::OverBudget,
                           "needs more than the memory budget of " + FormatMemorySize(Budget) + " to read");
    }
    return true;
}

bool ReadTextureFile(const std::string& Path, const FTextureReadOptions& Options, FTextureFile& Out, FStatus& Status,
                     const FTextureJudge& Judge)
{
    return ReadTextureFile(Path, Options, Out.Input, Out.Texture, Status, Judge);
}

bool ReadTextureFile(const std::string& Path, const FTextureReadOptions& Options, FInputFile& Input, FTexture& Texture,
                     FStatus& Status, const FTextureJudge& Judge)
{
    Texture = FTexture();
    EImageContainer Container = EImageContainer::Unknown;
    if (!OpenTextureFile(Path, Input, Container, Status))
    {
        return false;
    }
    if (Container != EImageContainer::DDS)
    {
        Texture.Container = Container;
        const std::span<uint8_t> Bytes(Input.MutableData(), static_cast<size_t>(Input.Size()));
        return (!Judge || JudgeImageFile(Bytes, Texture, Status, Judge)) &&
               ReadTexturePixels(Bytes, Options, Texture, Status);
    }
    const uint64_t FileSize = Input.IsStream() ? UINT64_MAX : Input.FileSize();
    if (!ReadTextureHeaders(std::span<const uint8_t>(Input.Data(), static_cast<size_t>(Input.Size())), FileSize,
                            Options, Texture, Status))
    {
        return false;
    }
    if (Judge ? !Judge(Texture, Status) : Texture.DescribedSize() > GetMemoryBudget())
    {
        return Status.Fail(EStatusCode::OverBudget, "needs about " + FormatMemorySize(Texture.DescribedSize()) +
                                                        " of memory, more than the budget of " +
                                                        FormatMemorySize(GetMemoryBudget()));
    }
    // Exactly the bytes the headers describe, and no more.
    if (!Input.Read(Texture.DescribedSize(), Status))
    {
        return CannotRead(Status);
    }
    return ReadTexturePixels(std::span<uint8_t>(Input.MutableData(), static_cast<size_t>(Input.Size())), Options,
                             Texture, Status);
}

std::string NameOfEachImage(const std::string& Path, uint32 Element, uint32 Mip, int32 Slice)
{
    const size_t Slash = Path.find_last_of('/');
    const size_t Dot = Path.find_last_of('.');
    const bool bHasExtension = Dot != std::string::npos && (Slash == std::string::npos || Dot > Slash + 1);
    const std::string Extension = bHasExtension ? Path.substr(Dot) : std::string();
    std::string Suffix = "-e" + std::to_string(Element) + "-m" + std::to_string(Mip);
    if (Slice >= 0)
    {
        Suffix += "-z" + std::to_string(Slice);
    }
    return ReplaceExtension(Path, Suffix + Extension);
}

FFileTextureSinks::FFileTextureSinks(std::string InPath) : Path(std::move(InPath)), Current(Path) {}

FFileTextureSinks::~FFileTextureSinks() = default;

void FFileTextureSinks::Announce(const FTexturePart& Part)
{
    Current = Part.Element < 0
                  ? Path
                  : NameOfEachImage(Path, static_cast<uint32>(Part.Element), static_cast<uint32>(Part.Mip), Part.Slice);
}

FByteSink* FFileTextureSinks::Open(const FTexturePart& Part, uint64_t TotalSize, FStatus& Status)
{
    Announce(Part);
    // A new output object each time: the last one's file is finished or abandoned.
    Output = std::make_unique<FOutputFile>();
    // Every byte through write(2): the kernel copies it into new page-cache pages without
    // clearing them first, and the output's pages stay out of the process.
    if (!Output->Open(Current, TotalSize, Status, false))
    {
        return nullptr;
    }
    return Output.get();
}

const std::string& FFileTextureSinks::CurrentDirectory() const
{
    static const std::string None;
    return Output != nullptr ? Output->GetDirectory() : None;
}

bool WriteTextureFile(const std::string& Path, const FTexture& Texture, EImageContainer Container,
                      const FTextureWriteOptions& Options, FStatus& Status)
{
    if (Container == EImageContainer::Unknown)
    {
        Container = ContainerFromExtension(Path);
    }
    FFileTextureSinks Sinks(Path);
    return WriteTexture(Texture, Container == EImageContainer::Unknown ? EImageContainer::DDS : Container, Options,
                        Sinks, Status);
}
} // namespace Pixmill::Companion
