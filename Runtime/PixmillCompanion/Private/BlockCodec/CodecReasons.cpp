// How the block and pixel codecs' image calls word their refusals.
#include "CodecReasons.h"

#include "StringConversion.h"

namespace Pixmill::Companion
{
std::string DXGIFormatLabel(Orv::DDS::EDXGIFormat Format)
{
    return Orv::Core::Utf16ToUtf8(Orv::DDS::DXGIFormatGetName(Format)) + " (" +
           std::to_string(static_cast<uint32>(Format)) + ")";
}

bool FailWithReason(std::string* OutReason, std::string Reason)
{
    if (OutReason != nullptr)
    {
        *OutReason = std::move(Reason);
    }
    return false;
}
} // namespace Pixmill::Companion
