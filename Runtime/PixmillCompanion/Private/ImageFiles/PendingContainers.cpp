// Containers whose readers and writers are still to come.
#include "ImageFilesPrivate.h"

namespace Pixmill::Companion::ImageFiles
{
namespace
{
bool NotYet(std::string& OutError)
{
    OutError = "not supported yet";
    return false;
}
} // namespace

bool ReadJpeg(std::span<const uint8>, uint64, bool, FReadImageResult&, std::string& OutError)
{
    return NotYet(OutError);
}
bool WriteJpeg(const FImageView&, const FImageWriteOptions&, std::vector<uint8>&, std::string& OutError)
{
    return NotYet(OutError);
}
bool ReadTga(std::span<const uint8>, uint64, bool, FReadImageResult&, std::string& OutError)
{
    return NotYet(OutError);
}
bool WriteTga(const FImageView&, const FImageWriteOptions&, std::vector<uint8>&, std::string& OutError)
{
    return NotYet(OutError);
}
bool ReadBmp(std::span<const uint8>, uint64, bool, FReadImageResult&, std::string& OutError)
{
    return NotYet(OutError);
}
bool ReadHdr(std::span<const uint8>, uint64, bool, FReadImageResult&, std::string& OutError)
{
    return NotYet(OutError);
}
bool WriteHdr(const FImageView&, const FImageWriteOptions&, std::vector<uint8>&, std::string& OutError)
{
    return NotYet(OutError);
}
bool ReadExr(std::span<const uint8>, uint64, bool, FReadImageResult&, std::string& OutError)
{
    return NotYet(OutError);
}
bool WriteExr(const FImageView&, const FImageWriteOptions&, std::vector<uint8>&, std::string& OutError)
{
    return NotYet(OutError);
}
bool ReadDds(std::span<const uint8>, uint64, bool, FReadImageResult&, std::string& OutError)
{
    return NotYet(OutError);
}
bool WriteDds(const FImageView&, const FImageWriteOptions&, std::vector<uint8>&, std::string& OutError)
{
    return NotYet(OutError);
}
} // namespace Pixmill::Companion::ImageFiles
