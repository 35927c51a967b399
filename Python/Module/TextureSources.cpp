// The textures of the package's calls, on the companion's texture layer and file unit.
#include "TextureSources.h"

#include "ImageFiles.h"

namespace Pixmill::Python
{
// Gives the package's calls one way to read a texture, whether from a path or from bytes in
// memory. The constructor only records the path or copies the bytes, with the interpreter's lock
// held; Read or ReadHeaders then fills File->Texture, and TakeLevel hands out single images from
// it. An empty PathText is what marks a source as bytes in every method, which is why an empty
// path is refused at once. MakeMipChains works apart from the class, building a new texture of
// generated levels from one already read.
FTextureSource::FTextureSource(const py::object& Source, Companion::EImageContainer Container)
    : File(std::make_unique<Companion::FTextureFile>())
{
    if (py::isinstance<py::str>(Source))
    {
        PathText = Source.cast<std::string>();
        if (PathText.empty())
        {
            ThrowValueError("an empty path");
        }
        if (PathText == "-")
        {
            ThrowValueError("'-' is not read as standard input here; open the stream and pass its bytes");
        }
        // The file is not opened yet. That waits for Read or ReadHeaders, so a missing file is
        // reported through their outcome.
        return;
    }
    // This view of the Python object ends with the constructor. Later work runs on Copy, and so
    // needs neither the object nor the lock.
    const py::buffer_info Buffer = py::reinterpret_borrow<py::buffer>(Source).request();
    const uint8_t* const Data = static_cast<const uint8_t*>(Buffer.ptr);
    Copy.assign(Data, Data + Buffer.size * Buffer.itemsize);
    // Stands in for a file name, so that the reader can tell the container by its extension where
    // the bytes do not say.
    Name = Container == Companion::EImageContainer::Unknown
               ? std::string("bytes")
               : std::string("bytes.") + Companion::ContainerName(Container);
}

FTextureSource::~FTextureSource() = default;

// The span borrows from the open input or from Copy, so it must not be used after Close.
std::span<const uint8_t> FTextureSource::Bytes() const
{
    if (!PathText.empty())
    {
        return {File->Input.Data(), static_cast<size_t>(File->Input.Size())};
    }
    return Copy;
}

std::string FTextureSource::Named(const std::string& Message) const
{
    return PathText.empty() ? Message : PathText + ": " + Message;
}

bool FTextureSource::Read(const Companion::FTextureReadOptions& Options, FCallOutcome& Outcome)
{
    Companion::FStatus Status;
    const bool bRead = PathText.empty() ? Companion::ReadTexture(Copy, Name, Options, File->Texture, Status)
                                        : Companion::ReadTextureFile(PathText, Options, *File, Status);
    // Taken on success too, because the status also carries the reader's notes.
    TakeStatus(Status, PathText, Outcome);
    return bRead;
}

bool FTextureSource::ReadHeaders(FCallOutcome& Outcome)
{
    Companion::FStatus Status;
    Companion::EImageContainer Container = Companion::EImageContainer::Unknown;
    if (PathText.empty())
    {
        Container = Companion::IdentifyTextureContainer(Copy, Name);
    }
    else if (!Companion::OpenTextureFile(PathText, File->Input, Container, Status))
    {
        TakeStatus(Status, PathText, Outcome);
        return false;
    }
    File->Texture.Container = Container;
    // For other containers only the container is set, and the shape is not filled in: the caller
    // has to decode Bytes() itself.
    if (Container != Companion::EImageContainer::DDS)
    {
        return true;
    }
    const uint64_t FileSize = PathText.empty() ? Copy.size() : File->Input.FileSize();
    const bool bRead = Companion::ReadTextureHeaders(Bytes(), FileSize, {}, File->Texture, Status);
    TakeStatus(Status, PathText, Outcome);
    return bRead;
}

bool FTextureSource::TakeLevel(uint32 Element, uint32 Mip, FImage& OutImage, FCallOutcome& Outcome)
{
    Companion::FTexture& Texture = File->Texture;
    if (Element >= Texture.Shape.NumElements || Mip >= Texture.Shape.NumMips)
    {
        Outcome.Fail(EFailure::Index, Named("no mip " + std::to_string(Mip) + " of element " + std::to_string(Element) +
                                            " (" + std::to_string(Texture.Shape.NumElements) + " elements of " +
                                            std::to_string(Texture.Shape.NumMips) + " mips)"));
        return false;
    }
    // The image is moved out of the texture, not copied, so a caller that wants to read it again
    // must copy it instead, as FOpenTexture does.
    if (Element == 0 && Mip == 0 && !Texture.HeldImages.empty())
    {
        OutImage = Texture.TakeImage();
        return true;
    }
    FImage Scratch;
    Companion::FStatus Status;
    const FImage* const Image = Texture.GetImage(Element, Mip, Scratch, Status);
    if (Image == nullptr)
    {
        TakeStatus(Status, PathText, Outcome);
        return false;
    }
    // GetImage returns either Scratch, which it has filled, or an image the texture owns. Scratch
    // can be swapped out without copying pixels; the texture's own image has to stay intact, so it
    // is copied.
    if (Image == &Scratch)
    {
        OutImage.Swap(Scratch);
    }
    else
    {
        Image->CopyTo(OutImage, Image->Format, Image->GammaSpace);
    }
    return true;
}

void FTextureSource::Close()
{
    File->Input.Release();
    Copy.clear();
    // clear() alone would keep the vector's capacity, and with it the memory of a large file.
    Copy.shrink_to_fit();
}

bool MakeMipChains(const Companion::FTexture& In, const Companion::FTextureRequest& Request,
                   const Companion::FMipChainOptions& Options, Companion::FTexture& Out, const std::string& Path,
                   FCallOutcome& Outcome)
{
    // Resolved once from the source format, so the levels of all elements share one format and
    // gamma.
    const Companion::FTextureFormat Target = Companion::ResolveTextureFormat(Request, In.Source);
    Companion::FTextureShape Shape = In.Shape;
    std::vector<FImage> Images;
    for (uint32 Element = 0; Element < Shape.NumElements; ++Element)
    {
        FImage Scratch;
        Companion::FStatus Status;
        const FImage* const Level0 = In.GetImage(Element, 0, Scratch, Status);
        if (Level0 == nullptr)
        {
            TakeStatus(Status, Path, Outcome);
            return false;
        }
        std::vector<FImage> Chain;
        const Companion::EResampleError Error = Companion::GenerateMipChain(
            *Level0, Shape.Dimension == 3, Target.Format, Target.GammaSpace, Options, Chain);
        if (Error != Companion::EResampleError::None)
        {
            Outcome.Fail(Error == Companion::EResampleError::OverMemoryBudget ? EFailure::OverBudget
                                                                              : EFailure::Argument,
                         Path + ": mip chain: " + Companion::DescribeResampleError(Error));
            return false;
        }
        // Elements share one size and one set of options, so each pass sets the same count.
        Shape.NumMips = static_cast<uint32>(Chain.size());
        for (FImage& Level : Chain)
        {
            // Levels go in element by element, each from level 0 down. Six 256 x 256 faces with
            // whole chains of 9 levels give 54 images, and level 3 of face 2 is at 2 * 9 + 3 = 21.
            Images.push_back(std::move(Level));
        }
    }
    Out = Companion::FTexture::FromImages(Shape, std::move(Images));
    return true;
}
} // namespace Pixmill::Python
