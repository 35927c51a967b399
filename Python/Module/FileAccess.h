// Files for the package: inputs mapped read-only, outputs written unnamed and put in place whole.
#pragma once

#include "CoreTypes.h"

#include <span>
#include <string>

namespace Pixmill::Python
{
// A whole file mapped read-only (an empty file maps to no bytes).
class FMappedInput
{
public:
    FMappedInput() = default;
    ~FMappedInput();
    FMappedInput(const FMappedInput&) = delete;
    FMappedInput& operator=(const FMappedInput&) = delete;

    // 0, or the errno of what failed (a directory is EISDIR).
    int Open(const std::string& Path);
    std::span<const uint8> Bytes() const { return {Data, Size}; }

private:
    const uint8* Data = nullptr;
    size_t Size = 0;
};

// Writes Bytes to Path so that Path is either as it was or the whole new file: the bytes go to
// an unnamed file in Path's folder, which is linked in only when complete (where the file system
// has no unnamed files, a hidden named one is renamed instead). 0, or the errno of what failed.
int WriteWholeFile(const std::string& Path, std::span<const uint8> Bytes);
} // namespace Pixmill::Python
