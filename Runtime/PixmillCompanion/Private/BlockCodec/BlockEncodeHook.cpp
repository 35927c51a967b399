// The texture writer's block encoder hook: its bands go to the image driver with the options installed.
#include "BlockEncode.h"
#include "Texture.h"

namespace Pixmill::Companion
{
namespace
{
// Written by InstallBlockEncodeHook before any writer runs, read by the writers' threads after.
FBlockEncodeOptions GHookOptions;

bool EncodeBand(Orv::DDS::EDXGIFormat Format, const FBlockBand& Band, FStatus& Status)
{
    std::string Reason;
    if (!EncodeBlockImage(Format, Band.Pixels, GHookOptions, Band.Target, static_cast<int64>(Band.TargetBytes),
                          &Reason))
    {
        return Status.Fail(EStatusCode::BadRequest, Reason);
    }
    return true;
}

bool BandFormat(Orv::DDS::EDXGIFormat Format, ERawImageFormat::Type& OutFormat, EGammaSpace& OutGammaSpace)
{
    FBlockEncodeSource Source;
    if (!GetBlockEncodeSource(Format, Source))
    {
        return false;
    }
    OutFormat = Source.Format;
    OutGammaSpace = Source.GammaSpace;
    return true;
}
} // namespace

void InstallBlockEncodeHook(const FBlockEncodeOptions& Options)
{
    GHookOptions = Options;
    FBlockEncodeHook Hook;
    Hook.Encode = EncodeBand;
    Hook.BandFormat = BandFormat;
    SetBlockEncodeHook(Hook);
}
} // namespace Pixmill::Companion
