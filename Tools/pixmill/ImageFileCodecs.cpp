// Image-file codecs through the companion library.
#include "ImageFileCodecs.h"

#include "DDSFormatChoice.h"
#include "Diagnostics.h"
#include "FormatNames.h"
#include "MemoryBudget.h"
#include "MemoryEstimate.h"

namespace Pixmill::Tool
{
namespace Companion = Pixmill::Companion;

bool DecodeImageFile(const std::string& Path, EContainer Container, const uint8_t* Data, size_t Size, FImage& OutImage,
                     std::string& OutStoredAs)
{
    // The header says what the decode holds: judged (and, with --verbose, told) in the tool's
    // words before the codec's own check, which knows no remedy to offer.
    const std::span<const uint8> Bytes(Data, Size);
    Companion::FImageFileInfo Header;
    std::string Error;
    // An unreadable header is not reported here. The estimate is skipped and ReadImage below meets
    // the same bytes, fails or succeeds by its own rules, and replaces the message in Error.
    if (Companion::ReadImageInfo(Bytes, Container, Header, Error))
    {
        FMemoryEstimate Estimate;
        // The file's bytes and the decoded pixels are in memory together, so both count: a 10 MB
        // file that decodes to 64 MB is judged as 74 MB. CheckMemoryEstimate has already told the
        // user when it returns false.
        if (!CheckMemoryEstimate(Path, Estimate.Add(Size).Add(static_cast<uint64_t>(Header.DecodedBytes))))
        {
            return false;
        }
    }
    Companion::FImageReadOptions Options;
    // The codec gets the same budget as its own limit, which also covers a file whose header could
    // not be judged above.
    Options.MaxMemoryBytes = Companion::GetMemoryBudget();
    Companion::FReadImageResult Result;
    if (!Companion::ReadImage(Bytes, Container, Options, Result, Error))
    {
        ReportProblem(Path, Error);
        return false;
    }
    for (const std::string& Note : Result.Notes)
    {
        ReportNote(Path, Note);
    }
    // Swapping hands over the pixels without copying them; what OutImage held before is released
    // with Result. Both outputs are set only after a successful decode, so a failure leaves them
    // as they were.
    OutImage.Swap(Result.Image);
    OutStoredAs = std::string(ContainerName(Container)) + " " + Result.Info.Layout;
    return true;
}

bool StoredImageFileFormat(EContainer Container, ERawImageFormat::Type Format, EGammaSpace GammaSpace,
                           ERawImageFormat::Type& OutFormat, EGammaSpace& OutGammaSpace)
{
    return Companion::StoredFormat(Container, Format, GammaSpace, OutFormat, OutGammaSpace);
}

bool ImageFileHolds(EContainer Container, ERawImageFormat::Type Format, EGammaSpace GammaSpace)
{
    // A container holds a format when storing it changes neither the raw format nor the gamma
    // space. The && chain reads Stored and StoredGamma only after StoredImageFileFormat has
    // succeeded.
    ERawImageFormat::Type Stored = ERawImageFormat::Invalid;
    EGammaSpace StoredGamma = EGammaSpace::Invalid;
    return StoredImageFileFormat(Container, Format, GammaSpace, Stored, StoredGamma) && Stored == Format &&
           StoredGamma == GammaSpace;
}

std::string ListImageFileFormats(EContainer Container)
{
    std::string Text;
    // Walks the enum's values from 0 up to Invalid, so the list follows the enum's order; values
    // that IsRawFormat rejects are passed over.
    for (int32 Format = 0; Format < ERawImageFormat::Invalid; ++Format)
    {
        const auto Raw = static_cast<ERawImageFormat::Type>(Format);
        if (!Pixmill::Companion::IsRawFormat(Raw))
        {
            continue;
        }
        // A format that can carry sRGB is tried in both gamma spaces and listed with the gamma's
        // name, as in "G8 Linear, G8 sRGB". Other formats are tried as Linear only and listed by
        // the bare name.
        const bool bEightBit = Pixmill::Companion::RawFormatCanCarryGamma(Raw, EGammaSpace::sRGB);
        for (EGammaSpace Gamma : {EGammaSpace::Linear, EGammaSpace::sRGB})
        {
            if ((bEightBit || Gamma == EGammaSpace::Linear) && ImageFileHolds(Container, Raw, Gamma))
            {
                Text +=
                    (Text.empty() ? "" : ", ") + RawFormatName(Raw) + (bEightBit ? " " + GammaSpaceName(Gamma) : "");
            }
        }
    }
    // A container that cannot be written makes ImageFileHolds false for each format, which leaves
    // the text empty.
    return Text.empty() ? std::string("nothing: it cannot be written") : Text;
}

bool EncodeImageFile(const std::string& Path, EContainer Container, const FImageView& Image,
                     const FImageWriteOptions& Options, std::vector<uint8_t>& OutBytes)
{
    std::string Error;
    if (!Companion::WriteImage(Image, Container, Options, OutBytes, Error))
    {
        ReportProblem(Path, Error);
        return false;
    }
    return true;
}
} // namespace Pixmill::Tool
