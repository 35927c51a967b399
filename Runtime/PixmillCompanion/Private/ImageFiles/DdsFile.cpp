// DDS as a single-image container, on libPixmill's reader and writer: mip 0 of element 0 in, one
// 2D mip out. Whole mip chains and arrays go through DDSMipImages.h and the library's FDDSFile.
#include "ImageFilesPrivate.h"

#include "DDSDescriptions.h"
#include "DDSFile.h"
#include "DDSFormatChoice.h"
#include "DDSLayout.h"
#include "DDSMipImages.h"

#include <memory>

namespace Pixmill::Companion::ImageFiles
{
bool ReadDds(std::span<const uint8> Bytes, uint64 Budget, bool bHeaderOnly, FReadImageResult& OutResult,
             std::string& OutError)
{
    // The library copies the file's pixel bytes; a mip image is at most four times its share.
    Orv::DDS::EDDSError Error = Orv::DDS::EDDSError::Ok;
    std::unique_ptr<Orv::DDS::FDDSFile> File(
        Orv::DDS::FDDSFile::CreateFromDDSInMemory(Bytes.data(), static_cast<int64>(Bytes.size()), &Error, bHeaderOnly));
    if (!File)
    {
        OutError = DescribeDDSError(Error);
        return false;
    }
    // A few header bytes can claim millions of images: their total, by arithmetic, must be in the
    // file before a name is made for each.
    uint64 PixelBytes = 0;
    const uint64 HeaderBytes = Bytes.size() >= 128 ? DDSHeaderSize(Bytes.data(), Bytes.size()) : Bytes.size();
    const bool bSized = ComputeDDSPixelDataSize(*File, PixelBytes);
    if (!bSized || PixelBytes > Bytes.size() - HeaderBytes)
    {
        OutError = "truncated: its " + std::to_string(uint64(File->MipCount) * File->ArraySize) + " images need " +
                   (bSized ? FormatMemorySize(PixelBytes) : "more than 16 EiB") + " after the headers, the file has " +
                   std::to_string(Bytes.size() - HeaderBytes) + " bytes";
        return false;
    }
    FMipImageSource Source;
    if (!PrepareMipImages(*File, Source, OutError))
    {
        return false;
    }
    FImageFileInfo& Info = OutResult.Info;
    Info.Layout = DescribeDXGIFormat(File->DXGIFormat);
    Info.NumSlices = File->Dimension == 3 ? static_cast<int32>(File->Depth) : 1;
    if (!Source.Note.empty())
    {
        OutResult.Notes.push_back(Source.Note);
    }
    const uint32 NumImages = File->MipCount * File->ArraySize;
    for (uint32 Index = 1; Index < NumImages; ++Index)
    {
        Info.OtherParts.push_back("element " + std::to_string(Index / File->MipCount) + " mip " +
                                  std::to_string(Index % File->MipCount));
    }
    SetDecodedShape(OutResult, static_cast<int32>(File->Width), static_cast<int32>(File->Height), Source.Format,
                    Source.GammaSpace, Source.Note.empty());
    Info.NumSlices = File->Dimension == 3 ? static_cast<int32>(File->Depth) : 1;
    Info.DecodedBytes *= Info.NumSlices;
    if (bHeaderOnly)
    {
        return true;
    }
    if (!CheckImageBudget(File->Width, int64(File->Height) * Info.NumSlices,
                          ERawImageFormat::GetBytesPerPixel(Source.Format), 0, Budget, OutError))
    {
        return false;
    }
    return ReadMipImage(*File, Source, 0, OutResult.Image, OutError);
}

bool WriteDds(const FImageView& Image, const FImageWriteOptions& Options, std::vector<uint8>& OutBytes,
              std::string& OutError)
{
    (void)Options;
    Orv::DDS::EDXGIFormat Format = Orv::DDS::EDXGIFormat::UNKNOWN;
    if (!ChooseDXGIFormat(Image.Format, Image.GammaSpace, Format, OutError))
    {
        return false;
    }
    Orv::DDS::EDDSError Error = Orv::DDS::EDDSError::Ok;
    std::unique_ptr<Orv::DDS::FDDSFile> File(Orv::DDS::FDDSFile::CreateEmpty2D(
        static_cast<uint32>(Image.SizeX), static_cast<uint32>(Image.SizeY), 1, Format, 0, &Error));
    if (!File)
    {
        OutError = DescribeDDSError(Error);
        return false;
    }
    File->FillMip(Image, 0);
    TArray64<uint8> Bytes;
    Error = File->WriteDDS(Bytes);
    if (Error != Orv::DDS::EDDSError::Ok)
    {
        OutError = DescribeDDSError(Error);
        return false;
    }
    OutBytes.assign(Bytes.GetData(), Bytes.GetData() + Bytes.Num());
    return true;
}
} // namespace Pixmill::Companion::ImageFiles
