// Writing DDS files that readers without the extension header can open.
#pragma once

#include "CompanionApi.h"
#include "DDSFile.h"
#include "DDSLenientReader.h"

#include <string>
#include <vector>

namespace Pixmill::Companion
{
struct FDDSLegacyWrite
{
    Orv::DDS::EDDSError Error = Orv::DDS::EDDSError::Ok;
    // Why the file cannot be written so, for a person; empty when the library logged its reason.
    std::string Problem;
    // What the legacy header cannot say, and how the file was written instead.
    std::vector<std::string> Notes;
};

// Replaces OutData with File under the legacy header alone. It describes more than the library's
// forced legacy header: a cube map gets the cube-map caps and all six face bits; an sRGB format is
// written as its linear twin with the sRGB pixel-format flag some texture tools write (Notes says
// so: most readers ignore that flag). Arrays and formats without a legacy form are refused, with
// Problem saying why; OutData is then empty. With Original (a lenient read's legacy block) its
// pixel-format block and face bits are written back when they still describe the file, so that a
// premultiplied FourCC, a tool's sRGB flag or a partial cube's faces survive a round trip.
PIXMILL_COMPANION_API FDDSLegacyWrite WriteLegacyCompatibleDDS(const Orv::DDS::FDDSFile& File, TArray64<uint8>& OutData,
                                                               const FDDSLegacyBlock* Original = nullptr);
} // namespace Pixmill::Companion
