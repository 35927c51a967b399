// Whole-input reading on top of the bounded reader, and path helpers.
#include "FileIO.h"

#include "MemoryBudget.h"

namespace Pixmill::Companion
{
bool ReadWholeFile(const std::string& Path, std::vector<uint8_t>& OutBytes, FStatus& Status, uint64_t MaxBytes)
{
    OutBytes.clear();
    FInputFile Input;
    // One byte past the limit tells a file of exactly MaxBytes from a longer one.
    const uint64_t Asked = MaxBytes == UINT64_MAX ? UINT64_MAX : MaxBytes + 1;
    if (!Input.Open(Path, Status) || !Input.Read(Input.IsStream() ? Asked : std::min(Asked, Input.FileSize()), Status))
    {
        return false;
    }
    if (Input.Size() > MaxBytes)
    {
        return Status.Fail(EStatusCode::OverBudget, "larger than " + FormatMemorySize(MaxBytes));
    }
    OutBytes.assign(Input.Data(), Input.Data() + Input.Size());
    return true;
}

std::string BaseName(const std::string& Path)
{
    const size_t Slash = Path.find_last_of('/');
    return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

std::string ReplaceExtension(const std::string& Path, const std::string& NewExtension)
{
    const size_t Slash = Path.find_last_of('/');
    const size_t Dot = Path.find_last_of('.');
    const bool bHasExtension = Dot != std::string::npos && (Slash == std::string::npos || Dot > Slash + 1);
    return (bHasExtension ? Path.substr(0, Dot) : Path) + NewExtension;
}
} // namespace Pixmill::Companion
