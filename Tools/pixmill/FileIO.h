// The tool's file access: bounded input reading (InputFile.h), outputs written whole or as
// streams (OutputFile.h), and path helpers.
#pragma once

#include "InputFile.h"
#include "OutputFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Pixmill::Tool
{
// Reads the whole input (a file, a pipe, or "-" for standard input) into OutBytes, refusing one
// larger than MaxBytes. On failure returns false and sets OutReason to a short text such as
// "No such file or directory" or "is a directory".
bool ReadWholeFile(const std::string& Path, std::vector<uint8_t>& OutBytes, std::string& OutReason,
                   uint64_t MaxBytes = UINT64_MAX);

// The last component of a path ("a/b/c.dds" gives "c.dds").
std::string BaseName(const std::string& Path);
// Path with its extension (the last ".xyz" of the last component) replaced by NewExtension.
std::string ReplaceExtension(const std::string& Path, const std::string& NewExtension);
} // namespace Pixmill::Tool
