// The legacy-compatible header choice: parsing it, and the headers it writes.
#include "LegacyDdsOutput.h"

#include "DDSDescriptions.h"
#include "DDSLegacyWriter.h"
#include "Diagnostics.h"

#include <strings.h>

namespace Pixmill::Tool
{
namespace
{
constexpr const char* LegacyName = "legacy";
} // namespace

bool ParseHeaderChoice(std::string_view Text, Orv::DDS::EDDSFormatVersion& OutVersion)
{
    if (Text.size() == std::string_view(LegacyName).size() && strncasecmp(Text.data(), LegacyName, Text.size()) == 0)
    {
        OutVersion = LegacyCompatibleHeader;
        return true;
    }
    return Pixmill::Companion::ParseHeaderVersion(Text, OutVersion);
}

std::string HeaderChoiceName(Orv::DDS::EDDSFormatVersion Version)
{
    return Version == LegacyCompatibleHeader ? std::string(LegacyName) : Pixmill::Companion::HeaderVersionName(Version);
}

bool MakeLegacyCompatibleHeaders(const std::string& Path, const Orv::DDS::FDDSFile& Header,
                                 const Pixmill::Companion::FDDSLegacyBlock* Kept, TArray64<uint8>& OutData)
{
    FLibraryLogCapture Capture;
    const Pixmill::Companion::FDDSLegacyWrite Result = Pixmill::Companion::WriteLegacyCompatibleDDS(
        Header, OutData, Kept != nullptr && Kept->bPresent ? Kept : nullptr);
    const std::string LibraryMessage = Capture.FinishWithLastMessage();
    if (Result.Error != Orv::DDS::EDDSError::Ok)
    {
        const std::string Reason = !Result.Problem.empty() ? Result.Problem : LibraryMessage;
        ReportProblem(Path, "cannot write with header legacy: " + Reason +
                                "; --header auto writes the extension header where it is needed");
        return false;
    }
    for (const std::string& Note : Result.Notes)
    {
        ReportNote(Path, Note);
    }
    return true;
}
} // namespace Pixmill::Tool
