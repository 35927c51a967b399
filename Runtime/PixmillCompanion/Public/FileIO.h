// The companion's file unit: bounded input reading (InputFile.h), outputs put in place only when
// complete (OutputFile.h), protected files (ProtectedFiles.h), whole-file reading and path helpers.
// What a program that reads and writes texture files needs beside the in-memory calls.
#pragma once

#include "CompanionApi.h"
#include "CompanionStatus.h"
#include "InputFile.h"
#include "OutputFile.h"
#include "ProtectedFiles.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Pixmill::Companion
{
// Reads the whole input (a file, a pipe, or "-" for standard input) into OutBytes, refusing one
// larger than MaxBytes (OverBudget). Fails as FInputFile does otherwise.
PIXMILL_COMPANION_API bool ReadWholeFile(const std::string& Path, std::vector<uint8_t>& OutBytes, FStatus& Status,
                                         uint64_t MaxBytes = UINT64_MAX);

// The last component of a path ("a/b/c.dds" gives "c.dds").
PIXMILL_COMPANION_API std::string BaseName(const std::string& Path);
// Path with its extension (the last ".xyz" of the last component) replaced by NewExtension.
PIXMILL_COMPANION_API std::string ReplaceExtension(const std::string& Path, const std::string& NewExtension);
} // namespace Pixmill::Companion
