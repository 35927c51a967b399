// Files that no output may replace, such as the inputs of the running work: an output directory
// that is the input folder, or an output named like its input, would otherwise overwrite the
// inputs without a word. Process-wide: set from one thread before outputs are opened.
#pragma once

#include "CompanionApi.h"

#include <string>
#include <sys/stat.h>

namespace Pixmill::Companion
{
// Remembers the file Path names (through symlinks, by device and inode, so that another name
// or a hard link of it is the same file). Paths that name no regular file are ignored.
PIXMILL_COMPANION_API void ProtectFile(const std::string& Path);
// Outputs may replace protected files (converting a file onto itself is safe: the input is read
// before the output is put in place).
PIXMILL_COMPANION_API void AllowReplacingProtectedFiles(bool bAllow);
// True when Status (of an existing output) is a protected file and replacing is not allowed.
PIXMILL_COMPANION_API bool IsProtectedFile(const struct stat& Status);
} // namespace Pixmill::Companion
